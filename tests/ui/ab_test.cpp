// The A/B switch: what each mouse gesture sends the host for FX Bypass,
// how on, off and hover are drawn, and host automation moving it.
#include "FXAB.h"
#include "Palette.h"
#include "UiFixture.h"

namespace uitest {
namespace {

using Kind = zvhost::RecordingHandler::Kind;
using Event = zvhost::RecordingHandler::Event;

// Colour of the switch when the effects are on: the body at alpha 40, the outline, the lamp dot
// and the glow in the drawing cases all come from it.
const IColor kGreen = fxui::moduleColour[7];
// Within the switch's IRECT(930, 22, 1096, 64), so every gesture here reaches the FXAB.
constexpr float kX = 1000, kY = 40;  // inside the switch

class ABTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ab = new fxui::FXAB(IRECT(930, 22, 1096, 64), kFxBypass);
        g->AttachControl(ab, -1, "");
        // Replaces the host menu hook with a recorder of the parameter index, so a right click can
        // be checked for asking the host about kFxBypass.
        g->mHostContextMenuFunc = [this](int idx, float, float) { menus.push_back(idx); };
    }
    // The host's view of one gesture per entry: perform values in order.
    std::vector<double> Performs() const {
        // Only the perform values across all gestures, e.g. two clicks from bypass 0 give {1.0,
        // 0.0}; begins and ends are dropped, and restarts already are by HostEvents.
        std::vector<double> out;
        for (const Event& e : HostEvents())
            if (e.kind == zvhost::RecordingHandler::kPerform) out.push_back(e.value);
        return out;
    }
    // Reads rec as it stands, so callers reset it first (DrawOnly or rec.Reset), or texts from
    // earlier drawing are included.
    std::vector<std::string> Texts() const {
        std::vector<std::string> out;
        for (const auto& c : rec.Of(Op::DrawText)) out.push_back(c.str);
        return out;
    }

    fxui::FXAB* ab = nullptr;
    std::vector<int> menus;
};

// Bypass 1 reads as FX OFF: the switch's value is the bypass itself, so a click from 0 turns the
// effects off and the original is heard.
TEST_F(ABTest, ClickFlipsTheBypassAsOneGesture) {
    ASSERT_EQ(Value(kFxBypass), 0);
    Click(kX, kY);
    EXPECT_EQ(Value(kFxBypass), 1);
    EXPECT_EQ(ab->GetValue(), 1);
    const auto events = HostEvents();
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].kind, zvhost::RecordingHandler::kBegin);
    EXPECT_EQ(events[1].kind, zvhost::RecordingHandler::kPerform);
    EXPECT_EQ(events[1].value, 1.0);
    EXPECT_EQ(events[2].kind, zvhost::RecordingHandler::kEnd);
    for (const Event& e : events) EXPECT_EQ(e.id, static_cast<unsigned>(kFxBypass));
    DrawOnly(*ab);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"FX OFF", "hearing: original"}));

    // The second click is its own gesture; Performs spans both, so it lists the first 1.0 before
    // this 0.0.
    Click(kX, kY);
    EXPECT_EQ(Value(kFxBypass), 0);
    EXPECT_EQ(Performs(), (std::vector<double>{1.0, 0.0}));
    DrawOnly(*ab);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"FX ON", "hearing: Zarvelo"}));
}

// A value of 0.5 is treated as effects on, so the click goes to bypass 1 rather than back to 0.
TEST_F(ABTest, HalfCountsAsOn) {
    ab->SetValue(0.5);
    Click(kX, kY);
    EXPECT_EQ(ab->GetValue(), 1);
    EXPECT_EQ(Performs(), (std::vector<double>{1.0}));
}

// A right press only forwards kFxBypass to the host menu hook, once, with no begin, perform or end
// and no change of value.
TEST_F(ABTest, RightClickAsksTheHostsMenuAndNeverToggles) {
    RightClick(kX, kY);
    EXPECT_EQ(Value(kFxBypass), 0);
    EXPECT_EQ(ab->GetValue(), 0);
    EXPECT_TRUE(HostEvents().empty());
    EXPECT_EQ(menus, (std::vector<int>{kFxBypass}));
    // Control-click is a Control-click on Linux: it toggles.
    IMouseMod ctrl{true};
    ctrl.C = true;
    // The C modifier with a left press does not open the menu: the toggle runs and menus keeps its
    // single entry.
    Click(kX, kY, ctrl);
    EXPECT_EQ(Value(kFxBypass), 1);
    EXPECT_EQ(menus.size(), 1u);
}

