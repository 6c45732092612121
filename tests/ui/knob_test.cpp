// The arc knob: what it draws at and around its minimum and while active, its
// reset gestures, its drag as one host gesture, and right clicks going to the
// host's menu.
#include <cmath>
#include <string>
#include <vector>

#include "FXKnob.h"
#include "FormatValue.h"
#include "Palette.h"
#include "UiFixture.h"

namespace uitest {
namespace {

using Ev = zvhost::RecordingHandler;

// Fixture with one large knob bound to parameter 0 (TONE) on the panel and its recorded draw
// calls, host events and host-menu requests; each test sets a value, acts through the graphics
// object and checks what was recorded.
class KnobTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The knob's formatter reads live parameter values through the fixture's Value, so what it
        // draws follows the plug-in's current state.
        pv.fn = [this](int i) { return Value(i); };
        // A module-panel knob on PHONE's TONE (0..100): 114 wide, 110 high,
        // so its dial has radius 37 around (893, 352).
        knob = static_cast<fxui::FXKnob*>(
            g->AttachControl(new fxui::FXKnob(IRECT(836, 312, 950, 422), 0, "TONE", fxui::moduleColour[0], true, pv)));
        // Collects the parameter index of each host context-menu request, so the right-click test
        // can check which parameter asked and how often.
        g->mHostContextMenuFunc = [this](int p, float, float) { menus.push_back(p); };
    }
    // Plain-unit default, compared with Value after a reset and converted to normalized form for
    // the expected host perform.
    double Default(int i) const { return plug->GetParam(i)->GetDefault(); }
    // Syncing after the set moves the knob's own value to match the parameter; without it the knob
    // would draw its old position.
    void SetPlain(int i, double v) {
        plug->GetParam(i)->Set(v);
        g->SyncControlsWithParams();
    }

    fxui::ParamValue pv;
    fxui::FXKnob* knob = nullptr;
    std::vector<int> menus;
};

TEST_F(KnobTest, ValueArcAppearsOnlyAboveOneFiveHundredFortieth) {
    struct Case {
        double v;
        int arcs;  // the track, then the glow and the arc
    };
    // The threshold 1/540 of the range is 0.5 degrees of the 270-degree sweep: 0.9/540 draws only
    // the track, while 1.1/540 adds glow and value arc.
    const Case cases[] = {{0.0, 1}, {0.9 / 540, 1}, {1.1 / 540, 3}, {0.5, 3}, {1.0, 3}};
    for (const Case& c : cases) {
        knob->SetValue(c.v);
        DrawOnly(*knob);
        const auto arcs = rec.Of(Op::PathArc);
        const auto strokes = rec.Of(Op::PathStroke);
        ASSERT_EQ(static_cast<int>(arcs.size()), c.arcs) << c.v;
        ASSERT_EQ(static_cast<int>(strokes.size()), c.arcs) << c.v;
        // The track: radius r - w/2 = 34, the whole sweep, width 6, rounded.
        EXPECT_FLOAT_EQ(arcs[0].a[0], 893);
        EXPECT_FLOAT_EQ(arcs[0].a[1], 352);
        EXPECT_FLOAT_EQ(arcs[0].a[2], 34);
        EXPECT_FLOAT_EQ(arcs[0].a[3], -135);
        EXPECT_FLOAT_EQ(arcs[0].a[4], 135);
        EXPECT_EQ(strokes[0].pattern.GetColor(), IColor(255, 30, 34, 58));
        EXPECT_FLOAT_EQ(strokes[0].thickness, 6);
        EXPECT_EQ(strokes[0].stroke.mCapOption, ELineCap::Round);
        EXPECT_EQ(strokes[0].stroke.mJoinOption, ELineJoin::Round);
        if (c.arcs == 3) {
            // Expected end angle, e.g. v = 0.5 gives -135 + 135 = 0, straight up; v = 1 gives 135,
            // the track's end.
            const float a = -135.f + 270.f * static_cast<float>(c.v);
            for (int k : {1, 2}) {
                EXPECT_FLOAT_EQ(arcs[k].a[3], -135) << c.v;
                EXPECT_NEAR(arcs[k].a[4], a, 1e-4) << c.v;
                EXPECT_EQ(strokes[k].stroke.mCapOption, ELineCap::Round);
            }
            // The glow is a wider (11), translucent (alpha 70) stroke drawn under the solid 6-wide
            // value arc of the same sweep.
            EXPECT_EQ(strokes[1].pattern.GetColor(), fxui::moduleColour[0].WithAlpha(70));
            EXPECT_FLOAT_EQ(strokes[1].thickness, 11);
            EXPECT_EQ(strokes[2].pattern.GetColor(), fxui::moduleColour[0]);
            EXPECT_FLOAT_EQ(strokes[2].thickness, 6);
        }
    }
}

