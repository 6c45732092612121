// The editor view's contract with the host that needs no X server: sizes,
// constraints, content scale and what it refuses before it is attached.
#include "PluginTestUtil.h"

namespace {

using ptest::Instance;
namespace sb = Steinberg;

// Owns one editor view made by the instance's controller and releases it when destroyed. v is null
// if the controller refused, which tests check before use.
struct View {
    explicit View(Instance& in) : v(in.plug.controller->createView("editor")) {}
    ~View() {
        if (v) v->release();
    }
    sb::IPlugView* v;
    // queryInterface adds a reference, which is dropped at once, so the View's release stays the
    // only owner. Returns nullptr when the view lacks content scale support.
    sb::IPlugViewContentScaleSupport* scale() {
        void* p = nullptr;
        if (v->queryInterface(sb::IPlugViewContentScaleSupport::iid.toTUID(), &p) != sb::kResultOk) return nullptr;
        auto* s = static_cast<sb::IPlugViewContentScaleSupport*>(p);
        s->release();  // the view still holds it
        return s;
    }
};

// getSize's result is ignored; a failed call leaves r as constructed.
sb::ViewRect sizeOf(sb::IPlugView* v) {
    sb::ViewRect r;
    v->getSize(&r);
    return r;
}

// A fresh view reports the design size, 1120 by 720, at the origin.
TEST(EditorView, ReportsTheDesignSizeAndMayBeResized) {
    Instance in;
    View view(in);
    ASSERT_NE(view.v, nullptr);
    const sb::ViewRect r = sizeOf(view.v);
    EXPECT_EQ(r.left, 0);
    EXPECT_EQ(r.top, 0);
    EXPECT_EQ(r.getWidth(), 1120);
    EXPECT_EQ(r.getHeight(), 720);
    EXPECT_EQ(view.v->canResize(), sb::kResultTrue);
}

// The result keeps left and top and only resizes. At scale 1, 1000x1000 keeps its width and takes
// height 1000*720/1120 = 642.9, rounded to 643. 500x300 is raised to the 720 minimum width, giving
// 463 high. 3000x2000 is capped at twice the design size. At scale 2 both bounds double, to
// 1440x926 and 4480x2880.
TEST(EditorView, ConstrainsProposedSizesToTheProportionAndScaleLimits) {
    struct Case {
        float contentScale;
        int w, h, wantW, wantH;
    };
    const Case cases[] = {
        {1, 1120, 720, 1120, 720}, {1, 1000, 1000, 1000, 643}, {1, 500, 300, 720, 463},
        {1, 3000, 2000, 2240, 1440}, {2, 2000, 2000, 2000, 1286}, {2, 5000, 3000, 4480, 2880},
        {2, 600, 400, 1440, 926},
    };
    for (const Case& c : cases) {
        // A new instance per case, since one instance gives only one view and a scale set by an
        // earlier case must not carry over.
        Instance in;
        View view(in);
        ASSERT_NE(view.scale(), nullptr);
        // Scale 1 is left unset, relying on the view's default.
        if (c.contentScale != 1) ASSERT_EQ(view.scale()->setContentScaleFactor(c.contentScale), sb::kResultTrue);
        sb::ViewRect r{10, 20, 10 + c.w, 20 + c.h};
        EXPECT_EQ(view.v->checkSizeConstraint(&r), sb::kResultTrue);
        EXPECT_EQ(r.left, 10);
        EXPECT_EQ(r.top, 20);
        EXPECT_EQ(r.getWidth(), c.wantW) << c.w << "x" << c.h << " at " << c.contentScale;
        EXPECT_EQ(r.getHeight(), c.wantH) << c.w << "x" << c.h << " at " << c.contentScale;
    }
}

// The reported size is the design size times the factor: 1.5 gives 1120*1.5 = 1680 by 720*1.5 =
// 1080.
TEST(EditorView, ContentScaleBeforeAttachingScalesTheNextSize) {
    Instance in;
    View view(in);
    auto* s = view.scale();
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->setContentScaleFactor(2.0f), sb::kResultTrue);
    EXPECT_EQ(sizeOf(view.v).getWidth(), 2240);
    EXPECT_EQ(sizeOf(view.v).getHeight(), 1440);
    EXPECT_EQ(s->setContentScaleFactor(1.5f), sb::kResultTrue);
    EXPECT_EQ(sizeOf(view.v).getWidth(), 1680);
    EXPECT_EQ(sizeOf(view.v).getHeight(), 1080);
    // Nonsense factors are refused and change nothing.
    for (float bad : {0.0f, -1.0f, std::nanf(""), 100.0f}) EXPECT_EQ(s->setContentScaleFactor(bad), sb::kResultFalse);
    // Still 1680, the size from the last accepted factor of 1.5.
    EXPECT_EQ(sizeOf(view.v).getWidth(), 1680);
}

// onSize only clamps to the limits and does not force the 1120:720 proportion. 100x50 becomes
// 720x432, not the 720x463 that checkSizeConstraint gives, and 1500x800 is kept as it is.
TEST(EditorView, OnSizeClampsWhatTheHostGives) {
    Instance in;
    View view(in);
    sb::ViewRect tiny{0, 0, 100, 50};
    EXPECT_EQ(view.v->onSize(&tiny), sb::kResultTrue);
    EXPECT_EQ(sizeOf(view.v).getWidth(), 720);
    EXPECT_EQ(sizeOf(view.v).getHeight(), 432);
    sb::ViewRect wide{0, 0, 1500, 800};
    EXPECT_EQ(view.v->onSize(&wide), sb::kResultTrue);
    EXPECT_EQ(sizeOf(view.v).getWidth(), 1500);
    EXPECT_EQ(sizeOf(view.v).getHeight(), 800);
}

// Before a parent is attached, input and removal are refused. Attaching with the HWND platform
// type, or with an X11 type and a null parent, must fail too.
TEST(EditorView, RefusesWhatComesBeforeAttaching) {
    Instance in;
    View view(in);
    EXPECT_EQ(view.v->onKeyDown(u'a', 0, 0), sb::kResultFalse);
    EXPECT_EQ(view.v->onWheel(1.0f), sb::kResultFalse);
    EXPECT_EQ(view.v->removed(), sb::kResultFalse);
    EXPECT_NE(view.v->attached(reinterpret_cast<void*>(1), "HWND"), sb::kResultTrue);
    EXPECT_NE(view.v->attached(nullptr, "X11EmbedWindowID"), sb::kResultTrue);
}

// Allocated with new so that the instance can be destroyed while its view is still held.
TEST(EditorView, OneViewPerInstanceAndTheInstanceOutlivesIt) {
    auto* in = new Instance;
    sb::IPlugView* v = in->plug.controller->createView("editor");
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(in->plug.controller->createView("editor"), nullptr);
    // The host lets go of the instance first; the view still answers.
    delete in;
    // The view still reports the design size after its instance is gone.
    EXPECT_EQ(sizeOf(v).getWidth(), 1120);
    v->release();
}

} // namespace
