// The editor drawn by the Cairo renderer into an off-screen image: opening
// (layout and first full drawing), a full redraw, a frame with nothing to
// draw, the animated frame of an untouched editor, one glass panel, one
// text, and the memory an open editor takes at scale 2.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <malloc.h>

#include "Glass.h"
#include "Palette.h"
#include "Zarvelo.h"
#include "igraphics/IGraphicsHeadless.h"

namespace {

using iplug::igraphics::IGraphicsHeadless;
using iplug::igraphics::IRECT;

// One plug-in instance with an open off-screen editor at a backing scale.
struct Editor {
    explicit Editor(float scale) : plug(new Zarvelo(iplug::InstanceInfo{})) { open(scale); }
    ~Editor() {
        close();
        plug->release();
    }
    void open(float scale) {
        g = std::make_unique<IGraphicsHeadless>(plug, kEditorWidth, kEditorHeight, kEditorFps);
        g->SetResourcePath(ZARVELO_FONTS_DIR);
        g->SetPlatformWindowScale(scale);
        plug->SetUI(g.get());
        plug->mLayoutFunc(g.get());
        g->Render();
    }
    void close() {
        plug->SetUI(nullptr);
        g.reset();
    }
    Zarvelo* plug;
    std::unique_ptr<IGraphicsHeadless> g;
};

float Scale(const benchmark::State& state) { return static_cast<float>(state.range(0)); }

// What a host's editor open costs: a new drawing context, the layout and the
// first full drawing.
void BM_EditorOpen(benchmark::State& state) {
    Editor e(Scale(state));
    for (auto _ : state) {
        e.close();
        e.open(Scale(state));
    }
}

// Everything drawn again (after a resize, or every control dirty).
void BM_EditorFullRedraw(benchmark::State& state) {
    Editor e(Scale(state));
    for (auto _ : state) e.g->Render();
}

// A frame with nothing to draw: every control's IsDirty polled once. The
// key detector is stopped (the key panel animates while it listens) and the
// meters fall and the backdrop's tint settles first. Even a silent
// visualiser redraws every fourth frame, so between two timed frames the
// editor draws animated ones, untimed; a fixed count of timed frames keeps
// the run short, since an animated frame costs hundreds of times more.
void BM_EditorFrameNothingToDraw(benchmark::State& state) {
    Editor e(1.f);
    e.plug->engine.keyDetect.state.store(fxp::kIdle, std::memory_order_release);
    for (int i = 0; i < 300; ++i) e.g->Frame();
    int drawn = 0;
    for (auto _ : state) {
        double seconds;
        // An editor that draws every frame has no idle frame: its frames are
        // timed as they are, and counted.
        for (int tries = 0;; ++tries) {
            const auto t0 = std::chrono::steady_clock::now();
            e.g->Frame();
            seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
            if (e.g->LastFrameDraws() == 0) break;
            if (tries == 100) {
                ++drawn;
                break;
            }
        }
        state.SetIterationTime(seconds);
    }
    state.counters["drawnFrames"] = drawn;
    state.SetLabel("polls only; the animated frames between are not timed");
}

// The average frame of an editor left open as a new instance opens it: the
// key panel's listening animation and the visualiser's, with whatever lies
// beneath them. This is what an open editor that nobody touches costs;
// pct_core is that cost at the editor's frame rate, as a share of one core.
void BM_EditorAnimatedFrame(benchmark::State& state) {
    Editor e(Scale(state));
    for (int i = 0; i < 300; ++i) e.g->Frame();
    int draws = 0;
    for (auto _ : state) {
        e.g->Frame();
        draws += e.g->LastFrameDraws();
    }
    state.counters["draws/frame"] = benchmark::Counter(draws, benchmark::Counter::kAvgIterations);
    state.counters["pct_core"] =
        benchmark::Counter(static_cast<double>(state.iterations()) / (100.0 * kEditorFps),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The MASTER panel's glass, tinted, at scale 1.
void BM_GlassPanel(benchmark::State& state) {
    Editor e(1.f);
    const auto tint = fxui::moduleColour[5];
    for (auto _ : state) fxui::DrawGlass(*e.g, IRECT(330, 452, 800, 566), 14.f, &tint, 1.f);
}

// One pill caption, centred, at scale 1.
void BM_DrawText(benchmark::State& state) {
    Editor e(1.f);
    const iplug::igraphics::IText style(10.f, fxui::kTextBright, "Poppins-SemiBold");
    for (auto _ : state) e.g->DrawText(style, "3RD + OCT DN", IRECT(830, 236, 952, 260));
}

// Bytes the process has taken from the allocator and not given back, large
// blocks (the image) included. Unlike the resident size, this does not
// depend on whether freed memory is reused, so every repetition reads the
// same.
double HeapBytesInUse() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks) + static_cast<double>(m.hblkhd);
}

void OpenAndDrawScale2(Zarvelo* plug, benchmark::State* state) {
    const double before = HeapBytesInUse();
    IGraphicsHeadless g(plug, kEditorWidth, kEditorHeight, kEditorFps);
    g.SetResourcePath(ZARVELO_FONTS_DIR);
    g.SetPlatformWindowScale(2.f);
    plug->SetUI(&g);
    plug->mLayoutFunc(&g);
    for (int i = 0; i < 10; ++i) g.Frame();
    g.Render();
    if (state) {
        state->counters["editorMB"] = (HeapBytesInUse() - before) / (1024.0 * 1024.0);
        state->counters["imageMB"] =
            static_cast<double>(g.Renderer().Stride()) * g.Renderer().SurfaceHeight() / (1024.0 * 1024.0);
    }
    plug->SetUI(nullptr);
}

// The memory an open editor adds to its plug-in at scale 2 (the image alone
// is 2240 x 1440 x 4 bytes). One editor is opened and closed first, so that
// what the process loads once (the font faces, the font library's tables)
// is not counted against the first repetition only.
void BM_EditorMemoryScale2(benchmark::State& state) {
    auto* plug = new Zarvelo(iplug::InstanceInfo{});
    OpenAndDrawScale2(plug, nullptr);
    for (auto _ : state) OpenAndDrawScale2(plug, &state);
    plug->release();
}

} // namespace

BENCHMARK(BM_EditorOpen)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorFullRedraw)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EditorFrameNothingToDraw)->UseManualTime()->Iterations(2000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorAnimatedFrame)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GlassPanel)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrawText)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_EditorMemoryScale2)->Iterations(1)->Unit(benchmark::kMillisecond);