TEST_F(KnobTest, HaloBodyPointerAndCaptionFollowValueAndActivity) {
    struct Case {
        bool hover;
        int halo;      // trunc(30 v + 22), or + 50 while active
        int bodyRing;  // the body's outline alpha
    };
    // The hovered case checks both a brighter halo and a stronger body outline against the idle
    // one.
    const Case cases[] = {{false, 37, 55}, {true, 65, 120}};
    for (const Case& c : cases) {
        // On TONE's 0..100 range, 50 normalizes to 0.5, which fixes the pointer and arc angles
        // used below.
        SetPlain(0, 50);  // v = 0.5: the pointer straight up
        if (c.hover)
            Hover(893, 352);
        else
            g->OnMouseOut();
        // Hovering the centre makes the knob active, and leaving the window clears it; drawing is
        // checked in both states.
        EXPECT_EQ(knob->IsActive(), c.hover);
        DrawOnly(*knob);
        const auto fills = rec.Of(Op::PathFill);
        ASSERT_EQ(fills.size(), 2u);
        const IPattern& halo = fills[0].pattern;
        EXPECT_EQ(halo.mType, EPatternType::Radial);
        // The halo's radius 47 reaches 10 beyond the dial radius 37.
        EXPECT_FLOAT_EQ(halo.r, 47);
        EXPECT_EQ(halo.GetStop(0).mColor, fxui::moduleColour[0].WithAlpha(c.halo));
        EXPECT_FLOAT_EQ(halo.GetStop(0).mOffset, 0.55f);
        EXPECT_EQ(halo.GetStop(1).mColor, fxui::moduleColour[0].WithAlpha(0));
        // Body: ri = 37 - 6 - 5 = 26, lit from the upper left.
        const IPattern& body = fills[1].pattern;
        // Worked: the gradient centre sits at (893 - 7.8, 352 - 13) = (885.2, 339), up and to the
        // left of the centre.
        EXPECT_FLOAT_EQ(body.x1, 893 - 0.3f * 26);
        EXPECT_FLOAT_EQ(body.y1, 352 - 0.5f * 26);
        EXPECT_FLOAT_EQ(body.r, 1.6f * 26);
        EXPECT_EQ(body.GetStop(0).mColor, IColor(255, 58, 64, 100));
        EXPECT_EQ(body.GetStop(1).mColor, IColor(255, 17, 19, 34));
        const auto ring = rec.Of(Op::DrawCircle);
        ASSERT_EQ(ring.size(), 1u);
        EXPECT_FLOAT_EQ(ring[0].a[2], 26);
        EXPECT_EQ(ring[0].color, fxui::kWhite.WithAlpha(c.bodyRing));
        const auto pointer = rec.Of(Op::DrawLine);
        ASSERT_EQ(pointer.size(), 1u);
        EXPECT_NEAR(pointer[0].a[0], 893, 1e-4);
        // The pointer runs from 0.35 to 0.8 of ri above the centre, y 342.9 to 331.2; x stays 893
        // because v = 0.5 points straight up.
        EXPECT_NEAR(pointer[0].a[1], 352 - 0.35f * 26, 1e-4);
        EXPECT_NEAR(pointer[0].a[3], 352 - 0.8f * 26, 1e-4);
        EXPECT_FLOAT_EQ(pointer[0].thickness, 2.2f);
        EXPECT_EQ(pointer[0].color, c.hover ? fxui::moduleColour[0] : fxui::kTextBright);
        const auto texts = rec.Of(Op::DrawText);
        ASSERT_GE(texts.size(), 1u);
        EXPECT_EQ(texts[0].str, "TONE");
        // The caption and the value text share the knob's width and sit in its bottom strip, 392
        // to 406 and 407 to 422.
        EXPECT_EQ(texts[0].rect, IRECT(836, 392, 950, 406));
        EXPECT_STREQ(texts[0].text.mFont, "Poppins-SemiBold");
        EXPECT_FLOAT_EQ(texts[0].text.mSize, 10.5f);
        EXPECT_EQ(texts[0].text.mFGColor, IColor(255, 196, 202, 230));
        // The value text is the formatter's, read through the editor's accessor.
        const std::string value = fxui::FormatValue(0, 50, pv);
        ASSERT_FALSE(value.empty());
        ASSERT_EQ(texts.size(), 2u);
        EXPECT_EQ(texts[1].str, value);
        EXPECT_EQ(texts[1].rect, IRECT(836, 407, 950, 422));
        EXPECT_STREQ(texts[1].text.mFont, "DMMono");
        EXPECT_FLOAT_EQ(texts[1].text.mSize, 11);
        EXPECT_EQ(texts[1].text.mAlign, EAlign::Center);
        EXPECT_EQ(texts[1].text.mFGColor, c.hover ? fxui::moduleColour[0] : IColor(255, 210, 214, 236));
        EXPECT_EQ(texts[1].text.mTextEntryBGColor, fxui::kNavy4);
        EXPECT_EQ(texts[1].text.mTextEntryFGColor, fxui::kTextBright);
    }
}

