#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "AllocCounter.h"
#include "Blocks.h"
#include "Clarity.h"
#include "Measure.h"
#include "ModuleRunUtil.h"
#include "TestSignals.h"

using namespace fxp;

namespace {

constexpr float kFs = 48000.0f;
enum { kFull, kHarsh, kBoxyNasal, kSibilance };
enum { kBoxyBand, kNasalBand, kHarshBand, kSibilantBand };
constexpr float kBandHz[4] = {380.0f, 1000.0f, 3200.0f, 7000.0f};
constexpr int kBlock = 64;

std::unique_ptr<Clarity> makeClarity() {
    auto c = std::make_unique<Clarity>();
    c->init(kFs);
    return c;
}

ModCtl ctl(float focus, float depth, float sense, int style) {
    ModCtl c;
    c.k0 = focus;
    c.k1 = depth;
    c.k2 = sense;
    c.style = style;
    return c;
}

int frames(float seconds) { return static_cast<int>(seconds * kFs); }

// The steady pink-noise bed every case stands on, about -20 dBFS RMS.
const std::vector<float>& bed() {
    static const std::vector<float> b = sig::pinkNoise(frames(6.0f), 5, 0.35f);
    return b;
}

// RMS of x as the module's detector for band b sees it.
double bandRms(const std::vector<float>& x, int b) {
    Biquad s1, s2;
    s1.bandpass(kFs, kBandHz[b], Clarity::kQ[b]);
    s2 = s1;
    double acc = 0;
    for (float v : x) {
        const double y = s2.process(s1.process(v));
        acc += y * y;
    }
    return std::sqrt(acc / static_cast<double>(x.size()));
}

// The bed with a sine at hz from `from` seconds on, its RMS `aboveDb` over
// the bed's RMS in the band the sine falls in.
std::vector<float> bedWithLine(float seconds, float hz, int band, float aboveDb, float from) {
    std::vector<float> x(bed().begin(), bed().begin() + frames(seconds));
    const double amp = std::sqrt(2.0) * bandRms(x, band) * std::pow(10.0, aboveDb / 20.0);
    for (int i = frames(from); i < static_cast<int>(x.size()); ++i)
        x[i] += static_cast<float>(amp * std::sin(2.0 * M_PI * hz * i / kFs));
    return x;
}

struct Outcome {
    std::vector<float> left, right;
    std::vector<std::array<float, 4>> cuts; // published cuts after each block
};

Outcome run(Clarity& c, const ModCtl& k, const std::vector<float>& in, int block = kBlock) {
    Outcome r{in, in, {}};
    modrun::inPlace(r.left, r.right, block, [&](float* a, float* b, int n) {
        c.update(k);
        c.process(a, b, n);
        r.cuts.push_back(
            {c.bandCutDb[0].load(std::memory_order_relaxed), c.bandCutDb[1].load(std::memory_order_relaxed),
             c.bandCutDb[2].load(std::memory_order_relaxed), c.bandCutDb[3].load(std::memory_order_relaxed)});
    });
    return r;
}

int blockAt(float seconds) { return frames(seconds) / kBlock; }

} // namespace

TEST(Clarity, OutputDoesNotDependOnBlockSize) {
    const auto x = bedWithLine(2.0f, 3200.0f, kHarshBand, 20.0f, 1.0f);
    for (int style = 0; style < 4; ++style) {
        const ModCtl k = ctl(0.3f, 0.8f, 0.9f, style);
        std::vector<Outcome> runs;
        for (int block : {64, 4096, modrun::kRandomBlocks}) {
            auto c = makeClarity();
            runs.push_back(run(*c, k, x, block));
        }
        for (int i = 1; i < 3; ++i) {
            EXPECT_EQ(runs[0].left, runs[i].left) << style;
            EXPECT_EQ(runs[0].right, runs[i].right) << style;
        }
    }
}

TEST(Clarity, SilenceInGivesExactSilenceOut) {
    auto c = makeClarity();
    const Outcome r = run(*c, ctl(0.5f, 1.0f, 1.0f, kFull), std::vector<float>(frames(1.0f), 0.0f));
    EXPECT_EQ(meas::peak(r.left.data(), frames(1.0f)), 0.0);
    EXPECT_EQ(meas::peak(r.right.data(), frames(1.0f)), 0.0);
    EXPECT_EQ(c->activeSteps, 0);
}

TEST(Clarity, ReentryAfterResetReproducesTheFirstEntry) {
    const auto x = bedWithLine(2.5f, 3200.0f, kHarshBand, 20.0f, 1.7f);
    const ModCtl k = ctl(0.6f, 1.0f, 0.7f, kFull);
    auto c = makeClarity();
    const Outcome first = run(*c, k, x);
    ASSERT_GT(first.cuts.back()[kHarshBand], 5.0f);
    c->update(ctl(0.0f, 0.2f, 0.1f, kSibilance));
    c->reset();
    for (int b = 0; b < 4; ++b) EXPECT_EQ(c->bandCutDb[b].load(std::memory_order_relaxed), 0.0f);
    const Outcome again = run(*c, k, x);
    EXPECT_EQ(first.left, again.left);
    EXPECT_EQ(first.right, again.right);
}

