// STEREO on its own, each style, 48 kHz stereo, 128-frame blocks: at the
// default WIDTH (50 %, no synthetic side) and at full WIDTH (allpass chains on).
#include "ModuleBench.h"
#include "Width.h"

namespace {

void BM_Width(benchmark::State& state) {
    auto w = std::make_unique<fxp::Width>();
    w->init(bench::kRate);
    fxp::ModCtl c;
    c.k0 = 0.5f;
    c.k1 = static_cast<float>(state.range(1)) / 100.0f;
    c.k2 = 0.4f;
    c.style = static_cast<int>(state.range(0));
    bench::runModule(state, *w, c);
}

} // namespace

// Style 0 NATURAL, 1 WIDE, 2 HUGE; WIDTH in percent.
BENCHMARK(BM_Width)->ArgsProduct({{0, 1, 2}, {50, 100}})->MinTime(1.0);
