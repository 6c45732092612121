#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "AllocCounter.h"
#include "Blocks.h"
#include "Measure.h"
#include "ModuleRunUtil.h"
#include "Rider.h"
#include "TestSignals.h"

using namespace fxp;

namespace {

constexpr float kFs = 48000.0f;
constexpr int kBlock = 128;

int frames(float seconds) { return static_cast<int>(seconds * kFs); }

// Controls as the engine's dispatch writes them from the knobs (0..1).
struct Knobs {
    int style = Rider::kSmooth;
    float target = 0.5f, speed = 0.5f, range = 0.5f;
};

std::unique_ptr<Rider> makeRider(const Knobs& k) {
    auto r = std::make_unique<Rider>();
    enginePrepare(*r, kFs);
    r->riderStyle = k.style;
    r->targetDb = (k.target - 0.5f) * 12.0f;
    r->speed = k.speed;
    r->rangeDb = 3.0f + 12.0f * k.range;
    return r;
}

struct Outcome {
    std::vector<float> left, right;
    std::vector<float> gainDb; // published after each block
};

Outcome run(Rider& r, const std::vector<float>& in, const std::vector<float>* sc = nullptr, int block = kBlock) {
    Outcome o{in, in, {}};
    o.right.resize(in.size());
    for (size_t i = 0; i < in.size(); ++i) o.right[i] = 0.8f * in[i];
    const float* base = o.left.data();
    modrun::inPlace(o.left, o.right, block, [&](float* a, float* b, int n) {
        r.scInput = sc ? sc->data() + (a - base) : nullptr;
        r.process(a, b, n);
        o.gainDb.push_back(r.gainDb.load(std::memory_order_relaxed));
    });
    return o;
}

// A 1 kHz tone whose peak level steps through `levelsDb`, each held `hold` s.
std::vector<float> steppedTone(const std::vector<float>& levelsDb, float hold, float hz = 1000.0f) {
    const int seg = frames(hold);
    std::vector<float> x(static_cast<size_t>(seg) * levelsDb.size());
    for (size_t i = 0; i < x.size(); ++i) {
        const double a = std::pow(10.0, levelsDb[i / static_cast<size_t>(seg)] / 20.0);
        x[i] = static_cast<float>(a * std::sin(2.0 * M_PI * hz * static_cast<double>(i) / kFs));
    }
    return x;
}

double rmsDb(const std::vector<float>& x, float from, float to) {
    return meas::toDb(meas::rms(x.data() + frames(from), frames(to) - frames(from)));
}

// Power level of x through the same loudness weighting the module uses.
double weightedDb(const std::vector<float>& x, float from, float to) {
    Biquad hp, shelf;
    hp.highpass(kFs, 120.0f, 0.707f);
    shelf.highShelf(kFs, 2000.0f, 3.0f);
    double acc = 0;
    for (int i = 0; i < frames(to); ++i) {
        const double y = shelf.process(hp.process(x[i]));
        if (i >= frames(from)) acc += y * y;
    }
    return 10.0 * std::log10(acc / (frames(to) - frames(from)));
}

std::vector<float> alternating(float loudDb, float quietDb, int segments, float hold) {
    std::vector<float> levels;
    for (int s = 0; s < segments; ++s) levels.push_back(s % 2 ? quietDb : loudDb);
    return steppedTone(levels, hold);
}

} // namespace

TEST(Rider, OutputDoesNotDependOnBlockSize) {
    sig::VoiceOptions vo;
    auto voice = sig::voice(kFs, sig::melodyInKey(4, 1, 2, 9), vo);
    voice.resize(static_cast<size_t>(frames(2.0f)));
    const auto sc = sig::chordPad(kFs, 4, 1, frames(2.0f));
    for (int style = 0; style < 3; ++style) {
        Knobs k;
        k.style = style;
        k.speed = 0.8f;
        std::vector<Outcome> outs;
        for (int block : {64, 4096, modrun::kRandomBlocks}) {
            auto r = makeRider(k);
            outs.push_back(run(*r, voice, &sc, block));
        }
        for (int i = 1; i < 3; ++i) {
            EXPECT_EQ(outs[0].left, outs[i].left) << style;
            EXPECT_EQ(outs[0].right, outs[i].right) << style;
        }
    }
}

TEST(Rider, SilenceInGivesExactSilenceOut) {
    auto r = makeRider({});
    const Outcome o = run(*r, std::vector<float>(frames(0.5f), 0.0f));
    EXPECT_EQ(meas::peak(o.left.data(), frames(0.5f)) + meas::peak(o.right.data(), frames(0.5f)), 0.0);
    EXPECT_EQ(r->gainDb.load(), 0.0f);
}