TEST(Clarity, UpdateAndProcessAllocateNothing) {
    auto c = makeClarity();
    std::vector<float> l(bed().begin(), bed().begin() + 4096), r = l;
    alloc_hook::CountingScope scope;
    for (int style = -1; style < 6; ++style) {
        c->update(ctl(0.15f * static_cast<float>(style + 1), 1.0f, 1.0f, style));
        c->process(l.data(), r.data(), 4096);
    }
    c->reset();
    EXPECT_EQ(scope.allocations(), 0u);
}

// A line 20 dB above the pink bed in a band (the 3.2 kHz resonance of a
// harsh voice first), appearing after the learning phases, is cut at once by
// the band's weight times the largest cut, and the line's measured drop in
// the output is the published cut.
TEST(Clarity, ResonanceIsCutByThePublishedAmount) {
    struct Case {
        int band;
        int style;
        float focus, depth;
        float expectDb; // weight x (1 + 11 DEPTH)
    };
    const Case cases[] = {
        {kHarshBand, kFull, 0.5f, 1.0f, 12.0f},
        {kHarshBand, kFull, 0.5f, 0.5f, 6.5f},
        {kHarshBand, kFull, 0.5f, 0.0f, 1.0f},
        {kHarshBand, kHarsh, 1.0f, 0.5f, 6.5f * 1.28f},
        {kHarshBand, kBoxyNasal, 0.5f, 1.0f, 12.0f * 0.2f},
        {kHarshBand, kSibilance, 0.0f, 1.0f, 12.0f * 0.35f * 0.72f},
        {kBoxyBand, kFull, 0.0f, 1.0f, 12.0f * 1.8f},
    };
    const float on = 2.0f;
    for (const Case& cs : cases) {
        const float hz = kBandHz[cs.band];
        const auto x = bedWithLine(2.6f, hz, cs.band, 20.0f, on);
        auto c = makeClarity();
        const Outcome r = run(*c, ctl(cs.focus, cs.depth, 1.0f, cs.style), x);
        const int onBlock = blockAt(on);
        // The bed alone only flickers the band now and then.
        double before = 0;
        for (int i = blockAt(1.0f); i < onBlock; ++i) before += r.cuts[i][cs.band];
        EXPECT_LT(before / (onBlock - blockAt(1.0f)), 0.05 * cs.expectDb) << cs.style << " at " << hz;
        // Within 20 ms of the line appearing the cut stands at 90 % of its amount.
        EXPECT_GT(r.cuts[blockAt(on + 0.02f)][cs.band], 0.9f * cs.expectDb) << cs.style << " at " << hz;

        const int from = frames(on + 0.1f), n = 16384;
        const float published = r.cuts[(from + n / 2) / kBlock][cs.band];
        EXPECT_NEAR(published, cs.expectDb, 0.05f * cs.expectDb) << cs.style << " at " << hz;
        for (int i = from / kBlock; i < (from + n) / kBlock; ++i)
            ASSERT_NEAR(r.cuts[i][cs.band], published, 0.1f) << cs.style << " at " << hz;
        const double drop = meas::toDb(meas::toneAmplitude(x.data() + from, n, kFs, hz)) -
                            meas::toDb(meas::toneAmplitude(r.left.data() + from, n, kFs, hz));
        EXPECT_NEAR(drop, published, 0.3) << cs.style << " at " << hz;
        EXPECT_EQ(r.left, r.right);
    }
}

// For the first half second of active signal nothing is cut, even a line
// that appears during it; the output is then the input, sample for sample.
TEST(Clarity, NothingIsCutDuringTheWarmUp) {
    const auto x = bedWithLine(0.7f, 3200.0f, kHarshBand, 20.0f, 0.2f);
    auto c = makeClarity();
    const Outcome r = run(*c, ctl(0.5f, 1.0f, 1.0f, kFull), x);
    const int warm = frames(0.49f);
    EXPECT_TRUE(std::equal(x.begin(), x.begin() + warm, r.left.begin()));
    EXPECT_TRUE(std::equal(x.begin(), x.begin() + warm, r.right.begin()));
    for (int i = 0; i < warm / kBlock; ++i)
        for (int b = 0; b < 4; ++b) ASSERT_EQ(r.cuts[i][b], 0.0f) << "block " << i << " band " << b;
    // Right after it the line, still above the baseline, is cut.
    EXPECT_GT(r.cuts[blockAt(0.55f)][kHarshBand], 3.0f);
}

