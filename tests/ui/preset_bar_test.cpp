// The preset bar and its save button over a real plug-in: arrows wrapping
// through the factory presets, the menu's contents with and without saved
// presets and its ticks, picks through the drawn menu, the name entry's
// pre-fill and the "SAVED!" flash, refused and empty names, the looks and
// names too long for the bar.
#include <filesystem>

#include "EditorFixture.h"
#include "FXPresetBar.h"
#include "FXSaveButton.h"
#include "igraphics/IPopupMenu.h"
#include "igraphics/IPopupMenuControl.h"
#include "igraphics/ITextEntryControl.h"
#include "Palette.h"
#include "Presets.h"
#include "Shortened.h"

namespace uitest {
namespace {

using fxui::FXPresetBar;
using Item = IPopupMenu::Item;

// Press points on the bar at its vertical middle kMidY: kMidX lies in the name zone (hover zone
// 1), kLeftX in the left arrow's zone 0, kRightX in the right arrow's zone.
constexpr float kMidX = 384, kMidY = 43, kLeftX = 275, kRightX = 490;

// Fixture over the full editor; it finds the bar and save button among the attached controls and
// stops the test if either is absent.
class PresetBarTest : public EditorTest {
protected:
    void SetUp() override {
        EditorTest::SetUp();
        bar = Find<FXPresetBar>();
        button = Find<fxui::FXSaveButton>();
        ASSERT_NE(bar, nullptr);
        ASSERT_NE(button, nullptr);
    }
    IPopupMenuControl& pm() { return *g->GetPopupMenuControl(); }
    ITextEntryControl& te() { return *g->GetTextEntryControl(); }
    // Sends one key press through the graphics' key handling at (0, 0): vk names the key, c the
    // typed character, ctrl the control modifier.
    void Key(int vk, char32_t c = 0, bool ctrl = false) {
        IKeyPress k;
        k.VK = vk;
        k.utf32 = c;
        k.C = ctrl;
        g->OnKeyDown(0, 0, k);
    }
    void Type(const std::u32string& s) {
        // Each character goes as a press with no virtual key, only its UTF-32 value.
        for (char32_t c : s) Key(kVK_NONE, c);
    }
    void PressItem(int level, int item) {
        // Clicks the centre of the drawn menu's item; an empty rect means the item is not laid out
        // at that level, and the test stops there.
        const IRECT r = pm().ItemRect(level, item);
        ASSERT_FALSE(r.Empty());
        Click(r.MW(), r.MH());
    }
    void HoverItem(int level, int item) {
        const IRECT r = pm().ItemRect(level, item);
        ASSERT_FALSE(r.Empty());
        Hover(r.MW(), r.MH());
    }
    // The texts the bar draws, top first.
    std::vector<std::string> BarTexts() {
        DrawOnly(*bar);
        std::vector<std::string> out;
        for (const auto& c : rec.Of(Op::DrawText)) out.push_back(c.str);
        return out;
    }
    // One menu item reduced to text, flags and tag, compared whole through the defaulted ==. Tags
    // seen here: -1 for headers and separators, -2 for Save current sound..., -3 for the disabled
    // placeholder, 1000 + position for saved names, the preset index for factory presets.
    struct Row {
        std::string text;
        int flags, tag;
        bool operator==(const Row&) const = default;
    };
    static std::vector<Row> Rows(const IPopupMenu& m) {
        std::vector<Row> out;
        for (int i = 0; i < m.NItems(); ++i) out.push_back({m.GetItem(i)->GetText(), m.GetItem(i)->GetFlags(), m.GetItem(i)->GetTag()});
        return out;
    }
    bool Saved(const std::string& name) const {
        // A preset counts as saved when its .fxpreset file exists in the user preset folder.
        return std::filesystem::exists(Zarvelo::UserPresetDir() + "/" + name + ".fxpreset");
    }

