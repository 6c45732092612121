// The kit's drawn popup menu, driven through the drawing context's events:
// placement at the anchor, picks reported with the menu that holds the item,
// submenus beside their entry, modal dismissal, the keyboard, scrolling of a
// menu taller than the window, its look, entries shortened to their row and
// the area each frame repaints.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "igraphics/CairoBackend.h"
#include "igraphics/IGraphics.h"
#include "igraphics/IPopupMenu.h"
#include "igraphics/IPopupMenuControl.h"
#include "igraphics/RecordingBackend.h"
#include "Shortened.h"

namespace {

using namespace iplug::igraphics;
using Op = RecordingBackend::Op;
using Item = IPopupMenu::Item;

// Records what the menu reports and the presses that reach it.
class Caller final : public IControl {
public:
    explicit Caller(const IRECT& r) : IControl(r) {}
    void Draw(IGraphics&) override {}
    // Counts presses that reach this control, so the tests can show that a press which dismisses a
    // menu goes no further.
    void OnMouseDown(float, float, const IMouseMod&) override { ++presses; }
    void OnPopupMenuSelection(IPopupMenu* menu, int valIdx) override {
        // A dismissal reports a null menu, and -99 is then recorded as the chosen index so it
        // cannot be mistaken for a real row.
        picks.push_back({menu, menu ? menu->GetChosenItemIdx() : -99, valIdx});
        // The counter is owned by the test, so it can still be read after the context has deleted
        // this control.
        if (calls) ++*calls;
    }
    struct Pick {
        IPopupMenu* menu;
        int chosen;
        int valIdx;
    };
    std::vector<Pick> picks;
    int presses = 0;
    // Counts calls also after the control is gone.
    int* calls = nullptr;
};

// Sets up a 400 by 300 window drawn into a recording backend, with one control under the default
// anchor and another across the bottom band to catch presses that pass through a menu.
class MenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        g = std::make_unique<IGraphics>(nullptr, 400, 300, 45);
        // The context keeps a pointer to rec, and rec is declared before g so it is destroyed
        // after it.
        g->SetBackend(&rec);
        // Records each keyboard focus change, so opening and closing a menu once yields {true,
        // false}.
        g->mKeyboardFocusFunc = [this](bool on) { focus.push_back(on); };
        // Same rectangle as the default anchor in Open, so a press at (60, 30) lands on the
        // anchor's own control.
        caller = static_cast<Caller*>(g->AttachControl(new Caller(IRECT(50, 20, 150, 40))));
        // Covers y 200 to 300 across the full width, so the outside press at (200, 250) reaches
        // this control unless the menu swallows it.
        below = static_cast<Caller*>(g->AttachControl(new Caller(IRECT(0, 200, 400, 300))));
        // One, Two, separator, Off (disabled), More > (A, B), Ticked (checked)
        menu.AddItem("One", 0, 1);
        menu.AddItem("Two", 0, 2);
        menu.AddSeparator();
        menu.AddItem("Off", Item::kDisabled, 3);
        // The fixture keeps only this raw pointer, to compare with LevelMenu and with picks; it
        // never deletes it.
        sub = new IPopupMenu("More");
        sub->AddItem("A", 0, 10);
        sub->AddItem("B", 0, 11);
        menu.AddItem("More", sub);
        menu.AddItem("Ticked", Item::kChecked, 4);
    }

    // The context goes first: closing an open menu or field reports to the
    // focus record and must not outlive the menus it shows.
    void TearDown() override { g.reset(); }
    // The popup control already exists before any menu is opened, because the style test calls
    // this before Open.
    IPopupMenuControl& pm() { return *g->GetPopupMenuControl(); }
    void Open(IPopupMenu& m, const IRECT& anchor = IRECT(50, 20, 150, 40)) {
        // The 3 passed here comes back unchanged as valIdx in every pick.
        g->CreatePopupMenu(*caller, m, anchor, 3);
    }
    // Sends a left-button down and up at one point, and each press gets a later time stamp than
    // the one before.
    void Press(float x, float y) { g->OnMouseDown(x, y, IMouseMod{true}, now += 1), g->OnMouseUp(x, y, IMouseMod{true}); }
    void PressItem(int level, int item) {
        // An empty rectangle means the row is not shown, for example scrolled out of view. ASSERT
        // here ends only this helper, not the calling test.
        const IRECT r = pm().ItemRect(level, item);
        ASSERT_FALSE(r.Empty());
        Press(r.MW(), r.MH());
    }
    void HoverItem(int level, int item) {
        const IRECT r = pm().ItemRect(level, item);
        ASSERT_FALSE(r.Empty());
        // Moves the pointer with no buttons held, which changes highlights and opens or closes
        // submenus without picking.
        g->OnMouseOver(r.MW(), r.MH(), IMouseMod{});
    }
    void Key(int vk) {
        IKeyPress k;
        k.VK = vk;
        // Only VK is set, so no character is typed; the position is ignored by the menu.
        g->OnKeyDown(0, 0, k);
    }

    RecordingBackend rec;
    std::unique_ptr<IGraphics> g;
    Caller* caller = nullptr;
    Caller* below = nullptr;
    IPopupMenu menu;
    IPopupMenu* sub = nullptr;
    std::vector<bool> focus;
    // Advanced by one for each Press.
    double now = 0;
};

