// The chain strip: geometry, the release targets of a card drag, the remove
// button, CLEAR ALL and AUTO ORDER (alone and through the plug-in's chain
// model with the host's gestures), and the looks of empty, full, soloed,
// dragged and hovered strips.
#include "EditorFixture.h"
#include "FXChain.h"
#include "Palette.h"

namespace uitest {
namespace {

using fxui::FXChain;
using fxui::moduleColour;

// A strip over a context of the test's own, recording its callbacks.
class ChainAloneTest : public UiTest {
protected:
    // The context lambdas read the test's fields when called, so a test can change chain, focused
    // or solo between draws without rebuilding the strip.
    void SetUp() override {
        UiTest::SetUp();
        ctx.focused = [this] { return focused; };
        // Slots past the chain's end, or negative, report -1, the value for an empty slot here.
        ctx.slotModule = [this](int s) { return s >= 0 && s < static_cast<int>(chain.size()) ? chain[s] : -1; };
        ctx.chainCount = [this] { return static_cast<int>(chain.size()); };
        ctx.soloModule = [this] { return solo; };
        // Each callback appends one line to log, so the tests compare what the strip asked for as
        // a list of strings.
        strip = new FXChain(
            IRECT(24, 580, 1096, 704), ctx, [this](int k) { log.push_back("remove " + std::to_string(k)); },
            [this](int a, int b) { log.push_back("move " + std::to_string(a) + " " + std::to_string(b)); },
            [this] { log.push_back("clear"); }, [this] { log.push_back("auto"); },
            [this](int m) { log.push_back("select " + std::to_string(m)); });
        g->AttachControl(strip);
    }
    fxui::Ctx ctx;
    FXChain* strip = nullptr;
    std::vector<int> chain;
    int focused = 0, solo = -1;
    std::vector<std::string> log;
};

TEST_F(ChainAloneTest, Geometry) {
    const float lefts[] = {94, 201.5f, 309, 416.5f, 524, 631.5f, 739, 846.5f};
    // Slots are 99.5 wide on a 107.5 pitch (201.5 - 94), leaving 8 between cards; the eighth ends
    // at 946. RemoveRect(1) is the 18-unit square whose right edge is 4 in from slot 1's right
    // edge, 301.
    for (int k = 0; k < 8; ++k) EXPECT_EQ(strip->SlotRect(k), IRECT(lefts[k], 614, lefts[k] + 99.5f, 690)) << k;
    EXPECT_FLOAT_EQ(strip->SlotRect(7).R, 946.f);
    EXPECT_EQ(strip->RemoveRect(1), IRECT(279, 618, 297, 636));
    // CLEAR ALL and AUTO ORDER are stacked in one 84-wide column, each 26 high with 6 between
    // them.
    EXPECT_EQ(strip->ClearRect(), IRECT(992, 626, 1076, 652));
    EXPECT_EQ(strip->AutoRect(), IRECT(992, 658, 1076, 684));
    EXPECT_FLOAT_EQ(strip->LineY(), 652.f);
}

TEST_F(ChainAloneTest, ReleaseTargetsOfACardDrag) {
    // With the chain 0..3 each slot holds its own index as module, so the select entry names the
    // pressed slot.
    chain = {0, 1, 2, 3};
    const struct {
        float press, release;
        const char* move;  // null: no move
    } cases[] = {
        {250, 120, "move 1 0"},   {250, 200, "move 1 1"}, {250, 260, "move 1 2"}, {250, 420, "move 1 3"},
        {250, 600, "move 1 3"},   {320, 150, "move 2 0"}, {320, 360, "move 2 3"}, {290, 280, "move 1 2"},
        {250, 258, nullptr},      {250, 242, nullptr},    {250, 241.9f, "move 1 1"},
    };
    // A horizontal travel of 8 or less counts as no move (250 to 258 or 242), while 8.1 (to 241.9)
    // already moves; a release past the last filled slot, as at 600, goes to slot 3, the last of
    // four. Every press first selects its card.
    for (const auto& c : cases) {
        log.clear();
        Drag(c.press, 660, c.release, 700);  // vertical travel does not count
        // 250 and 290 lie in slot 1 (201.5..301), 320 in slot 2 (309..408.5).
        const int from = c.press < 309 ? 1 : 2;
        std::vector<std::string> want = {"select " + std::to_string(from)};
        if (c.move) want.push_back(c.move);
        EXPECT_EQ(log, want) << c.press << " -> " << c.release;
        // dragSlot returns to -1 after each release, so the next case starts with no drag.
        EXPECT_EQ(strip->dragSlot, -1);
    }
}

// The press at (288, 627), the centre of RemoveRect(1), removes at once; no select is logged, no
// drag starts, and the later drag and release add nothing.
TEST_F(ChainAloneTest, RemoveButtonActsAtThePressWithoutSelectingOrDragging) {
    chain = {4, 7};
    g->OnMouseDown(288, 627, IMouseMod{true}, 1);
    EXPECT_EQ(log, std::vector<std::string>{"remove 1"});
    EXPECT_EQ(strip->dragSlot, -1);
    g->OnMouseDrag(400, 627, 112, 0, IMouseMod{true});
    g->OnMouseUp(400, 627, IMouseMod{true});
    EXPECT_EQ(log, std::vector<std::string>{"remove 1"});
}

// On an empty chain the two buttons still fire, while presses on slots, left of the first slot and
// where a remove button would be log nothing, not even a select.
TEST_F(ChainAloneTest, ButtonsWorkOnAnEmptyChainAndNothingElseDoes) {
    Click(1034, 639);
    Click(1034, 671);
    for (float x : {150.f, 250.f, 900.f, 40.f}) Click(x, 660);
    Click(288, 627);
    EXPECT_EQ(log, (std::vector<std::string>{"clear", "auto"}));
}

TEST_F(ChainAloneTest, AnEmptyChainShowsEightDashedPlaceholdersAndDragHereOnTheFirst) {
    DrawOnly(*strip);
    int placeholders = 0, dashed = 0;
    // Placeholders are counted by their solid (120, 10, 11, 22) fill and, below, by a 4-on 4-off
    // dashed outline; eight of each means every slot is one.
    for (const auto& c : rec.Of(Op::PathFill))
        if (c.pattern.mType == EPatternType::Solid && c.pattern.GetColor() == IColor(120, 10, 11, 22)) ++placeholders;
    for (const auto& c : rec.Of(Op::PathStroke))
        if (c.stroke.mDash.mCount == 2) {
            EXPECT_FLOAT_EQ(c.stroke.mDash.mArray[0], 4.f);
            EXPECT_FLOAT_EQ(c.stroke.mDash.mArray[1], 4.f);
            EXPECT_EQ(c.pattern.GetColor(), fxui::kWhite.WithAlpha(40));
            ++dashed;
        }
    EXPECT_EQ(placeholders, 8);
    EXPECT_EQ(dashed, 8);
    std::vector<std::string> texts;
    for (const auto& c : rec.Of(Op::DrawText)) {
        texts.push_back(c.str);
        // DRAG HERE fills the first free slot, which is slot 0 when the chain is empty.
        if (c.str == "DRAG HERE") {
            EXPECT_EQ(c.rect, strip->SlotRect(0));
            EXPECT_EQ(c.text.mFGColor, fxui::kTextDim);
        }
    }
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "SIGNAL CHAIN",
                         "CHAIN PLAYING  -  drag effects here  -  drag to reorder  -  click to edit  -  x to remove",
                         "IN", "OUT", "DRAG HERE", "CLEAR ALL", "AUTO ORDER"}));
    // A full chain has no placeholder; three modules put DRAG HERE on position 3.
    chain = {0, 1, 2, 3, 4, 5, 6, 7};
    DrawOnly(*strip);
    for (const auto& c : rec.Of(Op::DrawText)) EXPECT_NE(c.str, "DRAG HERE");
    int borders = 0;
    // With all eight slots filled, each gets a solid border inset 0.5 and none is dashed.
    for (const auto& [r, c] : RoundRectPaints(rec, Op::PathStroke))
        for (int k = 0; k < 8; ++k) borders += r == strip->SlotRect(k).GetPadded(-0.5f) && c.stroke.mDash.mCount == 0;
    EXPECT_EQ(borders, 8);
    chain = {0, 1, 2};
    // With three modules the first free slot, and so DRAG HERE, is slot 3.
    DrawOnly(*strip);
    for (const auto& c : rec.Of(Op::DrawText))
        if (c.str == "DRAG HERE") {
            EXPECT_EQ(c.rect, strip->SlotRect(3));
        }
}