    FXPresetBar* bar = nullptr;
    fxui::FXSaveButton* button = nullptr;
};

// Factory presets run 0 to 41: right from 41 wraps to 0, left from 0 wraps to 41. Index -1 and any
// index outside the table step as if from before the first: right gives 0, left gives 41.
TEST_F(PresetBarTest, ArrowsStepThroughTheFactoryPresetsWrappingAtBothEnds) {
    const struct {
        int current;
        float x;
        int loaded;
    } cases[] = {
        {-1, kLeftX, 41}, {-1, kRightX, 0}, {41, kRightX, 0}, {0, kLeftX, 41}, {5, kRightX, 6}, {5, kLeftX, 4},
        {42, kLeftX, 41}, {1000, kRightX, 0}, {-7, kLeftX, 41},  // outside the table: no factory preset
    };
    for (const auto& c : cases) {
        plug->presetIndex = c.current;
        Click(c.x, kMidY);
        EXPECT_EQ(plug->presetIndex.load(), c.loaded) << c.current << " " << c.x;
        EXPECT_FALSE(g->IsPopupMenuOpen());
    }
    // The preset's focus is shown: preset 5 ends with AIR.
    plug->presetIndex = 4;
    // Stepping right from 4 loads preset 5, which must set the focused module to 3.
    Click(kRightX, kMidY);
    EXPECT_EQ(plug->focusedModule, 3);
    // A right press acts like a left one.
    plug->presetIndex = 7;
    RightClick(kRightX, kMidY);
    EXPECT_EQ(plug->presetIndex.load(), 8);
}

// With nothing saved the root holds 14 rows: the saved submenu, a separator and the twelve
// kCategories entries, opened just below the bar at y 66.
TEST_F(PresetBarTest, TheMenuWithNothingSavedListsTheSavedSubmenuThenEveryCategory) {
    plug->presetIndex = 14;
    Click(kMidX, kMidY);
    ASSERT_TRUE(g->IsPopupMenuOpen());
    EXPECT_EQ(pm().LevelMenu(0), &bar->presetMenu);
    EXPECT_FLOAT_EQ(pm().LevelRect(0).T, 66.f);  // under the bar
    const IPopupMenu& root = bar->presetMenu;
    ASSERT_EQ(root.NItems(), 14);
    std::vector<Row> want = {{"SAVED PRESETS", 0, -1}, {"", Item::kSeparator, -1}};
    for (const char* cat : FXPresetBar::kCategories) want.push_back({cat, 0, -1});
    EXPECT_EQ(Rows(root), want);
    IPopupMenu* saved = root.GetItem(0)->GetSubmenu();
    ASSERT_NE(saved, nullptr);
    EXPECT_STREQ(saved->GetTitle(), "SAVED PRESETS");
    // The saved submenu never comes up empty: a disabled placeholder tagged -3 stands in for the
    // names, then the save entry tagged -2.
    EXPECT_EQ(Rows(*saved), (std::vector<Row>{{"(nothing saved yet)", Item::kDisabled, -3},
                                             {"", Item::kSeparator, -1},
                                             {"Save current sound...", 0, -2}}));
    // Every category has presets, each listed in table order; the current one ticked.
    int total = 0, ticked = 0;
    // Categories sit at root rows 2 to 13; rising tags keep each one in table order, 42 presets
    // appear across them, and only preset 14 is ticked.
    for (int c = 0; c < 12; ++c) {
        const IPopupMenu* sub = root.GetItem(2 + c)->GetSubmenu();
        ASSERT_NE(sub, nullptr);
        ASSERT_GT(sub->NItems(), 0);
        int last = -1;
        for (int i = 0; i < sub->NItems(); ++i) {
            const int tag = sub->GetItem(i)->GetTag();
            EXPECT_GT(tag, last);
            last = tag;
            EXPECT_STREQ(fxp::Presets().p[tag].category, FXPresetBar::kCategories[c]);
            EXPECT_STREQ(sub->GetItem(i)->GetText(), fxp::Presets().p[tag].name);
            ticked += sub->GetItem(i)->GetChecked() ? 1 : 0;
            ++total;
        }
    }
    EXPECT_EQ(total, 42);
    EXPECT_EQ(ticked, 1);
    // Category 4, root row 6, lists presets 13, 14 and 33, with the current 14 ticked.
    const IPopupMenu* air = root.GetItem(2 + 4)->GetSubmenu();
    EXPECT_EQ(Rows(*air), (std::vector<Row>{{fxp::Presets().p[13].name, 0, 13},
                                           {fxp::Presets().p[14].name, Item::kChecked, 14},
                                           {fxp::Presets().p[33].name, 0, 33}}));
}

// Saved as Beta, alpha, Take, the names are listed alpha, Beta, Take, ignoring case, tagged from
// 1000, and menuUserNames caches them in that order so a tag maps back to its name.
TEST_F(PresetBarTest, SavedNamesAreListedAndTheCurrentOneTickedOnlyWhileNoFactoryPresetIs) {
    for (const char* name : {"Beta", "alpha", "Take"}) ASSERT_TRUE(plug->SaveUserPreset(name));
    const struct {
        int index;
        const char* name;
        int ticked;  // row of the tick, -1 none
    } cases[] = {{-1, "Take", 2}, {-1, "take", -1}, {3, "Take", -1}, {-1, "alpha", 0}};
    for (const auto& c : cases) {
        plug->presetIndex = c.index;
        plug->presetName = c.name;
        Click(kMidX, kMidY);
        ASSERT_TRUE(g->IsPopupMenuOpen());
        std::vector<Row> want = {{"alpha", 0, 1000}, {"Beta", 0, 1001}, {"Take", 0, 1002}};
        if (c.ticked >= 0) want[static_cast<size_t>(c.ticked)].flags = Item::kChecked;
        want.push_back({"", Item::kSeparator, -1});
        want.push_back({"Save current sound...", 0, -2});
        EXPECT_EQ(Rows(*bar->presetMenu.GetItem(0)->GetSubmenu()), want) << c.name;
        EXPECT_EQ(bar->menuUserNames, (std::vector<std::string>{"alpha", "Beta", "Take"}));
        // Escape closes the menu so the next case opens a freshly built one.
        Key(kVK_ESCAPE);
        EXPECT_FALSE(g->IsPopupMenuOpen());
    }
}

// The saved preset holds chain {3, 9}; clearing the chain and setting focus 0 before loading makes
// the restored slot and the focus on 9 observable.
TEST_F(PresetBarTest, PicksInTheDrawnMenuLoadSavedAndFactoryPresets) {
    plug->SetChain({3, 9});
    ASSERT_TRUE(plug->SaveUserPreset("Air Space"));
    plug->ClearChain();
    plug->focusedModule = 0;
    Click(kMidX, kMidY);
    // Hovering the first root row opens the saved submenu as a second level, where row 0 is the
    // only saved name.
    HoverItem(0, 0);
    ASSERT_EQ(pm().NLevels(), 2);
    PressItem(1, 0);
    EXPECT_FALSE(g->IsPopupMenuOpen());
    EXPECT_EQ(plug->presetName, "Air Space");
    EXPECT_EQ(plug->ChainAt(1), 9);
    EXPECT_EQ(plug->focusedModule, 9);
    EXPECT_EQ(BarTexts(), (std::vector<std::string>{"SAVED PRESET", "Air Space"}));
    // AIR's second preset, reached with the keyboard.
    Click(kMidX, kMidY);
    for (int i = 0; i < 6; ++i) Key(kVK_DOWN);  // SAVED PRESETS, BASIC .. AIR
    Key(kVK_RIGHT);
    Key(kVK_DOWN);
    Key(kVK_RETURN);
    // A factory pick loads index 14 and clears presetName, so the bar shows that preset's category
    // and name.
    EXPECT_EQ(plug->presetIndex.load(), 14);
    EXPECT_TRUE(plug->presetName.empty());
    EXPECT_EQ(BarTexts(), (std::vector<std::string>{fxp::Presets().p[14].category, fxp::Presets().p[14].name}));
    // Dismissing changes nothing.
    Click(kMidX, kMidY);
    Click(700, 400);
    EXPECT_EQ(plug->presetIndex.load(), 14);
}

// One saved name leaves only tag 1000 in the cache, filled by opening and escaping the menu. A
// hand-built menu then offers tag 1001 past the cache, a disabled -3 row, indices 2 and -1
// matching no item, and no menu at all; none may load anything.
TEST_F(PresetBarTest, ASelectionOutsideTheCachedNamesOrWithoutAMenuLoadsNothing) {
    ASSERT_TRUE(plug->SaveUserPreset("Only"));
    plug->presetName.clear();
    Click(kMidX, kMidY);
    Key(kVK_ESCAPE);
    handler.events.clear();
    IPopupMenu m;
    m.AddItem("ghost", 0, 1001);
    m.AddItem("nothing", Item::kDisabled, -3);
    for (int chosen : {0, 1, 2, -1}) {
        m.SetChosenItemIdx(chosen);
        bar->OnPopupMenuSelection(&m, 0);
    }
    bar->OnPopupMenuSelection(nullptr, 0);
    EXPECT_TRUE(HostEvents().empty());
    EXPECT_TRUE(plug->presetName.empty());
}

// From the save button at (534, 43) or from Save current sound..., row 2 of the saved submenu
// while nothing is saved, the entry opens over 292..476 by 28..58 holding the current name, or My
// Preset when there is none.
TEST_F(PresetBarTest, TheNameEntryOpensPreFilledInTheBarsStyle) {
    const struct {
        const char* current;
        const char* shown;
        bool fromButton;
    } cases[] = {{"", "My Preset", true}, {"Take 3", "Take 3", true}, {"", "My Preset", false}};
    for (const auto& c : cases) {
        plug->presetName = c.current;
        if (c.fromButton) {
            Click(534, 43);
        } else {
            Click(kMidX, kMidY);
            HoverItem(0, 0);
            PressItem(1, 2);  // "Save current sound..."
        }
        ASSERT_TRUE(g->IsTextEntryOpen());
        EXPECT_EQ(te().GetText(), c.shown);
        EXPECT_EQ(te().GetRECT(), IRECT(292, 28, 476, 58));
        DrawOnly(te());
        const auto texts = rec.Of(Op::DrawText);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].text.mFGColor, fxui::kTextBright);
        EXPECT_STREQ(texts[0].text.mFont, "Poppins-SemiBold");
        EXPECT_FLOAT_EQ(texts[0].text.mSize, 13.f);
        EXPECT_EQ(rec.Of(Op::PathFill)[0].pattern.GetColor(), IColor(255, 18, 20, 36));
        Key(kVK_ESCAPE);
        EXPECT_FALSE(g->IsTextEntryOpen());
    }
    EXPECT_TRUE(plug->ListUserPresets().empty());
}