TEST_F(MenuTest, OpensBelowTheAnchorAndAPickReportsTheMenuTheChosenIndexAndValIdx) {
    // The menu opens under the anchor 50..150 x 20..40 with its left edge at 50 and a 2-pixel gap
    // below it (top at 42), at least as wide as the anchor.
    Open(menu);
    ASSERT_TRUE(g->IsPopupMenuOpen());
    const IRECT r = pm().LevelRect(0);
    EXPECT_FLOAT_EQ(r.L, 50.f);
    EXPECT_FLOAT_EQ(r.T, 42.f);
    EXPECT_GE(r.W(), 100.f);
    // Picks "Two", row 1: the pick reports the root menu, chosen index 1, the valIdx 3 given to
    // Open, and sets the menu's chosen item, whose tag is 2.
    PressItem(0, 1);
    EXPECT_FALSE(g->IsPopupMenuOpen());
    ASSERT_EQ(caller->picks.size(), 1u);
    EXPECT_EQ(caller->picks[0].menu, &menu);
    EXPECT_EQ(caller->picks[0].chosen, 1);
    EXPECT_EQ(caller->picks[0].valIdx, 3);
    EXPECT_EQ(menu.GetChosenItem()->GetTag(), 2);
    EXPECT_EQ(focus, (std::vector<bool>{true, false}));
    // The press that picks is consumed by the menu and reaches neither control.
    EXPECT_EQ(caller->presses + below->presses, 0);
}

TEST_F(MenuTest, ASubmenuOpensBesideItsEntryOnHoverAndAPickThereReportsTheSubmenu) {
    Open(menu);
    // Hovering a plain row opens nothing.
    HoverItem(0, 0);
    EXPECT_EQ(pm().NLevels(), 1);
    HoverItem(0, 4);
    ASSERT_EQ(pm().NLevels(), 2);
    EXPECT_EQ(pm().LevelMenu(1), sub);
    const IRECT parent = pm().LevelRect(0), child = pm().LevelRect(1);
    EXPECT_GE(child.L, parent.R);
    // The submenu's first row lines up with the top of its "More" entry.
    EXPECT_NEAR(pm().ItemRect(1, 0).T, pm().ItemRect(0, 4).T, 0.01);
    // Moving into the submenu keeps it; hovering another entry closes it.
    HoverItem(1, 1);
    EXPECT_EQ(pm().NLevels(), 2);
    EXPECT_EQ(pm().LevelHighlight(1), 1);
    HoverItem(0, 1);
    EXPECT_EQ(pm().NLevels(), 1);
    // The submenu was closed by hovering row 1, so it is reopened before its row 1 ("B") is
    // pressed; that pick reports sub, not the root.
    HoverItem(0, 4);
    PressItem(1, 1);
    ASSERT_EQ(caller->picks.size(), 1u);
    EXPECT_EQ(caller->picks[0].menu, sub);
    EXPECT_EQ(caller->picks[0].chosen, 1);
    EXPECT_EQ(sub->GetChosenItem()->GetTag(), 11);
}

