// The key detector while listening, 48 kHz, 128-frame blocks, fed as the
// engine feeds it; and the detection table over all 24 keys.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchUtil.h"
#include "KeyDetect.h"
#include "TestSignals.h"

namespace {

constexpr int kBlock = 128;

// range(0): side-chain on; range(1): time every block (the clocks add their
// own cost to the mean, so the mean is read from the untimed run).
void BM_KeyDetectListening(benchmark::State& state) {
    const bool withSidechain = state.range(0) != 0;
    const bool timeBlocks = state.range(1) != 0;
    const sig::Buffer voice = sig::voice(bench::kRate, sig::melodyInKey(4, 1, 4, 3));
    const sig::Buffer pad = sig::chordPad(bench::kRate, 4, 1, static_cast<int>(voice.size()));
    auto kd = std::make_unique<fxp::KeyDetect>();
    kd->init(bench::kRate);
    size_t pos = 0;
    double worst = 0.0;
    std::vector<double> frameBlocks; // durations of the blocks that ran a spectrum frame
    frameBlocks.reserve(static_cast<size_t>(state.max_iterations));
    for (auto _ : state) {
        if (pos + kBlock > voice.size()) pos = 0;
        // Keep it listening: a lock would stop the engine from feeding it.
        if (kd->state.load(std::memory_order_relaxed) == fxp::kLocked) kd->restart();
        if (!timeBlocks) {
            kd->feed(voice.data() + pos, withSidechain ? pad.data() + pos : nullptr, kBlock);
            kd->seconds += kBlock / static_cast<double>(bench::kRate);
            pos += kBlock;
            continue;
        }
        const int before = static_cast<int>(kd->ringWritten / 2048);
        const auto t0 = std::chrono::steady_clock::now();
        kd->feed(voice.data() + pos, withSidechain ? pad.data() + pos : nullptr, kBlock);
        const auto t1 = std::chrono::steady_clock::now();
        kd->seconds += kBlock / static_cast<double>(bench::kRate);
        const double took = std::chrono::duration<double>(t1 - t0).count();
        worst = std::max(worst, took);
        if (static_cast<int>(kd->ringWritten / 2048) != before) frameBlocks.push_back(took);
        pos += kBlock;
    }
    bench::reportPerFrame(state, kBlock);
    if (!timeBlocks) return;
    const double blockSeconds = kBlock / static_cast<double>(bench::kRate);
    state.counters["worst_block_us"] = worst * 1e6;
    state.counters["worst_pct_of_block"] = 100.0 * worst / blockSeconds;
    // The worst block is at the mercy of the scheduler; the median of the
    // blocks that held a frame is the steadier figure for the same work.
    std::sort(frameBlocks.begin(), frameBlocks.end());
    state.counters["frames"] = static_cast<double>(frameBlocks.size());
    if (!frameBlocks.empty()) state.counters["frame_block_median_us"] = frameBlocks[frameBlocks.size() / 2] * 1e6;
}

void BM_KeyDetectOneFrame(benchmark::State& state) {
    const sig::Buffer pad = sig::chordPad(bench::kRate, 4, 1, static_cast<int>(2.0f * bench::kRate));
    auto kd = std::make_unique<fxp::KeyDetect>();
    kd->init(bench::kRate);
    kd->feed(pad.data(), pad.data(), static_cast<int>(pad.size()));
    for (auto _ : state) {
        kd->analyseFrame();
        benchmark::DoNotOptimize(kd->magnitude.data());
    }
}

// How the detector fares over all 24 keys with the synthetic voice alone and
// with the chord pad alone on the side-chain. Printed, not judged: the share
// detected exactly, a fifth away (same scale), as the relative key, and the
// time of fed input to the lock.
struct Outcome {
    int exact = 0, fifth = 0, relative = 0, other = 0;
    double lockSum = 0, lockMin = 1e9, lockMax = 0;
};

void classify(Outcome& o, int tonic, int scale, int key, int sc, double lockSeconds) {
    const int d = ((key - tonic) % 12 + 12) % 12;
    if (sc == scale && d == 0) ++o.exact;
    else if (sc == scale && (d == 7 || d == 5)) ++o.fifth;
    else if (sc != scale && d == (scale == 0 ? 9 : 3)) ++o.relative;
    else ++o.other;
    o.lockSum += lockSeconds;
    o.lockMin = std::min(o.lockMin, lockSeconds);
    o.lockMax = std::max(o.lockMax, lockSeconds);
}

void BM_KeyDetectTable24(benchmark::State& state) {
    static const char* names[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};
    for (auto _ : state) {
        Outcome byVoice, byPad;
        std::printf("\n%-4s %-6s | %-14s %7s | %-14s %7s\n", "key", "scale", "voice gives", "lock s", "pad gives",
                    "lock s");
        for (int k = 0; k < 24; ++k) {
            const int tonic = k % 12, scale = k / 12;
            double lock[2];
            int got[2][2];
            for (int source = 0; source < 2; ++source) {
                const sig::Buffer x = source == 0 ? sig::voice(bench::kRate, sig::melodyInKey(tonic, scale, 14, 1 + k))
                                                  : sig::chordPad(bench::kRate, tonic, scale,
                                                                  static_cast<int>(50.0f * bench::kRate));
                const sig::Buffer quiet(kBlock, 0.0f);
                auto kd = std::make_unique<fxp::KeyDetect>();
                kd->state.store(fxp::kListening);
                kd->init(bench::kRate);
                for (size_t i = 0; i + kBlock <= x.size() && kd->state.load() != fxp::kLocked; i += kBlock) {
                    // As the engine: only blocks above its threshold (or an active side-chain) are fed.
                    float peak = 0.0f;
                    for (int j = 0; j < kBlock; ++j) peak = std::max(peak, std::fabs(x[i + static_cast<size_t>(j)]));
                    const bool sc = source == 1 && peak > 1e-4f;
                    if (source == 0 && peak <= 0.003f) continue;
                    if (source == 1 && !sc) continue;
                    kd->feed(source == 0 ? x.data() + i : quiet.data(), sc ? x.data() + i : nullptr, kBlock);
                    kd->seconds += kBlock / static_cast<double>(bench::kRate);
                }
                lock[source] = kd->state.load() == fxp::kLocked ? kd->seconds : -1.0;
                got[source][0] = kd->key.load();
                got[source][1] = kd->scale.load();
                classify(source == 0 ? byVoice : byPad, tonic, scale, got[source][0], got[source][1], lock[source]);
            }
            std::printf("%-4s %-6s | %-3s %-10s %7.2f | %-3s %-10s %7.2f\n", names[tonic], scale ? "minor" : "major",
                        names[got[0][0] < 0 ? 0 : got[0][0]], got[0][1] ? "minor" : "major", lock[0],
                        names[got[1][0] < 0 ? 0 : got[1][0]], got[1][1] ? "minor" : "major", lock[1]);
        }
        for (int source = 0; source < 2; ++source) {
            const Outcome& o = source == 0 ? byVoice : byPad;
            std::printf("%s: exact %d/24, fifth %d/24, relative %d/24, other %d/24; lock mean %.2f s (%.2f .. %.2f)\n",
                        source == 0 ? "voice" : "pad", o.exact, o.fifth, o.relative, o.other, o.lockSum / 24.0,
                        o.lockMin, o.lockMax);
        }
        state.counters["voice_exact"] = byVoice.exact;
        state.counters["pad_exact"] = byPad.exact;
    }
}

} // namespace

BENCHMARK(BM_KeyDetectListening)->ArgsProduct({{0, 1}, {0, 1}})->Iterations(60000);
BENCHMARK(BM_KeyDetectOneFrame);
BENCHMARK(BM_KeyDetectTable24)->Iterations(1)->Unit(benchmark::kSecond);