// Return saves under the typed name, sets presetName and starts savedFlash at 60; frames 1 to 59
// draw SAVED! in moduleColour[7], frame 60 draws SAVED PRESET in kTextMid.
TEST_F(PresetBarTest, ASaveFlashesSavedForFiftyNineDrawnFrames) {
    Click(534, 43);
    Type(U"Vocal Take");
    Key(kVK_RETURN);
    EXPECT_TRUE(Saved("Vocal Take"));
    EXPECT_EQ(plug->presetName, "Vocal Take");
    EXPECT_EQ(bar->savedFlash, 60);
    int flashes = 0;
    for (int frame = 1; frame <= 60; ++frame) {
        rec.Reset();
        g->OnFrame();
        std::string top;
        IColor colour;
        for (const auto& c : rec.Of(Op::DrawText))
            if (c.str == "SAVED!" || c.str == "SAVED PRESET") top = c.str, colour = c.text.mFGColor;
        if (frame < 60) {
            EXPECT_EQ(top, "SAVED!") << frame;
            EXPECT_EQ(colour, fxui::moduleColour[7]) << frame;
            ++flashes;
        } else {
            EXPECT_EQ(top, "SAVED PRESET");
            EXPECT_EQ(colour, fxui::kTextMid);
        }
    }
    EXPECT_EQ(flashes, 59);
    // The name and index the save changed are noticed once the flash is over;
    // then the bar rests.
    g->OnFrame();
    EXPECT_FALSE(bar->IsDirty());
}

