// The pill selector: its geometry (short last rows stretched, gaps between
// pills), what a press, a hover and a right click do, and how the selected,
// hovered and idle pills are drawn.
#include <string>
#include <vector>

#include "FXPills.h"
#include "Palette.h"
#include "ParamIds.h"
#include "Tables.h"
#include "UiFixture.h"

namespace uitest {
namespace {

using Ev = zvhost::RecordingHandler;

// Builds the labels P0 to P(n-1); any n of zero or less gives an empty list, which is how the
// no-pills cases are made, and the drawing tests compare drawn text against these same strings.
std::vector<std::string> Labels(int n) {
    std::vector<std::string> out;
    for (int i = 0; i < n; ++i) out.push_back("P" + std::to_string(i));
    return out;
}

// Fixture for pill controls attached to the test graphics; it captures host context-menu requests
// instead of opening a menu, so a right click is checked by the parameter it reported.
class PillsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // Keeps only the parameter index of each request, in call order, and drops the menu
        // position.
        g->mHostContextMenuFunc = [this](int p, float, float) { menus.push_back(p); };
    }
    // Attaches a pill control over r, bound to param, with n labels and the given column count,
    // always tinted with moduleColour[5], the tint the colour checks below expect.
    fxui::FXPills* Add(const IRECT& r, int param, int n, int columns) {
        return static_cast<fxui::FXPills*>(
            g->AttachControl(new fxui::FXPills(r, param, Labels(n), fxui::moduleColour[5], columns)));
    }
    // Sets a plain value, not a normalised one, then syncs the controls so the pills see it before
    // the next click, hover or draw.
    void SetPlain(int i, double v) {
        plug->GetParam(i)->Set(v);
        g->SyncControlsWithParams();
    }
    std::vector<int> menus;
};

// Expected rects follow from a gap of 6 both ways: 250 wide over two columns gives (250 - 6) / 2 =
// 122, so 830..952 and 958..1080, and 114 high over four rows gives (114 - 18) / 4 = 24. A last
// row holding one pill takes the full width.
TEST_F(PillsTest, GeometryTable) {
    struct Case {
        const char* what;
        IRECT bounds;
        int n, columns;
        int pill;
        IRECT expect;
    };
    // Six columns share 250 less five gaps of 6, about 36.67 each; the 38 high bounds hold two
    // rows of 16 and one gap, so row 1 starts at 494 + 16 + 6 = 516.
    const float keyW = (250.f - 30.f) / 6.f;
    const Case cases[] = {
        // Seven styles in two columns: four rows of 24, the seventh full width.
        {"7/2 first", {830, 176, 1080, 290}, 7, 2, 0, {830, 176, 952, 200}},
        {"7/2 second", {830, 176, 1080, 290}, 7, 2, 1, {958, 176, 1080, 200}},
        {"7/2 sixth", {830, 176, 1080, 290}, 7, 2, 5, {958, 236, 1080, 260}},
        {"7/2 seventh", {830, 176, 1080, 290}, 7, 2, 6, {830, 266, 1080, 290}},
        // Three styles: two rows, the third full width.
        {"3/2 third", {830, 176, 1080, 230}, 3, 2, 2, {830, 206, 1080, 230}},
        // Twelve keys in six columns: two rows of 16.
        {"12/6 first", {830, 494, 1080, 532}, 12, 6, 0, {830, 494, 830 + keyW, 510}},
        {"12/6 eighth", {830, 494, 1080, 532}, 12, 6, 7, {830 + keyW + 6, 516, 830 + 2 * keyW + 6, 532}},
        {"12/6 last", {830, 494, 1080, 532}, 12, 6, 11, {830 + 5 * (keyW + 6), 516, 830 + 5 * (keyW + 6) + keyW, 532}},
        // Nothing to divide among: no pill anywhere.
        {"no pills", {830, 176, 1080, 290}, 0, 2, 0, {}},
        {"no columns", {830, 176, 1080, 290}, 7, 0, 0, {}},
        {"negative columns", {830, 176, 1080, 290}, 7, -2, 0, {}},
        {"past the end", {830, 176, 1080, 290}, 7, 2, 7, {}},
    };
    // Each control is built on the stack with kNoParameter and never attached, so PillRect depends
    // only on bounds, count and columns; the tolerance absorbs the rounding of keyW.
    for (const Case& c : cases) {
        fxui::FXPills pills(c.bounds, kNoParameter, Labels(c.n), fxui::moduleColour[5], c.columns);
        const IRECT r = pills.PillRect(c.pill);
        EXPECT_NEAR(r.L, c.expect.L, 1e-3) << c.what;
        EXPECT_NEAR(r.T, c.expect.T, 1e-3) << c.what;
        EXPECT_NEAR(r.R, c.expect.R, 1e-3) << c.what;
        EXPECT_NEAR(r.B, c.expect.B, 1e-3) << c.what;
    }
}

