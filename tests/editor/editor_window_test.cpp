// The editor's window in a real X server: opening and drawing, the host's
// context menu, the corner grip, content scale and the view's life cycle,
// and what the view answers before a window is attached.
#include "EditorFixture.h"
#include "ParamIds.h"

namespace editortest {
namespace {

using Kind = zvhost::RecordingHandler::Kind;

// A view the test holds without attaching it.
struct DetachedView {
    explicit DetachedView(vst::IEditController* controller) : v(controller->createView("editor")) {}
    ~DetachedView() {
        if (v) v->release();
    }
    DetachedView(const DetachedView&) = delete;
    DetachedView& operator=(const DetachedView&) = delete;
    // The view keeps its own reference to the interface.
    sb::IPlugViewContentScaleSupport* scale() const {
        void* p = nullptr;
        if (v->queryInterface(sb::IPlugViewContentScaleSupport::iid.toTUID(), &p) != sb::kResultOk || !p) return nullptr;
        auto* s = static_cast<sb::IPlugViewContentScaleSupport*>(p);
        s->release();
        return s;
    }
    sb::ViewRect size() const {
        sb::ViewRect r;
        v->getSize(&r);
        return r;
    }
    sb::IPlugView* v;
};

TEST_F(EditorTest, ProposedSizesKeepTheProportionWithinTheLimitsInWindowPixels) {
    struct Case {
        float contentScale;
        int w, h, wantW, wantH;
    };
    const Case cases[] = {
        {1, 1120, 720, 1120, 720},   {1, 1000, 1000, 1000, 643}, {1, 500, 300, 720, 463},
        {1, 3000, 2000, 2240, 1440}, {2, 2000, 2000, 2000, 1286}, {2, 5000, 3000, 4480, 2880},
        {2, 600, 400, 1440, 926},
    };
    for (const Case& c : cases) {
        DetachedView view(plugin.controller);
        ASSERT_NE(view.v, nullptr);
        ASSERT_NE(view.scale(), nullptr);
        if (c.contentScale != 1) {
            ASSERT_EQ(view.scale()->setContentScaleFactor(c.contentScale), sb::kResultTrue);
        }
        sb::ViewRect r{10, 20, 10 + c.w, 20 + c.h};
        EXPECT_EQ(view.v->checkSizeConstraint(&r), sb::kResultTrue);
        EXPECT_EQ(r.left, 10);
        EXPECT_EQ(r.top, 20);
        EXPECT_EQ(r.getWidth(), c.wantW) << c.w << "x" << c.h << " at " << c.contentScale;
        EXPECT_EQ(r.getHeight(), c.wantH) << c.w << "x" << c.h << " at " << c.contentScale;
    }
    // A host that skips the check: the size it sets is held to the limits,
    // in whatever proportion it gives.
    DetachedView view(plugin.controller);
    ASSERT_NE(view.v, nullptr);
    EXPECT_EQ(view.v->canResize(), sb::kResultTrue);
    sb::ViewRect tiny{0, 0, 100, 50};
    EXPECT_EQ(view.v->onSize(&tiny), sb::kResultTrue);
    EXPECT_EQ(view.size().getWidth(), 720);
    EXPECT_EQ(view.size().getHeight(), 463);
    sb::ViewRect wide{0, 0, 1500, 800};
    EXPECT_EQ(view.v->onSize(&wide), sb::kResultTrue);
    EXPECT_EQ(view.size().getWidth(), 1500);
    EXPECT_EQ(view.size().getHeight(), 800);
}

TEST_F(EditorTest, ADetachedViewRefusesWhatNeedsItsWindow) {
    DetachedView view(plugin.controller);
    ASSERT_NE(view.v, nullptr);
    EXPECT_EQ(view.v->onKeyDown(u'a', 0, 0), sb::kResultFalse);
    EXPECT_EQ(view.v->onWheel(1.0f), sb::kResultFalse);
    EXPECT_EQ(view.v->removed(), sb::kResultFalse);
    EXPECT_NE(view.v->attached(reinterpret_cast<void*>(1), "HWND"), sb::kResultTrue);
    EXPECT_NE(view.v->attached(nullptr, sb::kPlatformTypeX11EmbedWindowID), sb::kResultTrue);
    // Nonsense content scales are refused and change nothing.
    auto* scale = view.scale();
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->setContentScaleFactor(1.5f), sb::kResultTrue);
    for (float bad : {0.0f, -1.0f, std::nanf(""), 100.0f}) EXPECT_EQ(scale->setContentScaleFactor(bad), sb::kResultFalse);
    EXPECT_EQ(view.size().getWidth(), 1680);
    EXPECT_EQ(view.size().getHeight(), 1080);
}

TEST_F(EditorTest, OpensInTheParentAndShowsTheHeadlessPicture) {
    OpenEditor();
    sb::ViewRect r;
    ASSERT_EQ(host.view()->getSize(&r), sb::kResultTrue);
    EXPECT_EQ(r.getWidth(), kDesignW);
    EXPECT_EQ(r.getHeight(), kDesignH);
    ASSERT_NE(host.childWindow(), 0u);
    // The view is driven by the host's loop only: its descriptor, its frame
    // timer and the plug-in's idle tick (the context offered no loop).
    EXPECT_EQ(host.handlerCount(), 1);
    EXPECT_EQ(host.timerCount(), 2);

    zvhost::Image shown;
    ASSERT_TRUE(host.grab(shown));
    EXPECT_EQ(shown.width, kDesignW);
    EXPECT_EQ(shown.height, kDesignH);
    EXPECT_GT(DistinctColours(shown), 8) << "the window is blank";
    ExpectWindowMatchesHeadless("editor-open");
}

TEST_F(EditorTest, RightClickOnABoundControlAsksTheHostForItsMenu) {
    OpenEditor();
    auto twin = MakeTwin();
    IControl* knob = twin->controlFor(kMix);
    ASSERT_NE(knob, nullptr);
    const IRECT k = knob->GetRECT();
    Click(k.MW(), k.MH(), 3);
    ASSERT_TRUE(host.runUntil([&] { return !plugin.handler.menus.empty(); }, kDeadlineMs));

    ASSERT_EQ(plugin.handler.menus.size(), 1u);
    const auto& menu = plugin.handler.menus[0];
    EXPECT_EQ(menu.view, host.view());
    EXPECT_TRUE(menu.forParam);
    EXPECT_EQ(menu.id, static_cast<vst::ParamID>(kMix));
    EXPECT_TRUE(menu.poppedUp);
    EXPECT_TRUE(menu.released);
    // Where the pointer was, in the view's physical pixels.
    EXPECT_NEAR(menu.x, k.MW() * Scale(), 1.0);
    EXPECT_NEAR(menu.y, k.MH() * Scale(), 1.0);
    // The press never reached the knob: no gesture, no value.
    EXPECT_TRUE(HostEvents().empty());
}

TEST_F(EditorTest, DraggingAKnobSendsOneGestureToTheHost) {
    OpenEditor();
    auto twin = MakeTwin();
    IControl* knob = twin->controlFor(kMix);
    ASSERT_NE(knob, nullptr);
    const IRECT k = knob->GetRECT();
    const double before = plugin.controller->getParamNormalized(kMix);
    Drag(k.MW(), k.MH(), k.MW(), k.MH() + 40);
    host.run(kFramesMs);

    const std::vector<HostEvent> ev = HostEvents();
    ASSERT_GE(ev.size(), 3u);
    EXPECT_EQ(ev.front().kind, Kind::kBegin);
    EXPECT_EQ(ev.front().id, static_cast<vst::ParamID>(kMix));
    EXPECT_EQ(ev.back().kind, Kind::kEnd);
    EXPECT_EQ(ev.back().id, static_cast<vst::ParamID>(kMix));
    double last = before;
    for (size_t i = 1; i + 1 < ev.size(); ++i) {
        EXPECT_EQ(ev[i].kind, Kind::kPerform);
        EXPECT_EQ(ev[i].id, static_cast<vst::ParamID>(kMix));
        // Dragging down turns the knob down, step by step.
        EXPECT_LE(ev[i].value, last);
        last = ev[i].value;
    }
    EXPECT_LT(last, before);
    EXPECT_DOUBLE_EQ(plugin.controller->getParamNormalized(kMix), last);
    PointerAway();
    ExpectWindowMatchesHeadless("editor-knob-turned");
}

TEST_F(EditorTest, TheCornerGripResizesThroughTheHost) {
    OpenEditor();
    auto twin = MakeTwin();
    ICornerResizerControl* grip = twin->g->GetCornerResizer();
    ASSERT_NE(grip, nullptr);
    const IRECT gr = grip->GetRECT();
    twin.reset();
    // Drag the grip 224 units right: the editor grows to 1.2 times.
    Drag(gr.MW(), gr.MH(), gr.MW() + 224, gr.MH() + 144, 10);
    host.run(kFramesMs);

    ASSERT_FALSE(host.resizeRequests.empty());
    EXPECT_GT(host.onSizeCalls, 0);
    const sb::ViewRect last = host.resizeRequests.back();
    EXPECT_EQ(host.width(), last.getWidth());
    EXPECT_EQ(host.height(), last.getHeight());
    // The grip puts the window's corner under the pointer.
    const float px = std::round((gr.MW() + 224)), py = std::round(gr.MH() + 144);
    const float want = std::max(px / kDesignW, py / kDesignH) * kDesignW;
    EXPECT_NEAR(host.width(), want, 2);
    // The proportion stays the design's.
    EXPECT_NEAR(host.height(), host.width() * 720.0 / 1120.0, 1.0);
    sb::ViewRect r;
    host.view()->getSize(&r);
    EXPECT_EQ(r.getWidth(), host.width());
    EXPECT_EQ(r.getHeight(), host.height());
    // Resizing is no parameter edit.
    EXPECT_TRUE(HostEvents().empty());
    PointerAway();
    ExpectWindowMatchesHeadless("editor-grip-resized");
}

TEST_F(EditorTest, ContentScaleTwoDrawsAtTwiceThePixels) {
    OpenEditor(2.0f);
    sb::ViewRect r;
    host.view()->getSize(&r);
    EXPECT_EQ(r.getWidth(), 2 * kDesignW);
    EXPECT_EQ(r.getHeight(), 2 * kDesignH);
    zvhost::Image shown;
    ASSERT_TRUE(host.grab(shown));
    EXPECT_EQ(shown.width, 2 * kDesignW);
    EXPECT_EQ(shown.height, 2 * kDesignH);
    // Drawn at that scale, not enlarged: the picture is the headless one
    // drawn with a backing scale of 2.
    ExpectWindowMatchesHeadless("editor-scale2", 2.0f);

    // The host's menu opens where the pointer is, in physical pixels.
    auto twin = MakeTwin(2.0f);
    IControl* knob = twin->controlFor(kMix);
    ASSERT_NE(knob, nullptr);
    const IRECT k = knob->GetRECT();
    Click(k.MW(), k.MH(), 3);
    ASSERT_TRUE(host.runUntil([&] { return !plugin.handler.menus.empty(); }, kDeadlineMs));
    EXPECT_EQ(plugin.handler.menus[0].id, static_cast<vst::ParamID>(kMix));
    EXPECT_NEAR(plugin.handler.menus[0].x, 2 * k.MW(), 1.0);
    EXPECT_NEAR(plugin.handler.menus[0].y, 2 * k.MH(), 1.0);
}

TEST_F(EditorTest, ContentScaleChangedWhileOpenAsksTheHostToResize) {
    OpenEditor();
    void* p = nullptr;
    ASSERT_EQ(host.view()->queryInterface(sb::IPlugViewContentScaleSupport::iid.toTUID(), &p), sb::kResultOk);
    auto* scale = static_cast<sb::IPlugViewContentScaleSupport*>(p);
    EXPECT_EQ(scale->setContentScaleFactor(2.0f), sb::kResultTrue);
    scale->release();
    host.run(kFramesMs);
    ASSERT_FALSE(host.resizeRequests.empty());
    EXPECT_EQ(host.resizeRequests.back().getWidth(), 2 * kDesignW);
    EXPECT_EQ(host.resizeRequests.back().getHeight(), 2 * kDesignH);
    EXPECT_EQ(host.width(), 2 * kDesignW);
    ExpectWindowMatchesHeadless("editor-scale2-live", 2.0f);
}

TEST_F(EditorTest, ClosingLeavesNothingOnTheLoopAndTheEditorReopens) {
    OpenEditor();
    // One view per instance; other view names have none.
    EXPECT_EQ(plugin.controller->createView("editor"), nullptr);
    EXPECT_EQ(plugin.controller->createView("other"), nullptr);
    host.close();
    EXPECT_EQ(host.handlerCount(), 0);
    EXPECT_EQ(host.timerCount(), 0);
    OpenEditor();
    EXPECT_EQ(host.handlerCount(), 1);
    zvhost::Image shown;
    ASSERT_TRUE(host.grab(shown));
    EXPECT_GT(DistinctColours(shown), 8);
}

TEST_F(EditorTest, AnInstanceReleasedBeforeItsViewDoesNotCrash) {
    OpenEditor();
    // The host lets go of the instance while the window is still open; the
    // view keeps drawing until it is removed and released.
    plugin.destroy();
    host.run(kFramesMs);
    zvhost::Image shown;
    ASSERT_TRUE(host.grab(shown));
    host.close();
    EXPECT_EQ(host.handlerCount(), 0);
    EXPECT_EQ(host.timerCount(), 0);
}

} // namespace
} // namespace editortest

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::AddGlobalTestEnvironment(new editortest::XvfbEnvironment);
    return RUN_ALL_TESTS();
}
