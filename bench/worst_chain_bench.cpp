// The costliest chain a user is likely to build: DRIVE METAL, SPACE HALL,
// DOUBLER THICK, HARMONY CHOIR, CLARITY, PHONE CELLULAR, MEGAPHONE STADIUM PA
// and UNDERWATER POOL at their default knobs, in the automatic chain order,
// with the key detector listening; 48 kHz stereo, 128-frame blocks, the
// benchmark voice at about -12 dBFS. Once through the engine as the plug-in
// runs it, and once module by module, each module timed on its own inside
// the chain.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ModuleBench.h"

namespace {

struct ChainEntry {
    int module;
    int style;
};

constexpr ChainEntry kWorstChain[] = {
    {fxp::kDrive, fxp::Drive::kMetal}, {fxp::kSpace, 2},   {fxp::kDoubler, 2}, {fxp::kHarmony, 6},
    {fxp::kClarity, 0},                {fxp::kPhone, 1},   {fxp::kMega, 2},    {fxp::kWater, 0},
};
constexpr int kChainLength = static_cast<int>(std::size(kWorstChain));

// What the engine does before it feeds the key detector (its feed threshold).
constexpr float kKeyFeedPeak = 0.003f;

std::unique_ptr<fxp::Engine> worstChainEngine() {
    auto e = std::make_unique<fxp::Engine>();
    bench::setDefaults(*e);
    int order[kChainLength];
    for (int j = 0; j < kChainLength; ++j) {
        order[j] = kWorstChain[j].module;
        e->setParam(styleParam(kWorstChain[j].module), static_cast<float>(kWorstChain[j].style));
    }
    std::sort(order, order + kChainLength, [](int a, int b) { return fxp::ChainRank(a) < fxp::ChainRank(b); });
    for (int j = 0; j < kChainLength; ++j) e->setParam(kChainSlot1 + j, static_cast<float>(order[j] + 1));
    e->init(bench::kRate, bench::kModuleBlock);
    return e;
}

void BM_WorstChain(benchmark::State& state) {
    auto e = worstChainEngine();
    bench::runBlocks(
        state, [&](float* l, float* r, int n) { e->process(l, r, l, r, n, nullptr); },
        [&](double) {
            // Keep it listening: a locked detector is no longer fed.
            if (e->keyDetect.state.load(std::memory_order_relaxed) == fxp::kLocked)
                e->keyRestart.store(true, std::memory_order_relaxed);
        });
}

fxp::ModCtl controls(const fxp::Engine& e, int m) {
    const auto knob = [&](int k) { return fxp::clamp01(e.param(moduleParam(m, k)) / 100.0f); };
    return bench::makeCtl(knob(0), knob(1), knob(2), fxp::roundHalfAway(e.param(styleParam(m))));
}

// The chain's modules one after the other as the engine runs them (each
// blended by its MIX; level matching left out), the key detector fed as the
// engine feeds it, every stage timed on its own. Counters: ns per frame of
// each module and of the key detector.
void BM_WorstChainByModule(benchmark::State& state) {
    using clock = std::chrono::steady_clock;
    auto e = worstChainEngine();
    double moduleNs[fxp::kNumModules] = {};
    double keyNs = 0;
    std::vector<float> mono(bench::kModuleBlock), tl(bench::kModuleBlock), tr(bench::kModuleBlock);
    fxp::KeyDetect& kd = e->keyDetect;
    bench::runBlocks(
        state,
        [&](float* l, float* r, int n) {
            const auto k0 = clock::now();
            float peak = 0.0f;
            for (int i = 0; i < n; ++i) {
                mono[i] = (l[i] + r[i]) * 0.5f;
                peak = std::max(peak, std::max(std::fabs(l[i]), std::fabs(r[i])));
            }
            const int ks = kd.state.load(std::memory_order_relaxed);
            if ((ks == fxp::kListening || ks == fxp::kAnalysing) && peak > kKeyFeedPeak) {
                kd.feed(mono.data(), nullptr, n);
                kd.seconds += n / static_cast<double>(bench::kRate);
                if (ks == fxp::kListening) kd.state.store(fxp::kAnalysing, std::memory_order_relaxed);
            }
            keyNs += std::chrono::duration<double, std::nano>(clock::now() - k0).count();
            for (int k = 0; k < e->chainCount; ++k) {
                const int m = e->chain[k];
                const float mix = fxp::clamp01(e->param(moduleParam(m, 3)) / 100.0f);
                std::copy_n(l, n, tl.begin());
                std::copy_n(r, n, tr.begin());
                const auto t0 = clock::now();
                if (m == fxp::kHarmony) {
                    e->harmony.update(controls(*e, m), 0, 0);
                    e->harmony.process(l, r, n, mix);
                } else {
                    e->runModule(m, l, r, n);
                }
                moduleNs[m] += std::chrono::duration<double, std::nano>(clock::now() - t0).count();
                if (m == fxp::kHarmony) continue;
                for (int i = 0; i < n; ++i) {
                    l[i] = tl[i] + mix * (l[i] - tl[i]);
                    r[i] = tr[i] + mix * (r[i] - tr[i]);
                }
            }
        },
        [&](double) {
            if (kd.state.load(std::memory_order_relaxed) == fxp::kLocked) kd.restart();
        });
    const double frames = static_cast<double>(state.iterations()) * bench::kModuleBlock;
    double sum = keyNs;
    for (const ChainEntry& c : kWorstChain) {
        state.counters[std::string(fxp::Mods().m[c.module].name) + "_ns"] = moduleNs[c.module] / frames;
        sum += moduleNs[c.module];
    }
    state.counters["KEYDETECT_ns"] = keyNs / frames;
    state.counters["stages_ns"] = sum / frames;
}

} // namespace

BENCHMARK(BM_WorstChain)->MinTime(3.0);
BENCHMARK(BM_WorstChainByModule)->MinTime(3.0);