// Seven styles normalise as index / 6. Gap points lie in the gaps x 952..958 and y 200..206; x 952
// shows a pill's right edge is excluded, x 958 that its left edge is included.
TEST_F(PillsTest, PressSelectsAsOneHostGestureAndGapsSelectNothing) {
    const int style = styleParam(5);  // HARMONY's seven styles
    auto* pills = Add({830, 176, 1080, 290}, style, 7, 2);
    struct Case {
        float x, y;
        int pill;  // -1: a gap
    };
    const Case cases[] = {
        {831, 177, 0}, {1079, 199, 1}, {900, 280, 6}, {955, 180, -1},  // between two columns
        {900, 203, -1},                                                // between two rows
        {952, 190, -1},                                                // a pill's right edge is outside
        {958, 190, 1},                                                 // its left edge inside
    };
    for (const Case& c : cases) {
        // Resetting to 3 before each click lets a gap case prove the value was left alone and a
        // hit prove it changed; no case hits pill 3.
        SetPlain(style, 3);
        handler.events.clear();
        Click(c.x, c.y);
        EXPECT_EQ(pills->PillAt(c.x, c.y), c.pill) << c.x << "," << c.y;
        const auto ev = HostEvents();
        EXPECT_EQ(Value(style), c.pill < 0 ? 3 : c.pill) << c.x << "," << c.y;
        if (c.pill < 0) {
            // The press still opens and closes the control's gesture, but no
            // value goes to the host.
            for (const auto& e : ev) EXPECT_NE(e.kind, Ev::kPerform);
            continue;
        }
        // A hit is one host gesture: begin, perform with the parameter id and normalised value,
        // then end, in that order.
        ASSERT_EQ(ev.size(), 3u);
        EXPECT_EQ(ev[0].kind, Ev::kBegin);
        EXPECT_EQ(ev[1].kind, Ev::kPerform);
        EXPECT_EQ(ev[1].id, static_cast<unsigned>(style));
        EXPECT_DOUBLE_EQ(ev[1].value, c.pill / 6.0);
        EXPECT_EQ(ev[2].kind, Ev::kEnd);
    }
}

// x = 830 + keyW + 3 falls in the gap after column 0, y 512 in the row gap 510..516, and 830 +
// keyW + 7 at y 520 is column 1 of row 1, pill 7.
TEST_F(PillsTest, HoverFollowsThePillsAndIsMinusOneOverGapsAndOutside) {
    auto* pills = Add({830, 494, 1080, 532}, kKey, 12, 6);
    struct Case {
        float x, y;
        int hover;
    };
    const float keyW = (250.f - 30.f) / 6.f;
    const Case cases[] = {{831, 495, 0}, {830 + keyW + 3, 500, -1}, {830 + keyW + 7, 520, 7}, {900, 512, -1}};
    for (const Case& c : cases) {
        Hover(c.x, c.y);
        EXPECT_EQ(pills->hoverPill, c.hover) << c.x << "," << c.y;
    }
    Hover(10, 10);
    EXPECT_EQ(pills->hoverPill, -1);
}

// x 840 lies on pill 0, yet the value stays 1: the press only reports kScale to the menu hook and
// sends no host events.
TEST_F(PillsTest, RightClickAsksTheHostMenuAndChangesNothing) {
    auto* pills = Add({830, 538, 1080, 556}, kScale, 2, 2);
    SetPlain(kScale, 1);
    handler.events.clear();
    RightClick(840, 545);
    EXPECT_EQ(menus, std::vector<int>{kScale});
    EXPECT_DOUBLE_EQ(Value(kScale), 1);
    EXPECT_TRUE(HostEvents().empty());
    EXPECT_EQ(pills->SelectedPill(), 1);
}

// Starting from 3 and ending at the default 1, not at pill 0, shows the reset came after the first
// click's selection.
TEST_F(PillsTest, DoubleClickSelectsThenResetsToTheDefault) {
    const int style = styleParam(9);  // SPACE: default PLATE (1)
    Add({830, 176, 1080, 230}, style, 4, 2);
    SetPlain(style, 3);
    DoubleClick(831, 177);  // pill 0, then the kit's reset
    EXPECT_DOUBLE_EQ(Value(style), plug->GetParam(style)->GetDefault());
    EXPECT_DOUBLE_EQ(Value(style), 1);
}

