// One editor frame drawn by the Cairo renderer, as the window draws it, in
// the three busiest moments of the editor's own controls: the pointer
// moving over the effect grid, a card dragged out of it (the overlay
// repaints the whole window) and the preset menu open with the pointer
// moving over its rows. Each runs at scale 1 and 2 and reports the Draw
// calls of a frame.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "Zarvelo.h"
#include "igraphics/IGraphicsHeadless.h"
#include "igraphics/IPopupMenuControl.h"

namespace {

using namespace iplug::igraphics;

// An open editor over a plug-in playing "Finished Lead", its backdrop
// settled, at the given scale.
struct Editor {
    explicit Editor(float scale) {
        plug = new Zarvelo(iplug::InstanceInfo{});
        plug->LoadFactoryPreset(37);
        g = std::make_unique<IGraphicsHeadless>(plug, kEditorWidth, kEditorHeight, kEditorFps);
        g->SetResourcePath(ZARVELO_FONTS_DIR);
        g->SetPlatformWindowScale(scale);
        plug->SetUI(g.get());
        plug->mLayoutFunc(g.get());
        g->SyncControlsWithParams();
        for (int i = 0; i < 120; ++i) g->Frame();
    }
    ~Editor() {
        plug->SetUI(nullptr);
        g.reset();
        plug->release();
    }
    Zarvelo* plug;
    std::unique_ptr<IGraphicsHeadless> g;
};

float Scale(const benchmark::State& state) { return static_cast<float>(state.range(0)); }

void Report(benchmark::State& state, const Editor& e) {
    state.counters["draws"] = e.g->LastFrameDraws();
}

void BM_EditorFrameHoverGrid(benchmark::State& state) {
    Editor e(Scale(state));
    int i = 0;
    for (auto _ : state) {
        // Between two cards, so that every frame has a hover change to show.
        const float y = (i++ & 1) ? 141.f : 219.f;
        e.g->OnMouseOver(94, y, IMouseMod{});
        benchmark::DoNotOptimize(e.g->Frame());
    }
    Report(state, e);
}
BENCHMARK(BM_EditorFrameHoverGrid)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_EditorFrameCardDrag(benchmark::State& state) {
    Editor e(Scale(state));
    e.g->OnMouseDown(245, 141, IMouseMod{true}, 1);
    e.g->OnMouseDrag(300, 400, 55, 259, IMouseMod{true});
    int i = 0;
    for (auto _ : state) {
        // In and out of the chain strip: the drop highlight comes and goes.
        const float x = 300.f + static_cast<float>(i % 50) * 10.f;
        const float y = (i++ & 1) ? 640.f : 500.f;
        e.g->OnMouseDrag(x, y, 10, 0, IMouseMod{true});
        benchmark::DoNotOptimize(e.g->Frame());
    }
    Report(state, e);
    e.g->OnMouseUp(300, 300, IMouseMod{true});
}
BENCHMARK(BM_EditorFrameCardDrag)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_EditorFrameMenuOpen(benchmark::State& state) {
    Editor e(Scale(state));
    e.g->OnMouseDown(384, 43, IMouseMod{true}, 1);
    e.g->OnMouseUp(384, 43, IMouseMod{true});
    IPopupMenuControl& pm = *e.g->GetPopupMenuControl();
    e.g->Frame();
    int i = 0;
    for (auto _ : state) {
        // From category to category: each hover opens another submenu.
        const IRECT r = pm.ItemRect(0, 2 + (i++ % 12));
        e.g->OnMouseOver(r.MW(), r.MH(), IMouseMod{});
        benchmark::DoNotOptimize(e.g->Frame());
    }
    Report(state, e);
}
BENCHMARK(BM_EditorFrameMenuOpen)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

} // namespace
