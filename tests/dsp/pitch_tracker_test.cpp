#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AllocCounter.h"
#include "PitchTracker.h"
#include "TestSignals.h"

using namespace fxp;

namespace {

// One analysis as the owner sees it.
struct Result {
    int64_t t;         // owner index of the push that ran it
    float period;      // input samples, 0 = no pitch
    float confidence;
};

std::vector<Result> track(PitchTracker& pt, const sig::Buffer& x, int64_t t0 = 0) {
    std::vector<Result> out;
    for (size_t i = 0; i < x.size(); ++i) {
        const int64_t t = t0 + static_cast<int64_t>(i);
        if (pt.push(x[i], t)) out.push_back({t, pt.period, pt.confidence});
    }
    return out;
}

double centsOff(float periodSamples, float fs, double hz) {
    return 1200.0 * std::log2((fs / periodSamples) / hz);
}

// A sine whose amplitude falls by `perPeriod` every cycle: the deeper the
// decay, the shallower the dips of the difference function at whole periods.
sig::Buffer decayingSine(float fs, float hz, int frames, float perPeriod, float amp = 0.3f) {
    sig::Buffer out(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) {
        const double t = i / static_cast<double>(fs);
        out[static_cast<size_t>(i)] = static_cast<float>(amp * std::pow(perPeriod, t * hz) * std::sin(2.0 * M_PI * hz * t));
    }
    return out;
}

sig::Buffer concat(const sig::Buffer& a, const sig::Buffer& b) {
    sig::Buffer out = a;
    out.insert(out.end(), b.begin(), b.end());
    return out;
}

} // namespace

// Every analysis after a short warm-up must sit on the played pitch: pure
// sines and 1/k harmonic tones over the sung range at the three usual rates.
TEST(PitchTracker, TracksTonesAcrossRangeAndRates) {
    const float rates[] = {44100.0f, 48000.0f, 96000.0f};
    const double pitches[] = {82.41, 110.0, 146.83, 196.0, 261.63, 329.63, 440.0, 523.25, 659.26, 880.0, 1046.5};
    for (float fs : rates) {
        for (double hz : pitches) {
            for (int harmonics : {1, 8}) {
                const int frames = static_cast<int>(0.25f * fs);
                const sig::Buffer x = harmonics == 1 ? sig::sine(fs, static_cast<float>(hz), frames, 0.3f)
                                                     : sig::harmonicTone(fs, static_cast<float>(hz), frames, harmonics, 0.3f);
                PitchTracker pt;
                pt.init(fs);
                const std::vector<Result> r = track(pt, x);
                ASSERT_GT(r.size(), 30u);
                const double tol = hz > 440.0 ? 20.0 : 10.0;
                double worst = 0.0;
                int unvoiced = 0;
                for (const Result& a : r) {
                    if (a.t < static_cast<int64_t>(0.06f * fs)) continue; // warm-up
                    if (a.period <= 0.0f) { ++unvoiced; continue; }
                    worst = std::max(worst, std::fabs(centsOff(a.period, fs, hz)));
                    EXPECT_GT(a.confidence, 0.8f);
                }
                EXPECT_EQ(unvoiced, 0) << fs << " Hz rate, " << hz << " Hz, harmonics " << harmonics;
                EXPECT_LE(worst, tol) << fs << " Hz rate, " << hz << " Hz, harmonics " << harmonics;
            }
        }
    }
}

