// The pitch tracker at 48 kHz: per input sample over a sung melody, and one
// analysis on its own (the difference function is the hot spot).
#include <benchmark/benchmark.h>

#include "BenchUtil.h"
#include "PitchTracker.h"
#include "TestSignals.h"

namespace {

const sig::Buffer& sungVoice() {
    static const sig::Buffer v = sig::voice(bench::kRate, sig::melodyInKey(9, 1, 4, 3));
    return v;
}

void BM_PitchTrackerPerSample(benchmark::State& state) {
    const sig::Buffer& v = sungVoice();
    fxp::PitchTracker pt;
    pt.init(bench::kRate);
    int64_t t = 0;
    constexpr int kChunk = 4096;
    size_t pos = 0;
    int analyses = 0;
    for (auto _ : state) {
        if (pos + kChunk > v.size()) pos = 0;
        for (int i = 0; i < kChunk; ++i) analyses += pt.push(v[pos + static_cast<size_t>(i)], t++) ? 1 : 0;
        benchmark::DoNotOptimize(pt.period);
        pos += kChunk;
    }
    // Per input sample (a mono frame); pct_core is the share of one core at 48 kHz.
    bench::reportPerFrame(state, kChunk);
    state.counters["analyses"] = analyses;
}

void BM_PitchTrackerOneAnalysis(benchmark::State& state) {
    const sig::Buffer& v = sungVoice();
    fxp::PitchTracker pt;
    pt.init(bench::kRate);
    // Fill the ring with a voiced passage so the analysis does all its steps.
    const size_t start = static_cast<size_t>(0.5f * bench::kRate);
    for (size_t i = 0; i < 4096; ++i) pt.push(v[start + i], static_cast<int64_t>(i));
    for (auto _ : state) {
        pt.analyse(0);
        benchmark::DoNotOptimize(pt.period);
    }
    state.counters["ns_per_analysis"] =
        benchmark::Counter(1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(BM_PitchTrackerPerSample);
BENCHMARK(BM_PitchTrackerOneAnalysis);
