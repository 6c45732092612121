// The effect grid: card geometry, click versus drag at the 6-pixel
// threshold, drops inside and on the edges of the chain strip with the host
// gestures they cause, badges, the redraw hash, the card looks and the
// card texts measured with the editor's fonts.
#include <climits>
#include <cstdint>

#include "EditorFixture.h"
#include "FXEffectGrid.h"
#include "Palette.h"
#include "Shortened.h"
#include "Tables.h"

namespace uitest {
namespace {

using fxui::FXEffectGrid;
using fxui::moduleColour;

// Card i's centre with the layout's bounds.
float CardX(int i) { return 24 + static_cast<float>(i % 2) * 151 + 70.5f; }
// Columns are 151 apart (a 141-wide card plus a 10-pixel gap) and rows 78 apart (a 70-tall card
// plus an 8-pixel gap), so 70.5 and 35 put the point at the card's centre. Card 4 is column 0, row
// 2: x = 24 + 70.5 = 94.5, y = 106 + 156 + 35 = 297, inside IRECT(24, 262, 165, 332).
float CardY(int i) { return 106 + static_cast<float>(i / 2) * 78 + 35; }

class EffectGridTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        grid = Find<FXEffectGrid>();
        // A fatal assertion in SetUp stops the test body from running, so no test below touches a
        // null grid.
        ASSERT_NE(grid, nullptr);
    }
    FXEffectGrid* grid = nullptr;
};

TEST_F(EffectGridTest, CardsFillTheBoundsInTwoColumnsOfSix) {
    // 292 = 2 × 141 + 10 and 460 = 6 × 70 + 5 × 8, so the twelve cards and their gaps fill the
    // bounds exactly.
    EXPECT_EQ(grid->GetRECT(), IRECT(24, 106, 316, 566));
    const struct {
        int i;
        IRECT r;
    } cases[] = {{0, {24, 106, 165, 176}}, {1, {175, 106, 316, 176}}, {4, {24, 262, 165, 332}},
                 {11, {175, 496, 316, 566}}};
    for (const auto& c : cases) EXPECT_EQ(grid->CardRect(c.i), c.r) << c.i;
    // A point counts as on a card when its left and top edges are included and its right and
    // bottom edges are not, so x = 165 falls outside card 0.
    EXPECT_EQ(grid->CardAt(170, 141), -1);    // the column gap
    EXPECT_EQ(grid->CardAt(100, 180), -1);    // a row gap
    EXPECT_EQ(grid->CardAt(165, 141), -1);    // right edge out
    EXPECT_EQ(grid->CardAt(175, 106), 1);     // left and top edges in
}

TEST_F(EffectGridTest, ClickSolosAndShowsAModuleADragBeyondSixPixelsDoesNot) {
    const struct {
        float dx;
        bool drags;
    } cases[] = {{0, false}, {3, false}, {6, false}, {6.01f, true}, {-6.01f, true}};
    // Card 1's centre is (245.5, 141).
    const float x = CardX(1), y = CardY(1);
    for (const auto& c : cases) {
        // The editor persists from case to case, so solo, focus and the recorded host events are
        // reset before each press.
        plug->SetSolo(-1);
        plug->focusedModule = 0;
        handler.events.clear();
        // Each press gets a time stamp later than the one before.
        g->OnMouseDown(x, y, IMouseMod{true}, now += 1);
        g->OnMouseDrag(x + c.dx, y, c.dx, 0, IMouseMod{true});
        // The threshold compares distance, not direction. 6 pixels is still a click, while 6.01
        // pixels either way starts a drag of card 1's module.
        EXPECT_EQ(grid->ctx.dragModule, c.drags ? 1 : -1) << c.dx;
        if (c.drags) {
            EXPECT_FLOAT_EQ(grid->ctx.dragPos.x, x + c.dx);
            // Once started the drag stays, however close the pointer comes back.
            g->OnMouseDrag(x, y, -c.dx, 0, IMouseMod{true});
            EXPECT_EQ(grid->ctx.dragModule, 1);
            EXPECT_FLOAT_EQ(grid->ctx.dragPos.x, x);
        }
        g->OnMouseUp(x, y, IMouseMod{true});
        EXPECT_EQ(grid->ctx.dragModule, -1);
        EXPECT_EQ(grid->pressedCell, -1);
        if (c.drags) {
            EXPECT_TRUE(HostEvents().empty()) << c.dx;
            EXPECT_EQ(plug->focusedModule, 0);
        } else {
            // A click on card 1 writes the solo parameter as 2, which is one more than the module
            // index.
            EXPECT_EQ(Gestures(), Write(kSoloEffect, 2)) << c.dx;
            EXPECT_EQ(plug->focusedModule, 1);
        }
    }
}

