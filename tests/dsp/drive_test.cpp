#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "AllocCounter.h"
#include "Drive.h"
#include "Measure.h"
#include "ModuleRunUtil.h"
#include "TestSignals.h"

using namespace fxp;
using modrun::ctl;
using modrun::Stereo;

namespace {

constexpr float kFs = 48000.0f;
enum { kWarmTape = 0, kTube, kCrunch, kFuzz, kMetal };

Drive prepared(float fs = kFs) {
    Drive d;
    d.init(fs);
    return d;
}

Stereo voiceSignal(float seconds) {
    sig::VoiceOptions vo;
    vo.amp = 0.5f;
    auto v = sig::voice(kFs, sig::melodyInKey(2, 1, 2, 4), vo);
    v.resize(static_cast<size_t>(seconds * kFs));
    auto r = v;
    for (size_t i = 0; i < r.size(); ++i) r[i] *= -0.6f;
    return Stereo(v, r);
}

// Largest spectral line away from every multiple of f0 (and above 30 Hz),
// relative to the line at f0, in dB.
double worstNonHarmonicDb(const std::vector<float>& x, float fs, double f0) {
    const int n = 1 << 16;
    const auto mag = meas::magnitudeSpectrum(x.data() + x.size() - n, n);
    const double binHz = fs / n;
    double fund = 0, worst = 0;
    for (size_t k = 0; k < mag.size(); ++k) {
        const double f = k * binHz;
        const double h = std::round(f / f0);
        if (std::fabs(f - f0) < 10.0 * binHz) fund = std::max(fund, mag[k]);
        if (f < 30.0 || std::fabs(f - h * f0) < 15.0 * binHz) continue;
        worst = std::max(worst, mag[k]);
    }
    return meas::toDb(worst / fund);
}

} // namespace

TEST(Drive, OutputDoesNotDependOnBlockSizes) {
    const Stereo in = voiceSignal(1.0f);
    for (int style = kWarmTape; style <= kMetal; ++style) {
        const ModCtl c = ctl(0.4f, 0.7f, 0.6f, style);
        Drive a = prepared(), b = prepared(), r = prepared();
        const Stereo o64 = modrun::run(a, c, in, 64);
        const Stereo o4096 = modrun::run(b, c, in, 4096);
        const Stereo orand = modrun::run(r, c, in, 0, 7, true);
        EXPECT_TRUE(o64.l == o4096.l && o64.r == o4096.r) << "style " << style;
        EXPECT_TRUE(o64.l == orand.l && o64.r == orand.r) << "style " << style;
        // Single frames: every block starts and ends the oversampling pipeline.
        Drive one = prepared();
        const Stereo o1 = modrun::run(one, c, in, 1);
        EXPECT_TRUE(o64.l == o1.l && o64.r == o1.r) << "style " << style;
    }
}

TEST(Drive, SilenceGivesExactSilence) {
    for (int style = kWarmTape; style <= kMetal; ++style)
        for (float drive : {0.0f, 1.0f}) {
            Drive d = prepared();
            const Stereo out = modrun::run(d, ctl(0.5f, drive, 1.0f, style), Stereo(4800), 128);
            for (int i = 0; i < out.size(); ++i) {
                ASSERT_EQ(out.l[static_cast<size_t>(i)], 0.0f) << "style " << style;
                ASSERT_EQ(out.r[static_cast<size_t>(i)], 0.0f) << "style " << style;
            }
        }
}

TEST(Drive, ResetReproducesTheFirstEntry) {
    const Stereo in = voiceSignal(0.5f);
    for (int style = kWarmTape; style <= kMetal; ++style) {
        const ModCtl c = ctl(0.6f, 0.8f, 0.4f, style);
        Drive d = prepared();
        const Stereo first = modrun::run(d, c, in, 256);
        d.reset();
        const Stereo again = modrun::run(d, c, in, 256);
        EXPECT_TRUE(first.l == again.l && first.r == again.r) << "style " << style;
    }
}

TEST(Drive, UpdateAndProcessAllocateNothing) {
    Drive d = prepared();
    Stereo s = voiceSignal(0.05f);
    alloc_hook::CountingScope scope;
    for (int style = -1; style <= 5; ++style)
        for (float k : {0.0f, 0.5f, 1.0f}) {
            d.update(ctl(k, 1.0f - k, k, style));
            d.process(s.l.data(), s.r.data(), s.size());
        }
    EXPECT_EQ(scope.allocations(), 0u);
}