TEST_F(MenuTest, ASubmenuThatMeetsTheWindowsRightEdgeOpensLeftOfItsEntry) {
    // With the anchor at 300..390, a submenu placed right of the root would pass x = 400, so it
    // flips to the left and stays at or right of 0.
    Open(menu, IRECT(300, 20, 390, 40));
    HoverItem(0, 4);
    ASSERT_EQ(pm().NLevels(), 2);
    EXPECT_LE(pm().LevelRect(1).R, pm().LevelRect(0).L);
    EXPECT_GE(pm().LevelRect(1).L, 0.f);
}

TEST_F(MenuTest, TheFirstOutsidePressOrEscapeDismissesWithNoMenuAndGoesNoFurther) {
    Open(menu);
    // The press falls inside the lower control but only dismisses: one report with a null menu,
    // and no press counted below.
    Press(200, 250);
    EXPECT_FALSE(g->IsPopupMenuOpen());
    ASSERT_EQ(caller->picks.size(), 1u);
    EXPECT_EQ(caller->picks[0].menu, nullptr);
    EXPECT_EQ(below->presses, 0);
    // Even a press on the anchor itself only dismisses.
    Open(menu);
    Press(60, 30);
    EXPECT_EQ(caller->presses, 0);
    EXPECT_EQ(caller->picks.size(), 2u);
    Open(menu);
    HoverItem(0, 4);
    // Escape with a submenu open closes both levels at once and still gives just one null report.
    Key(kVK_ESCAPE);
    EXPECT_FALSE(g->IsPopupMenuOpen());
    ASSERT_EQ(caller->picks.size(), 3u);
    EXPECT_EQ(caller->picks[2].menu, nullptr);
    // The next press reaches the editor again.
    Press(200, 250);
    EXPECT_EQ(below->presses, 1);
    // Each of the three openings takes the focus and each dismissal gives it back.
    EXPECT_EQ(focus, (std::vector<bool>{true, false, true, false, true, false}));
}

TEST_F(MenuTest, DisabledItemsAndSeparatorsNeitherHighlightNorPick) {
    Open(menu);
    // Row 2 is the separator and row 3 the disabled "Off": neither gets a highlight (-1), and a
    // press on either leaves the menu open without a pick.
    for (int item : {2, 3}) {
        HoverItem(0, item);
        EXPECT_EQ(pm().LevelHighlight(0), -1);
        PressItem(0, item);
        EXPECT_TRUE(g->IsPopupMenuOpen());
    }
    EXPECT_TRUE(caller->picks.empty());
}

