// AIR on its own, each style, 48 kHz stereo, 128-frame blocks.
#include "Air.h"
#include "ModuleBench.h"

namespace {

void BM_Air(benchmark::State& state) {
    fxp::Air air;
    fxp::enginePrepare(air, bench::kRate);
    fxp::ModCtl c;
    c.k0 = 0.5f;
    c.k1 = 0.55f;
    c.k2 = 0.35f; // the module's default knobs
    c.style = static_cast<int>(state.range(0));
    bench::runModule(state, air, c);
}

} // namespace

// 0 SILK, 1 BRIGHT, 2 BREATH.
BENCHMARK(BM_Air)->DenseRange(0, 2)->MinTime(1.0);