TEST_F(EffectGridTest, AReleaseOutsideThePressedCardOrAPressInAGapDoesNothing) {
    const struct {
        float x0, y0, x1, y1;
    } cases[] = {
        {CardX(1), CardY(1), CardX(0), CardY(0)},  // the neighbouring card
        {CardX(1), CardY(1), 170, CardY(1)},       // the 10-pixel gap
        {CardX(1), CardY(1), CardX(1), 180},       // the 8-pixel gap
        {170, CardY(1), CardX(1), CardY(1)},       // pressed in a gap
    };
    for (const auto& c : cases) {
        g->OnMouseDown(c.x0, c.y0, IMouseMod{true}, now += 1);
        g->OnMouseUp(c.x1, c.y1, IMouseMod{true});
    }
    // When the press lands in the column gap, no card is pressed, so moving well beyond the
    // threshold into the chain strip still starts no drag and adds nothing.
    Drag(170, CardY(1), 500, 650);  // a drag from a gap starts nothing
    EXPECT_EQ(grid->ctx.dragModule, -1);
    EXPECT_TRUE(HostEvents().empty());
    EXPECT_EQ(plug->ChainCount(), 0);
}

// The chain strip's left and top edges are inside it and its right and bottom edges are not:
// 1095.9 and 703.9 add, while 1096 and 704 do not.
TEST_F(EffectGridTest, ADropInsideTheChainStripAddsTheModuleAsOneGestureItsEdgesAreOutside) {
    const struct {
        float x, y;
        bool adds;
    } cases[] = {
        {500, 650, true},       {24, 580, true},           {1095.9f, 703.9f, true},
        {1096, 650, false},     {500, 704, false},         {CardX(0), CardY(0), false},  // back over the grid
        {CardX(1), CardY(1), false},                                                     // back on its own card
    };
    for (const auto& c : cases) {
        plug->ClearChain();
        plug->SetSolo(4);
        plug->focusedModule = 4;
        handler.events.clear();
        // Out into the editor first, so that every case is a drag.
        g->OnMouseDown(CardX(1), CardY(1), IMouseMod{true}, now += 1);
        // This first move goes past the 6-pixel threshold, so even the case that ends back on card
        // 1 is a drag and not a click.
        g->OnMouseDrag(400, 400, 0, 0, IMouseMod{true});
        g->OnMouseDrag(c.x, c.y, 0, 0, IMouseMod{true});
        g->OnMouseUp(c.x, c.y, IMouseMod{true});
        EXPECT_EQ(grid->ctx.dragModule, -1);
        if (c.adds) {
            // A single gesture fills slot 1 with module 1, written as 2, and clears solo by
            // writing 0. Focus then moves to the dropped module.
            EXPECT_EQ(Gestures(), Join({Write(kChainSlot1, 2), Write(kSoloEffect, 0)})) << c.x << "," << c.y;
            EXPECT_EQ(plug->ChainAt(0), 1);
            EXPECT_EQ(plug->focusedModule, 1);
        } else {
            // A drop outside the strip sends nothing to the host and leaves the chain and the solo
            // of module 4 as they were.
            EXPECT_TRUE(HostEvents().empty()) << c.x << "," << c.y;
            EXPECT_EQ(plug->ChainCount(), 0);
            EXPECT_EQ(plug->Solo(), 4);
        }
    }
}