// With a solo set, both card bodies use a linear gradient whose stops have alpha 224 and 241; the
// hint names the soloed module in its colour, and no 1.8 focus outline is drawn although module 1
// is focused.
TEST_F(ChainAloneTest, CardsOfASoloedChainAreFadedAndTheHintNamesTheSolo) {
    chain = {1, 2};
    solo = 1;
    focused = 1;
    DrawOnly(*strip);
    int bodies = 0;
    for (const auto& c : rec.Of(Op::PathFill))
        if (c.pattern.mType == EPatternType::Linear && c.pattern.GetStop(0).mColor.A == 224) {
            EXPECT_EQ(c.pattern.GetStop(1).mColor.A, 241);
            ++bodies;
        }
    EXPECT_EQ(bodies, 2);
    bool hint = false;
    for (const auto& c : rec.Of(Op::DrawText))
        if (c.str == "SOLO: DRIVE plays alone  -  click any effect below to hear the chain") {
            EXPECT_EQ(c.text.mFGColor, moduleColour[1]);
            hint = true;
        }
    EXPECT_TRUE(hint);
    // No card is highlighted while soloed.
    for (const auto& [r, c] : RoundRectPaints(rec, Op::PathStroke)) EXPECT_NE(c.thickness, 1.8f);
}

TEST_F(ChainAloneTest, TheFocusedCardGlowsAndIsOutlinedStrongly) {
    chain = {1, 2};
    focused = 2;
    DrawOnly(*strip);
    std::vector<int> glows;
    for (const auto& [r, c] : RoundRectPaints(rec, Op::PathFill))
        if (c.pattern.mType == EPatternType::Radial) glows.push_back(c.pattern.GetStop(0).mColor.A);
    // In slot order: the card of module 1 gets the weaker glow (alpha 34), the focused module 2
    // the stronger one (70).
    EXPECT_EQ(glows, (std::vector<int>{34, 70}));
    std::vector<std::pair<float, IColor>> borders;
    for (const auto& [r, c] : RoundRectPaints(rec, Op::PathStroke))
        if (c.thickness == 1.8f || c.thickness == 1.1f) borders.emplace_back(c.thickness, c.pattern.GetColor());
    // The unfocused card is outlined 1.1 wide in its colour at alpha 150, the focused one 1.8 wide
    // in full colour.
    EXPECT_EQ(borders, (std::vector<std::pair<float, IColor>>{{1.1f, moduleColour[1].WithAlpha(150)},
                                                              {1.8f, moduleColour[2]}}));
}

