// UNDERWATER alone, every style at its default knobs (and at full MOTION),
// 48 kHz stereo, 128-frame blocks.
#include "ModuleBench.h"
#include "Water.h"

namespace {

void BM_Water(benchmark::State& state) {
    fxp::Water w;
    w.init(bench::kRate);
    const float motion = state.range(1) ? 1.0f : 0.4f;
    bench::runModule(state, w, bench::makeCtl(0.45f, 0.6f, motion, static_cast<int>(state.range(0))));
}

} // namespace

BENCHMARK(BM_Water)->ArgNames({"style", "fullMotion"})->Args({0, 0})->Args({1, 0})->Args({2, 0})->Args({0, 1})->Args({1, 1});
