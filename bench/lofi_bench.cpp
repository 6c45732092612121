// LO-FI on its own, every style, 48 kHz stereo in 128-frame blocks: mean cost
// per stereo frame and the slowest block of the run.
#include <algorithm>
#include <chrono>
#include <vector>

#include "BenchUtil.h"
#include "LoFi.h"
#include "TestSignals.h"

namespace {

constexpr int kBlock = 128;

void BM_LoFi(benchmark::State& state) {
    const int style = static_cast<int>(state.range(0));
    fxp::LoFi m;
    m.init(bench::kRate);
    const fxp::ModuleInfo& info = fxp::Mods().m[fxp::kLoFi];
    fxp::ModCtl ctl;
    ctl.k0 = info.knobDefault[0] / 100.0f;
    ctl.k1 = info.knobDefault[1] / 100.0f;
    ctl.k2 = info.knobDefault[2] / 100.0f;
    ctl.style = style;

    const auto voice = sig::voice(bench::kRate, sig::melodyInKey(0, 0, 8, 5));
    std::vector<float> l(kBlock), r(kBlock);
    size_t pos = 0;
    double worst = 0;
    for (auto _ : state) {
        if (pos + kBlock > voice.size()) pos = 0;
        std::copy_n(voice.begin() + static_cast<long>(pos), kBlock, l.begin());
        std::copy_n(voice.begin() + static_cast<long>(pos), kBlock, r.begin());
        const auto t0 = std::chrono::steady_clock::now();
        m.update(ctl);
        m.process(l.data(), r.data(), kBlock);
        const auto t1 = std::chrono::steady_clock::now();
        worst = std::max(worst, std::chrono::duration<double, std::micro>(t1 - t0).count());
        benchmark::DoNotOptimize(l.data());
        benchmark::DoNotOptimize(r.data());
        pos += kBlock;
    }
    bench::reportPerFrame(state, kBlock);
    const double blockUs = 1e6 * kBlock / bench::kRate;
    state.counters["worst_block_us"] = worst;
    state.counters["worst_block_pct_rt"] = 100.0 * worst / blockUs;
    state.SetLabel(info.styleName[style]);
}

} // namespace

BENCHMARK(BM_LoFi)->DenseRange(0, 3)->MinTime(2.0);
