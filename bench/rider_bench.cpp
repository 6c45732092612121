// RIDER per style, 48 kHz stereo, 128-frame blocks (ON THE BEAT with a
// side-chain).
#include <memory>

#include "ModuleBench.h"
#include "Rider.h"

namespace {

void BM_Rider(benchmark::State& state) {
    auto r = std::make_unique<fxp::Rider>();
    fxp::enginePrepare(*r, bench::kRate);
    r->riderStyle = static_cast<int>(state.range(0));
    r->targetDb = 0.0f;
    r->speed = 0.6f;
    r->rangeDb = 9.0f;
    const std::vector<float> sc = sig::chordPad(bench::kRate, 0, 0, bench::kModuleBlock);
    bench::runBlocks(state, [&](float* l, float* rr, int n) {
        r->scInput = r->riderStyle == fxp::Rider::kOnTheBeat ? sc.data() : nullptr;
        r->process(l, rr, n);
    });
}

} // namespace

// SMOOTH, FAST, ON THE BEAT.
BENCHMARK(BM_Rider)->DenseRange(0, 2)->MinTime(1.0);
