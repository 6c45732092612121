// The editor in a real X server: the built bundle loaded through the VST 3
// interface only, its view opened in our host's parent window and driven
// by the host's run loop, with pointer events injected through XTest.
//
// A twin instance linked into the test (the same plug-in code, never seen
// by the host) is given the bundle's state and draws the editor headless:
// it tells a scenario where a control lies, and its picture is what the
// window must show, pixel for pixel.
#pragma once

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <chrono>
#include <cmath>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include "EditorHost.h"
#include "XvfbServer.h"
#include "Zarvelo.h"
#include "ZvHost.h"
#include "igraphics/CairoBackend.h"
#include "igraphics/IGraphics.h"
#include "iplug/IPlugVST3View.h"

namespace editortest {

using namespace iplug::igraphics;
using HostEvent = zvhost::RecordingHandler::Event;
namespace sb = Steinberg;
namespace vst = Steinberg::Vst;

inline constexpr int kDesignW = 1120, kDesignH = 720;
// Time for injected events to reach the view through the run loop, and for
// a few frames to be drawn.
inline constexpr double kSettleMs = 30, kFramesMs = 200, kDeadlineMs = 5000;
// A busy machine draws a large editor slowly: how long its drawing may take
// to come to rest.
inline constexpr double kRestDeadlineMs = 30000;
// An editor that drew nothing for this long is idle: while anything is
// dirty its frame timer draws far more often.
inline constexpr double kQuietMs = 500;
// Frames over which nothing but the animations may change for the picture
// to be at rest (easing controls change at least every few frames).
inline constexpr int kRestFrames = 30;
// How far (design units) a time-dependent pose may reach beyond what two
// headless pictures drawn at different moments show of it: a glyph's size.
inline constexpr float kPoseReach = 16;

// One X server for the whole test program.
class XvfbEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        std::string error;
        ok = server.start(2400, 1600, error);
        if (!ok) message = error;
    }
    void TearDown() override { server.stop(); }
    static inline bool ok = false;
    static inline std::string message;
    XvfbServer server;
};

