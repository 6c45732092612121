// The drawing context on its own: which control the mouse reaches, the
// host gestures around a press, double clicks, right clicks, the frame's
// dirty polling and redraw, and the knob base's drag and wheel.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "igraphics/IGraphics.h"
#include "igraphics/RecordingBackend.h"
#include "iplug/IEditorDelegate.h"

namespace {

using namespace iplug::igraphics;
using iplug::IParam;

// Four continuous parameters 0..100 (default 25) and a record of the gesture calls.
class FakeDelegate final : public iplug::IEditorDelegate {
public:
    FakeDelegate() {
        for (int i = 0; i < 4; ++i) {
            params.push_back(std::make_unique<IParam>());
            params.back()->InitDouble("p", 25, 0, 100, 0.1);
        }
    }
    int NParams() const override { return static_cast<int>(params.size()); }
    IParam* GetParam(int i) override { return params[static_cast<size_t>(i)].get(); }
    const IParam* GetParam(int i) const override { return params[static_cast<size_t>(i)].get(); }
    void BeginInformHostOfParamChangeFromUI(int i) override { log.push_back("begin " + std::to_string(i)); }
    void EndInformHostOfParamChangeFromUI(int i) override { log.push_back("end " + std::to_string(i)); }
    void SendParameterValueFromUI(int i, double v) override {
        GetParam(i)->SetNormalized(v);
        log.push_back("send " + std::to_string(i));
    }
    std::vector<std::unique_ptr<IParam>> params;
    std::vector<std::string> log;
};

// Records what reaches it and counts its polls and draws.
class Probe : public IControl {
public:
    Probe(const IRECT& r, int param, std::vector<std::string>* out, const char* name)
        : IControl(r, param), out(out), name(name) {}
    void Draw(IGraphics& g) override {
        ++draws;
        g.FillRect(IColor(), mRECT);
    }
    bool IsDirty() override {
        ++polls;
        if (out) out->push_back(name + " poll");
        return IControl::IsDirty();
    }
    void OnMouseDown(float, float, const IMouseMod&) override { note("down"); }
    void OnMouseUp(float, float, const IMouseMod&) override { note("up"); }
    void OnMouseDrag(float, float, float, float, const IMouseMod&) override { note("drag"); }
    void OnMouseOver(float x, float y, const IMouseMod& m) override {
        IControl::OnMouseOver(x, y, m);
        note("over");
    }
    void OnMouseOut() override {
        IControl::OnMouseOut();
        note("out");
    }
    void OnMouseDblClick(float x, float y, const IMouseMod& m) override {
        note("dbl");
        IControl::OnMouseDblClick(x, y, m);
    }
    void note(const char* what) { events.push_back(what); }

    std::vector<std::string>* out;
    std::string name;
    std::vector<std::string> events;
    int polls = 0, draws = 0;
};

class KitTest : public ::testing::Test {
protected:
    void SetUp() override {
        g.SetBackend(&rec);
        g.EnableMouseOver(true);
    }
    Probe* add(const IRECT& r, int param = kNoParameter, const char* name = "c") {
        return static_cast<Probe*>(g.AttachControl(new Probe(r, param, &order, name)));
    }
    void press(float x, float y, bool right = false, double dt = 1.0) {
        IMouseMod m;
        m.L = !right;
        m.R = right;
        now += dt;
        g.OnMouseDown(x, y, m, now);
    }
    void release(float x, float y, bool right = false) {
        IMouseMod m;
        m.L = !right;
        m.R = right;
        g.OnMouseUp(x, y, m);
    }