TEST_F(MenuTest, KeyboardMovesOverSelectableRowsOpensSubmenusAndPicks) {
    Open(menu);
    struct Step {
        int vk;
        int levels;
        int highlight;  // of the innermost panel
    };
    // From no highlight, Down lands on row 0; Down from 1 skips the separator and Off to reach 4;
    // Right opens the submenu at its row 0; Down stops at the last row without wrapping; Left
    // closes the submenu and the parent keeps row 4; Up from 4 skips back to 1; Up at row 0 stays
    // there.
    const Step steps[] = {
        {kVK_DOWN, 1, 0}, {kVK_DOWN, 1, 1}, {kVK_DOWN, 1, 4},  // over the separator and Off
        {kVK_RIGHT, 2, 0}, {kVK_DOWN, 2, 1}, {kVK_DOWN, 2, 1}, // stops at the end
        {kVK_LEFT, 1, 4}, {kVK_UP, 1, 1}, {kVK_END, 1, 5},    {kVK_HOME, 1, 0},
        {kVK_UP, 1, 0},
    };
    for (const Step& s : steps) {
        Key(s.vk);
        ASSERT_TRUE(g->IsPopupMenuOpen()) << s.vk;
        EXPECT_EQ(pm().NLevels(), s.levels) << s.vk;
        EXPECT_EQ(pm().LevelHighlight(pm().NLevels() - 1), s.highlight) << s.vk;
    }
    // Return on a plain row picks it; on a submenu entry it opens it.
    EXPECT_TRUE(caller->picks.empty());
    // End then Up lands on "More" (row 4); the first Return opens the submenu instead of picking,
    // and the second picks its row 0, "A".
    Key(kVK_END);
    Key(kVK_UP);
    Key(kVK_RETURN);
    EXPECT_EQ(pm().NLevels(), 2);
    Key(kVK_RETURN);
    ASSERT_EQ(caller->picks.size(), 1u);
    EXPECT_EQ(caller->picks[0].menu, sub);
    EXPECT_EQ(caller->picks[0].chosen, 0);
}

// Three hundred rows named "Preset 0" to "Preset 299" with tags 1000 to 1299, far taller than the
// 300-pixel window.
class LongMenuTest : public MenuTest {
protected:
    void SetUp() override {
        MenuTest::SetUp();
        for (int i = 0; i < 300; ++i) {
            const std::string name = "Preset " + std::to_string(i);
            longMenu.AddItem(name.c_str(), 0, 1000 + i);
        }
    }
    IPopupMenu longMenu;
};

TEST_F(LongMenuTest, AMenuTallerThanTheWindowStaysInsideItAndScrollsByTheWheelToEveryRow) {
    Open(longMenu);
    const IRECT r = pm().LevelRect(0);
    EXPECT_GE(r.T, 0.f);
    EXPECT_LE(r.B, 300.f);
    // At first the panel is clamped to the window and the last row is out of view.
    EXPECT_TRUE(pm().ItemRect(0, 299).Empty());
    // Wheel down until the last row shows; the first scrolls away.
    int notches = 0;
    // The 200-notch cap keeps the loop finite if scrolling stops working; reaching row 299 must
    // take more than 50 notches.
    while (pm().ItemRect(0, 299).Empty() && notches < 200) {
        g->OnMouseWheel(r.MW(), r.MH(), IMouseMod{}, -1.f);
        ++notches;
    }
    EXPECT_LT(notches, 200);
    EXPECT_GT(notches, 50);
    EXPECT_TRUE(pm().ItemRect(0, 0).Empty());
    // No further than the end, and back up to the top.
    const int first = pm().LevelFirstRow(0);
    g->OnMouseWheel(r.MW(), r.MH(), IMouseMod{}, -1.f);
    EXPECT_EQ(pm().LevelFirstRow(0), first);
    PressItem(0, 299);
    ASSERT_EQ(caller->picks.size(), 1u);
    EXPECT_EQ(caller->picks[0].chosen, 299);
    // Reopening uses the same anchor, so r still locates the panel; scrolling up then stops at row
    // 0.
    Open(longMenu);
    for (int i = 0; i < 200; ++i) g->OnMouseWheel(r.MW(), r.MH(), IMouseMod{}, 1.f);
    EXPECT_EQ(pm().LevelFirstRow(0), 0);
}

