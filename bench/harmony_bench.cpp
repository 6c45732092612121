// HARMONY with its pitch tracker, each style, 48 kHz stereo, 128-frame
// blocks, over a sung melody: mean cost per stereo frame and the worst block.
#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "BenchUtil.h"
#include "Harmony.h"
#include "TestSignals.h"

namespace {

constexpr int kBlock = 128;

void BM_Harmony(benchmark::State& state) {
    const int style = static_cast<int>(state.range(0));
    auto h = std::make_unique<fxp::Harmony>();
    h->init(bench::kRate);
    fxp::ModCtl ctl;
    ctl.k0 = 0.5f;
    ctl.k1 = 0.5f;
    ctl.k2 = 0.5f;
    ctl.style = style;

    const auto voice = sig::voice(bench::kRate, sig::melodyInKey(0, 0, 8, 5));
    std::vector<float> l(kBlock), r(kBlock);
    size_t pos = 0;
    double worstNs = 0;
    // The worst block on a shared machine is often a preemption; the 99.9th
    // percentile shows what the module itself costs at its slowest.
    std::vector<float> blockNs;
    blockNs.reserve(1 << 22);
    for (auto _ : state) {
        if (pos + kBlock > voice.size()) pos = 0;
        std::copy(voice.begin() + static_cast<long>(pos), voice.begin() + static_cast<long>(pos) + kBlock, l.begin());
        std::copy(l.begin(), l.end(), r.begin());
        const auto t0 = std::chrono::steady_clock::now();
        h->update(ctl, 0, 0);
        h->process(l.data(), r.data(), kBlock, 0.45f);
        const auto t1 = std::chrono::steady_clock::now();
        const double ns = std::chrono::duration<double, std::nano>(t1 - t0).count();
        worstNs = std::max(worstNs, ns);
        if (blockNs.size() < blockNs.capacity()) blockNs.push_back(static_cast<float>(ns));
        benchmark::DoNotOptimize(l.data());
        benchmark::DoNotOptimize(r.data());
        pos += kBlock;
    }
    bench::reportPerFrame(state, kBlock);
    state.counters["worst_block_ns_per_frame"] = worstNs / kBlock;
    const double blockSeconds = kBlock / bench::kRate;
    state.counters["worst_block_pct_of_block_time"] = 100.0 * worstNs * 1e-9 / blockSeconds;
    if (!blockNs.empty()) {
        const auto at = blockNs.begin() + static_cast<long>(blockNs.size() * 999 / 1000);
        std::nth_element(blockNs.begin(), at, blockNs.end());
        state.counters["p999_block_pct_of_block_time"] = 100.0 * *at * 1e-9 / blockSeconds;
    }
}

} // namespace

BENCHMARK(BM_Harmony)->DenseRange(0, 6)->ArgName("style");