// The three hard shapers at full DRIVE on a 1 kHz sine at 44.1 kHz: with the
// oversampling every non-harmonic line stays 60 dB under the fundamental,
// and far under what the same shaper leaves without it. METAL's comb bank is
// bypassed here: its soft limiter runs at the base rate by design and adds
// aliases of its own.
TEST(Drive, OversamplingKeepsAliasesDown) {
    const float fs = 44100.0f;
    const int n = (1 << 16) + 8192;
    const Stereo in = modrun::mono(sig::sine(fs, 1000.0f, n, 0.5f));
    for (int style : {kCrunch, kFuzz, kMetal}) {
        const ModCtl c = ctl(0.5f, 1.0f, 0.5f, style);
        double db[2];
        for (int factor : {0, 1}) {
            Drive d = prepared(fs);
            d.update(c);
            d.combMix = 0.0f;
            if (factor == 1) d.setOS(1);
            Stereo s = in;
            d.process(s.l.data(), s.r.data(), n);
            db[factor] = worstNonHarmonicDb(s.l, fs, 1000.0);
        }
        EXPECT_LT(db[0], -60.0) << "style " << style;
        EXPECT_LT(db[0], db[1] - 20.0) << "style " << style;
    }
}

// The zero-stuffed sample is scaled by the factor and the first decimated
// output is kept: at low level the output of each factor differs from that
// of 8x only by the anti-alias chains' own responses at 1 kHz (eight
// sections of one LP4 design, four up and four down). Keeping a later
// output would add a fraction of a sample of delay, 0.016 rad or more.
TEST(Drive, OversamplingGainAndTimingAtLowLevel) {
    const int n = 9600;
    const Stereo in = modrun::mono(sig::sine(kFs, 1000.0f, n, 0.001f));
    auto phasor = [&](const std::vector<float>& x) {
        std::complex<double> acc = 0;
        for (int i = n / 2; i < n; ++i) acc += double(x[size_t(i)]) * std::polar(1.0, -2.0 * M_PI * 1000.0 * i / kFs);
        return acc;
    };
    auto chain = [&](int factor) {
        LP4 aa;
        aa.design(kFs * factor, 20000.0f);
        const double w = 2.0 * M_PI * 1000.0 / (kFs * factor);
        const std::complex<double> z1 = std::polar(1.0, -w), z2 = std::polar(1.0, -2.0 * w);
        std::complex<double> h = 1;
        for (const Biquad* b : {&aa.s1, &aa.s2})
            h *= (double(b->b0) + double(b->b1) * z1 + double(b->b2) * z2) /
                 (1.0 + double(b->a1) * z1 + double(b->a2) * z2);
        return std::pow(h, 4);
    };
    std::complex<double> ref;
    for (int factor : {8, 4, 2}) {
        Drive d = prepared();
        d.update(ctl(0.5f, 0.0f, 0.0f, kMetal));
        d.combMix = 0.0f;
        d.setOS(factor);
        Stereo s = in;
        d.process(s.l.data(), s.r.data(), n);
        const std::complex<double> p = phasor(s.l);
        if (factor == 8) {
            ref = p;
            continue;
        }
        const std::complex<double> got = p / ref, expect = chain(factor) / chain(8);
        EXPECT_NEAR(std::abs(got), std::abs(expect), 1e-3) << "factor " << factor;
        EXPECT_NEAR(std::arg(got), std::arg(expect), 2e-3) << "factor " << factor;
    }
}

TEST(Drive, OversamplingFactorPerStyleAndRate) {
    struct Case {
        float fs;
        int style;
        int factor;
    };
    const Case cases[] = {{48000, kWarmTape, 4}, {48000, kTube, 4},  {48000, kCrunch, 8}, {48000, kFuzz, 8},
                          {48000, kMetal, 8},    {48000, -3, 4},     {48000, 9, 8},       {88200, kMetal, 8},
                          {96000, kWarmTape, 2}, {96000, kMetal, 2}, {192000, kFuzz, 2}};
    for (const Case& c : cases) {
        Drive d = prepared(c.fs);
        d.update(ctl(0.5f, 0.5f, 0.5f, c.style));
        EXPECT_EQ(d.osFactor, c.factor) << c.fs << " style " << c.style;
    }
    // Within one factor a style change keeps the anti-alias states.
    Drive d = prepared();
    Stereo s = voiceSignal(0.05f);
    d.update(ctl(0.5f, 0.5f, 0.5f, kWarmTape));
    d.process(s.l.data(), s.r.data(), s.size());
    const float before = d.downFilter[0][3].z1;
    ASSERT_NE(before, 0.0f);
    d.update(ctl(0.5f, 0.5f, 0.5f, kTube));
    EXPECT_EQ(d.downFilter[0][3].z1, before);
    d.update(ctl(0.5f, 0.5f, 0.5f, kCrunch));
    EXPECT_EQ(d.downFilter[0][3].z1, 0.0f);
}

