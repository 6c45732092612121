// Runs one module over a looping synthetic voice in 128-frame stereo blocks
// at 48 kHz, timing every block: reports the mean cost per frame (through
// bench::reportPerFrame) and the worst block, per frame and as a share of
// that block's real-time duration. On a shared machine the single worst
// block is often a preemption, so the 99.9th percentile block is reported
// beside it.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "BenchUtil.h"
#include "TestSignals.h"

namespace bench {

inline constexpr int kModuleBlock = 128;
inline constexpr double kHistBinNs = 50.0;
inline constexpr int kHistBins = 4000;  // up to 200 us per block, the rest in the last bin

inline const std::vector<float>& benchVoice() {
    static const std::vector<float> v = [] {
        sig::VoiceOptions vo;
        return sig::voice(kRate, sig::melodyInKey(0, 0, 6, 5), vo);
    }();
    return v;
}

// block(float* left, float* right, int n) runs the module on one block.
template <class Block>
void runModuleBlocks(benchmark::State& state, Block&& block) {
    const std::vector<float>& voice = benchVoice();
    std::vector<float> l(kModuleBlock), r(kModuleBlock);
    size_t pos = 0;
    double worstNs = 0;
    std::vector<uint64_t> hist(kHistBins, 0);
    for (auto _ : state) {
        if (pos + kModuleBlock > voice.size()) pos = 0;
        for (int i = 0; i < kModuleBlock; ++i) {
            l[i] = voice[pos + i];
            r[i] = 0.8f * voice[pos + i];
        }
        const auto t0 = std::chrono::steady_clock::now();
        block(l.data(), r.data(), kModuleBlock);
        const auto t1 = std::chrono::steady_clock::now();
        const double ns = std::chrono::duration<double, std::nano>(t1 - t0).count();
        worstNs = std::max(worstNs, ns);
        ++hist[static_cast<size_t>(std::min(ns / kHistBinNs, static_cast<double>(kHistBins - 1)))];
        benchmark::DoNotOptimize(l.data());
        benchmark::DoNotOptimize(r.data());
        pos += kModuleBlock;
    }
    const uint64_t total = static_cast<uint64_t>(state.iterations());
    uint64_t seen = 0;
    int bin = 0;
    while (bin < kHistBins - 1 && (seen += hist[bin]) * 1000 < total * 999) ++bin;
    const double p999Ns = (bin + 1) * kHistBinNs;
    const double blockNs = 1e9 * kModuleBlock / static_cast<double>(kRate);
    reportPerFrame(state, kModuleBlock);
    state.counters["worst_ns_per_frame"] = worstNs / kModuleBlock;
    state.counters["worst_pct_of_block"] = 100.0 * worstNs / blockNs;
    state.counters["p999_ns_per_frame"] = p999Ns / kModuleBlock;
    state.counters["p999_pct_of_block"] = 100.0 * p999Ns / blockNs;
}

} // namespace bench