// Each case closes the entry with Return yet leaves no file, no listed preset and no flash: one
// backspace must empty the entry, / and : are stripped to nothing, and two blanks count as empty.
TEST_F(PresetBarTest, AnEmptyNameOrOneThePluginRefusesSavesNothingAndDoesNotFlash) {
    const struct {
        std::vector<IKeyPress> keys;
    } cases[] = {
        {{IKeyPress{0, kVK_BACK}}},                                   // emptied
        {{IKeyPress{U'/', kVK_NONE}, IKeyPress{U':', kVK_NONE}}},     // cleaned to nothing
        {{IKeyPress{U' ', kVK_NONE}, IKeyPress{U' ', kVK_NONE}}},     // only blanks
    };
    for (const auto& c : cases) {
        Click(534, 43);
        for (const IKeyPress& k : c.keys) g->OnKeyDown(0, 0, k);
        Key(kVK_RETURN);
        EXPECT_FALSE(g->IsTextEntryOpen());
        EXPECT_EQ(bar->savedFlash, 0);
        EXPECT_TRUE(plug->ListUserPresets().empty());
    }
    // The bar still redraws after a refused save.
    bar->SetClean();
    Click(534, 43);
    Type(U"//");
    Key(kVK_RETURN);
    EXPECT_TRUE(bar->IControl::IsDirty());
}

