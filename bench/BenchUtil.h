// Shared helpers for the benchmarks: a prepared engine and the real-time
// share of one core that a measured per-frame cost stands for.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Engine.h"
#include "Tables.h"

namespace bench {

inline constexpr float kRate = 48000.0f;

// Sets every module's knobs and style to their defaults, the mix to 100 %.
inline void setDefaults(fxp::Engine& e) {
    for (int m = 0; m < fxp::kNumModules; ++m) {
        const fxp::ModuleInfo& info = fxp::Mods().m[m];
        for (int k = 0; k < 4; ++k) e.setParam(moduleParam(m, k), info.knobDefault[k]);
        e.setParam(styleParam(m), info.defaultStyle);
    }
    e.setParam(kMix, 100.0f);
}

// Reports ns per stereo frame and the share of one core at 48 kHz.
// Counters with kIsIterationInvariantRate | kInvert read time / (value x
// iterations), so value = frames x 1e-9 gives ns per frame, and value =
// frames / (100 x rate) the percent of one core in real time.
inline void reportPerFrame(benchmark::State& state, int framesPerIteration) {
    const auto kPerFrame = benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert;
    const double frames = static_cast<double>(framesPerIteration);
    state.counters["ns_per_frame"] = benchmark::Counter(frames * 1e-9, kPerFrame);
    state.counters["pct_core"] = benchmark::Counter(frames / (100.0 * kRate), kPerFrame);
}

} // namespace bench
