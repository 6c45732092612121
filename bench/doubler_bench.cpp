// DOUBLER on its own, every style, 48 kHz stereo in 128-frame blocks: mean
// cost per stereo frame and the slowest block of the run, which is a block
// holding a splice search. DETUNE at its default and at its maximum (a
// splice about every quarter second per voice).
#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "Doubler.h"
#include "ModuleBench.h"

namespace {

constexpr int kBlock = bench::kModuleBlock;

void BM_Doubler(benchmark::State& state) {
    const int style = static_cast<int>(state.range(0));
    const bool fullDetune = state.range(1) != 0;
    fxp::Doubler m;
    m.init(bench::kRate);
    fxp::ModCtl ctl = bench::defaultCtl(fxp::kDoubler, style);
    if (fullDetune) ctl.k1 = 1.0f;

    int before[4] = {};
    double worstSplice = 0;
    int64_t splices = 0;
    bench::runBlocks(
        state,
        [&](float* l, float* r, int n) {
            for (int v = 0; v < 4; ++v) before[v] = m.voice[v].fadeCount;
            m.update(ctl);
            m.process(l, r, n);
        },
        [&](double ns) {
            bool spliced = false;
            for (int v = 0; v < m.activeVoices; ++v) {
                const bool s = m.voice[v].fadeCount > before[v];
                spliced = spliced || s;
                splices += s;
            }
            if (spliced) worstSplice = std::max(worstSplice, ns);
        });
    state.counters["worst_splice_block_us"] = worstSplice * 1e-3;
    state.counters["splices"] = static_cast<double>(splices);
    state.SetLabel(std::string(fxp::Mods().m[fxp::kDoubler].styleName[style]) +
                   (fullDetune ? " DETUNE 100" : " DETUNE default"));
}

// The worst case on purpose: every running voice at its window edge, so each
// one searches for a landing point in the first frame of the block. The
// module is restored before every block (outside the timed part) and only
// process is timed; DETUNE 100 so that each voice has its widest search.
void BM_DoublerAllVoicesSplice(benchmark::State& state) {
    const int style = static_cast<int>(state.range(0));
    fxp::Doubler proto;
    proto.init(bench::kRate);
    const fxp::ModuleInfo& info = fxp::Mods().m[fxp::kDoubler];
    fxp::ModCtl ctl;
    ctl.k0 = 1.0f;  // longest delays: the search reads furthest back
    ctl.k1 = 1.0f;
    ctl.k2 = info.knobDefault[2] / 100.0f;
    ctl.style = style;
    const sig::Buffer& voice = bench::benchVoice().l;
    std::vector<float> l(kBlock), r(kBlock);
    const int warm = static_cast<int>(0.2f * bench::kRate);
    for (int i = 0; i + kBlock <= warm; i += kBlock) {
        std::copy_n(voice.begin() + i, kBlock, l.begin());
        std::copy_n(voice.begin() + i, kBlock, r.begin());
        proto.update(ctl);
        proto.process(l.data(), r.data(), kBlock);
    }
    for (int v = 0; v < proto.activeVoices; ++v) {
        fxp::DoublerVoice& dv = proto.voice[v];
        dv.fadeCount = 0;
        dv.pos = dv.rate > 0 ? dv.winLo + 0.5f * dv.rate : dv.winHi + 0.5f * dv.rate;
    }
    fxp::Doubler m = proto;
    double worst = 0, total = 0;
    int64_t blocks = 0;
    for (auto _ : state) {
        m = proto;  // same sizes: reuses the buffers
        std::copy_n(voice.begin() + warm, kBlock, l.begin());
        std::copy_n(voice.begin() + warm, kBlock, r.begin());
        m.update(ctl);
        const auto t0 = std::chrono::steady_clock::now();
        m.process(l.data(), r.data(), kBlock);
        const auto t1 = std::chrono::steady_clock::now();
        const double us = std::chrono::duration<double, std::micro>(t1 - t0).count();
        state.SetIterationTime(us * 1e-6);
        worst = std::max(worst, us);
        total += us;
        ++blocks;
        benchmark::DoNotOptimize(l.data());
    }
    const double blockUs = 1e6 * kBlock / bench::kRate;
    const double mean = blocks > 0 ? total / static_cast<double>(blocks) : 0.0;
    state.counters["block_us"] = mean;
    state.counters["block_pct_rt"] = 100.0 * mean / blockUs;
    state.counters["worst_block_us"] = worst;
    state.counters["voices_splicing"] = m.activeVoices;
    state.SetLabel(info.styleName[style]);
}

} // namespace

BENCHMARK(BM_Doubler)->ArgsProduct({{0, 1, 2}, {0, 1}})->MinTime(2.0);
BENCHMARK(BM_DoublerAllVoicesSplice)->DenseRange(0, 2)->UseManualTime();
