// Shared helpers for the benchmarks: a prepared engine and the real-time
// share of one core that a measured per-frame cost stands for.
#pragma once

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "Engine.h"
#include "EngineDefaults.h"
#include "Tables.h"

namespace bench {

inline constexpr float kRate = 48000.0f;

// Every module's knobs and style at their defaults, the mix at 100 %.
inline void setDefaults(fxp::Engine& e) { fxp::setDefaultParams(e); }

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