// METAL's combs, seen at low level where the chain is linear: the comb part
// of the output is the comb-free output echoed at each comb delay plus the
// one sample that reading before writing adds, at 0.45 x mix. Each comb is
// looked at with the other two moved far away so that their echoes do not
// overlap it.
TEST(Drive, MetalCombEchoesAtTheirDelays) {
    const int n = 4096;
    struct Case {
        float tone;
        double delay[3];
    };
    const Case cases[] = {
        {0.5f, {52.8, 72.706, 98.894}}, {0.0f, {80.030, 110.201, 149.896}}, {1.0f, {34.835, 47.968, 65.246}}};
    for (const Case& c : cases) {
        const ModCtl k = ctl(c.tone, 0.0f, 0.0f, kMetal);
        Stereo in(n);
        in.l[10] = in.r[10] = 1e-4f;
        Drive noCombs = prepared();
        noCombs.update(k);
        noCombs.combMix = 0.0f;
        Stereo b = in;
        noCombs.process(b.l.data(), b.r.data(), n);
        double auto0 = 0;
        for (int i = 0; i < n; ++i) auto0 += double(b.l[size_t(i)]) * b.l[size_t(i)];
        for (int j = 0; j < 3; ++j) {
            Drive withCombs = prepared();
            withCombs.update(k);
            EXPECT_NEAR(withCombs.combDelay[j], c.delay[j], 0.01) << "TONE " << c.tone << " comb " << j;
            for (int other = 0; other < 3; ++other)
                if (other != j) withCombs.combDelay[other] = 300.0f + 50.0f * other;
            Stereo a = in;
            withCombs.process(a.l.data(), a.r.data(), n);
            const double mix = withCombs.combMix;
            std::vector<double> e(n);
            for (int i = 0; i < n; ++i) e[size_t(i)] = a.l[size_t(i)] - (1.0 - 0.5 * mix) * b.l[size_t(i)];
            auto xcorr = [&](int lag) {
                double s = 0;
                for (int i = lag; i < n; ++i) s += e[size_t(i)] * b.l[size_t(i - lag)];
                return s;
            };
            const double expect = withCombs.combDelay[j] + 1.0;
            int best = static_cast<int>(expect) - 3;
            for (int lag = best; lag <= static_cast<int>(expect) + 3; ++lag)
                if (xcorr(lag) > xcorr(best)) best = lag;
            const double ym = xcorr(best - 1), y0 = xcorr(best), yp = xcorr(best + 1);
            const double delta = 0.5 * (ym - yp) / (ym - 2.0 * y0 + yp);
            const double peakAt = best + delta, height = y0 - 0.25 * (ym - yp) * delta;
            EXPECT_NEAR(peakAt, expect, 0.1) << "TONE " << c.tone << " comb " << j;
            // The cubic read of a fractional delay and the pulse's own tail at
            // the echo lag cost a few per cent.
            EXPECT_NEAR(height / auto0, 0.45 * mix, 0.05 * 0.45 * mix) << "TONE " << c.tone << " comb " << j;
        }
    }
}

TEST(Drive, OutputCarriesNoDc) {
    const int n = static_cast<int>(1.5f * kFs);
    std::vector<float> x = sig::sine(kFs, 200.0f, n, 0.5f);
    for (float& v : x) v += 0.2f;
    const Stereo in = modrun::mono(x);
    for (int style = kWarmTape; style <= kMetal; ++style) {
        Drive d = prepared();
        const Stereo out = modrun::run(d, ctl(0.5f, 0.8f, 1.0f, style), in, 512);
        const int from = n - static_cast<int>(kFs); // a whole number of periods
        double mean = 0;
        for (int i = from; i < n; ++i) mean += out.l[size_t(i)];
        mean /= kFs;
        EXPECT_LT(std::fabs(mean), 1e-3 * meas::rms(out.l.data() + from, n - from)) << "style " << style;
    }
}

// TUBE's curve keeps negative input negative and never turns back, for every
// bias BITE can set and far beyond any drive.
TEST(Drive, TubeCurveStaysNegativeAndMonotonic) {
    for (float bite : {0.0f, 0.5f, 1.0f}) {
        const float bias = 0.22f * (bite + 0.4f);
        float prev = Drive::shapeTube(-400.0f, bias);
        for (float u = -400.0f; u < 0.0f; u += 0.01f) {
            const float y = Drive::shapeTube(u, bias);
            ASSERT_LT(y, 0.0f) << "u " << u << " bias " << bias;
            ASSERT_GE(y, prev) << "u " << u << " bias " << bias;
            prev = y;
        }
        EXPECT_GT(Drive::shapeTube(1.0f, bias), 0.0f);
    }
}

