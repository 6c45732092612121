// Runs one effect module on its own, 48 kHz stereo, as the engine drives it:
// update then process per block. Reports the mean cost per stereo frame and,
// as "worst_block_ns_per_frame", the slowest block seen over the run.
#pragma once

#include <algorithm>
#include <chrono>
#include <vector>

#include "BenchUtil.h"
#include "ModCtl.h"
#include "TestSignals.h"

namespace bench {

// Built once, on first call, and shared by every benchmark in the process; peak amplitude 0.4.
inline const std::vector<float>& benchVoice() {
    static const std::vector<float> v = [] {
        sig::VoiceOptions vo;
        vo.amp = 0.4f;
        return sig::voice(kRate, sig::melodyInKey(0, 0, 8, 5), vo);
    }();
    return v;
}

// The hook runs between update and process inside the timed span, so its cost lands in both the
// mean and the worst block.
template <class Module, class Hook>
void runStereoModule(benchmark::State& state, Module& m, const fxp::ModCtl& ctl, int block, Hook afterUpdate) {
    const std::vector<float>& voice = benchVoice();
    std::vector<float> l(static_cast<size_t>(block)), r(static_cast<size_t>(block));
    size_t pos = 0;
    double worst = 0;
    for (auto _ : state) {
        // Wraps to the start when the next block would overrun; a tail shorter than one block is
        // never played.
        if (pos + static_cast<size_t>(block) > voice.size()) pos = 0;
        for (int i = 0; i < block; ++i) {
            l[static_cast<size_t>(i)] = voice[pos + static_cast<size_t>(i)];
            // The right channel is the left inverted and scaled by 0.8, so the channels differ.
            r[static_cast<size_t>(i)] = -0.8f * voice[pos + static_cast<size_t>(i)];
        }
        const auto t0 = std::chrono::steady_clock::now();
        m.update(ctl);
        afterUpdate(m);
        m.process(l.data(), r.data(), block);
        const auto t1 = std::chrono::steady_clock::now();
        // The worst block times update, the hook and process only, not the copy loop.
        worst = std::max(worst, std::chrono::duration<double, std::nano>(t1 - t0).count());
        benchmark::DoNotOptimize(l.data());
        benchmark::DoNotOptimize(r.data());
        pos += static_cast<size_t>(block);
    }
    // The mean comes from the benchmark's own timer, which includes the copy loop.
    reportPerFrame(state, block);
    state.counters["worst_block_ns_per_frame"] = worst / block;
}

template <class Module>
void runStereoModule(benchmark::State& state, Module& m, const fxp::ModCtl& ctl, int block) {
    // Same run with a hook that does nothing.
    runStereoModule(state, m, ctl, block, [](Module&) {});
}

inline fxp::ModCtl makeCtl(float k0, float k1, float k2, int style) {
    fxp::ModCtl c;
    c.k0 = k0;
    c.k1 = k1;
    c.k2 = k2;
    c.style = style;
    return c;
}

} // namespace bench
