#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "Engine.h"
#include "Measure.h"
#include "TestSignals.h"

using namespace fxp;

namespace {

constexpr float kFs = 48000.0f;

std::unique_ptr<Engine> makeEngine(int block = 512, float fs = kFs) {
    auto e = std::make_unique<Engine>();
    for (int m = 0; m < kNumModules; ++m) {
        for (int k = 0; k < 4; ++k) e->setParam(moduleParam(m, k), Mods().m[m].knobDefault[k]);
        e->setParam(styleParam(m), Mods().m[m].defaultStyle);
    }
    e->setParam(kMix, 100.0f);
    e->init(fs, block);
    return e;
}

void setChain(Engine& e, std::initializer_list<int> modules) {
    int j = 0;
    for (int m : modules) e.setParam(kChainSlot1 + j++, static_cast<float>(m + 1));
    for (; j < kNumChainSlots; ++j) e.setParam(kChainSlot1 + j, 0.0f);
}

// Runs a mono signal (fed to both sides) through the engine in blocks.
struct Out {
    std::vector<float> l, r;
};
Out run(Engine& e, const std::vector<float>& in, int block, const float* sc = nullptr) {
    Out o{std::vector<float>(in.size()), std::vector<float>(in.size())};
    for (size_t i = 0; i < in.size(); i += static_cast<size_t>(block)) {
        const int n = static_cast<int>(std::min<size_t>(block, in.size() - i));
        e.process(&in[i], &in[i], &o.l[i], &o.r[i], n, sc ? sc + i : nullptr);
    }
    return o;
}

// True once module m does something audible to a voice (the module tests
// own its behaviour; here it is only a signal that differs from the dry one).
bool moduleChangesSignal(int m) {
    auto e = makeEngine();
    setChain(*e, {m});
    e->init(kFs, 512);
    const auto in = sig::sine(kFs, 440.0f, 9600, 0.5f);
    const Out o = run(*e, in, 512);
    double diff = 0;
    for (size_t i = 4800; i < in.size(); ++i) diff = std::max(diff, std::fabs(static_cast<double>(o.l[i]) - in[i]));
    return diff > 1e-3;
}

#define REQUIRE_MODULE(id)                                                                   \
    if (!moduleChangesSignal(id)) GTEST_SKIP() << Mods().m[id].name << " passes audio through"

// Frames until the smoother-driven quantity crosses 1 - 1/e of a step.
int framesTo63(const std::vector<float>& y, double from, double to, int start) {
    const double level = from + (to - from) * (1.0 - std::exp(-1.0));
    for (size_t i = static_cast<size_t>(start); i < y.size(); ++i)
        if ((to > from) ? y[i] >= level : y[i] <= level) return static_cast<int>(i) - start;
    return -1;
}

} // namespace

TEST(Engine, EmptyChainPassesTheInputThroughTheSoftClip) {
    auto e = makeEngine(64);
    struct Case {
        float in, out, tol;
    } cases[] = {{0.5f, 0.5f, 0.0f},      {0.88f, 0.88f, 0.0f},   {-0.3f, -0.3f, 0.0f}, {0.95f, 0.9452f, 1e-4f},
                 {1.0f, 0.9756f, 1e-4f},  {1.2f, 0.99999f, 1e-4f}, {2.0f, 1.0018f, 1e-4f}, {-2.0f, -1.0018f, 1e-4f},
                 {10.0f, 1.0018f, 1e-4f}, {-1.0f, -0.9756f, 1e-4f}};
    for (const Case& c : cases) {
        std::vector<float> in(64, c.in), l(64), r(64);
        e->process(in.data(), in.data(), l.data(), r.data(), 64, nullptr);
        EXPECT_NEAR(l[63], c.out, c.tol) << c.in;
        EXPECT_EQ(l[63], r[63]);
    }
}

TEST(Engine, OutputsMayAliasInputs) {
    auto a = makeEngine(256), b = makeEngine(256);
    const auto in = sig::voice(kFs, sig::melodyInKey(0, 0, 1, 3));
    std::vector<float> l(in.begin(), in.begin() + 256), r = l, ol(256), or_(256);
    b->process(l.data(), r.data(), ol.data(), or_.data(), 256, nullptr);
    a->process(l.data(), r.data(), l.data(), r.data(), 256, nullptr);
    EXPECT_EQ(l, ol);
    EXPECT_EQ(r, or_);
}