TEST_F(ChainAloneTest, ADraggedCardFollowsThePointerWithItsRemoveButton) {
    chain = {0, 1, 2};
    // Pressed in slot 1 and dragged by (40, -20): the drawn card follows the full x travel but
    // moves only -4 in y.
    g->OnMouseDown(250, 660, IMouseMod{true}, 1);
    g->OnMouseDrag(290, 640, 40, -20, IMouseMod{true});
    EXPECT_TRUE(strip->IsDirty());
    // During a drag SetClean does not leave the strip clean, so it keeps redrawing; after the
    // release it does.
    strip->SetClean();
    EXPECT_TRUE(strip->IsDirty());
    DrawOnly(*strip);
    bool card = false;
    for (const auto& c : rec.Of(Op::PathRoundRect))
        if (c.rect == strip->SlotRect(1).GetTranslated(40, -4)) card = true;
    EXPECT_TRUE(card);
    bool button = false;
    for (const auto& c : rec.Of(Op::FillCircle))
        if (c.a[0] == 301 - 13 + 40 && c.a[1] == 580 + 47 - 4 && c.a[2] == 7.5f) button = true;
    EXPECT_TRUE(button);
    g->OnMouseUp(290, 640, IMouseMod{true});
    strip->SetClean();
    EXPECT_FALSE(strip->IsDirty());
}

