// LO-FI on its own, every style at its default knobs, 48 kHz stereo,
// 128-frame blocks.
#include "LoFi.h"
#include "ModuleBench.h"

namespace {

void BM_LoFi(benchmark::State& state) {
    const int style = static_cast<int>(state.range(0));
    fxp::LoFi m;
    m.init(bench::kRate);
    bench::runModule(state, m, bench::defaultCtl(fxp::kLoFi, style));
    state.SetLabel(fxp::Mods().m[fxp::kLoFi].styleName[style]);
}

} // namespace

BENCHMARK(BM_LoFi)->DenseRange(0, 3)->MinTime(2.0);