// The baseline of a band follows a change of the band's level with a 2.5 s
// time constant: six times faster in the first 1.5 s of active signal, and
// 0.3 times as fast while the band stands out above it. Steady tones keep
// the band's relative level still, so the approach is a clean exponential.
TEST(Clarity, BaselineLearnsAtThePhaseRates) {
    struct Case {
        const char* what;
        float stepAt, stepGain; // the 3.2 kHz tone changes level at stepAt
        float t0, dt;           // baseline sampled at t0, t0 + dt, t0 + 2 dt
        double tau;
    };
    const Case cases[] = {
        {"fast first phase", 0.3f, 3.0f, 0.35f, 0.3f, 2.5 / 6.0},
        {"band standing out", 2.0f, 3.0f, 2.05f, 1.0f, 2.5 / 0.3},
        {"band fallen below", 2.0f, 1.0f / 3.0f, 2.05f, 1.0f, 2.5},
    };
    for (const Case& cs : cases) {
        const int len = frames(cs.t0 + 2.0f * cs.dt) + 1;
        std::vector<float> x(static_cast<size_t>(len));
        for (int i = 0; i < len; ++i) {
            const double t = i / static_cast<double>(kFs);
            const double harsh = 0.03 * (i >= frames(cs.stepAt) ? cs.stepGain : 1.0f);
            x[i] =
                static_cast<float>(0.1 * std::sin(2.0 * M_PI * 500.0 * t) + harsh * std::sin(2.0 * M_PI * 3200.0 * t));
        }
        auto c = makeClarity();
        double b[3];
        int from = 0;
        for (int k = 0; k < 3; ++k) {
            const int to = frames(cs.t0 + static_cast<float>(k) * cs.dt);
            run(*c, ctl(0.5f, 1.0f, 1.0f, kFull), std::vector<float>(x.begin() + from, x.begin() + to));
            b[k] = c->baseline[kHarshBand];
            from = to;
        }
        const double tau = -cs.dt / std::log((b[2] - b[1]) / (b[1] - b[0]));
        EXPECT_NEAR(tau / cs.tau, 1.0, 0.1) << cs.what << ": " << tau << " s";
    }
}

// Bands whose style weight is 0 are never cut, whatever stands out there
// and however FOCUS tilts the weights; the same line is cut by FULL.
TEST(Clarity, StylesLeaveTheirUnweightedBandsAlone) {
    struct Case {
        int style;
        int band;
        float focus;
        bool cuts;
    };
    const Case cases[] = {
        {kFull, kBoxyBand, 0.0f, true},        {kHarsh, kBoxyBand, 0.0f, false},
        {kSibilance, kBoxyBand, 0.0f, false},  {kFull, kNasalBand, 0.0f, true},
        {kSibilance, kNasalBand, 0.0f, false}, {kBoxyNasal, kSibilantBand, 1.0f, false},
    };
    const float on = 2.0f;
    for (const Case& cs : cases) {
        const float hz = kBandHz[cs.band];
        const auto x = bedWithLine(2.5f, hz, cs.band, 20.0f, on);
        auto c = makeClarity();
        const Outcome r = run(*c, ctl(cs.focus, 1.0f, 1.0f, cs.style), x);
        const int from = frames(on + 0.1f), n = 16384;
        const double drop = meas::toDb(meas::toneAmplitude(x.data() + from, n, kFs, hz)) -
                            meas::toDb(meas::toneAmplitude(r.left.data() + from, n, kFs, hz));
        float most = 0;
        for (const auto& cut : r.cuts) most = std::max(most, cut[cs.band]);
        if (cs.cuts) {
            EXPECT_GT(most, 6.0f) << cs.style << " at " << hz;
            EXPECT_GT(drop, 6.0) << cs.style << " at " << hz;
        } else {
            EXPECT_EQ(most, 0.0f) << cs.style << " at " << hz;
            EXPECT_LT(std::fabs(drop), 0.3) << cs.style << " at " << hz;
        }
    }
}

// A reference at or below -55 dB neither cuts nor counts as active time: a
// loud line arriving after a long quiet passage still meets the warm-up.
TEST(Clarity, QuietReferenceNeverCuts) {
    const float quietFor = 2.0f;
    auto x = bedWithLine(3.0f, 3200.0f, kHarshBand, 20.0f, 0.5f);
    for (int i = 0; i < frames(quietFor); ++i) x[i] *= 0.003f; // about -70 dBFS
    auto c = makeClarity();
    const Outcome r = run(*c, ctl(0.5f, 1.0f, 1.0f, kFull), x);
    const int stillWarm = frames(quietFor + 0.45f);
    EXPECT_TRUE(std::equal(x.begin(), x.begin() + stillWarm, r.left.begin()));
    for (int i = 0; i < stillWarm / kBlock; ++i)
        for (int b = 0; b < 4; ++b) ASSERT_EQ(r.cuts[i][b], 0.0f) << "block " << i << " band " << b;
    EXPECT_LE(c->activeSteps, frames(1.0f) / 16 + 1);
    EXPECT_GT(c->activeSteps, frames(0.9f) / 16);
}
