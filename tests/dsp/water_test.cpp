#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "AllocCounter.h"
#include "Measure.h"
#include "ModuleRunUtil.h"
#include "TestSignals.h"
#include "Water.h"

using namespace fxp;
using modrun::ctl;
using modrun::Stereo;

namespace {

constexpr float kFs = 48000.0f;
enum { kPool = 0, kDeepSea, kNextRoom };

Water prepared(float fs = kFs) {
    Water w;
    w.init(fs);
    return w;
}

Stereo voiceSignal(float seconds) {
    sig::VoiceOptions vo;
    vo.amp = 0.5f;
    auto v = sig::voice(kFs, sig::melodyInKey(5, 0, 2, 9), vo);
    v.resize(static_cast<size_t>(seconds * kFs));
    auto r = sig::whiteNoise(static_cast<int>(v.size()), 5, 0.2f);
    return Stereo(v, r);
}

// Runs one update, then freezes every LFO at the given phases and processes
// the whole signal in one call.
Stereo frozen(Water& w, const ModCtl& c, Stereo s, float sweep, float wobble = 0.0f, float flutter = 0.0f,
              bool withMotion = true) {
    w.update(c);
    if (!withMotion) w.motionDepth = 0.0f;
    w.sweepRate = 0.0f;
    w.sweepPhase = sweep;
    w.wobblePhase = wobble;
    w.flutterPhase = flutter;
    w.process(s.l.data(), s.r.data(), s.size());
    return s;
}

std::vector<double> magnitude(const std::vector<float>& ir) {
    std::vector<std::complex<double>> a(ir.begin(), ir.end());
    meas::fft(a);
    std::vector<double> m(a.size() / 2 + 1);
    for (size_t k = 0; k < m.size(); ++k) m[k] = std::abs(a[k]);
    return m;
}

double sectionMag(const Biquad& b, double w) {
    const std::complex<double> z1 = std::polar(1.0, -w), z2 = std::polar(1.0, -2.0 * w);
    const double b0 = b.b0, b1 = b.b1, b2 = b.b2, a1 = b.a1, a2 = b.a2;
    return std::abs((b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2));
}

// Frequency above the swept pair's top where it has fallen 24 dB below it;
// the fixed low peak and sub high-pass are divided out of the response.
double edgeHz(const std::vector<float>& ir, const Biquad& lowPeak, const Biquad& subHp) {
    auto mag = magnitude(ir);
    const double n = 2.0 * (mag.size() - 1);
    for (size_t k = 1; k < mag.size(); ++k) {
        const double w = 2.0 * M_PI * double(k) / n;
        mag[k] /= sectionMag(lowPeak, w) * sectionMag(subHp, w);
    }
    mag[0] = 0.0;
    const size_t top = static_cast<size_t>(std::max_element(mag.begin(), mag.end()) - mag.begin());
    const double edge = mag[top] * std::pow(10.0, -24.0 / 20.0);
    size_t b = top;
    while (b + 1 < mag.size() && mag[b] > edge) ++b;
    return (b - 1 + (mag[b - 1] - edge) / (mag[b - 1] - mag[b])) * kFs / n;
}

std::complex<double> phasor(const std::vector<float>& x, int from, double hz) {
    std::complex<double> acc = 0;
    for (size_t i = static_cast<size_t>(from); i < x.size(); ++i)
        acc += double(x[i]) * std::polar(1.0, -2.0 * M_PI * hz * double(i) / kFs);
    return acc;
}

} // namespace

TEST(Water, OutputDoesNotDependOnBlockSizes) {
    const Stereo in = voiceSignal(1.5f);
    for (int style = kPool; style <= kNextRoom; ++style) {
        const ModCtl c = ctl(0.4f, 0.6f, 0.8f, style);
        Water a = prepared(), b = prepared(), r = prepared();
        const Stereo o64 = modrun::run(a, c, in, 64);
        const Stereo o4096 = modrun::run(b, c, in, 4096);
        const Stereo orand = modrun::run(r, c, in, 0, 3, true);
        EXPECT_TRUE(o64.l == o4096.l && o64.r == o4096.r) << "style " << style;
        EXPECT_TRUE(o64.l == orand.l && o64.r == orand.r) << "style " << style;
    }
}