TEST_F(KnobTest, SmallKnobUsesTheThinnerArc) {
    // Input, Mix and Output use this smaller variant with a flag of false; its width 60 limits the
    // dial.
    auto* small = static_cast<fxui::FXKnob*>(
        g->AttachControl(new fxui::FXKnob(IRECT(630, 460, 690, 560), kInput, "INPUT", fxui::moduleColour[4], false, pv)));
    DrawOnly(*small);
    const auto arcs = rec.Of(Op::PathArc);
    const auto strokes = rec.Of(Op::PathStroke);
    ASSERT_EQ(arcs.size(), 3u);  // Input's default, 0 dB, sits half way
    // r = min(60, 70) / 2 - 3 = 27 around (660, 495); arc radius 27 - 2.25.
    EXPECT_FLOAT_EQ(arcs[0].a[0], 660);
    EXPECT_FLOAT_EQ(arcs[0].a[1], 495);
    // 24.75 is r 27 less half of the 4.5 stroke, the same rule as 37 - 3 = 34 on the large knob.
    EXPECT_FLOAT_EQ(arcs[0].a[2], 24.75f);
    EXPECT_FLOAT_EQ(strokes[0].thickness, 4.5f);
    // The glow stays 5 wider than the arc: 4.5 + 5 = 9.5 here, 6 + 5 = 11 on the large knob.
    EXPECT_FLOAT_EQ(strokes[1].thickness, 9.5f);
    // ri = 27 - 4.5 - 5 = 17.5, like 37 - 6 - 5 = 26 on the large knob.
    EXPECT_FLOAT_EQ(rec.Of(Op::DrawCircle)[0].a[2], 27 - 4.5f - 5);
}