// The second press of a double click resets bypass to 0 whatever the start; the first press has
// already toggled, so each case sends two performs in two gestures.
TEST_F(ABTest, DoubleClickEndsWithTheEffectsOn) {
    struct Case {
        double start;
        std::vector<double> performs;
    };
    const Case cases[] = {
        {0, {1.0, 0.0}},  // on: off, then back on by the reset
        {1, {0.0, 0.0}},  // off: on, and the reset keeps it on
    };
    for (const Case& c : cases) {
        // Set through the parameter, then synced into the control, so the first click toggles from
        // c.start; clearing the events leaves only this double click's.
        plug->GetParam(kFxBypass)->Set(c.start);
        g->SyncControlsWithParams();
        handler.events.clear();
        DoubleClick(kX, kY);
        EXPECT_EQ(Performs(), c.performs) << c.start;
        EXPECT_EQ(Value(kFxBypass), 0) << c.start;
        // Two presses, two gestures.
        int begins = 0;
        for (const Event& e : HostEvents()) begins += e.kind == zvhost::RecordingHandler::kBegin;
        EXPECT_EQ(begins, 2) << c.start;
    }
}

// Hover only changes the off state's outline (alpha 90 to 160); the on state looks the same
// hovered or not, and only it has the radial glow.
TEST_F(ABTest, DrawingOnOffAndHover) {
    struct Case {
        double value;
        bool hover;
        IColor body, outline, lampDot;
        bool glow;
        const char *title, *subtitle;
    };
    const Case cases[] = {
        {0, false, kGreen.WithAlpha(40), kGreen, kGreen, true, "FX ON", "hearing: Zarvelo"},
        {0, true, kGreen.WithAlpha(40), kGreen, kGreen, true, "FX ON", "hearing: Zarvelo"},
        {1, false, IColor(255, 24, 22, 36), fxui::kWhite.WithAlpha(90), fxui::kTextDim, false, "FX OFF",
         "hearing: original"},
        {1, true, IColor(255, 24, 22, 36), fxui::kWhite.WithAlpha(160), fxui::kTextDim, false, "FX OFF",
         "hearing: original"},
    };
    for (const Case& c : cases) {
        ab->SetValue(c.value);
        // Cases run on one control in sequence, so a case without hover moves the pointer out to
        // drop the previous case's hover.
        if (c.hover) Hover(kX, kY);
        else g->OnMouseOut();
        ASSERT_EQ(ab->GetMouseIsOver(), c.hover);
        DrawOnly(*ab);
        // Body and outline share radius 21, half the 42-unit height, which makes a pill; the
        // outline rect is inset 0.5 on each side.
        const auto rects = rec.Of(Op::PathRoundRect);
        ASSERT_EQ(rects.size(), 2u);
        EXPECT_EQ(rects[0].rect, IRECT(930, 22, 1096, 64));
        EXPECT_FLOAT_EQ(rects[0].a[0], 21);
        EXPECT_EQ(rects[1].rect, IRECT(930.5f, 22.5f, 1095.5f, 63.5f));
        EXPECT_FLOAT_EQ(rects[1].a[0], 21);

        const auto fills = rec.Of(Op::PathFill);
        // The first fill is the body; a second, radial fill exists only for the glow.
        ASSERT_EQ(fills.size(), c.glow ? 2u : 1u);
        EXPECT_EQ(fills[0].pattern.mType, EPatternType::Solid);
        EXPECT_EQ(fills[0].pattern.GetColor(), c.body);
        if (c.glow) {
            const auto circle = rec.Of(Op::PathCircle);
            ASSERT_EQ(circle.size(), 1u);
            // The glow is centred at (952, 43): 22 in from the left edge 930, and the vertical
            // middle of 22..64.
            EXPECT_FLOAT_EQ(circle[0].a[0], 952);
            EXPECT_FLOAT_EQ(circle[0].a[1], 43);
            EXPECT_FLOAT_EQ(circle[0].a[2], 12);
            const IPattern& glow = fills[1].pattern;
            EXPECT_EQ(glow.mType, EPatternType::Radial);
            EXPECT_FLOAT_EQ(glow.x1, 952);
            EXPECT_FLOAT_EQ(glow.y1, 43);
            EXPECT_FLOAT_EQ(glow.r, 12);
            EXPECT_EQ(glow.GetStop(0), (IColorStop{kGreen.WithAlpha(140), 0}));
            EXPECT_EQ(glow.GetStop(1), (IColorStop{kGreen.WithAlpha(0), 1}));
        } else {
            EXPECT_EQ(rec.Count(Op::PathCircle), 0);
        }
        const auto strokes = rec.Of(Op::PathStroke);
        ASSERT_EQ(strokes.size(), 1u);
        EXPECT_EQ(strokes[0].pattern.GetColor(), c.outline);
        EXPECT_FLOAT_EQ(strokes[0].thickness, 1.4f);
        EXPECT_EQ(strokes[0].stroke.mCapOption, ELineCap::Butt);

        // The lamp dot of radius 5 shares the glow's centre and is drawn in both states, dim when
        // off.
        const auto dots = rec.Of(Op::FillCircle);
        ASSERT_EQ(dots.size(), 1u);
        EXPECT_EQ(dots[0].color, c.lampDot);
        EXPECT_FLOAT_EQ(dots[0].a[0], 952);
        EXPECT_FLOAT_EQ(dots[0].a[1], 43);
        EXPECT_FLOAT_EQ(dots[0].a[2], 5);

        const auto texts = rec.Of(Op::DrawText);
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[0].str, c.title);
        // Both lines start at x 966, right of the lamp; the title ends at y 45 and the subtitle
        // starts at 43.
        EXPECT_EQ(texts[0].rect, IRECT(966, 22, 1090, 45));
        EXPECT_STREQ(texts[0].text.mFont, "Poppins-SemiBold");
        EXPECT_FLOAT_EQ(texts[0].text.mSize, 11);
        EXPECT_EQ(texts[0].text.mFGColor, fxui::kTextBright);
        EXPECT_EQ(texts[0].text.mAlign, EAlign::Near);
        EXPECT_EQ(texts[1].str, c.subtitle);
        EXPECT_EQ(texts[1].rect, IRECT(966, 43, 1092, 58));
        EXPECT_STREQ(texts[1].text.mFont, "Poppins-Medium");
        EXPECT_FLOAT_EQ(texts[1].text.mSize, 8);
        EXPECT_EQ(texts[1].text.mFGColor, fxui::kTextMid);
        EXPECT_EQ(texts[1].text.mAlign, EAlign::Near);
        for (const auto& call : rec.calls) EXPECT_FALSE(call.hasBlend);
    }
}

TEST_F(ABTest, HoverRedrawsAndTellsTheHostNothing) {
    // The first frame clears the dirty flag left by attaching, so the hover can be seen to set it
    // again; leaving after a frame dirties it too.
    g->OnFrame();
    ASSERT_FALSE(ab->IsDirty());
    Hover(kX, kY);
    EXPECT_TRUE(ab->IsDirty());
    g->OnFrame();
    g->OnMouseOut();
    EXPECT_TRUE(ab->IsDirty());
    EXPECT_TRUE(HostEvents().empty());
}

TEST_F(ABTest, HostAutomationMovesTheSwitch) {
    g->OnFrame();
    // Only the parameter changes here; the next frame syncs the control and, as it is then dirty,
    // draws it into the freshly reset recording.
    ASSERT_EQ(plug->setParamNormalized(kFxBypass, 1.0), Steinberg::kResultOk);
    rec.Reset();
    g->OnFrame();
    EXPECT_EQ(ab->GetValue(), 1);
    EXPECT_EQ(Texts(), (std::vector<std::string>{"FX OFF", "hearing: original"}));
    EXPECT_TRUE(HostEvents().empty());
}

} // namespace
} // namespace uitest