TEST_F(ChainAloneTest, HoveringARemoveButtonLightsItLeavingTheStripRestoresIt) {
    chain = {3};
    // Hovering the remove button's centre sets hoverRemove to its slot; its disc turns to the
    // module's colour at alpha 200, under a near-black cross of two lines.
    Hover(strip->RemoveRect(0).MW(), strip->RemoveRect(0).MH());
    EXPECT_EQ(strip->hoverRemove, 0);
    DrawOnly(*strip);
    auto discs = [&] {
        std::vector<IColor> out;
        for (const auto& c : rec.Of(Op::FillCircle))
            if (c.a[2] == 7.5f) out.push_back(c.color);
        return out;
    };
    auto crosses = [&] {
        std::vector<IColor> out;
        for (const auto& c : rec.Of(Op::DrawLine))
            if (c.thickness == 1.4f) out.push_back(c.color);
        return out;
    };
    EXPECT_EQ(discs(), std::vector<IColor>{moduleColour[3].WithAlpha(200)});
    EXPECT_EQ(crosses(), (std::vector<IColor>{fxui::kNearBlack, fxui::kNearBlack}));
    // Moving over CLEAR ALL moves the hover there, and leaving the strip clears it; the disc goes
    // back to black at alpha 120 under a bright cross.
    Hover(1034, 639);
    EXPECT_TRUE(strip->hoverClear);
    EXPECT_EQ(strip->hoverRemove, -1);
    g->OnMouseOut();
    EXPECT_FALSE(strip->hoverClear);
    DrawOnly(*strip);
    EXPECT_EQ(discs(), std::vector<IColor>{IColor(120, 0, 0, 0)});
    EXPECT_EQ(crosses(), (std::vector<IColor>{fxui::kTextBright, fxui::kTextBright}));
}

class ChainEditorTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        // Stops the test when the full editor has no FXChain.
        ASSERT_NE(Find<FXChain>(), nullptr);
    }
};

TEST_F(ChainEditorTest, DraggingACardSelectsItThenMovesItThroughTheChainModel) {
    // The chain slot parameters hold the module plus one, with 0 for an empty slot, as the writes
    // below show.
    plug->SetChain({0, 1, 2, 3});
    plug->SetSolo(2);
    handler.events.clear();
    // A travel of 10 passes the dead zone: the press on slot 1 selects module 1 and the solo is
    // written 0, then the release swaps positions 1 and 2, so module 2 is written as 3 and module
    // 1 as 2.
    Drag(250, 660, 260, 660);
    EXPECT_EQ(Gestures(), Join({Write(kSoloEffect, 0), Write(kChainSlot1 + 1, 3), Write(kChainSlot1 + 2, 2)}));
    EXPECT_EQ(plug->focusedModule, 1);
    EXPECT_EQ(plug->ChainAt(1), 2);
    EXPECT_EQ(plug->ChainAt(2), 1);
}

TEST_F(ChainEditorTest, RemoveClearAllAndAutoOrder) {
    plug->SetChain({9, 1, 3});
    handler.events.clear();
    // AIR is module 3 at position 2, so its slot is written 0 and the chain becomes {9, 1}.
    Click(Find<FXChain>()->RemoveRect(2).MW(), 627);  // AIR
    EXPECT_EQ(Gestures(), Write(kChainSlot1 + 2, 0));
    handler.events.clear();
    Click(1034, 671);  // AUTO ORDER: DRIVE (rank 30) before SPACE (85)
    // AUTO ORDER writes position 0 as 2 (module 1) and position 1 as 10 (module 9).
    EXPECT_EQ(Gestures(), Join({Write(kChainSlot1, 2), Write(kChainSlot1 + 1, 10)}));
    handler.events.clear();
    Click(1034, 639);  // CLEAR ALL
    // Only the two filled slots are written 0.
    EXPECT_EQ(Gestures(), Join({Write(kChainSlot1, 0), Write(kChainSlot1 + 1, 0)}));
    EXPECT_EQ(plug->ChainCount(), 0);
}

} // namespace
} // namespace uitest