TEST(Water, SilenceGivesExactSilence) {
    for (int style = kPool; style <= kNextRoom; ++style) {
        Water w = prepared();
        const Stereo out = modrun::run(w, ctl(0.5f, 1.0f, 1.0f, style), Stereo(9600), 128);
        for (int i = 0; i < out.size(); ++i) {
            ASSERT_EQ(out.l[size_t(i)], 0.0f) << "style " << style;
            ASSERT_EQ(out.r[size_t(i)], 0.0f) << "style " << style;
        }
    }
}

// The engine's clearing restarts everything but the LFO phases, so a fresh
// module handed only those phases reproduces the re-entry exactly; NEXT ROOM,
// which neither sweeps nor wobbles, repeats its first entry.
TEST(Water, ReentryRestartsAllButTheLfoPhases) {
    const Stereo in = voiceSignal(0.8f);
    for (int style = kPool; style <= kNextRoom; ++style) {
        const ModCtl c = ctl(0.5f, 0.5f, 0.7f, style);
        Water w = prepared();
        const Stereo first = modrun::run(w, c, in, 256);
        engineClear(w);
        Water fresh = prepared();
        fresh.sweepPhase = w.sweepPhase;
        fresh.wobblePhase = w.wobblePhase;
        fresh.flutterPhase = w.flutterPhase;
        const Stereo again = modrun::run(w, c, in, 256);
        const Stereo ref = modrun::run(fresh, c, in, 256);
        EXPECT_TRUE(again.l == ref.l && again.r == ref.r) << "style " << style;
        EXPECT_EQ(again.l == first.l, style == kNextRoom) << "style " << style;
    }
}

TEST(Water, UpdateAndProcessAllocateNothing) {
    Water w = prepared();
    Stereo s = voiceSignal(0.05f);
    alloc_hook::CountingScope scope;
    for (int style = -1; style <= 3; ++style)
        for (float k : {0.0f, 0.5f, 1.0f}) {
            w.update(ctl(k, 1.0f - k, k, style));
            w.process(s.l.data(), s.r.data(), s.size());
        }
    EXPECT_EQ(scope.allocations(), 0u);
}

// With the LFO held, the swept corner of each channel sits at
// cutoff x (1 + cutMod x sin(2 pi p + offset)), the right channel 1.3 rad on;
// DEPTH moves it by 2^2.2 from one end to the other.
TEST(Water, SweepCornerAndDepth) {
    const int n = 1 << 15;
    Stereo imp(n);
    imp.l[0] = imp.r[0] = 1.0f;
    auto edges = [&](const ModCtl& c, float p, double& l, double& r) {
        Water w = prepared();
        // The modulated delay is left out: its cubic read shades the top a
        // little, and it has its own test.
        const Stereo out = frozen(w, c, imp, p, 0.0f, 0.0f, false);
        l = edgeHz(out.l, w.lowPeak[0], w.subHp[0]);
        r = edgeHz(out.r, w.lowPeak[1], w.subHp[1]);
    };
    double l0, r0, l, r;
    for (const float motion : {0.0f, 1.0f}) {
        const ModCtl c = ctl(0.5f, 0.5f, motion, kPool);
        const double mod = 0.12 + 0.3 * motion;
        // At p = 0 the left corner is the centre corner.
        edges(c, 0.0f, l0, r0);
        EXPECT_NEAR(r0 / l0, 1.0 + mod * std::sin(1.3), 0.015) << "MOTION " << motion;
        for (const float p : {0.25f, 0.75f}) {
            edges(c, p, l, r);
            const double a = 2.0 * M_PI * p;
            EXPECT_NEAR(l / l0, 1.0 + mod * std::sin(a), 0.015) << "MOTION " << motion << " p " << p;
            EXPECT_NEAR(r / l0, 1.0 + mod * std::sin(a + 1.3), 0.015) << "MOTION " << motion << " p " << p;
        }
    }
    double deep, shallow;
    edges(ctl(1.0f, 0.5f, 0.0f, kDeepSea), 0.0f, deep, r);
    edges(ctl(0.0f, 0.5f, 0.0f, kDeepSea), 0.0f, shallow, r);
    EXPECT_NEAR(shallow / deep, std::exp2(2.2), 0.03 * std::exp2(2.2));
}