TEST_F(LongMenuTest, TheKeyboardKeepsTheHighlightInViewToTheLastRow) {
    Open(longMenu);
    // Down from no highlight first lands on row 0, so 299 presses end on row 298, and every step
    // must leave the highlighted row visible.
    for (int i = 0; i < 299; ++i) {
        Key(kVK_DOWN);
        ASSERT_FALSE(pm().ItemRect(0, pm().LevelHighlight(0)).Empty()) << i;
    }
    EXPECT_EQ(pm().LevelHighlight(0), 298);
    // Page Down from row 298 goes no further than the last row, 299.
    Key(kVK_NEXT);
    EXPECT_EQ(pm().LevelHighlight(0), 299);
    Key(kVK_HOME);
    EXPECT_EQ(pm().LevelFirstRow(0), 0);
    Key(kVK_END);
    EXPECT_FALSE(pm().ItemRect(0, 299).Empty());
    Key(kVK_RETURN);
    ASSERT_EQ(caller->picks.size(), 1u);
    EXPECT_EQ(caller->picks[0].chosen, 299);
}

TEST_F(LongMenuTest, APressOnAnArrowStripScrollsAPage) {
    Open(longMenu);
    const IRECT r = pm().LevelRect(0);
    // Three pixels inside the bottom edge hits the lower arrow strip: it scrolls forward without
    // closing the menu or picking.
    Press(r.MW(), r.B - 3);
    EXPECT_TRUE(g->IsPopupMenuOpen());
    EXPECT_GT(pm().LevelFirstRow(0), 0);
    // A page back from the top strip returns exactly to row 0.
    Press(r.MW(), r.T + 3);
    EXPECT_EQ(pm().LevelFirstRow(0), 0);
    EXPECT_TRUE(caller->picks.empty());
}

TEST_F(MenuTest, NearTheWindowsBottomTheMenuOpensAboveTheAnchor) {
    // The 6-row menu cannot fit between y 282 and 300, so its bottom sits 2 pixels above the
    // anchor's top at 260, mirroring the gap used below an anchor.
    Open(menu, IRECT(50, 260, 150, 280));
    const IRECT r = pm().LevelRect(0);
    EXPECT_FLOAT_EQ(r.B, 258.f);
    EXPECT_GE(r.T, 0.f);
}

TEST_F(MenuTest, DrawnInTheStyleGivenHighlightAndTickInTheHighlightColour) {
    // The style is changed before opening, so the menu is drawn with it from its first frame.
    IPopupMenuControl::Style s = pm().GetStyle();
    std::strcpy(s.font, "Poppins-Medium");
    s.text = IColor(255, 1, 2, 3);
    s.textDisabled = IColor(255, 4, 5, 6);
    s.highlight = IColor(255, 7, 8, 9);
    s.highlightAlpha = 50;
    pm().SetStyle(s);
    Open(menu);
    HoverItem(0, 1);
    // Clears the recorded operations so only the next frame is counted.
    rec.Reset();
    g->OnFrame();
    std::vector<std::string> texts;
    for (const auto& c : rec.Of(Op::DrawText)) {
        texts.push_back(c.str);
        EXPECT_STREQ(c.text.mFont, "Poppins-Medium");
        // Separators draw no text; only the disabled "Off" uses the disabled colour.
        EXPECT_EQ(c.text.mFGColor, c.str == "Off" ? s.textDisabled : s.text) << c.str;
    }
    EXPECT_EQ(texts, (std::vector<std::string>{"One", "Two", "Off", "More", "Ticked"}));
    int highlightFills = 0;
    for (const auto& c : rec.Of(Op::PathFill))
        if (c.pattern.mType == EPatternType::Solid && c.pattern.GetColor() == s.highlight.WithAlpha(50)) ++highlightFills;
    // Exactly one solid fill uses the highlight colour at alpha 50: the background of the hovered
    // row "Two".
    EXPECT_EQ(highlightFills, 1);
    int ticks = 0;
    for (const auto& c : rec.Of(Op::DrawLine))
        if (c.color == s.highlight) ++ticks;
    EXPECT_EQ(ticks, 2);  // the two strokes of the one check mark
}