    FakeDelegate dlg;
    IGraphics g{&dlg, 200, 100, 45};
    RecordingBackend rec;
    std::vector<std::string> order;
    double now = 0;
};

TEST_F(KitTest, ThePressGoesToTheLastAttachedVisibleMouseTakingControl) {
    Probe* below = add({0, 0, 100, 100});
    Probe* above = add({50, 0, 150, 100});
    Probe* hidden = add({60, 0, 160, 100});
    Probe* glass = add({70, 0, 170, 100});
    hidden->Hide(true);
    glass->SetIgnoreMouse(true);
    press(80, 50);
    release(80, 50);
    EXPECT_EQ(above->events, (std::vector<std::string>{"down", "up", "over"}));
    EXPECT_TRUE(below->events.empty());
    EXPECT_TRUE(hidden->events.empty());
    EXPECT_TRUE(glass->events.empty());
    // The right edge is outside: x = 150 reaches nothing.
    EXPECT_EQ(g.GetMouseControl(150, 50), nullptr);
    EXPECT_EQ(g.GetMouseControl(49.99f, 50), below);
}

TEST_F(KitTest, DragAndReleaseFollowThePressedControlAndHoverWaitsForTheRelease) {
    Probe* a = add({0, 0, 100, 100});
    Probe* b = add({100, 0, 200, 100});
    g.OnMouseOver(10, 10, {});
    press(10, 10);
    g.OnMouseDrag(150, 10, 140, 0, {});
    g.OnMouseOver(150, 10, {});  // ignored while the button is down
    release(150, 10);
    EXPECT_EQ(a->events, (std::vector<std::string>{"over", "down", "drag", "up", "out"}));
    EXPECT_EQ(b->events, (std::vector<std::string>{"over"}));
    g.OnMouseOut();
    EXPECT_EQ(b->events.back(), "out");
    EXPECT_FALSE(b->GetMouseIsOver());
}

struct Knob : IKnobControlBase {
    using IKnobControlBase::IKnobControlBase;
    void Draw(IGraphics&) override {}
};

TEST_F(KitTest, KnobDragIsOneHostGestureWithGearingAndFineMode) {
    // 50 units high: dragging up 200 units sweeps the whole range.
    auto* knob = static_cast<Knob*>(g.AttachControl(new Knob({0, 0, 100, 50}, 2)));
    EXPECT_DOUBLE_EQ(knob->GetValue(), 0.25);  // the parameter's value on attaching
    std::vector<std::string> hidden;
    g.mHideCursorFunc = [&](bool h) { hidden.push_back(h ? "hide" : "show"); };
    press(50, 25);
    g.OnMouseDrag(50, 5, 0, -20, {});
    EXPECT_NEAR(knob->GetValue(), 0.35, 1e-12);
    IMouseMod fine;
    fine.S = true;
    g.OnMouseDrag(50, -15, 0, -20, fine);
    EXPECT_NEAR(knob->GetValue(), 0.36, 1e-12);
    release(50, -15);
    EXPECT_EQ(hidden, (std::vector<std::string>{"hide", "show"}));
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"begin 2", "send 2", "send 2", "end 2"}));
    EXPECT_NEAR(dlg.params[2]->Value(), 36, 1e-9);

    // The wheel: 1/100 a notch, 1/1000 fine, each notch one gesture.
    dlg.log.clear();
    g.OnMouseWheel(50, 25, {}, 1);
    g.OnMouseWheel(50, 25, fine, -1);
    EXPECT_NEAR(knob->GetValue(), 0.369, 1e-12);
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"begin 2", "send 2", "end 2", "begin 2", "send 2", "end 2"}));

    // A drag that did not start with the knob's own press moves nothing.
    g.OnMouseDrag(50, 0, 0, -100, {});
    EXPECT_NEAR(knob->GetValue(), 0.369, 1e-12);
}

TEST_F(KitTest, RightPressOnABoundControlAsksTheHostOnReleaseAndNeverReachesIt) {
    Probe* bound = add({0, 0, 100, 100}, 1);
    Probe* unbound = add({100, 0, 200, 100});
    std::vector<int> menus;
    g.mHostContextMenuFunc = [&](int p, float, float) { menus.push_back(p); };
    press(10, 10, true);
    EXPECT_TRUE(menus.empty());  // not while the press holds the pointer
    release(10, 10, true);
    EXPECT_EQ(menus, std::vector<int>{1});
    EXPECT_TRUE(bound->events.empty());
    EXPECT_TRUE(dlg.log.empty());
    press(110, 10, true);
    release(110, 10, true);
    EXPECT_EQ(unbound->events, (std::vector<std::string>{"down", "up", "over"}));
}

TEST_F(KitTest, DoubleClicksByTimeAndDistance) {
    Probe* bound = add({0, 0, 100, 100}, 0);
    Probe* unbound = add({100, 0, 200, 100});
    struct Case {
        float x2;
        double dt;
        bool dbl;
    };
    const Case cases[] = {{10, 0.4, true}, {10, 0.41, false}, {14, 0.2, true}, {14.5f, 0.2, false}};
    for (const Case& c : cases) {
        bound->events.clear();
        press(10, 10);
        release(10, 10);
        press(c.x2, 10, false, c.dt);
        release(c.x2, 10);
        EXPECT_EQ(bound->events[3], c.dbl ? "dbl" : "down") << c.x2 << " " << c.dt;
    }
    // A third quick press starts a new pair.
    bound->events.clear();
    press(10, 10);
    press(10, 10, false, 0.1);
    press(10, 10, false, 0.1);
    // (presses without releases are ignored while one is captured)
    release(10, 10);
    // The default on a bound control resets the parameter in one gesture.
    dlg.params[0]->Set(80);
    g.SyncControlsWithParams();
    dlg.log.clear();
    press(10, 10, false, 5);
    release(10, 10);
    press(10, 10, false, 0.1);
    release(10, 10);
    EXPECT_DOUBLE_EQ(dlg.params[0]->Value(), 25);
    EXPECT_EQ(dlg.log, (std::vector<std::string>{"begin 0", "end 0", "begin 0", "send 0", "end 0"}));
    // On an unbound control the second press is a press.
    press(110, 10, false, 5);
    release(110, 10);
    press(110, 10, false, 0.1);
    release(110, 10);
    EXPECT_EQ(unbound->events, (std::vector<std::string>{"down", "up", "over", "dbl", "down", "up", "over"}));
}