// NEXT ROOM adds, to the filtered signal y, reflMix x (0.6 y[n-a] + 0.4 y[n-b]
// + 0.25 y[n-c]) with the taps whole samples: trunc(seconds x rate).
TEST(Water, NextRoomReflectionTaps) {
    struct Case {
        float fs;
        int taps[2][3];
    };
    const Case cases[] = {{48000.0f, {{465, 1185, 2064}, {628, 1406, 2064}}},
                          {44100.0f, {{427, 1089, 1896}, {577, 1292, 1896}}}};
    for (const Case& k : cases)
        for (const float motion : {0.0f, 1.0f}) {
            const ModCtl c = ctl(0.5f, 0.5f, motion, kNextRoom);
            const int n = 4096;
            Stereo in(n);
            in.l[0] = in.r[0] = 1.0f;
            Water a = prepared(k.fs), b = prepared(k.fs);
            a.update(c);
            b.update(c);
            b.reflMix = 0.0f;
            Stereo oa = in, ob = in;
            a.process(oa.l.data(), oa.r.data(), n);
            b.process(ob.l.data(), ob.r.data(), n);
            const double mix = 0.25 + 0.5 * motion;
            EXPECT_NEAR(a.reflMix, mix, 1e-6);
            for (int ch = 0; ch < 2; ++ch) {
                const auto& ya = ch == 0 ? oa.l : oa.r;
                const auto& yb = ch == 0 ? ob.l : ob.r;
                const double peak = meas::peak(yb.data(), n);
                auto at = [&](int i) { return i < 0 ? 0.0 : double(yb[size_t(i)]); };
                double worst = 0;
                for (int i = 0; i < n; ++i) {
                    const double expect = at(i) + mix * (0.6 * at(i - k.taps[ch][0]) + 0.4 * at(i - k.taps[ch][1]) +
                                                         0.25 * at(i - k.taps[ch][2]));
                    worst = std::max(worst, std::fabs(ya[size_t(i)] - expect));
                }
                EXPECT_LT(worst, 1e-6 * peak) << k.fs << " Hz ch " << ch << " MOTION " << motion;
            }
        }
}

// The modulated delay, with the LFO held: D = 2 + depth/2 x (1 + sin(slow))
// + depth/4 x sin(fast) samples after the sample just written, and never
// less than 2.
TEST(Water, MotionDelayLengthAndFloor) {
    struct Case {
        int style;
        float motion, wobble, flutter;
        double left, right;
    };
    const double md1 = 0.0012 * kFs * 0.25, md2 = 0.0022 * kFs;
    const Case cases[] = {
        {kPool, 0.25f, 0.0f, 0.0f, 2 + 0.5 * md1, 2 + 0.5 * md1 * (1 + std::sin(2.1))},
        {kDeepSea, 1.0f, 0.0f, 0.0f, 2 + 0.5 * md2, 2 + 0.5 * md2 * (1 + std::sin(2.1))},
        {kDeepSea, 1.0f, 0.25f, 0.25f, 2 + md2 + 0.25 * md2, 2 + 0.5 * md2 * (1 + std::cos(2.1)) + 0.25 * md2},
        // Below the floor on the left; the right one is still above it.
        {kDeepSea, 1.0f, 0.75f, 0.75f, 2.0, 2 + 0.5 * md2 * (1 - std::cos(2.1)) - 0.25 * md2},
    };
    const int n = 9600;
    const double hz = 150.0;
    const Stereo in = modrun::mono(sig::sine(kFs, static_cast<float>(hz), n, 0.3f));
    for (const Case& c : cases) {
        const ModCtl k = ctl(0.5f, 0.5f, c.motion, c.style);
        Water a = prepared(), b = prepared();
        const Stereo oa = frozen(a, k, in, 0.0f, c.wobble, c.flutter);
        const Stereo ob = frozen(b, k, in, 0.0f, c.wobble, c.flutter, false);
        for (int ch = 0; ch < 2; ++ch) {
            const auto ratio = phasor(ch ? oa.r : oa.l, n / 2, hz) / phasor(ch ? ob.r : ob.l, n / 2, hz);
            const double delay = -std::arg(ratio) * kFs / (2.0 * M_PI * hz);
            EXPECT_NEAR(delay, ch ? c.right : c.left, 0.02) << "style " << c.style << " ch " << ch;
            EXPECT_NEAR(std::abs(ratio), 1.0, 1e-3);
        }
    }
}