TEST_F(EffectGridTest, BadgesSoloBeforeChainPositionBeforePlus) {
    // Module 9 is both soloed and second in the chain. The expected badges show that SOLO takes
    // the place of its number 2.
    plug->SetChain({1, 9});
    plug->SetSolo(9);
    Hover(CardX(3), CardY(3));
    EXPECT_EQ(grid->hoverCell, 3);
    DrawOnly(*grid);
    std::vector<std::pair<std::string, IRECT>> badges;
    for (const auto& c : rec.Of(Op::DrawText))
        if (c.str == "SOLO" || c.str == "+" || (c.str.size() == 1 && c.str[0] >= '0' && c.str[0] <= '9'))
            badges.emplace_back(c.str, c.rect);
    // Each badge sits near its card's top-right corner. For card 1 (175, 106, 316, 176) the number
    // fills 294–310 by 112–128, 6 pixels in from the right and top edges.
    const std::vector<std::pair<std::string, IRECT>> want = {
        {"1", IRECT(294, 112, 310, 128)},     // DRIVE, first in the chain
        {"+", IRECT(294, 188, 310, 206)},     // AIR under the pointer
        {"SOLO", IRECT(272, 424, 310, 438)},  // SPACE, soloed and second in the chain
    };
    EXPECT_EQ(badges, want);
    // The number sits on a disc of the module's colour, SOLO on a pill.
    int discs = 0;
    // The disc is centred on the number badge's rect, (302, 120), with radius 8, half of its
    // 16-pixel width.
    for (const auto& c : rec.Of(Op::FillCircle))
        if (c.a[0] == 302 && c.a[1] == 120 && c.a[2] == 8 && c.color == moduleColour[1]) ++discs;
    EXPECT_EQ(discs, 1);
    // A pointer in a gap shows no "+".
    Hover(170, CardY(3));
    EXPECT_EQ(grid->hoverCell, -1);
    DrawOnly(*grid);
    for (const auto& c : rec.Of(Op::DrawText)) EXPECT_NE(c.str, "+");
}

class EffectGridFontsTest : public EffectGridTest {
protected:
    void SetUp() override {
        // This has to be set before the base SetUp runs, so the editor is built with its real
        // fonts.
        editorFonts = true;
        EffectGridTest::SetUp();
    }
};

TEST_F(EffectGridFontsTest, TitlesFitWholeDescriptionsTooWideForTheCardEndInAnEllipsisInsideIt) {
    DrawOnly(*grid);
    std::vector<RecordingBackend::Call> titles, descriptions;
    for (const auto& c : rec.Of(Op::DrawText)) {
        // Titles and descriptions are told apart only by their text size.
        if (c.text.mSize == 12.5f) titles.push_back(c);
        if (c.text.mSize == 9.f) descriptions.push_back(c);
    }
    ASSERT_EQ(titles.size(), 12u);
    ASSERT_EQ(descriptions.size(), 12u);
    std::vector<std::string> shortened;
    for (int i = 0; i < 12; ++i) {
        const fxp::ModuleInfo& info = fxp::Mods().m[i];
        const auto& t = titles[static_cast<size_t>(i)];
        EXPECT_EQ(t.str, info.name);
        // Titles are never shortened, so each full name must measure no wider than its rect.
        EXPECT_LE(fonts.MeasureText(t.text, t.str.c_str()), t.rect.W()) << info.name;
        const auto& d = descriptions[static_cast<size_t>(i)];
        EXPECT_STREQ(d.text.mFont, "Poppins-Medium");
        EXPECT_EQ(d.text.mFGColor, fxui::kTextMid);
        EXPECT_LE(fonts.MeasureText(d.text, d.str.c_str()), d.rect.W()) << d.str;
        // Besides fitting its rect by measured width, each description's drawn ink has to end at
        // least 2 pixels inside its card's right edge.
        EXPECT_LE(fonts.TextInkBounds(d.text, d.str.c_str(), d.rect).R, grid->CardRect(i).R - 2) << d.str;
        if (d.str == info.description) continue;
        shortened.push_back(info.name);
        // A description that differs from its module's must be a shortened form of it, checked by
        // ShortenedFrom.
        EXPECT_TRUE(testtext::ShortenedFrom(info.description, d.str));
    }
    // Exactly these four descriptions are too wide, and they appear in grid order.
    EXPECT_EQ(shortened, (std::vector<std::string>{"UNDERWATER", "DOUBLER", "SPACE", "CLARITY"}));
}