// With the name zone hovered, preset 5 draws its category at 8.5 above its name in kTextBright;
// the four lines are two chevrons of two strokes, left then right, all kTextMid until an arrow is
// hovered.
TEST_F(PresetBarTest, DrawsTheCurrentPresetAndLightsTheHoveredZone) {
    plug->presetIndex = 5;
    Hover(kMidX, kMidY);
    EXPECT_EQ(bar->hoverZone, 1);
    DrawOnly(*bar);
    auto texts = rec.Of(Op::DrawText);
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[0].str, fxp::Presets().p[5].category);
    EXPECT_EQ(texts[0].rect, IRECT(296, 26, 472, 40));
    EXPECT_FLOAT_EQ(texts[0].text.mSize, 8.5f);
    EXPECT_EQ(texts[1].str, fxp::Presets().p[5].name);
    EXPECT_EQ(texts[1].rect, IRECT(296, 36, 472, 60));
    EXPECT_EQ(texts[1].text.mFGColor, fxui::kTextBright);
    auto chevrons = [&] {
        std::vector<IColor> out;
        for (const auto& c : rec.Of(Op::DrawLine)) out.push_back(c.color);
        return out;
    };
    const IColor mid = fxui::kTextMid, bright = fxui::kTextBright;
    EXPECT_EQ(chevrons(), (std::vector<IColor>{mid, mid, mid, mid}));
    Hover(kLeftX, kMidY);
    EXPECT_EQ(bar->hoverZone, 0);
    DrawOnly(*bar);
    EXPECT_EQ(chevrons(), (std::vector<IColor>{bright, bright, mid, mid}));
    EXPECT_EQ(rec.Of(Op::DrawText)[1].text.mFGColor, IColor(255, 226, 230, 250));
    const auto lines = rec.Of(Op::DrawLine);
    EXPECT_FLOAT_EQ(lines[0].a[0], 282.f);  // (L + 17) + 3
    EXPECT_FLOAT_EQ(lines[0].a[1], 37.f);   // y - 6
    EXPECT_FLOAT_EQ(lines[0].thickness, 1.8f);
    Hover(kRightX, kMidY);
    DrawOnly(*bar);
    EXPECT_EQ(chevrons(), (std::vector<IColor>{mid, mid, bright, bright}));
    g->OnMouseOut();
    EXPECT_EQ(bar->hoverZone, -1);
    // No factory preset (or an index outside the table): the saved preset's name.
    for (int index : {-1, 42}) {
        plug->presetIndex = index;
        plug->presetName = "Take";
        EXPECT_EQ(BarTexts(), (std::vector<std::string>{"SAVED PRESET", "Take"}));
    }
}

class PresetBarFontsTest : public PresetBarTest {
protected:
    void SetUp() override {
        // Set before the base SetUp runs, so the editor is built with fonts whose measured widths
        // the test relies on.
        editorFonts = true;
        PresetBarTest::SetUp();
    }
};

