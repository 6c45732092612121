// The one harness for every module and chain benchmark: one looping stereo
// voice, 128-frame blocks at 48 kHz, flush-to-zero on as the engine runs,
// every block timed with steady_clock. Reports the mean cost per frame (the
// benchmark's own timer, through bench::reportPerFrame), the worst block and
// the 99.9th-percentile block. On a shared machine the single worst block is
// usually a preemption, so the 99.9th percentile is the figure that shows
// what the code itself costs at its slowest.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include "BenchUtil.h"
#include "DenormalGuard.h"
#include "ModCtl.h"
#include "TestSignals.h"

namespace bench {

inline constexpr int kModuleBlock = 128;
// Peak of the voiced part, about -12 dBFS.
inline constexpr float kVoicePeak = 0.25f;

// Eight phrases of a melody in C major; the right channel is the same tune
// sung with its own jitter and breath, so the channels are alike but never
// equal.
struct StereoVoice {
    sig::Buffer l, r;
};

inline const StereoVoice& benchVoice() {
    static const StereoVoice v = [] {
        const std::vector<sig::Note> melody = sig::melodyInKey(0, 0, 8, 5);
        sig::VoiceOptions vo;
        vo.amp = kVoicePeak;
        StereoVoice s;
        s.l = sig::voice(kRate, melody, vo);
        vo.seed = 2;
        s.r = sig::voice(kRate, melody, vo);
        s.r.resize(s.l.size(), 0.0f);
        return s;
    }();
    return v;
}

// Block times in bins of kBinNs up to kBinNs x kBins; longer blocks land in
// the last bin.
class BlockTimes {
public:
    static constexpr double kBinNs = 20.0;
    static constexpr size_t kBins = 50000;

    BlockTimes() : hist(kBins, 0) {}
    void add(double ns) {
        worstNs = std::max(worstNs, ns);
        ++hist[std::min(kBins - 1, static_cast<size_t>(ns / kBinNs))];
        ++count;
    }
    // Upper edge of the bin holding the given fraction of all blocks.
    double quantileNs(double q) const {
        const uint64_t want = static_cast<uint64_t>(q * static_cast<double>(count));
        uint64_t seen = 0;
        size_t bin = 0;
        while (bin + 1 < kBins && (seen += hist[bin]) < want) ++bin;
        return static_cast<double>(bin + 1) * kBinNs;
    }
    // Counters per frame and as a share of one block's real-time length.
    void report(benchmark::State& state, int framesPerBlock) const {
        const double blockNs = 1e9 * framesPerBlock / static_cast<double>(kRate);
        const double p999 = quantileNs(0.999);
        state.counters["p999_ns_per_frame"] = p999 / framesPerBlock;
        state.counters["p999_pct_of_block"] = 100.0 * p999 / blockNs;
        state.counters["worst_ns_per_frame"] = worstNs / framesPerBlock;
        state.counters["worst_pct_of_block"] = 100.0 * worstNs / blockNs;
    }

private:
    std::vector<uint64_t> hist;
    uint64_t count = 0;
    double worstNs = 0;
};

// block(float* left, float* right, int n) runs what is measured on one block
// in place; after(double ns) sees each block's time, untimed.
template <class Block, class After>
void runBlocks(benchmark::State& state, Block&& block, After&& after) {
    const StereoVoice& voice = benchVoice();
    std::vector<float> l(kModuleBlock), r(kModuleBlock);
    BlockTimes times;
    size_t pos = 0;
    fxp::DenormalGuard denormals;
    for (auto _ : state) {
        if (pos + kModuleBlock > voice.l.size()) pos = 0;
        std::copy_n(voice.l.begin() + static_cast<long>(pos), kModuleBlock, l.begin());
        std::copy_n(voice.r.begin() + static_cast<long>(pos), kModuleBlock, r.begin());
        const auto t0 = std::chrono::steady_clock::now();
        block(l.data(), r.data(), kModuleBlock);
        const auto t1 = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(l.data());
        benchmark::DoNotOptimize(r.data());
        benchmark::ClobberMemory();
        const double ns = std::chrono::duration<double, std::nano>(t1 - t0).count();
        times.add(ns);
        after(ns);
        pos += kModuleBlock;
    }
    reportPerFrame(state, kModuleBlock);
    times.report(state, kModuleBlock);
}

template <class Block>
void runBlocks(benchmark::State& state, Block&& block) {
    runBlocks(state, block, [](double) {});
}

// A module as the engine drives it: update, then process, every block.
template <class Module>
void runModule(benchmark::State& state, Module& m, const fxp::ModCtl& ctl) {
    runBlocks(state, [&](float* l, float* r, int n) {
        m.update(ctl);
        m.process(l, r, n);
    });
}

inline fxp::ModCtl makeCtl(float k0, float k1, float k2, int style) { return {k0, k1, k2, style}; }

// A module's default knobs (the table's 0..100 read as 0..1) with a style.
inline fxp::ModCtl defaultCtl(int module, int style) {
    const fxp::ModuleInfo& info = fxp::Mods().m[module];
    return makeCtl(info.knobDefault[0] / 100.0f, info.knobDefault[1] / 100.0f, info.knobDefault[2] / 100.0f, style);
}

} // namespace bench