// The first analysis runs on the hop that completes the first full frame,
// counted in stored (decimated) samples; the owner's index sets the phase.
TEST(PitchTracker, FirstResultLandsWhenTheFirstFrameIsFull) {
    struct Case {
        float fs;
        int64_t t0;          // owner index of the first pushed sample
        int64_t firstT;      // owner index of the first push that returns true
        int64_t hopSamples;  // input samples between analyses
    };
    // 44.1 kHz: frame 342 decimated samples, hop 44 -> the 352nd stored sample.
    // 48 and 96 kHz: frame 372, hop 48 -> the 384th stored sample.
    const Case cases[] = {
        {44100.0f, 0, 351 * 4, 44 * 4},
        {48000.0f, 0, 383 * 4, 48 * 4},
        {48000.0f, 1, 384 * 4, 48 * 4},
        {48000.0f, 4001, 4004 + 383 * 4, 48 * 4},
        {96000.0f, 0, 383 * 8, 48 * 8},
    };
    for (const Case& c : cases) {
        PitchTracker pt;
        pt.init(c.fs);
        const sig::Buffer x = sig::sine(c.fs, 220.0f, static_cast<int>(0.1f * c.fs), 0.3f);
        const std::vector<Result> r = track(pt, x, c.t0);
        ASSERT_GE(r.size(), 3u);
        EXPECT_EQ(r[0].t, c.firstT) << c.fs << " from " << c.t0;
        // From cold the threshold crossing lies on the falling slope of the
        // dip; only the bottom of the dip gives the right pitch.
        EXPECT_LE(std::fabs(centsOff(r[0].period, c.fs, 220.0)), 10.0) << c.fs << " first estimate";
        for (size_t k = 1; k < r.size(); ++k) EXPECT_EQ(r[k].t - r[k - 1].t, c.hopSamples) << c.fs;
    }
}

// After the voice stops, four misses republish the last period with its
// confidence, the fifth reports no pitch. A glide keeps every fresh
// estimate distinct, so repeats can only be holds.
TEST(PitchTracker, HoldsFourMissesThenClears) {
    const float fs = 48000.0f;
    const sig::Buffer x = concat(sig::sweep(fs, 200.0f, 260.0f, static_cast<int>(0.3f * fs), 0.3f),
                                 sig::silence(static_cast<int>(0.2f * fs)));
    PitchTracker pt;
    pt.init(fs);
    const std::vector<Result> r = track(pt, x);
    size_t firstZero = 0;
    while (firstZero < r.size() && (r[firstZero].period > 0.0f || r[firstZero].t < fs * 0.1f)) ++firstZero;
    ASSERT_LT(firstZero, r.size());
    ASSERT_GE(firstZero, 6u);
    const Result& held = r[firstZero - 5];
    EXPECT_NE(r[firstZero - 6].period, held.period) << "the estimate before the holds is fresh";
    for (size_t k = firstZero - 4; k < firstZero; ++k) {
        EXPECT_EQ(r[k].period, held.period) << k;
        EXPECT_EQ(r[k].confidence, held.confidence) << k;
    }
    EXPECT_GT(held.t, static_cast<int64_t>(0.28f * fs)) << "the glide was tracked to its end";
    for (size_t k = firstZero; k < r.size(); ++k) {
        EXPECT_EQ(r[k].period, 0.0f);
        EXPECT_EQ(r[k].confidence, 0.0f);
    }
}

// A quiet onset must pass the stricter gate before it is tracked; a running
// track survives a fade to the looser gate and is lost below it.
TEST(PitchTracker, LevelGatesFromColdAndWhileTracking) {
    const float fs = 48000.0f;
    const int frames = static_cast<int>(0.3f * fs);
    const float rmsToAmp = std::sqrt(2.0f);
    struct Case {
        float leadRms;   // rms of a tone before, 0 = start cold
        float rms;       // rms of the tone judged in the second half
        bool tracked;
    };
    const Case cases[] = {
        {0.0f, 0.0018f, false}, // between the gates: not from cold
        {0.0f, 0.0030f, true},
        {0.1f, 0.0018f, true},  // the same level keeps a running track
        {0.1f, 0.0009f, false},
    };
    for (const Case& c : cases) {
        // 200 Hz: 0.3 s is 60 whole periods, so the two tones join without a step in phase.
        sig::Buffer lead = c.leadRms > 0 ? sig::sine(fs, 200.0f, frames, c.leadRms * rmsToAmp) : sig::silence(frames);
        const sig::Buffer x = concat(lead, sig::sine(fs, 200.0f, frames, c.rms * rmsToAmp));
        PitchTracker pt;
        pt.init(fs);
        const std::vector<Result> r = track(pt, x);
        int voiced = 0, judged = 0;
        for (const Result& a : r) {
            if (a.t < frames + static_cast<int64_t>(0.1f * fs)) continue; // past the holds and the frame
            ++judged;
            if (a.period > 0.0f) {
                ++voiced;
                EXPECT_LE(std::fabs(centsOff(a.period, fs, 200.0)), 10.0);
            }
        }
        ASSERT_GT(judged, 20);
        EXPECT_EQ(voiced, c.tracked ? judged : 0) << "lead " << c.leadRms << " rms " << c.rms;
    }
}