// Saved names are at most 48 bytes, far more than the bar shows at 13.5.
TEST_F(PresetBarFontsTest, ASavedNameTooLongForTheBarEndsInAnEllipsisCutBetweenCharacters) {
    const struct {
        const char* name;
        bool fits;
    } cases[] = {
        {"Take 3", true},
        {"Ça va très bien", true},
        {"Late Night Vocal Chain With Extra Air And Reverb", false},
        {"Ça c'est très élégant, naïve façade é", false},  // just too wide
        {"Wokal późną nocą — łagodny pogłos, ćma", false}, // cut among two-byte letters
        {"MÉLODIE D’ÉTÉ — CHŒUR À L’ÉCHO ’98", false},     // and three-byte marks
    };
    plug->presetIndex = -1;
    for (const auto& c : cases) {
        const std::string name = c.name;
        // Every name keeps within the 48-byte limit, so any cut comes from the bar's width.
        ASSERT_LE(name.size(), 48u) << name;
        plug->presetName = name;
        DrawOnly(*bar);
        const auto texts = rec.Of(Op::DrawText);
        ASSERT_EQ(texts.size(), 2u);
        const auto& d = texts[1];
        EXPECT_EQ(d.rect, IRECT(296, 36, 472, 60));
        EXPECT_FLOAT_EQ(d.text.mSize, 13.5f);
        // Fitting or not, the drawn text must measure no wider than the 176 wide rect.
        EXPECT_LE(fonts.MeasureText(d.text, d.str.c_str()), d.rect.W()) << name;
        if (c.fits) {
            EXPECT_EQ(d.str, name);
            continue;
        }
        EXPECT_TRUE(testtext::ShortenedFrom(name, d.str, 7));
    }
}

// IsDirty reports a change of presetIndex or presetName once: true on the first call after it,
// false on the next, so each change redraws one frame.
TEST_F(PresetBarTest, ChangesOfTheCurrentPresetOrNameRedrawOnce) {
    bar->SetClean();
    EXPECT_FALSE(bar->IsDirty());
    plug->presetIndex = 9;
    EXPECT_TRUE(bar->IsDirty());
    EXPECT_FALSE(bar->IsDirty());
    plug->presetName = "x";
    EXPECT_TRUE(bar->IsDirty());
    EXPECT_FALSE(bar->IsDirty());
}

TEST_F(PresetBarTest, TheSaveButtonLightsGreenUnderThePointer) {
    const IColor green = fxui::moduleColour[7];
    // The unhovered pass must run first: Hover is called only in the second pass and nothing moves
    // the pointer away.
    for (bool hovered : {false, true}) {
        if (hovered) Hover(534, 43);
        EXPECT_EQ(button->GetMouseIsOver(), hovered);
        DrawOnly(*button);
        const auto fills = rec.Of(Op::PathFill);
        ASSERT_EQ(fills.size(), 1u);
        // Hovered, the fill is moduleColour[7] at alpha 60 and both strokes, the 1.2 wide rim and
        // the second one, turn green; otherwise the second stroke is kTextBright.
        EXPECT_EQ(fills[0].pattern.GetColor(), hovered ? green.WithAlpha(60) : IColor(255, 18, 20, 36));
        const auto strokes = rec.Of(Op::PathStroke);
        ASSERT_EQ(strokes.size(), 2u);
        EXPECT_EQ(strokes[0].pattern.GetColor(), hovered ? green : fxui::kWhite.WithAlpha(80));
        EXPECT_FLOAT_EQ(strokes[0].thickness, 1.2f);
        EXPECT_EQ(strokes[1].pattern.GetColor(), hovered ? green : fxui::kTextBright);
        const auto rects = rec.Of(Op::PathRoundRect);
        EXPECT_EQ(rects[0].rect, IRECT(512, 22, 556, 64));
        // 21 is half the 42 high button, so its ends are fully round.
        EXPECT_FLOAT_EQ(rects[0].a[0], 21.f);
        EXPECT_EQ(rects[2].rect, IRECT(528, 31, 540, 43));
        EXPECT_EQ(rec.Of(Op::FillRect)[0].rect, IRECT(531, 31, 537, 35));
        const auto texts = rec.Of(Op::DrawText);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].str, "SAVE");
        EXPECT_EQ(texts[0].text.mFGColor, hovered ? fxui::kTextBright : fxui::kTextMid);
    }
}

} // namespace
} // namespace uitest