// Over several LFO periods at full MOTION the modulated delay moves smoothly:
// a low tone comes out with no sample step larger than a sine of its level
// and (slightly Doppler-shifted) pitch can make.
TEST(Water, MotionDelayHasNoJumps) {
    const int n = static_cast<int>(8.0f * kFs);
    const float hz = 100.0f;
    const Stereo in = modrun::mono(sig::sine(kFs, hz, n, 0.3f));
    for (int style : {kPool, kDeepSea}) {
        Water w = prepared();
        const Stereo out = modrun::run(w, ctl(0.5f, 0.5f, 1.0f, style), in, 128);
        for (int ch = 0; ch < 2; ++ch) {
            const auto& y = ch ? out.r : out.l;
            const int from = static_cast<int>(0.2f * kFs);
            const double peak = meas::peak(y.data() + from, n - from);
            const double step = meas::maxStep(y.data() + from, n - from);
            EXPECT_LT(step, 1.15 * peak * 2.0 * M_PI * hz / kFs) << "style " << style << " ch " << ch;
        }
    }
}

// The swept filters are designed on the first frame and then every 33rd:
// a corner change made after 10 frames is heard from frame 33 on, not sooner.
TEST(Water, SweepRedesignEvery33Frames) {
    const int n = 200;
    const Stereo in = modrun::mono(sig::whiteNoise(n, 11, 0.5f));
    for (int restart = 0; restart < 2; ++restart) {
        Water a = prepared(), b = prepared();
        if (restart) {
            // The count also restarts on re-entry.
            Stereo warm = voiceSignal(0.01f);
            modrun::run(a, ctl(0.5f, 0.5f, 0.0f, kPool), warm, 100);
            modrun::run(b, ctl(0.5f, 0.5f, 0.0f, kPool), warm, 100);
            engineClear(a);
            engineClear(b);
        }
        Stereo sa = in, sb = in;
        a.update(ctl(0.5f, 0.5f, 0.0f, kPool));
        b.update(ctl(0.5f, 0.5f, 0.0f, kPool));
        a.process(sa.l.data(), sa.r.data(), 10);
        b.process(sb.l.data(), sb.r.data(), 10);
        a.update(ctl(0.5f, 0.5f, 0.0f, kPool));
        b.update(ctl(0.1f, 0.5f, 0.0f, kPool));
        a.process(sa.l.data() + 10, sa.r.data() + 10, n - 10);
        b.process(sb.l.data() + 10, sb.r.data() + 10, n - 10);
        for (int i = 0; i < 33; ++i) ASSERT_EQ(sa.l[size_t(i)], sb.l[size_t(i)]) << i;
        EXPECT_NE(sa.l[33], sb.l[33]);
    }
}

// Stages that write their lines only while running start from silence when
// they are switched on again.
TEST(Water, SwitchedOnStagesStartFromSilence) {
    struct Case {
        ModCtl on, off;
    };
    const Case cases[] = {{ctl(0.5f, 0.5f, 1.0f, kPool), ctl(0.5f, 0.5f, 0.0f, kPool)},
                          {ctl(0.5f, 0.5f, 1.0f, kDeepSea), ctl(0.5f, 0.5f, 0.0f, kDeepSea)},
                          {ctl(0.5f, 0.5f, 0.5f, kNextRoom), ctl(0.5f, 0.5f, 0.5f, kPool)}};
    for (const Case& c : cases) {
        Water w = prepared();
        modrun::run(w, c.on, voiceSignal(0.3f), 256);
        // Long enough for every filter to ring out; the lines keep their audio.
        modrun::run(w, c.off, Stereo(24000), 256);
        const Stereo out = modrun::run(w, c.on, Stereo(4800), 256);
        EXPECT_LT(meas::peak(out.l.data(), out.size()), 1e-9) << "style " << c.on.style;
        EXPECT_LT(meas::peak(out.r.data(), out.size()), 1e-9) << "style " << c.on.style;
    }
}