// Measured with the real face: the panel stops at the window's edges, and an
// entry wider than its row ends in an ellipsis inside it.
TEST_F(MenuTest, EntriesWiderThanTheWindowAllowsEndInAnEllipsisInsideTheirRow) {
    CairoBackend cairo;
    // Recorded text is measured with Cairo's real metrics instead of the recorder's own widths.
    rec.metrics = &cairo;
    ASSERT_TRUE(g->LoadFont("Poppins-Medium", ZARVELO_FONTS_DIR "/Poppins-Medium.ttf"));
    IPopupMenuControl::Style s = pm().GetStyle();
    std::strcpy(s.font, "Poppins-Medium");
    pm().SetStyle(s);
    const std::vector<std::string> names = {
        "Short", "A saved preset whose name is much wider than the whole window that shows it",
        "Ça c'est très élégant, naïve façade, über schön — ça va très, très bien, merci à vous"};
    IPopupMenu wide;
    // The first name fits and is drawn unchanged; the other two are wider than the window.
    for (const std::string& n : names) wide.AddItem(n.c_str());
    Open(wide);
    EXPECT_LE(pm().LevelRect(0).R, 400.f);
    rec.Reset();
    g->OnFrame();
    const auto texts = rec.Of(Op::DrawText);
    ASSERT_EQ(texts.size(), names.size());
    EXPECT_EQ(texts[0].str, names[0]);
    for (size_t i = 1; i < names.size(); ++i) {
        const std::string& d = texts[i].str;
        // Each shortened string, measured with the text settings it was drawn with, fits inside
        // its own row rectangle.
        EXPECT_LE(cairo.MeasureText(texts[i].text, d.c_str()), texts[i].rect.W()) << d;
        EXPECT_LE(texts[i].rect.R, pm().LevelRect(0).R);
        // The shared helper checks the drawn string against the full name it was shortened from.
        EXPECT_TRUE(testtext::ShortenedFrom(names[i], d, 11));
    }
    // Cleared before cairo is destroyed at the end of this body, since rec lives on through
    // TearDown.
    rec.metrics = nullptr;
}

TEST_F(MenuTest, FramesRepaintTheAreaAClosedSubmenuLeaves) {
    Open(menu);
    g->OnFrame();
    HoverItem(0, 4);
    // The child's rectangle is taken while it is open, to check later that its area is repainted
    // after it closes.
    const IRECT child = pm().LevelRect(1);
    g->OnFrame();
    // With nothing changed since the last frame, OnFrame returns an empty repaint area.
    EXPECT_TRUE(g->OnFrame().Empty());
    HoverItem(0, 0);
    ASSERT_EQ(pm().NLevels(), 1);
    // The area repainted after the submenu closes spans at least the child's full width.
    const IRECT area = g->OnFrame();
    EXPECT_LE(area.L, child.L);
    EXPECT_GE(area.R, child.R);
    // Closing repaints the root's area, and the menu is not drawn any more.
    const IRECT root = pm().LevelRect(0);
    Key(kVK_ESCAPE);
    rec.Reset();
    const IRECT closed = g->OnFrame();
    EXPECT_LE(closed.L, root.L);
    EXPECT_GE(closed.B, root.B);
    // Once closed, the menu draws no text at all.
    EXPECT_EQ(rec.Count(Op::DrawText), 0);
}

TEST_F(MenuTest, RemovingTheControlsOrDestroyingTheContextWhileOpenCallsNobody) {
    int calls = 0;
    caller->calls = &calls;
    Open(menu);
    HoverItem(0, 4);
    // Removing the controls while a submenu is open closes the menu without reporting to the
    // deleted control.
    g->RemoveAllControls();
    EXPECT_FALSE(g->IsPopupMenuOpen());
    caller = static_cast<Caller*>(g->AttachControl(new Caller(IRECT(50, 20, 150, 40))));
    caller->calls = &calls;
    Open(menu);
    // Destroying the context with a menu open also reports nothing, yet gives the focus back; the
    // later reset in TearDown then does nothing.
    g.reset();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(focus, (std::vector<bool>{true, false, true, false}));
}

} // namespace