TEST(Engine, GainsFollowTheirTwentyMillisecondSmoothers) {
    // A steady input; the gain steps at a block boundary and the output
    // follows its smoother (the mix and bypass smoothers are measured on a
    // real chain below).
    for (int param : {kOutput, kInput}) {
        SCOPED_TRACE(param);
        auto e = makeEngine(64);
        run(*e, std::vector<float>(4800, 0.25f), 64);
        e->setParam(param, -20.0f);
        const Out post = run(*e, std::vector<float>(14400, 0.25f), 64);
        EXPECT_NEAR(framesTo63(post.l, 0.25, 0.025, 0), 0.020f * kFs, 2.0f);
        EXPECT_NEAR(post.l.back(), 0.025f, 1e-4f);
    }
}

TEST(Engine, MixAndBypassBlendTheChainAgainstDry) {
    REQUIRE_MODULE(kDrive);
    const auto in = sig::sine(kFs, 220.0f, 24000, 0.4f);
    // Wet reference: the chain at full mix; dry: the input.
    auto wetEngine = makeEngine(64);
    setChain(*wetEngine, {kDrive});
    wetEngine->init(kFs, 64);
    const Out wet = run(*wetEngine, in, 64);
    struct Case {
        int param;
        float value;
        float ms;
    } cases[] = {{kMix, 0.0f, 25.0f}, {kFxBypass, 1.0f, 15.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        auto e = makeEngine(64);
        setChain(*e, {kDrive});
        e->init(kFs, 64);
        std::vector<float> l(in.size()), r(in.size());
        for (size_t i = 0; i < in.size(); i += 64) {
            if (i == 9600) e->setParam(c.param, c.value);
            e->process(&in[i], &in[i], &l[i], &r[i], 64, nullptr);
        }
        // Estimated wet weight over 1 ms windows: (y - d) / (w - d), least squares.
        auto weightAt = [&](size_t start) {
            double num = 0, den = 0;
            for (size_t i = start; i < start + 48; ++i) {
                const double dw = wet.l[i] - in[i];
                num += (l[i] - in[i]) * dw;
                den += dw * dw;
            }
            return num / den;
        };
        EXPECT_NEAR(weightAt(9600 - 480), 1.0, 0.01);
        const size_t tau = 9600 + static_cast<size_t>(c.ms * kFs / 1000.0f);
        EXPECT_NEAR(weightAt(tau - 24), std::exp(-1.0), 0.05);
        EXPECT_NEAR(weightAt(in.size() - 48), 0.0, 0.01);
    }
}

TEST(Engine, SilenceAfterThreeSecondsIsExactAndFreezesTheMeters) {
    auto e = makeEngine(480);
    const auto tone = sig::sine(kFs, 300.0f, 48000, 0.5f);
    run(*e, tone, 480);
    const float outPeak = e->outPeak.load(), outRms = e->outRms.load();
    // Quiet but not silent keeps the engine running; the meters move.
    std::vector<float> tiny(480, 0.0f);
    std::vector<float> l(480), r(480);
    int blocks = 0;
    float lastInPeak = e->inPeak.load();
    bool zeroSeen = false;
    for (; blocks < 400; ++blocks) {
        e->process(tiny.data(), tiny.data(), l.data(), r.data(), 480, nullptr);
        const bool allZero = std::all_of(l.begin(), l.end(), [](float v) { return v == 0.0f; });
        if (e->silenceSeconds > 3.0f) {
            EXPECT_TRUE(allZero);
            if (!zeroSeen) {
                zeroSeen = true;
                EXPECT_NEAR(blocks * 0.01f, 3.0f, 0.011f);
            }
        }
        const float inPeak = e->inPeak.load();
        EXPECT_LE(inPeak, lastInPeak);
        lastInPeak = inPeak;
    }
    ASSERT_TRUE(zeroSeen);
    // Meters froze at the moment the engine went silent, not at the tone's end.
    const float frozenPeak = e->outPeak.load(), frozenRms = e->outRms.load();
    EXPECT_LT(frozenPeak, outPeak);
    EXPECT_LT(frozenRms, outRms);
    e->process(tiny.data(), tiny.data(), l.data(), r.data(), 480, nullptr);
    EXPECT_EQ(e->outPeak.load(), frozenPeak);
    EXPECT_EQ(e->outRms.load(), frozenRms);
    EXPECT_LT(e->inPeak.load(), 1e-6f);
    // The scope ring received zeros.
    const int w = e->scopeWrite.load();
    for (int k = 1; k <= 480; ++k) EXPECT_EQ(e->scopeRing[(w - k) & (kScopeSize - 1)].load(), 0.0f);
    // Input returns: the engine runs again at once.
    std::vector<float> back(480, 0.3f);
    e->process(back.data(), back.data(), l.data(), r.data(), 480, nullptr);
    EXPECT_NEAR(l[479], 0.3f, 1e-4f);
}

TEST(Engine, ScopeRingHoldsTheMonoOutput) {
    auto e = makeEngine(100);
    std::vector<float> l(100), r(100), ol(100), or_(100);
    int expectedWrite = 0;
    for (int b = 0; b < 25; ++b) {
        for (int i = 0; i < 100; ++i) {
            l[i] = 0.001f * static_cast<float>((b * 100 + i) % 500);
            r[i] = -0.5f * l[i];
        }
        e->process(l.data(), r.data(), ol.data(), or_.data(), 100, nullptr);
        expectedWrite = (expectedWrite + 100) & (kScopeSize - 1);
        ASSERT_EQ(e->scopeWrite.load(), expectedWrite);
        for (int i = 0; i < 100; ++i)
            EXPECT_EQ(e->scopeRing[(expectedWrite - 100 + i) & (kScopeSize - 1)].load(), (ol[i] + or_[i]) * 0.5f);
    }
}

TEST(Engine, ReadChainFollowsSlotsAndSolo) {
    struct Case {
        std::vector<float> slots;
        float solo;
        std::vector<int> chain;
    } cases[] = {
        {{2, 0, 2, 1}, 0, {kDrive, kPhone}},
        {{0, 0, 0, 0, 0, 0, 0, 12}, 0, {kRider}},
        {{3, 13, -1, 4}, 0, {kWater, kAir}},
        {{2.4f, 2.6f}, 0, {kDrive, kWater}},
        {{2, 1}, 10, {kSpace}},
        {{2, 1}, 13, {kDrive, kPhone}},
        {{2, 1}, 0.4f, {kDrive, kPhone}},
        {{}, 0, {}},
    };
    for (const Case& c : cases) {
        auto e = makeEngine();
        for (int j = 0; j < kNumChainSlots; ++j)
            e->setParam(kChainSlot1 + j, j < static_cast<int>(c.slots.size()) ? c.slots[j] : 0.0f);
        e->setParam(kSoloEffect, c.solo);
        e->init(kFs, 512);
        EXPECT_EQ(std::vector<int>(e->chain, e->chain + e->chainCount), c.chain);
    }
}

TEST(Engine, ChainFadeTakesTwelveMillisecondsEachWay) {
    auto e = makeEngine(64);
    setChain(*e, {kDrive});
    e->init(kFs, 64);
    setChain(*e, {kPhone});
    std::vector<float> in(64, 0.1f), l(64), r(64);
    int frames = 0, installedAt = -1, fadedInAt = -1;
    while (frames < 4000 && fadedInAt < 0) {
        e->process(in.data(), in.data(), l.data(), r.data(), 64, nullptr);
        frames += 64;
        if (installedAt < 0 && !e->chainPending) installedAt = frames;
        if (installedAt >= 0 && e->chainFade >= 1.0f) fadedInAt = frames;
    }
    ASSERT_EQ(e->chainCount, 1);
    EXPECT_EQ(e->chain[0], kPhone);
    // 12 ms is 576 frames; float steps of 1/576 land on the 577th, the first
    // frame of block ten. Fading in starts with the next block.
    EXPECT_EQ(installedAt, 640);
    EXPECT_EQ(fadedInAt - installedAt, 640);
}

TEST(Engine, LongBlocksHoldTheFadeAtDryAfterAMidBlockInstall) {
    for (int block : {512, 4096}) {
        SCOPED_TRACE(block);
        auto e = makeEngine(block);
        setChain(*e, {kDrive});
        e->init(kFs, block);
        setChain(*e, {kPhone});
        std::vector<float> in(static_cast<size_t>(block), 0.1f), l(in.size()), r(in.size());
        int blocks = 0;
        do {
            e->process(in.data(), in.data(), l.data(), r.data(), block, nullptr);
            ++blocks;
        } while (e->chainPending);
        // Installed part-way through this block: the fade stays at dry for
        // the rest of it, and the new chain fades in from the next block.
        EXPECT_EQ(blocks, (577 + block - 1) / block);
        EXPECT_EQ(e->chainFade, 0.0f);
        e->process(in.data(), in.data(), l.data(), r.data(), block, nullptr);
        EXPECT_NEAR(e->chainFade, std::min(1.0f, block * e->fadeStep), 1e-4f);
    }
}

TEST(Engine, ChangeDuringFadeReversesOrReplacesIt) {
    auto e = makeEngine(64);
    setChain(*e, {kDrive});
    e->init(kFs, 64);
    std::vector<float> in(64, 0.1f), l(64), r(64);
    setChain(*e, {kPhone});
    for (int b = 0; b < 4; ++b) e->process(in.data(), in.data(), l.data(), r.data(), 64, nullptr);
    const float mid = e->chainFade;
    EXPECT_GT(mid, 0.0f);
    EXPECT_LT(mid, 1.0f);
    // Back to the running chain while pending: still fades out and in.
    setChain(*e, {kDrive});
    e->process(in.data(), in.data(), l.data(), r.data(), 64, nullptr);
    EXPECT_TRUE(e->chainPending);
    EXPECT_LT(e->chainFade, mid);
    for (int b = 0; b < 30; ++b) e->process(in.data(), in.data(), l.data(), r.data(), 64, nullptr);
    EXPECT_FALSE(e->chainPending);
    EXPECT_EQ(e->chainFade, 1.0f);
    EXPECT_EQ(e->chain[0], kDrive);
}

TEST(Engine, OnlyModulesNewToTheChainAreReset) {
    // A reset clears a module's level matching (energies 0, gain 1), so the
    // level-matching state just after an installation shows which modules
    // were reset: markers survive in modules that stayed in the chain.
    auto e = makeEngine(256);
    setChain(*e, {kDrive, kPhone});
    e->init(kFs, 256);
    std::vector<float> zeros(256, 0.0f), l(256), r(256);
    auto installNow = [&] {
        do e->process(zeros.data(), zeros.data(), l.data(), r.data(), 256, nullptr);
        while (e->chainPending);
    };
    auto mark = [&](int m, float energy) {
        e->preEnergy[m] = e->postEnergy[m] = energy;
        e->autoGain[m] = 2.0f;
    };
    auto wasReset = [&](int m) { return e->preEnergy[m] == 0.0f && e->autoGain[m] == 1.0f; };

    mark(kDrive, 123.0f);
    mark(kPhone, 456.0f);
    setChain(*e, {kPhone, kDrive});
    installNow();
    EXPECT_EQ(e->chain[0], kPhone);
    EXPECT_FALSE(wasReset(kDrive));
    EXPECT_FALSE(wasReset(kPhone));

    mark(kDrive, 123.0f);
    mark(kPhone, 456.0f);
    mark(kWater, 789.0f);
    setChain(*e, {kDrive, kWater});
    installNow();
    EXPECT_FALSE(wasReset(kDrive));
    EXPECT_TRUE(wasReset(kWater));
    EXPECT_EQ(e->preEnergy[kPhone], 456.0f); // left the chain: untouched

    setChain(*e, {kDrive, kWater, kPhone});
    installNow();
    EXPECT_TRUE(wasReset(kPhone)); // re-entering resets it
    EXPECT_FALSE(wasReset(kDrive));
}

TEST(Engine, MidBlockInstallHoldsDryUntilTheNewChainRuns) {
    // DRIVE and UNDERWATER sound very different; switching between them
    // part-way through long blocks must not jump at the next block boundary.
    REQUIRE_MODULE(kDrive);
    REQUIRE_MODULE(kWater);
    const auto in = sig::sine(kFs, 200.0f, 48000, 0.3f);
    auto render = [&](int block, std::initializer_list<int> first, std::initializer_list<int> second, int switchAt) {
        auto e = makeEngine(block);
        e->setParam(moduleParam(kDrive, 1), 100.0f);
        setChain(*e, first);
        e->init(kFs, block);
        std::vector<float> l(in.size()), r(in.size());
        for (size_t i = 0; i < in.size(); i += static_cast<size_t>(block)) {
            if (static_cast<int>(i) == switchAt) setChain(*e, second);
            const int n = static_cast<int>(std::min<size_t>(static_cast<size_t>(block), in.size() - i));
            e->process(&in[i], &in[i], &l[i], &r[i], n, nullptr);
        }
        return l;
    };
    for (int block : {512, 4096}) {
        SCOPED_TRACE(block);
        const int switchAt = 4096 * 2;
        const auto a = render(block, {kDrive}, {kDrive}, -1);
        const auto b = render(block, {kWater}, {kWater}, -1);
        const auto y = render(block, {kDrive}, {kWater}, switchAt);
        // The output is a blend of the dry signal and one chain's output
        // whose weight moves by at most 1.5 fadeStep per frame (the slope of
        // the smoothstep), so no step may exceed the largest step of the
        // three signals plus that much of their largest difference. Replaying
        // the old chain's block and then jumping to the new one breaks it.
        const int from = switchAt, to = switchAt + 3 * 4096;
        double signalStep = 0, spread = 0, outStep = 0;
        for (int i = from + 1; i < to; ++i) {
            signalStep = std::max({signalStep, std::fabs(double(a[i]) - a[i - 1]), std::fabs(double(b[i]) - b[i - 1]),
                                   std::fabs(double(in[i]) - in[i - 1])});
            spread = std::max({spread, std::fabs(double(a[i]) - in[i]), std::fabs(double(b[i]) - in[i])});
            outStep = std::max(outStep, std::fabs(double(y[i]) - y[i - 1]));
        }
        const double fadeStep = 1.0 / (0.012 * kFs);
        EXPECT_LT(outStep, signalStep + 1.5 * fadeStep * spread + 1e-3);
    }
}

TEST(Engine, LevelMatchingSettlesWithinTwelveDecibels) {
    REQUIRE_MODULE(kDrive);
    // DRIVE at full drive changes the level of a quiet tone; the match pulls
    // the wet level back to the input's, limited to +-12 dB, with a 350 ms
    // time constant on the gain.
    auto e = makeEngine(256);
    setChain(*e, {kDrive});
    e->setParam(moduleParam(kDrive, 1), 100.0f);
    e->init(kFs, 256);
    // About five seconds in whole blocks: the loop below runs whole blocks.
    const auto tone = sig::sine(kFs, 300.0f, 48000 * 5 / 256 * 256, 0.05f);
    std::vector<float> gains;
    std::vector<float> l(tone.size()), r(tone.size());
    for (size_t i = 0; i < tone.size(); i += 256) {
        e->process(&tone[i], &tone[i], &l[i], &r[i], 256, nullptr);
        gains.push_back(e->autoGain[kDrive]);
    }
    const double rawBoost = std::sqrt(e->postEnergy[kDrive] / e->preEnergy[kDrive]);
    const float final = gains.back();
    // Over the last 0.1 s: a whole number of the tone's periods.
    const int window = 4800;
    const size_t tail = tone.size() - window;
    const double outDb = meas::toDb(meas::rms(&l[tail], window) / meas::rms(&tone[tail], window));
    if (rawBoost > 4.0 || rawBoost < 0.25) {
        EXPECT_NEAR(final, rawBoost > 4.0 ? 0.25f : 4.0f, 0.01f);
        EXPECT_NEAR(std::fabs(outDb), std::fabs(meas::toDb(rawBoost)) - 12.04, 0.2);
    } else {
        EXPECT_NEAR(outDb, 0.0, 0.2);
    }
    // After 0.35 s the gain has gone most of the way (the target itself moves
    // while the energies settle with the same time constant, so the share is
    // between one and two time constants' worth).
    const size_t tau = static_cast<size_t>(0.35 * kFs / 256);
    const double reached = (gains[tau] - 1.0) / (final - 1.0);
    EXPECT_GT(reached, 0.2);
    EXPECT_LT(reached, 0.8);
}

TEST(Engine, LevelMatchingSkipsQuietBlocks) {
    auto e = makeEngine(256);
    setChain(*e, {kPhone});
    e->init(kFs, 256);
    e->autoGain[kPhone] = 0.5f;
    e->preEnergy[kPhone] = 0.01f;
    e->postEnergy[kPhone] = 0.04f;
    std::vector<float> l(256), r(256);
    std::vector<float> quiet(256, 2e-4f); // energy per frame 8e-8: at most 1e-7
    e->process(quiet.data(), quiet.data(), l.data(), r.data(), 256, nullptr);
    EXPECT_EQ(e->autoGain[kPhone], 0.5f);
    EXPECT_EQ(e->preEnergy[kPhone], 0.01f);
    EXPECT_EQ(e->postEnergy[kPhone], 0.04f);
    std::vector<float> loud(256, 0.1f);
    e->process(loud.data(), loud.data(), l.data(), r.data(), 256, nullptr);
    EXPECT_NE(e->autoGain[kPhone], 0.5f);
}

TEST(Engine, ModuleMixZeroLeavesTheSignalUnchanged) {
    for (int m : {kPhone, kDrive, kWater, kMega, kLoFi}) {
        SCOPED_TRACE(Mods().m[m].name);
        auto e = makeEngine(128);
        setChain(*e, {m});
        e->setParam(moduleParam(m, 3), 0.0f);
        e->init(kFs, 128);
        const auto in = sig::sine(kFs, 700.0f, 48000 * 4, 0.4f);
        const Out o = run(*e, in, 128);
        // The module's wet amount glides from 1 to 0 with a 30 ms time
        // constant and, with flush-to-zero, reaches exactly 0 within about
        // 2.6 s; from then on the output is the input exactly, whatever the
        // level match did.
        for (size_t i = 48000 * 3; i < in.size(); ++i) ASSERT_EQ(o.l[i], in[i]) << i;
    }
}

TEST(Engine, NonFiniteInputIsReadAsSilence) {
    auto e = makeEngine(64);
    setChain(*e, {kDrive, kRider, kSpace});
    e->init(kFs, 64);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    std::vector<float> in(64, 0.2f), sc(64, 0.1f), l(64), r(64);
    in[10] = nan;
    in[20] = inf;
    in[30] = -inf;
    sc[5] = nan;
    e->process(in.data(), in.data(), l.data(), r.data(), 64, sc.data());
    for (int b = 0; b < 50; ++b) {
        const auto tone = sig::sine(kFs, 440.0f, 64, 0.3f, 0.1f * b);
        e->process(tone.data(), tone.data(), l.data(), r.data(), 64, sc.data());
        for (int i = 0; i < 64; ++i) {
            ASSERT_TRUE(std::isfinite(l[i])) << b;
            ASSERT_TRUE(std::isfinite(r[i])) << b;
        }
    }
    EXPECT_TRUE(std::isfinite(e->inPeak.load()));
    EXPECT_TRUE(std::isfinite(e->outRms.load()));
    for (int m = 0; m < kNumModules; ++m) EXPECT_TRUE(std::isfinite(e->autoGain[m]));
}

TEST(Engine, KeyRestartAndFeedGates) {
    auto e = makeEngine(256);
    std::vector<float> l(256), r(256);
    // Below 0.003 the detector is not fed; above it, it starts analysing.
    std::vector<float> quiet(256, 0.002f), loud = sig::sine(kFs, 220.0f, 256, 0.3f);
    e->process(quiet.data(), quiet.data(), l.data(), r.data(), 256, nullptr);
    EXPECT_EQ(e->keyDetect.state.load(), kListening);
    EXPECT_EQ(e->keyDetect.seconds, 0.0);
    // A side-chain above 1e-4 feeds it even when the voice is quiet.
    std::vector<float> sc(256, 2e-4f);
    e->process(quiet.data(), quiet.data(), l.data(), r.data(), 256, sc.data());
    EXPECT_EQ(e->keyDetect.state.load(), kAnalysing);
    EXPECT_NEAR(e->keyDetect.seconds, 256.0 / kFs, 1e-12);
    e->process(loud.data(), loud.data(), l.data(), r.data(), 256, nullptr);
    EXPECT_NEAR(e->keyDetect.seconds, 512.0 / kFs, 1e-12);
    // A restart request is served at the start of the next block.
    e->keyDetect.state.store(kLocked);
    e->keyRestart.store(true, std::memory_order_release);
    e->process(quiet.data(), quiet.data(), l.data(), r.data(), 256, nullptr);
    EXPECT_FALSE(e->keyRestart.load());
    EXPECT_EQ(e->keyDetect.state.load(), kListening);
    EXPECT_EQ(e->keyDetect.seconds, 0.0);
    // Locked: nothing is fed.
    e->keyDetect.state.store(kLocked);
    e->process(loud.data(), loud.data(), l.data(), r.data(), 256, nullptr);
    EXPECT_EQ(e->keyDetect.seconds, 0.0);
    EXPECT_EQ(e->keyDetect.state.load(), kLocked);
}

TEST(Engine, PreparationInstallsTheChainAtOnceAndReportsNoLatency) {
    auto e = makeEngine(64);
    setChain(*e, {kSpace, kDrive});
    e->init(96000.0f, 64);
    EXPECT_EQ(e->chainCount, 2);
    EXPECT_FALSE(e->chainPending);
    EXPECT_EQ(e->chainFade, 1.0f);
    EXPECT_EQ(e->latency.load(), 0);
    EXPECT_FLOAT_EQ(e->fadeStep, 1.0f / 1152.0f);
    EXPECT_EQ(e->workL.size(), 64u);
    e->init(48000.0f, 16);
    EXPECT_EQ(e->workL.size(), 64u); // never below 64 frames
}