TEST_F(KnobTest, ControlOrAltClickAndDoubleClickResetAsOneHostGesture) {
    struct Case {
        const char* what;
        bool ctrl, alt, dbl;
    };
    const Case cases[] = {{"control", true, false, false}, {"alt", false, true, false}, {"double", false, false, true}};
    for (const Case& c : cases) {
        // Starting at 80 makes the reset to the default visible in the value and in the perform.
        SetPlain(0, 80);
        // Clearing the host log leaves only this case's gesture to count.
        handler.events.clear();
        IMouseMod mod{true};
        mod.C = c.ctrl;
        mod.A = c.alt;
        // The press (the second one of a double click) is held and dragged
        // before its release: the reset started no drag, so nothing moves.
        if (c.dbl) Click(893, 352);
        // Only 0.1 s after the first click does the press count as a double click; 1 s keeps the
        // control and alt presses single.
        now += c.dbl ? 0.1 : 1.0;
        g->OnMouseDown(893, 352, mod, now);
        // A 52-pixel drag after the reset must leave the value at the default and add no performs.
        g->OnMouseDrag(893, 300, 0, -52, mod);
        g->OnMouseUp(893, 300, mod);
        EXPECT_DOUBLE_EQ(Value(0), Default(0)) << c.what;
        const auto ev = HostEvents();
        // A double click's first press is a drag that moved nothing.
        const size_t first = c.dbl ? 2 : 0;
        ASSERT_EQ(ev.size(), first + 3) << c.what;
        if (c.dbl) {
            EXPECT_EQ(ev[0].kind, Ev::kBegin);
            EXPECT_EQ(ev[1].kind, Ev::kEnd);
        }
        EXPECT_EQ(ev[first].kind, Ev::kBegin);
        EXPECT_EQ(ev[first + 1].kind, Ev::kPerform);
        EXPECT_EQ(ev[first + 1].id, 0u);
        // The perform carries the default in normalized form, the way the host receives every
        // value.
        EXPECT_DOUBLE_EQ(ev[first + 1].value, plug->GetParam(0)->ToNormalized(Default(0)));
        EXPECT_EQ(ev[first + 2].kind, Ev::kEnd);
    }
}

TEST_F(KnobTest, ATurnIsBeginPerformEndAndShiftIsTenTimesFiner) {
    struct Case {
        bool shift;
        double dv;  // 40 units up over 4 x the height 110
    };
    // 40 pixels up over 4 x 110 is 40/440 of the range, so TONE goes from 50 to about 59.09; with
    // shift only 4/440, about 50.91.
    const Case cases[] = {{false, 40.0 / 440}, {true, 4.0 / 440}};
    for (const Case& c : cases) {
        SetPlain(0, 50);
        handler.events.clear();
        IMouseMod mod{true};
        mod.S = c.shift;
        // Ten drag steps give ten performs framed by one begin and one end, twelve events in all.
        Drag(893, 352, 893, 312, 10, mod);
        EXPECT_NEAR(Value(0), 50 + 100 * c.dv, 1e-9) << c.shift;
        const auto ev = HostEvents();
        ASSERT_EQ(ev.size(), 12u);
        EXPECT_EQ(ev.front().kind, Ev::kBegin);
        for (size_t i = 1; i + 1 < ev.size(); ++i) {
            EXPECT_EQ(ev[i].kind, Ev::kPerform);
            EXPECT_EQ(ev[i].id, 0u);
        }
        EXPECT_EQ(ev.back().kind, Ev::kEnd);
        EXPECT_EQ(ev.back().id, 0u);
    }
}

TEST_F(KnobTest, StaysActiveFromItsPressUntilTheRelease) {
    // The press captures the knob, so leaving the window does not clear its active state.
    g->OnMouseDown(893, 352, IMouseMod{true}, 1.0);
    g->OnMouseOut();
    EXPECT_TRUE(knob->IsActive());
    // Releasing far outside the knob still ends both the capture and the active state.
    g->OnMouseUp(2000, 2000, IMouseMod{true});
    EXPECT_FALSE(knob->IsActive());
}

TEST_F(KnobTest, RightClickAsksTheHostMenuAndChangesNothing) {
    SetPlain(0, 80);
    handler.events.clear();
    // A right click only asks the host menu for parameter 0; it sends no gesture, keeps 80 and
    // leaves no press held.
    RightClick(893, 352);
    EXPECT_EQ(menus, std::vector<int>{0});
    EXPECT_DOUBLE_EQ(Value(0), 80);
    EXPECT_TRUE(HostEvents().empty());
    EXPECT_FALSE(knob->GetMouseDown());
}

} // namespace
} // namespace uitest