// On a sine TUBE keeps both half-waves on their own side at every DRIVE: a
// fold-over of the negative half would turn much of the fundamental into
// its octave.
TEST(Drive, TubeKeepsBothHalfWaves) {
    const int n = static_cast<int>(0.3f * kFs);
    const Stereo in = modrun::mono(sig::sine(kFs, 200.0f, n, 0.8f));
    for (float drive : {0.0f, 0.25f, 0.5f, 0.75f, 1.0f}) {
        Drive d = prepared();
        const Stereo out = modrun::run(d, ctl(0.5f, drive, 1.0f, kTube), in, 512);
        const float* tail = out.l.data() + n / 2;
        const double h1 = meas::toneAmplitude(tail, n / 2, kFs, 200.0);
        const double h2 = meas::toneAmplitude(tail, n / 2, kFs, 400.0);
        EXPECT_LT(h2, 0.2 * h1) << "DRIVE " << drive;
    }
}

// Combs that start again must not replay what they held when last on.
TEST(Drive, MetalCombsStartFromSilence) {
    Drive d = prepared();
    Stereo loud = voiceSignal(0.3f);
    modrun::run(d, ctl(0.5f, 0.8f, 0.5f, kMetal), loud, 256);
    modrun::run(d, ctl(0.5f, 0.8f, 0.5f, kTube), Stereo(24000), 256);
    // Let every filter have rung out: only the comb lines may still hold audio.
    d.setOS(8);
    for (Biquad& b : d.preLp) b.clear();
    const Stereo out = modrun::run(d, ctl(0.5f, 0.8f, 0.5f, kMetal), Stereo(4800), 256);
    EXPECT_LT(meas::peak(out.l.data(), out.size()), 1e-6);
    EXPECT_LT(meas::peak(out.r.data(), out.size()), 1e-6);
}

// The shapers' curves against their formulas in double precision, over the
// whole range the oversampled signal can take.
TEST(Drive, ShaperCurvesFollowTheirFormulas) {
    std::vector<double> us = {0.0};
    for (double a = 1e-6; a < 2e4; a *= 1.01) {
        us.push_back(a);
        us.push_back(-a);
    }
    for (double u : us) {
        const double crunch = u / std::pow(std::pow(std::fabs(u), 2.5) + 1.0, 0.4);
        EXPECT_NEAR(Drive::shapeCrunch(float(u)), crunch, 1e-6 * std::fabs(crunch) + 1e-12) << u;
        for (double bite : {0.0, 1.0}) {
            const double b = u > 0 ? 1.0 - std::exp(-1.5 * u) : std::exp(1.5 * u) - 1.0;
            const double fuzz = 0.5 * (b + 0.35 * bite * std::fabs(b));
            EXPECT_NEAR(Drive::shapeFuzz(float(u), 0.5f, float(bite)), fuzz, 1e-6 * std::fabs(fuzz) + 1e-12) << u;
        }
    }
    EXPECT_EQ(Drive::shapeCrunch(0.0f), 0.0f);
    EXPECT_EQ(Drive::shapeFuzz(0.0f, 1.0f, 1.0f), 0.0f);
}

// Settings follow the knobs only when one moved by 0.001 or more since the
// last redesign, or the style changed; after a new rate the first block
// redesigns everything for it.
TEST(Drive, RedesignGate) {
    const Stereo in = voiceSignal(0.1f);
    const ModCtl base = ctl(0.5f, 0.5f, 0.5f, kMetal);
    auto runAfter = [&](std::initializer_list<float> tones) {
        Drive d = prepared();
        d.update(base);
        for (float t : tones) d.update(ctl(t, 0.5f, 0.5f, kMetal));
        Stereo s = in;
        d.process(s.l.data(), s.r.data(), s.size());
        return s.l;
    };
    const auto ref = runAfter({});
    EXPECT_EQ(runAfter({0.5009f}), ref);
    EXPECT_EQ(runAfter({0.4992f}), ref);
    EXPECT_NE(runAfter({0.5011f}), ref);
    EXPECT_NE(runAfter({0.5006f, 0.5012f}), ref); // measured from the last redesign, not the last block

    Drive moved = prepared();
    moved.update(base);
    moved.init(96000.0f);
    Drive fresh = prepared(96000.0f);
    const Stereo a = modrun::run(moved, base, in, 128), b = modrun::run(fresh, base, in, 128);
    EXPECT_EQ(moved.osFactor, 2);
    EXPECT_TRUE(a.l == b.l && a.r == b.r);
}
