// The visualiser: one frame of each of its thirteen scenes (scene 12 is the
// one for no module) drawn by the Cairo renderer at scale 1 and 2, with the
// demo voice playing through the scene's module. A frame must allocate
// nothing: the allocator hook counts every operator new in the timed loop,
// and a count above zero fails the benchmark.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "AllocCounter.h"
#include "BenchUtil.h"
#include "Ctx.h"
#include "Engine.h"
#include "FXVisualizer.h"
#include "TestSignals.h"
#include "igraphics/IGraphicsHeadless.h"

namespace {

constexpr int kVisW = 470, kVisH = 342;
// About one editor frame (45 per second) of audio between two frames.
constexpr int kBlock = 1066;
constexpr double kSingingSeconds = 2.6;

void BM_VisualizerFrame(benchmark::State& state) {
    const int scene = static_cast<int>(state.range(0));
    const int m = scene < fxp::kNumModules ? scene : -1;
    const float scale = static_cast<float>(state.range(1));

    auto engine = std::make_unique<fxp::Engine>();
    bench::setDefaults(*engine);
    engine->setParam(kKey, 9);
    engine->setParam(kScale, 1);
    engine->setParam(kChainSlot1, m >= 0 ? static_cast<float>(m + 1) : 0.f);
    engine->init(bench::kRate, kBlock);

    fxui::Ctx ctx;
    ctx.focused = [m] { return m; };
    ctx.soloModule = [] { return -1; };
    ctx.inChain = [m](int k) { return k == m; };
    iplug::igraphics::IGraphicsHeadless g(nullptr, kVisW, kVisH, 45);
    g.SetResourcePath(ZARVELO_FONTS_DIR);
    g.SetPlatformWindowScale(scale);
    g.LoadFont("Poppins-SemiBold", "Poppins-SemiBold.ttf");
    g.LoadFont("DMMono", "DMMono-Medium.ttf");
    g.AttachControl(new fxui::FXVisualizer(iplug::igraphics::IRECT(0, 0, kVisW, kVisH), ctx, engine.get()));

    // Into the voice, a frame after every block, as the open window would be.
    const sig::Buffer voice = sig::demoVoice(bench::kRate);
    std::vector<float> l(kBlock), r(kBlock);
    const size_t end = static_cast<size_t>(kSingingSeconds * bench::kRate);
    for (size_t at = 0; at + kBlock <= end; at += kBlock) {
        std::copy(voice.begin() + static_cast<long>(at), voice.begin() + static_cast<long>(at + kBlock), l.begin());
        r = l;
        engine->process(l.data(), r.data(), l.data(), r.data(), kBlock, nullptr);
        g.Frame();
    }

    size_t allocations = 0;
    {
        alloc_hook::CountingScope count;
        for (auto _ : state) benchmark::DoNotOptimize(g.Frame());
        allocations = count.allocations();
    }
    state.counters["allocs"] = static_cast<double>(allocations);
    if (allocations > 0) state.SkipWithError("the visualiser allocated while drawing");
}

BENCHMARK(BM_VisualizerFrame)
    ->ArgNames({"scene", "scale"})
    ->ArgsProduct({benchmark::CreateDenseRange(0, 12, 1), {1, 2}})
    // On a shared machine the fastest repetition is the best estimate.
    ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); })
    ->Unit(benchmark::kMicrosecond);

} // namespace