// A sung note with wide vibrato: every analysis stays voiced and the track
// follows the swing instead of flattening it.
TEST(PitchTracker, FollowsVibratoWithoutDropouts) {
    const float fs = 48000.0f;
    sig::VoiceOptions opt;
    opt.vibratoCents = 50.0f;
    opt.vibratoHz = 5.5f;
    const int midi = 57; // A3, 220 Hz
    const sig::Buffer x = sig::voice(fs, {{midi, 1.5f}}, opt);
    PitchTracker pt;
    pt.init(fs);
    const std::vector<Result> r = track(pt, x);
    double lo = 1e9, hi = -1e9;
    int judged = 0;
    for (const Result& a : r) {
        if (a.t < static_cast<int64_t>(0.1f * fs) || a.t > static_cast<int64_t>(1.45f * fs)) continue;
        ++judged;
        ASSERT_GT(a.period, 0.0f) << "dropout at " << a.t;
        const double c = centsOff(a.period, fs, 220.0);
        lo = std::min(lo, c);
        hi = std::max(hi, c);
    }
    EXPECT_GT(judged, 300);
    EXPECT_LT(lo, -40.0);
    EXPECT_GT(hi, 40.0);
    EXPECT_GT(lo, -65.0);
    EXPECT_LT(hi, 65.0);
}

// Once the fundamental has been found, a tone whose fundamental fades to
// almost nothing keeps being read at its true octave.
TEST(PitchTracker, WeakFundamentalKeepsItsOctave) {
    const float fs = 48000.0f;
    const int frames = static_cast<int>(0.2f * fs); // 30 whole periods of 150 Hz
    for (float weak : {0.1f, 0.02f}) {
        const sig::Buffer x = concat(sig::harmonicTone(fs, 150.0f, frames, 10, 0.3f),
                                     sig::harmonicTone(fs, 150.0f, 2 * frames, 10, 0.3f, weak));
        PitchTracker pt;
        pt.init(fs);
        int judged = 0;
        for (const Result& a : track(pt, x)) {
            if (a.t < static_cast<int64_t>(0.1f * fs)) continue;
            ++judged;
            ASSERT_GT(a.period, 0.0f) << a.t;
            EXPECT_LE(std::fabs(centsOff(a.period, fs, 150.0)), 10.0) << "fundamental gain " << weak << " at " << a.t;
        }
        EXPECT_GT(judged, 100);
    }
}

// An owner may re-initialise on its audio thread: at an unchanged rate init
// refills in place, and a fresh start reproduces the first start's timing.
TEST(PitchTracker, ReinitAllocatesNothingAndStartsOver) {
    const float fs = 48000.0f;
    const sig::Buffer x = sig::harmonicTone(fs, 300.0f, static_cast<int>(0.1f * fs), 6, 0.3f);
    PitchTracker pt;
    pt.init(fs);
    const std::vector<Result> first = track(pt, x);
    std::vector<Result> second;
    second.reserve(first.size() + 8);
    {
        alloc_hook::CountingScope scope;
        pt.init(fs);
        for (size_t i = 0; i < x.size(); ++i)
            if (pt.push(x[i], static_cast<int64_t>(i))) second.push_back({static_cast<int64_t>(i), pt.period, pt.confidence});
        EXPECT_EQ(scope.allocations(), 0u);
    }
    ASSERT_EQ(second.size(), first.size());
    for (size_t k = 0; k < first.size(); ++k) {
        EXPECT_EQ(second[k].t, first[k].t);
        EXPECT_LE(std::fabs(centsOff(second[k].period, fs, 300.0)), 10.0);
    }
}

// From cold a track starts on a dip below the threshold or, failing that, on
// a global minimum that is still fairly deep; a shallow one starts nothing.
TEST(PitchTracker, ColdStartNeedsAClearDip) {
    const float fs = 48000.0f;
    struct Case {
        float perPeriod; // amplitude ratio from one cycle to the next
        bool voiced;
    };
    const Case cases[] = {{0.9f, true}, {0.45f, true}, {0.3f, false}};
    for (const Case& c : cases) {
        PitchTracker pt;
        pt.init(fs);
        const std::vector<Result> r = track(pt, decayingSine(fs, 300.0f, 1600, c.perPeriod, 1.0f));
        ASSERT_EQ(r.size(), 1u);
        EXPECT_EQ(r[0].period > 0.0f, c.voiced) << c.perPeriod;
        if (c.voiced) {
            EXPECT_LE(std::fabs(centsOff(r[0].period, fs, 300.0)), 60.0) << c.perPeriod;
        }
    }
}

