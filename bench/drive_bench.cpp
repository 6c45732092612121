// DRIVE alone, every style at its default knobs, 48 kHz stereo, 128-frame
// blocks: at the style's own oversampling factor and forced to 8x.
#include "Drive.h"
#include "ModuleBench.h"

namespace {

void BM_Drive(benchmark::State& state) {
    fxp::Drive d;
    d.init(bench::kRate);
    const int force = static_cast<int>(state.range(1));
    const fxp::ModCtl ctl = bench::makeCtl(0.5f, 0.45f, 0.3f, static_cast<int>(state.range(0)));
    bench::runBlocks(state, [&](float* l, float* r, int n) {
        d.update(ctl);
        if (force && d.osFactor != force) d.setOS(force);
        d.process(l, r, n);
    });
}

} // namespace

BENCHMARK(BM_Drive)
    ->ArgNames({"style", "forceOS"})
    ->Args({0, 0})->Args({1, 0})->Args({2, 0})->Args({3, 0})->Args({4, 0})
    ->Args({0, 8})->Args({1, 8});