// Clearing restarts the learnt average and the gain; the controls stay.
TEST(Rider, ReentryAfterClearingReproducesTheFirstEntry) {
    Knobs k;
    k.style = Rider::kFast;
    k.target = 0.8f;
    auto r = makeRider(k);
    const auto x = alternating(-18.0f, -32.0f, 6, 0.3f);
    const Outcome first = run(*r, x);
    ASSERT_NE(r->gainDb.load(), 0.0f);
    engineClear(*r);
    EXPECT_EQ(r->targetDb, (0.8f - 0.5f) * 12.0f);
    EXPECT_EQ(r->riderStyle, Rider::kFast);
    const Outcome again = run(*r, x);
    EXPECT_EQ(first.left, again.left);
    EXPECT_EQ(first.right, again.right);
}

TEST(Rider, ProcessAllocatesNothing) {
    Knobs k;
    k.style = Rider::kOnTheBeat;
    auto r = makeRider(k);
    const auto x = steppedTone({-20.0f}, 0.1f);
    auto l = x, rr = x;
    alloc_hook::CountingScope scope;
    for (int style = 0; style < 3; ++style) {
        r->riderStyle = style;
        r->scInput = style == 2 ? x.data() : nullptr;
        r->process(l.data(), rr.data(), static_cast<int>(l.size()));
    }
    engineClear(*r);
    EXPECT_EQ(scope.allocations(), 0u);
}

// FAST, SPEED 100 %, RANGE 100 %: a tone alternating between -20 and -30 dBFS
// comes out level once the average is learnt.
TEST(Rider, LevelsAToneAlternatingBetweenTwoLevels) {
    Knobs k;
    k.style = Rider::kFast;
    k.speed = 1.0f;
    k.range = 1.0f;
    auto r = makeRider(k);
    const float hold = 0.5f;
    const int segments = 16;
    const auto x = alternating(-20.0f, -30.0f, segments, hold);
    const Outcome o = run(*r, x);
    for (int s = 9; s < segments; ++s) {
        const float a = (s - 1) * hold + 0.25f, b = s * hold + 0.25f;
        EXPECT_NEAR(rmsDb(x, a, a + 0.25f) - rmsDb(x, b, b + 0.25f), s % 2 ? 10.0 : -10.0, 0.1);
        EXPECT_NEAR(rmsDb(o.left, a, a + 0.25f), rmsDb(o.left, b, b + 0.25f), 2.0) << "segment " << s;
    }
}

// The correction is limited to +-RANGE: a tone alternating 30 dB needs more
// than RANGE 0 % (3 dB) and 50 % (9 dB) allow either way and more than
// 100 % (15 dB) allows upward; a limited gain sits exactly at the limit.
TEST(Rider, RangeLimitsTheCorrection) {
    struct Case {
        float range;
        bool limitsDown;
    };
    const Case cases[] = {{0.0f, true}, {0.5f, true}, {1.0f, false}};
    const float hold = 0.5f;
    const int segments = 16;
    const auto x = alternating(-10.0f, -40.0f, segments, hold);
    for (const Case& c : cases) {
        Knobs k;
        k.style = Rider::kFast;
        k.speed = 1.0f;
        k.range = c.range;
        auto r = makeRider(k);
        const Outcome o = run(*r, x);
        const double limit = 3.0 + 12.0 * c.range;
        for (float g : o.gainDb) ASSERT_LE(std::fabs(g), limit + 1e-4) << "RANGE " << c.range;
        for (int s = 10; s < segments; ++s) {
            const float a = s * hold + 0.35f;
            const double gain = rmsDb(o.left, a, a + 0.15f) - rmsDb(x, a, a + 0.15f);
            if (s % 2) EXPECT_NEAR(gain, limit, 0.05) << "RANGE " << c.range << " segment " << s;
            else if (c.limitsDown) EXPECT_NEAR(gain, -limit, 0.05) << "RANGE " << c.range << " segment " << s;
            else EXPECT_GT(gain, -limit + 1.0) << "RANGE " << c.range << " segment " << s;
        }
    }
}

// On a steady tone the average is the tone's own level, so the gain settles
// at the TARGET offset.
TEST(Rider, SteadyToneSettlesAtTheTargetOffset) {
    struct Case {
        float target;
        double expectDb;
    };
    const Case cases[] = {{0.0f, -6.0}, {0.5f, 0.0}, {1.0f, 6.0}};
    // The running mean starts with the detector's rise from silence, which it
    // forgets once it has turned exponential: measured well after that. A
    // float average of about -23 dB moves no more once within ~0.2 dB of a
    // steady level, so it settles that close, not closer.
    const auto x = steppedTone({-20.0f}, 8.0f);
    for (const Case& c : cases) {
        for (int style = 0; style < 3; ++style) {
            Knobs k;
            k.style = style;
            k.target = c.target;
            k.range = 1.0f;
            auto r = makeRider(k);
            const Outcome o = run(*r, x);
            EXPECT_NEAR(rmsDb(o.left, 7.5f, 8.0f) - rmsDb(x, 7.5f, 8.0f), c.expectDb, 0.25) << c.target << " " << style;
            EXPECT_NEAR(o.gainDb.back(), c.expectDb, 0.25) << c.target << " " << style;
        }
    }
}

