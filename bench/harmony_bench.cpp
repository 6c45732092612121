// HARMONY with its pitch tracker, each style, 48 kHz stereo, 128-frame
// blocks, over the sung melody, in C major at 45 % blend.
#include <memory>

#include "Harmony.h"
#include "ModuleBench.h"

namespace {

void BM_Harmony(benchmark::State& state) {
    auto h = std::make_unique<fxp::Harmony>();
    h->init(bench::kRate);
    const fxp::ModCtl ctl = bench::makeCtl(0.5f, 0.5f, 0.5f, static_cast<int>(state.range(0)));
    bench::runBlocks(state, [&](float* l, float* r, int n) {
        h->update(ctl, 0, 0);
        h->process(l, r, n, 0.45f);
    });
}

} // namespace

BENCHMARK(BM_Harmony)->DenseRange(0, 6)->ArgName("style");
