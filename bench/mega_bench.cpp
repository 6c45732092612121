// MEGAPHONE on its own, each style, 48 kHz stereo, 128-frame blocks.
#include "Mega.h"
#include "ModuleBench.h"

namespace {

void BM_Mega(benchmark::State& state) {
    fxp::Mega m;
    m.init(bench::kRate);
    fxp::ModCtl c;
    c.k0 = 0.5f;
    c.k1 = 0.5f;
    c.k2 = 0.4f; // the module's default knobs
    c.style = static_cast<int>(state.range(0));
    bench::runModule(state, m, c);
}

} // namespace

// 0 MEGAPHONE, 1 AM RADIO, 2 STADIUM PA.
BENCHMARK(BM_Mega)->DenseRange(0, 2)->MinTime(1.0);
