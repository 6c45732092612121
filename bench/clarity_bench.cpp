// CLARITY per style, 48 kHz stereo, 128-frame blocks.
#include <memory>

#include "Clarity.h"
#include "ModuleBench.h"

namespace {

void BM_Clarity(benchmark::State& state) {
    auto c = std::make_unique<fxp::Clarity>();
    c->init(bench::kRate);
    fxp::ModCtl k;
    k.k0 = 0.5f;
    k.k1 = 0.8f;
    k.k2 = 0.8f;
    k.style = static_cast<int>(state.range(0));
    bench::runBlocks(state, [&](float* l, float* r, int n) {
        c->update(k);
        c->process(l, r, n);
    });
}

} // namespace

// FULL, HARSH, BOXY + NASAL, SIBILANCE.
BENCHMARK(BM_Clarity)->DenseRange(0, 3)->MinTime(1.0);