// A grid over a context of the test's own.
class GridAloneTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Every callback reads the fixture's fields at the moment it is called. A test changes
        // what the grid sees just by assigning chain, focused or solo.
        ctx.focused = [this] { return focused; };
        ctx.inChain = [this](int m) {
            for (int s : chain)
                if (s == m) return true;
            return false;
        };
        // A slot outside the chain answers -1.
        ctx.slotModule = [this](int s) { return s >= 0 && s < static_cast<int>(chain.size()) ? chain[s] : -1; };
        ctx.chainCount = [this] { return static_cast<int>(chain.size()); };
        ctx.soloModule = [this] { return solo; };
        ctx.chainRect = IRECT(24, 580, 1096, 704);
        grid = new FXEffectGrid(IRECT(24, 106, 316, 566), ctx, [this](int m) { clicks.push_back(m); },
                                [this](int m) {
                                    drops.push_back(m);
                                    // The drop callback also records the drag state at the moment
                                    // of the drop, so the test can check it has already been
                                    // reset.
                                    dragAtDrop = ctx.dragModule;
                                });
        g->AttachControl(grid);
    }
    fxui::Ctx ctx;
    FXEffectGrid* grid = nullptr;
    std::vector<int> chain;
    int focused = 0, solo = -1;
    std::vector<int> clicks, drops;
    // 99 is neither a module nor -1, so any value seen here was written by the drop callback.
    int dragAtDrop = 99;
};

TEST_F(GridAloneTest, TheDropCallbackRunsAfterTheDragEnded) {
    Drag(CardX(6), CardY(6), 600, 640);
    EXPECT_EQ(drops, std::vector<int>{6});
    EXPECT_EQ(dragAtDrop, -1);
    EXPECT_TRUE(clicks.empty());
    Click(CardX(6), CardY(6));
    EXPECT_EQ(clicks, std::vector<int>{6});
}

TEST_F(GridAloneTest, EachChangeOfWhatIsShownRedrawsOnceThenTheBaseDirtyFlagAnswers) {
    // SetUp has not yet asked, so the stored hash still differs from the hash of the current
    // state.
    EXPECT_TRUE(grid->IsDirty());  // the starting hash matches nothing
    grid->SetClean();
    EXPECT_FALSE(grid->IsDirty());
    // Swapping {1, 2} for {2, 1} must also count as a change, so the hash depends on slot order
    // and not only on which modules are in the chain.
    const std::function<void()> changes[] = {
        [&] { solo = 3; },
        [&] { focused = 5; },
        [&] { Hover(CardX(2), CardY(2)); },
        [&] { chain = {1, 2}; },
        [&] { chain = {2, 1}; },
        [&] { g->OnMouseOut(); },
    };
    for (const auto& change : changes) {
        change();
        EXPECT_TRUE(grid->IsDirty());
        // The first IsDirty after a change stores the new hash, so a second call with nothing
        // changed answers false.
        EXPECT_FALSE(grid->IsDirty());
    }
    // When the hash is unchanged, IsDirty falls back to the base dirty flag.
    grid->SetDirty(false);
    EXPECT_TRUE(grid->IsDirty());
}