// The editor drawn headless by the twin, for a window of w x h pixels.
class Twin {
public:
    Twin(const std::vector<uint8_t>& state, int focusedModule, int w, int h, float contentScale) {
        plug = new Zarvelo(iplug::InstanceInfo{});
        zvhost::MemoryStream s(state);
        plug->setState(&s);
        plug->focusedModule = focusedModule;
        g = plug->mMakeGraphicsFunc();
        g->SetResourcePath(std::string(ZARVELO_BUNDLE_PATH) + "/Contents/Resources");
        g->SetPlatformWindowScale(contentScale);
        cairo.SetSurfaceSize(w, h);
        g->SetBackend(&cairo);
        plug->SetUI(g);
        plug->mLayoutFunc(g);
        plug->OnParentWindowResize(w, h);
        g->DrawAll();
        // Frames as the window runs them, until nothing is left to ease.
        int frame = 0;
        while (frame < kMaxFrames && !g->OnFrame().Empty()) ++frame;
        // Controls still dirty then animate for ever (the visualiser, the key
        // detector's progress): more frames, apart in time as the window's
        // are, tell which.
        if (frame == kMaxFrames)
            for (int i = 0; i < kSampleFrames; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(iplug::IPlugVST3View::kFrameIntervalMs));
                for (int k = 0; k < g->NControls(); ++k) {
                    IControl* c = g->GetControl(k);
                    if (c->IsHidden() || !c->IsDirty()) continue;
                    if (std::find(animated.begin(), animated.end(), c->GetRECT()) == animated.end())
                        animated.push_back(c->GetRECT());
                }
                g->OnFrame();
            }
    }
    static constexpr int kMaxFrames = 200, kSampleFrames = 40;
    ~Twin() {
        plug->SetUI(nullptr);
        delete g;
        plug->release();
    }
    Twin(const Twin&) = delete;
    Twin& operator=(const Twin&) = delete;

    // As the screen shows it: the premultiplied colour over black.
    zvhost::Image image() const {
        zvhost::Image out;
        out.width = cairo.SurfaceWidth();
        out.height = cairo.SurfaceHeight();
        out.pixels.resize(static_cast<size_t>(out.width) * static_cast<size_t>(out.height));
        for (int y = 0; y < out.height; ++y) {
            const auto* row = reinterpret_cast<const uint32_t*>(cairo.Data() + static_cast<size_t>(y) * static_cast<size_t>(cairo.Stride()));
            for (int x = 0; x < out.width; ++x)
                out.pixels[static_cast<size_t>(y) * static_cast<size_t>(out.width) + static_cast<size_t>(x)] = 0xFF000000u | (row[x] & 0xFFFFFFu);
        }
        return out;
    }
    // The first control of type T.
    template <class T>
    T* find() const {
        for (int i = 0; i < g->NControls(); ++i)
            if (auto* c = dynamic_cast<T*>(g->GetControl(i))) return c;
        return nullptr;
    }
    // The visible control bound to param that takes a press at its centre.
    IControl* controlFor(int param) const {
        for (int i = 0; i < g->NControls(); ++i) {
            IControl* c = g->GetControl(i);
            if (c->IsHidden() || c->GetParamIdx(0) != param) continue;
            const IRECT r = c->GetRECT();
            if (g->GetMouseControl(r.MW(), r.MH()) == c) return c;
        }
        return nullptr;
    }

    // Window pixels of what animates, a little larger (the window copies a
    // pixel beyond each repainted area, and edges antialias).
    std::vector<sb::ViewRect> animatedPixels() const {
        std::vector<sb::ViewRect> out;
        const float s = g->GetTotalScale();
        for (const IRECT& r : animated)
            out.push_back({static_cast<sb::int32>(std::floor(r.L * s)) - 2, static_cast<sb::int32>(std::floor(r.T * s)) - 2,
                           static_cast<sb::int32>(std::ceil(r.R * s)) + 2, static_cast<sb::int32>(std::ceil(r.B * s)) + 2});
        return out;
    }

    Zarvelo* plug = nullptr;
    IGraphics* g = nullptr;
    CairoBackend cairo;
    // The rectangles of the controls that never stop redrawing.
    std::vector<IRECT> animated;
};

class EditorTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!XvfbEnvironment::ok) GTEST_FAIL() << XvfbEnvironment::message;
        std::string error;
        ASSERT_TRUE(module.load(ZARVELO_BUNDLE_PATH, error)) << error;
        ASSERT_TRUE(plugin.create(module.factory(), &context, error)) << error;
        ASSERT_TRUE(host.connected());
        // Away from where any editor window will be.
        moveRoot(2399, 1599);
    }
    void TearDown() override {
        host.close();
        plugin.destroy();
    }

    void OpenEditor(float contentScale = 0) {
        std::string error;
        ASSERT_TRUE(host.open(plugin.controller, error, contentScale)) << error;
        host.run(kFramesMs);
    }

    // Physical pixels per design unit of the window as it is now.
    float Scale() const {
        return std::min(static_cast<float>(host.width()) / kDesignW, static_cast<float>(host.height()) / kDesignH);
    }

    // --- real pointer events, at design coordinates of the editor ---
    void moveRoot(int x, int y) {
        XTestFakeMotionEvent(host.display, -1, x, y, CurrentTime);
        // Once the server has it, the event waits on the view's descriptor,
        // which the next turn of the loop serves.
        XSync(host.display, False);
        host.run(kSettleMs);
    }
    // Design coordinates at the window's current scale to view pixels.
    int Phys(float v) const { return static_cast<int>(std::lround(v * Scale())); }
    // Moves to (px, py), pixels of the view.
    void MoveToPixel(int px, int py) {
        int rx = 0, ry = 0;
        Window child = 0;
        XTranslateCoordinates(host.display, host.childWindow(), DefaultRootWindow(host.display), px, py, &rx, &ry, &child);
        moveRoot(rx, ry);
    }
    void MoveTo(float x, float y) { MoveToPixel(Phys(x), Phys(y)); }
    void Button(unsigned button, bool down) {
        XTestFakeButtonEvent(host.display, button, down ? True : False, CurrentTime);
        XSync(host.display, False);
        host.run(kSettleMs);
    }
    // A real key press and release; with shift, the shifted key.
    void Key(unsigned long keysym, bool control = false) {
        const KeyCode ctrl = XKeysymToKeycode(host.display, XK_Control_L);
        const KeyCode code = XKeysymToKeycode(host.display, keysym);
        if (control) XTestFakeKeyEvent(host.display, ctrl, True, CurrentTime);
        XTestFakeKeyEvent(host.display, code, True, CurrentTime);
        XTestFakeKeyEvent(host.display, code, False, CurrentTime);
        if (control) XTestFakeKeyEvent(host.display, ctrl, False, CurrentTime);
        XSync(host.display, False);
        host.run(kSettleMs);
    }
    void Click(float x, float y, unsigned button = 1) {
        MoveTo(x, y);
        Button(button, true);
        Button(button, false);
    }
    // Press at (x0, y0), move in steps to (x1, y1), release there; design
    // coordinates at the scale the drag starts with, so a drag that resizes
    // the window still moves the pointer as far as it was meant to.
    void Drag(float x0, float y0, float x1, float y1, int steps = 8) {
        const int px0 = Phys(x0), py0 = Phys(y0), px1 = Phys(x1), py1 = Phys(y1);
        MoveToPixel(px0, py0);
        Button(1, true);
        for (int i = 1; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            MoveToPixel(px0 + static_cast<int>(std::lround(static_cast<float>(px1 - px0) * t)),
                        py0 + static_cast<int>(std::lround(static_cast<float>(py1 - py0) * t)));
        }
        Button(1, false);
    }
    void PointerAway() {
        moveRoot(2399, 1599);
        host.run(kFramesMs);
    }

    // The host's gesture events in order, restarts left out.
    std::vector<HostEvent> HostEvents() const {
        std::vector<HostEvent> out;
        for (const HostEvent& e : plugin.handler.events)
            if (e.kind != zvhost::RecordingHandler::kRestart) out.push_back(e);
        return out;
    }

    // The twin with the bundle instance's current state, drawn for the window.
    std::unique_ptr<Twin> MakeTwin(float contentScale = 1, int focusedModule = 0) {
        return std::make_unique<Twin>(plugin.saveState(), focusedModule, host.width(), host.height(), contentScale);
    }

    // Pixels where a and b differ, grown by grow pixels: a pose drawn at a
    // third moment lies near the two seen.
    static std::vector<bool> TimeDependent(const zvhost::Image& a, const zvhost::Image& b, int grow) {
        const int kGrow = grow;
        std::vector<bool> out(a.pixels.size(), false);
        if (a.width != b.width || a.height != b.height) return out;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x) {
                if (a.at(x, y) == b.at(x, y)) continue;
                for (int yy = std::max(0, y - kGrow); yy <= std::min(a.height - 1, y + kGrow); ++yy)
                    for (int xx = std::max(0, x - kGrow); xx <= std::min(a.width - 1, x + kGrow); ++xx)
                        out[static_cast<size_t>(yy) * static_cast<size_t>(a.width) + static_cast<size_t>(xx)] = true;
            }
        return out;
    }
    static bool Inside(const std::vector<sb::ViewRect>& rects, int x, int y) {
        for (const sb::ViewRect& r : rects)
            if (x >= r.left && x < r.right && y >= r.top && y < r.bottom) return true;
        return false;
    }
    static bool SameOutside(const zvhost::Image& a, const zvhost::Image& b, const std::vector<sb::ViewRect>& skip) {
        if (a.width != b.width || a.height != b.height) return false;
        for (int y = 0; y < a.height; ++y)
            for (int x = 0; x < a.width; ++x)
                if (a.at(x, y) != b.at(x, y) && !Inside(skip, x, y)) return false;
        return true;
    }

    // Grabs the window once its picture has come to rest outside what
    // animates for ever: the editor drew nothing for a while, or it went on
    // drawing (the animations) for many frames and nothing else changed.
    // Counting the window's frames, not time, keeps this true on a busy
    // machine that draws slowly.
    bool SettledGrab(zvhost::Image& out, const std::vector<sb::ViewRect>& animated) {
        using Clock = std::chrono::steady_clock;
        zvhost::Image before;
        if (!host.grab(before)) return false;
        const auto deadline = Clock::now() + std::chrono::milliseconds(static_cast<int>(kRestDeadlineMs));
        while (Clock::now() < deadline) {
            const int64_t drawn = host.drawCount();
            // Quiet counts from now: the loop may not have run for a while.
            const auto from = Clock::now();
            host.runUntil(
                [&] {
                    const double waited = std::chrono::duration<double, std::milli>(Clock::now() - from).count();
                    return host.drawCount() >= drawn + kRestFrames ||
                           (waited >= kQuietMs && host.msSinceLastDraw() >= kQuietMs);
                },
                kRestDeadlineMs);
            if (!host.grab(out)) return false;
            if (SameOutside(before, out, animated)) return true;
            before = out;
        }
        return false;
    }

    // Grabs the window, writes it as name.png beside the headless picture
    // (name-headless.png), and expects the two to be the same outside what
    // animates for ever.
    void ExpectWindowMatchesHeadless(const std::string& name, float contentScale = 1, int focusedModule = 0) {
        auto twin = MakeTwin(contentScale, focusedModule);
        const std::vector<sb::ViewRect> animated = twin->animatedPixels();
        zvhost::Image shown;
        ASSERT_TRUE(SettledGrab(shown, animated)) << "the editor's picture never came to rest";
        const std::string dir = ZARVELO_EDITOR_OUT;
        shown.writePNG(dir + "/" + name + ".png");
        const zvhost::Image want = twin->image();
        // Some drawing depends on the time it is drawn at (animated glyph
        // poses) without redrawing for ever: what a second twin drawn later
        // shows differently, the window cannot be held to either.
        const std::vector<bool> timed = TimeDependent(want, MakeTwin(contentScale, focusedModule)->image(),
                                                      static_cast<int>(std::lround(kPoseReach * Scale())));
        want.writePNG(dir + "/" + name + "-headless.png");
        ASSERT_EQ(shown.width, want.width);
        ASSERT_EQ(shown.height, want.height);
        // The same renderer draws both. The window redraws parts of itself,
        // and a gradient under a clip that starts elsewhere rounds its colours
        // a few levels apart (seen: up to 4, in soft glows); anything drawn
        // wrongly is off by far more.
        constexpr int kTolerance = 4;
        long differ = 0;
        int firstX = -1, firstY = -1;
        for (int y = 0; y < shown.height; ++y)
            for (int x = 0; x < shown.width; ++x) {
                if (Inside(animated, x, y) || timed[static_cast<size_t>(y) * static_cast<size_t>(shown.width) + static_cast<size_t>(x)])
                    continue;
                const uint32_t a = shown.at(x, y), b = want.at(x, y);
                for (int sh = 0; sh < 24; sh += 8)
                    if (std::abs(static_cast<int>((a >> sh) & 0xFF) - static_cast<int>((b >> sh) & 0xFF)) > kTolerance) {
                        if (differ++ == 0) firstX = x, firstY = y;
                        break;
                    }
            }
        EXPECT_EQ(differ, 0) << "first at " << firstX << "," << firstY << " of " << name << " (" << animated.size()
                             << " animated areas left out)";
    }

    static int DistinctColours(const zvhost::Image& img) {
        std::vector<uint32_t> seen;
        for (size_t i = 0; i < img.pixels.size() && seen.size() < 64; i += 97)
            if (std::find(seen.begin(), seen.end(), img.pixels[i]) == seen.end()) seen.push_back(img.pixels[i]);
        return static_cast<int>(seen.size());
    }

    zvhost::HostContext context{false};
    zvhost::Module module;
    zvhost::Plugin plugin;
    zvhost::EditorHost host;
};

} // namespace editortest
