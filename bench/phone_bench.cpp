// PHONE alone, every style at its default knobs (and CELLULAR at full DIRT,
// where the dropouts run), 48 kHz stereo, 128-frame blocks.
#include "ModuleBench.h"
#include "Phone.h"

namespace {

void BM_Phone(benchmark::State& state) {
    fxp::Phone p;
    fxp::enginePrepare(p, bench::kRate);
    const float dirt = state.range(1) ? 1.0f : 0.3f;
    bench::runModule(state, p, bench::makeCtl(0.5f, 0.55f, dirt, static_cast<int>(state.range(0))));
}

} // namespace

BENCHMARK(BM_Phone)->ArgNames({"style", "fullDirt"})->Args({0, 0})->Args({1, 0})->Args({1, 1})->Args({2, 0})->Args({3, 0});