TEST_F(GridAloneTest, TheHashWrapsInThirtyTwoBits) {
    chain.assign(8, 11);
    solo = INT_MAX;
    focused = INT_MAX;
    // This call is made only so the grid computes and stores stateHash.
    grid->IsDirty();
    // The expected value is built with unsigned 32-bit arithmetic, so every product and sum wraps
    // modulo 2^32 instead of overflowing a signed int. The -1 term becomes 4294967295 before being
    // multiplied by 7.
    std::uint32_t h = 8u + 17u * static_cast<std::uint32_t>(INT_MAX) + 31u * static_cast<std::uint32_t>(INT_MAX) +
                      7u * static_cast<std::uint32_t>(-1);
    // Then each of the 8 slots folds in as h = 13h + 11.
    for (int j = 0; j < 8; ++j) h = 13u * h + 11u;
    EXPECT_EQ(grid->stateHash, h);
}

TEST_F(GridAloneTest, FocusGlowsChainOutlinesAndGlassTintsByState) {
    focused = 2;
    chain = {5};
    Hover(CardX(7), CardY(7));
    DrawOnly(*grid);
    int focusGlows = 0;
    // -1 marks a card on which no glass glow was found.
    std::vector<int> glassAlpha(12, -1);
    for (const auto& [rr, c] : RoundRectPaints(rec, Op::PathFill)) {
        if (c.pattern.mType != EPatternType::Radial) continue;
        const IColor stop = c.pattern.GetStop(0).mColor;
        for (int i = 0; i < 12; ++i) {
            const IRECT r = grid->CardRect(i);
            // A focus glow is centred on its card and has a radius of three quarters of the card's
            // width.
            if (c.pattern.x1 == r.MW() && c.pattern.y1 == r.MH() && c.pattern.r == 0.75f * r.W()) {
                EXPECT_EQ(stop, moduleColour[i].WithAlpha(60));
                ++focusGlows;
            }
            // The glass glow's centre lies on the card's top edge, one fifth of the way across, as
            // in the glass painter's own test.
            if (c.pattern.x1 == r.L + 0.2f * r.W() && c.pattern.y1 == r.T) glassAlpha[i] = stop.A;
        }
    }
    EXPECT_EQ(focusGlows, 1);
    // These alphas are the glass painter's values for amounts 1, 0.6 and 0.25. The chain card 5
    // gets 44, the hovered card 7 gets 26, and every other card, the focused one included, gets
    // 11.
    EXPECT_EQ(glassAlpha, (std::vector<int>{11, 11, 11, 11, 11, 44, 11, 26, 11, 11, 11, 11}));
    std::vector<std::pair<IRECT, float>> outlines;
    for (const auto& [r, c] : RoundRectPaints(rec, Op::PathStroke))
        for (int i = 0; i < 12; ++i)
            if (c.pattern.mType == EPatternType::Solid && r == grid->CardRect(i).GetPadded(-0.5f))
                outlines.emplace_back(r, c.thickness);
    ASSERT_EQ(outlines.size(), 2u);
    EXPECT_EQ(outlines[0].first, grid->CardRect(2).GetPadded(-0.5f));
    // The focused card's outline is thicker than the outline of a card in the chain.
    EXPECT_FLOAT_EQ(outlines[0].second, 1.8f);  // focus
    EXPECT_EQ(outlines[1].first, grid->CardRect(5).GetPadded(-0.5f));
    EXPECT_FLOAT_EQ(outlines[1].second, 1.2f);  // in the chain
    int strongDiscs = 0;
    for (const auto& c : rec.Of(Op::FillCircle))
        if (c.a[2] == 17) strongDiscs += c.color.A == 46 ? 1 : 0;
    EXPECT_EQ(strongDiscs, 1);
    // No module focused (or none that exists): nothing glows.
    for (int f : {-1, 12}) {
        focused = f;
        DrawOnly(*grid);
        for (const auto& c : rec.Of(Op::PathFill))
            if (c.pattern.mType == EPatternType::Radial) {
                EXPECT_NE(c.pattern.GetStop(0).mColor.A, 60) << f;
            }
    }
}

} // namespace
} // namespace uitest