TEST_F(KitTest, AFramePollsEveryControlOnceAndRedrawsWhatMeetsTheDirtyArea) {
    Probe* back = add({0, 0, 200, 100}, kNoParameter, "back");
    Probe* left = add({0, 0, 50, 50}, kNoParameter, "left");
    Probe* right = add({150, 0, 200, 50}, kNoParameter, "right");
    g.OnFrame();  // everything starts dirty
    EXPECT_EQ(back->draws, 1);
    order.clear();
    rec.Reset();
    // Idle: every control asked once, nothing drawn.
    EXPECT_TRUE(g.OnFrame().Empty());
    EXPECT_EQ(order, (std::vector<std::string>{"back poll", "left poll", "right poll"}));
    EXPECT_TRUE(rec.calls.empty());
    EXPECT_EQ(g.LastFrameDraws(), 0);
    // Only left is dirty: the area is its rectangle; back lies under it and
    // is redrawn first, right does not meet it.
    left->SetDirty(false);
    EXPECT_EQ(g.OnFrame(), IRECT(0, 0, 50, 50));
    EXPECT_EQ(back->draws, 2);
    EXPECT_EQ(left->draws, 2);
    EXPECT_EQ(right->draws, 1);
    EXPECT_EQ(g.LastFrameDraws(), 2);
    // A hidden control is not drawn, but the area it leaves is.
    right->Hide(true);
    EXPECT_EQ(g.OnFrame(), IRECT(150, 0, 200, 50));
    EXPECT_EQ(right->draws, 1);
    EXPECT_EQ(back->draws, 3);
}

TEST_F(KitTest, DistantDirtyControlsRepaintApartAndAControlNamesItsDirtyPart) {
    struct Part : Probe {
        using Probe::Probe;
        IRECT DirtyArea() override { return part; }
        IRECT part;
    };
    Probe* back = add({0, 0, 200, 100}, kNoParameter, "back");
    Probe* left = add({0, 0, 20, 20}, kNoParameter, "left");
    Probe* middle = add({90, 40, 110, 60}, kNoParameter, "middle");
    Probe* right = add({180, 80, 200, 100}, kNoParameter, "right");
    auto* cover = static_cast<Part*>(g.AttachControl(new Part({0, 0, 200, 100}, kNoParameter, nullptr, "cover")));
    g.OnFrame();
    left->SetDirty(false);
    right->SetDirty(false);
    EXPECT_EQ(g.OnFrame(), IRECT(0, 0, 200, 100));  // what holds both
    ASSERT_EQ(g.LastFrameRectCount(), 2);
    EXPECT_EQ(middle->draws, 1);  // between them, not repainted
    EXPECT_EQ(back->draws, 2);    // under both: drawn once
    EXPECT_EQ(cover->draws, 2);
    // Overlapping dirty areas merge into one.
    cover->part = IRECT(10, 10, 95, 45);
    cover->SetDirty(false);
    left->SetDirty(false);
    middle->SetDirty(false);
    EXPECT_EQ(g.OnFrame(), IRECT(0, 0, 110, 60));
    EXPECT_EQ(g.LastFrameRectCount(), 1);
    EXPECT_EQ(right->draws, 2);
}

TEST_F(KitTest, ValuesFromThePluginReachEveryBoundControl) {
    Probe* a = add({0, 0, 10, 10}, 3);
    Probe* b = add({10, 0, 20, 10}, 3);
    g.OnFrame();
    dlg.params[3]->Set(50);
    g.OnFrame();
    EXPECT_DOUBLE_EQ(a->GetValue(), 0.5);
    EXPECT_DOUBLE_EQ(b->GetValue(), 0.5);
    EXPECT_EQ(a->draws, 2);
    // A control's own change goes to the plug-in and to its peers.
    a->SetValue(0.75);
    a->SetDirty(true);
    EXPECT_DOUBLE_EQ(b->GetValue(), 0.75);
    EXPECT_DOUBLE_EQ(dlg.params[3]->Value(), 75);
}

TEST_F(KitTest, ContainmentRule) {
    EXPECT_FALSE(IRECT().Contains(0, 0));
    EXPECT_TRUE(IRECT(0, 0, 1, 1).Contains(0, 0));
    EXPECT_FALSE(IRECT(0, 0, 1, 1).Contains(1, 0.5f));
    EXPECT_FALSE(IRECT(0, 0, 1, 1).Contains(0.5f, 1));
}

TEST_F(KitTest, TheGripScalesWithinTheLimits) {
    g.SetScaleConstraints(0.6f, 2.0f);
    g.AttachCornerResizer(new ICornerResizerControl(IRECT(0, 0, 200, 100), 22));
    add({0, 0, 200, 100});  // attached after the grip, still beneath it
    EXPECT_EQ(g.GetMouseControl(190, 90), g.GetCornerResizer());
    press(190, 90);
    g.OnMouseDrag(300, 150, 110, 60, {});
    EXPECT_FLOAT_EQ(g.GetDrawScale(), 1.5f);
    g.OnMouseDrag(1000, 1000, 0, 0, {});
    EXPECT_FLOAT_EQ(g.GetDrawScale(), 2.0f);
    release(1000, 1000);
    press(190, 90);
    g.OnMouseDrag(10, 10, 0, 0, {});
    EXPECT_FLOAT_EQ(g.GetDrawScale(), 0.6f);
    release(10, 10);
}

} // namespace
