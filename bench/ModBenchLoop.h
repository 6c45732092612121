// Runs one effect module on its own over a looped stereo voice, 128 frames a
// block at 48 kHz, and reports the mean cost per stereo frame and the worst
// single block (each block timed with steady_clock) as counters. The worst
// block on a shared machine is usually a preemption, so the 99.9th percentile
// of the block times is reported beside it.
#pragma once

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <vector>

#include "BenchUtil.h"
#include "ModCtl.h"
#include "TestSignals.h"

namespace bench {

inline constexpr int kModuleBlock = 128;

// Two seconds of voice, the right side with its own breath noise.
struct StereoVoice {
    std::vector<float> l, r;
    StereoVoice() {
        sig::VoiceOptions vo;
        l = sig::voice(kRate, sig::melodyInKey(0, 0, 4, 5), vo);
        l.resize(static_cast<size_t>(2 * kRate));
        r = l;
        const std::vector<float> n = sig::pinkNoise(static_cast<int>(r.size()), 3, 0.03f);
        for (size_t i = 0; i < r.size(); ++i) r[i] = 0.8f * r[i] + n[i];
    }
};

template <class M>
void runModule(benchmark::State& state, M& m, const fxp::ModCtl& ctl) {
    static const StereoVoice voice;
    const size_t block = kModuleBlock;
    std::vector<float> l(block), r(block);
    size_t pos = 0;
    double worstNs = 0;
    // Histogram of block cost in whole ns per frame; the last bin takes the rest.
    std::array<uint64_t, 4096> hist{};
    uint64_t blocks = 0;
    for (auto _ : state) {
        if (pos + block > voice.l.size()) pos = 0;
        std::copy_n(voice.l.begin() + static_cast<long>(pos), block, l.begin());
        std::copy_n(voice.r.begin() + static_cast<long>(pos), block, r.begin());
        const auto t0 = std::chrono::steady_clock::now();
        m.update(ctl);
        m.process(l.data(), r.data(), kModuleBlock);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(l.data());
        benchmark::DoNotOptimize(r.data());
        benchmark::ClobberMemory();
        const double ns = std::chrono::duration<double, std::nano>(t1 - t0).count();
        worstNs = std::max(worstNs, ns);
        ++hist[std::min<size_t>(hist.size() - 1, static_cast<size_t>(ns / kModuleBlock))];
        ++blocks;
        pos += block;
    }
    reportPerFrame(state, kModuleBlock);
    state.counters["worst_block_ns_per_frame"] = worstNs / kModuleBlock;
    uint64_t seen = 0;
    size_t bin = 0;
    while (bin + 1 < hist.size() && (seen += hist[bin]) < blocks - blocks / 1000) ++bin;
    state.counters["p999_block_ns_per_frame"] = static_cast<double>(bin + 1);
}

} // namespace bench