// Four pills 24 high, value 2 selected, pill 1 hovered. Each pill draws two rounded rects (its
// rect and one inset by 0.5), one fill, one stroke and its label: 8, 4, 4 and 4 calls.
TEST_F(PillsTest, DrawsSelectedHoveredAndIdlePills) {
    const int style = styleParam(0);
    auto* pills = Add({830, 176, 1080, 230}, style, 4, 2);
    SetPlain(style, 2);
    Hover(1000, 180);  // pill 1
    DrawOnly(*pills);
    const auto rects = rec.Of(Op::PathRoundRect);
    const auto fills = rec.Of(Op::PathFill);
    const auto strokes = rec.Of(Op::PathStroke);
    const auto texts = rec.Of(Op::DrawText);
    ASSERT_EQ(rects.size(), 8u);
    ASSERT_EQ(fills.size(), 4u);
    ASSERT_EQ(strokes.size(), 4u);
    ASSERT_EQ(texts.size(), 4u);
    const IColor h = fxui::moduleColour[5];
    // Per pill: idle, hovered, selected, idle. The hovered pill changes fill and rim but keeps the
    // mid text colour; only the selected one gets bright text.
    const IColor fill[] = {{255, 18, 20, 36}, {255, 30, 33, 56}, h.WithAlpha(56), {255, 18, 20, 36}};
    const IColor rim[] = {fxui::kWhite.WithAlpha(40), fxui::kWhite.WithAlpha(90), h, fxui::kWhite.WithAlpha(40)};
    for (int i = 0; i < 4; ++i) {
        const IRECT p = pills->PillRect(i);
        EXPECT_EQ(rects[2 * i].rect, p);
        EXPECT_FLOAT_EQ(rects[2 * i].a[0], 12);  // radius h / 2
        EXPECT_EQ(rects[2 * i + 1].rect, p.GetPadded(-0.5f));
        EXPECT_FLOAT_EQ(rects[2 * i + 1].a[0], 11.5f);
        EXPECT_EQ(fills[i].pattern.GetColor(), fill[i]) << i;
        EXPECT_EQ(strokes[i].pattern.GetColor(), rim[i]) << i;
        EXPECT_FLOAT_EQ(strokes[i].thickness, 1);
        EXPECT_EQ(strokes[i].stroke.mCapOption, ELineCap::Butt);
        EXPECT_EQ(strokes[i].stroke.mJoinOption, ELineJoin::Miter);
        EXPECT_EQ(texts[i].str, "P" + std::to_string(i));
        EXPECT_EQ(texts[i].rect, p);
        EXPECT_FLOAT_EQ(texts[i].text.mSize, 10);
        EXPECT_EQ(texts[i].text.mAlign, EAlign::Center);
        EXPECT_EQ(texts[i].text.mFGColor, i == 2 ? fxui::kTextBright : fxui::kTextMid);
    }
    // The selected pill stays selected under the pointer.
    Hover(831, 210);  // pill 2
    DrawOnly(*pills);
    EXPECT_EQ(rec.Of(Op::PathFill)[2].pattern.GetColor(), h.WithAlpha(56));
    // Pill 1, no longer hovered, falls back to the idle fill.
    EXPECT_EQ(rec.Of(Op::PathFill)[1].pattern.GetColor(), IColor(255, 18, 20, 36));
}

// Two rows of 16 fill the 38 high bounds, and every key label is drawn at 9.5 where the 24 high
// pills use 10.
TEST_F(PillsTest, KeyPillsSixteenHighUseTheSmallerText) {
    auto* pills = Add({830, 494, 1080, 532}, kKey, 12, 6);
    DrawOnly(*pills);
    const auto texts = rec.Of(Op::DrawText);
    ASSERT_EQ(texts.size(), 12u);
    for (const auto& t : texts) {
        EXPECT_FLOAT_EQ(t.rect.H(), 16);
        EXPECT_FLOAT_EQ(t.text.mSize, 9.5f);
    }
}

TEST_F(PillsTest, SelectionRoundsHalvesAwayFromZero) {
    // A continuous parameter can carry any value: PHONE's TONE.
    auto* pills = Add({830, 176, 1080, 230}, 0, 4, 2);
    struct Case {
        double v;
        int selected;
    };
    // 2.5 rounds up to 3 and 2.49 down to 2; 3.5 rounds to 4 and 50 is further still, both past
    // index 3 of four pills, so nothing is selected.
    const Case cases[] = {{2.5, 3}, {2.49, 2}, {0, 0}, {3.5, -1}, {50, -1}};
    for (const Case& c : cases) {
        SetPlain(0, c.v);
        EXPECT_EQ(pills->SelectedPill(), c.selected) << c.v;
        DrawOnly(*pills);
        const auto fills = rec.Of(Op::PathFill);
        // Exactly the selected pill carries the selected fill; for -1 none does.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(fills[static_cast<size_t>(i)].pattern.GetColor() == fxui::moduleColour[5].WithAlpha(56),
                      i == c.selected)
                << c.v << " pill " << i;
    }
}

// With zero pills or zero columns nothing is drawn at all, a click inside the bounds leaves the
// value at 1 and hovering gives -1.
TEST_F(PillsTest, NoPillsOrNoColumnsDrawAndSelectNothing) {
    const int style = styleParam(0);
    for (auto [n, columns] : {std::pair{0, 2}, std::pair{4, 0}}) {
        auto* pills = Add({830, 176, 1080, 230}, style, n, columns);
        SetPlain(style, 1);
        DrawOnly(*pills);
        EXPECT_TRUE(rec.calls.empty()) << n << "/" << columns;
        Click(900, 190);
        EXPECT_DOUBLE_EQ(Value(style), 1);
        Hover(900, 190);
        EXPECT_EQ(pills->hoverPill, -1);
        // Hides this control so the next iteration's control, attached over the same bounds, is
        // the one that takes the click and hover.
        pills->Hide(true);
    }
}

} // namespace
} // namespace uitest