// Below -55 dB weighted level nothing moves: a pause keeps the last gain and
// the learnt average, and a signal that never rises above it is untouched.
TEST(Rider, GainHoldsBelowTheGate) {
    Knobs k;
    k.style = Rider::kFast;
    k.target = 1.0f;
    k.speed = 1.0f;
    auto r = makeRider(k);
    auto x = steppedTone({-20.0f, -200.0f, -70.0f, -200.0f}, 1.0f);
    const Outcome o = run(*r, x);
    EXPECT_NEAR(o.gainDb[static_cast<size_t>(frames(1.0f) / kBlock) - 1], 6.0f, 0.5f);
    const size_t from = static_cast<size_t>(frames(1.3f) / kBlock);
    for (size_t b = from; b < o.gainDb.size(); ++b) ASSERT_EQ(o.gainDb[b], o.gainDb[from]) << "block " << b;
    EXPECT_GT(meas::peak(o.left.data() + frames(2.1f), frames(0.8f)), 0.0);

    for (float db : {-200.0f, -75.0f, -66.0f}) {
        auto quiet = makeRider(k);
        const auto q = steppedTone({db}, 1.0f);
        const Outcome oq = run(*quiet, q);
        EXPECT_EQ(oq.left, q) << db;
        EXPECT_EQ(quiet->gainDb.load(), 0.0f) << db;
        EXPECT_LT(quiet->avgDb, -150.0f) << db;
    }
}

// The average is a plain mean of every loud frame's level for the first 4 s
// of loud signal, then an exponential average with a 4 s time constant.
TEST(Rider, AverageIsARunningMeanThenAnExponentialAverage) {
    Knobs k;
    k.style = Rider::kFast;
    auto r = makeRider(k);
    const auto x = steppedTone({-30.0f, -30.0f, -10.0f, -10.0f, -10.0f, -10.0f, -10.0f, -10.0f}, 1.0f);
    auto l = x, rr = x;
    auto until = [&, done = 0](float seconds) mutable {
        const int to = frames(seconds);
        for (; done < to; done += std::min(kBlock, to - done))
            r->process(l.data() + done, rr.data() + done, std::min(kBlock, to - done));
    };
    until(2.0f);
    const double a = r->avgDb; // the first level on its own
    until(3.0f);
    const double at3 = r->avgDb;
    until(4.0f);
    const double at4 = r->avgDb;
    const double b = 10.0 * std::log10(r->meanSquare); // the second level
    until(8.0f);
    const double at8 = r->avgDb;
    ASSERT_NEAR(b - a, 20.0, 0.5);
    EXPECT_NEAR(at3, (2.0 * a + b) / 3.0, 0.3);
    EXPECT_NEAR(at4, (a + b) / 2.0, 0.3);
    EXPECT_NEAR(at8, b + (at4 - b) * std::exp(-1.0), 0.3);
}

// ON THE BEAT with a side-chain sets the weighted level of the voice (its
// mono sum) 2 dB below the side-chain's level (plus TARGET), whatever the
// voice's own average.
TEST(Rider, OnTheBeatFollowsTheSideChain) {
    Knobs k;
    k.style = Rider::kOnTheBeat;
    k.speed = 1.0f;
    k.range = 1.0f;
    const auto voice = steppedTone({-25.0f}, 2.0f);
    for (float scDb : {-30.0f, -20.0f, -14.0f}) {
        for (float target : {0.5f, 0.75f}) {
            k.target = target;
            auto r = makeRider(k);
            const auto sc = steppedTone({scDb}, 2.0f, 150.0f);
            const Outcome o = run(*r, voice, &sc);
            const double scLevel = scDb - 10.0 * std::log10(2.0); // power of the sine
            const double want = scLevel + (target - 0.5f) * 12.0f - 2.0;
            std::vector<float> mono(o.left.size());
            for (size_t i = 0; i < mono.size(); ++i) mono[i] = 0.5f * (o.left[i] + o.right[i]);
            EXPECT_NEAR(weightedDb(mono, 1.5f, 2.0f), want, 0.2) << scDb << " " << target;
        }
    }
    // With no side-chain it is SMOOTH.
    auto beat = makeRider(k);
    k.style = Rider::kSmooth;
    auto smooth = makeRider(k);
    const auto x = alternating(-15.0f, -28.0f, 4, 0.4f);
    EXPECT_EQ(run(*beat, x).left, run(*smooth, x).left);
}