// With a running track, a candidate an octave away wins only when its dip is
// clearly deeper than the best dip near the last period, or when there is no
// good dip near it.
TEST(PitchTracker, OctaveJumpsFollowTheContinuityRule) {
    const float fs = 48000.0f;
    const int frames = static_cast<int>(0.3f * fs);
    struct Case {
        const char* what;
        float firstHz;
        sig::Buffer second;
        double readHz;
    };
    const Case cases[] = {
        // Every whole period of 300 Hz is also a period of the old 150 Hz track: it stays.
        {"steady octave up", 150.0f, sig::harmonicTone(fs, 300.0f, frames, 8, 0.3f), 150.0},
        // A fast decay makes one period clearly deeper than two: the jump is taken.
        {"decaying octave up", 150.0f, decayingSine(fs, 300.0f, frames / 4, 0.7f), 300.0},
        // Half the new period has no dip at all: the jump is taken.
        {"octave down", 300.0f, sig::harmonicTone(fs, 150.0f, frames, 8, 0.3f), 150.0},
    };
    for (const Case& c : cases) {
        PitchTracker pt;
        pt.init(fs);
        const sig::Buffer x = concat(sig::harmonicTone(fs, c.firstHz, frames, 8, 0.3f), c.second);
        int judged = 0;
        for (const Result& a : track(pt, x)) {
            // From 40 ms after the change (the frame has passed it) while the second tone is voiced.
            if (a.t < frames + static_cast<int64_t>(0.04f * fs) || a.period <= 0.0f) continue;
            ++judged;
            EXPECT_LE(std::fabs(centsOff(a.period, fs, c.readHz)), 30.0) << c.what << " at " << a.t;
        }
        EXPECT_GT(judged, 5) << c.what;
    }
}

// The median runs over the raw estimates: on a steady glide from cold the
// third result repeats the second (the middle of a rising triple), and from
// then on each result moves on by one estimate.
TEST(PitchTracker, MedianOfRawEstimatesOnAGlide) {
    const float fs = 48000.0f;
    const sig::Buffer x = sig::sweep(fs, 180.0f, 300.0f, static_cast<int>(0.25f * fs), 0.3f);
    PitchTracker pt;
    pt.init(fs);
    const std::vector<Result> r = track(pt, x);
    ASSERT_GT(r.size(), 20u);
    for (size_t k = 0; k + 1 < r.size(); ++k) ASSERT_GT(r[k].period, 0.0f) << k;
    EXPECT_GT(r[0].period, r[1].period);
    EXPECT_EQ(r[2].period, r[1].period);
    for (size_t k = 3; k + 1 < r.size(); ++k) EXPECT_LT(r[k].period, r[k - 1].period) << k;
}

// The decimation keeps every fourth sample at 48 kHz: a loud tone near
// 11.7 kHz would fold onto 300 Hz and ruin the 220 Hz reading unless the
// low-pass has run on every input sample first.
TEST(PitchTracker, LowPassesEverySampleBeforeDecimating) {
    const float fs = 48000.0f;
    const int frames = static_cast<int>(0.3f * fs);
    sig::Buffer x = sig::sine(fs, 220.0f, frames, 0.3f);
    const sig::Buffer high = sig::sine(fs, 11700.0f, frames, 0.3f);
    for (size_t i = 0; i < x.size(); ++i) x[i] += high[i];
    PitchTracker pt;
    pt.init(fs);
    int judged = 0;
    for (const Result& a : track(pt, x)) {
        if (a.t < static_cast<int64_t>(0.06f * fs)) continue;
        ++judged;
        ASSERT_GT(a.period, 0.0f) << a.t;
        EXPECT_LE(std::fabs(centsOff(a.period, fs, 220.0)), 10.0) << a.t;
    }
    EXPECT_GT(judged, 50);
}
