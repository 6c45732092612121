#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <vector>

#include "AllocCounter.h"
#include "Measure.h"
#include "ModuleRunUtil.h"
#include "Phone.h"
#include "TestSignals.h"

using namespace fxp;
using modrun::ctl;
using modrun::Stereo;

namespace {

constexpr float kFs = 48000.0f;
enum { kLandline = 0, kCellular, kWalkie, kVintage };

Phone prepared(float fs = kFs) {
    Phone p;
    enginePrepare(p, fs);
    return p;
}

Stereo voiceSignal(float seconds) {
    sig::VoiceOptions vo;
    vo.amp = 0.4f;
    auto v = sig::voice(kFs, sig::melodyInKey(0, 0, 2, 3), vo);
    v.resize(static_cast<size_t>(seconds * kFs));
    auto r = v;
    for (size_t i = 0; i < r.size(); ++i) r[i] *= 0.7f; // a different right channel
    return Stereo(v, r);
}

// Magnitude (linear) of the module's response at bin k of an n-point FFT of
// its impulse response, for a small impulse on both channels.
std::vector<double> impulseMagnitude(Phone& p, const ModCtl& c, int n, float amp) {
    Stereo s(n);
    s.l[0] = s.r[0] = amp;
    s = modrun::run(p, c, s, 4096);
    std::vector<std::complex<double>> a(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) a[static_cast<size_t>(i)] = s.l[static_cast<size_t>(i)] / amp;
    meas::fft(a);
    std::vector<double> mag(static_cast<size_t>(n / 2 + 1));
    for (size_t k = 0; k < mag.size(); ++k) mag[k] = std::abs(a[k]);
    return mag;
}

double sectionMag(const Biquad& b, double w) {
    const std::complex<double> z1 = std::polar(1.0, -w), z2 = std::polar(1.0, -2.0 * w);
    const double b0 = b.b0, b1 = b.b1, b2 = b.b2, a1 = b.a1, a2 = b.a2;
    return std::abs((b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2));
}

} // namespace

// Blocks of 64, of 4096 and of random sizes (with empty calls between them)
// give the same output.
TEST(Phone, OutputDoesNotDependOnBlockSizes) {
    const Stereo in = voiceSignal(1.5f);
    const ModCtl cases[] = {ctl(0.5f, 0.55f, 0.3f, kLandline), ctl(0.2f, 0.8f, 1.0f, kCellular),
                            ctl(0.9f, 0.1f, 0.6f, kWalkie), ctl(0.5f, 0.5f, 0.5f, kVintage)};
    for (const ModCtl& c : cases) {
        Phone a = prepared(), b = prepared(), r = prepared();
        const Stereo o64 = modrun::run(a, c, in, 64);
        const Stereo o4096 = modrun::run(b, c, in, 4096);
        const Stereo orand = modrun::run(r, c, in, 0, 99, true);
        EXPECT_TRUE(o64.l == o4096.l && o64.r == o4096.r) << "style " << c.style;
        EXPECT_TRUE(o64.l == orand.l && o64.r == orand.r) << "style " << c.style;
    }
}

// On silence all that comes out is the line noise: the same sample on both
// channels, from the generator seeded 1234, drawn once per frame and twice
// more before it on the frames that decide a dropout.
TEST(Phone, SilenceGivesOnlyTheSeededLineNoise) {
    struct Case {
        ModCtl c;
        float noisePeak;
        bool dropouts;
    };
    const Case cases[] = {{ctl(0.5f, 0.55f, 0.0f, kLandline), 0.0f, false},
                          {ctl(0.5f, 0.55f, 0.3f, kLandline), 0.00045f, false},
                          {ctl(0.5f, 0.5f, 0.5f, kWalkie), 0.009f, false},
                          {ctl(0.5f, 0.5f, 1.0f, kCellular), 0.0015f, true},
                          {ctl(0.5f, 0.5f, 0.5f, kCellular), 0.00075f, false}};
    const int n = static_cast<int>(kFs); // several dropout decisions
    for (const Case& k : cases) {
        Phone p = prepared();
        const Stereo out = modrun::run(p, k.c, Stereo(n), 128);
        Xorshift32 rng{1234u};
        int count = 0;
        for (int i = 0; i < n; ++i) {
            if (k.dropouts) {
                const int c = count--;
                if (c < 2) {
                    count = static_cast<int>(kFs * (0.03f + 0.25f * rng.uniform()));
                    rng.uniform();
                }
            }
            const float z = k.noisePeak * (2.0f * rng.uniform() - 1.0f);
            ASSERT_EQ(out.l[static_cast<size_t>(i)], out.r[static_cast<size_t>(i)]) << i;
            ASSERT_NEAR(out.l[static_cast<size_t>(i)], z, 1e-6f * k.noisePeak)
                << "style " << k.c.style << " frame " << i;
        }
        if (k.noisePeak == 0.0f) {
            for (float v : out.l) ASSERT_EQ(v, 0.0f);
        }
    }
}

// After the engine's clearing everything restarts except the noise
// generator and the dropout countdown: a fresh module given only those two
// reproduces the re-entry exactly.
TEST(Phone, ReentryRestartsAllButTheNoiseSequence) {
    const Stereo in = voiceSignal(1.0f);
    const ModCtl cases[] = {ctl(0.5f, 0.55f, 0.0f, kLandline), ctl(0.3f, 0.6f, 0.4f, kWalkie),
                            ctl(0.5f, 0.5f, 1.0f, kCellular)};
    for (const ModCtl& c : cases) {
        Phone p = prepared();
        const Stereo first = modrun::run(p, c, in, 256);
        engineClear(p);
        Phone fresh = prepared();
        fresh.noiseRng = p.noiseRng;
        fresh.dropoutCount = p.dropoutCount;
        const Stereo again = modrun::run(p, c, in, 256);
        const Stereo ref = modrun::run(fresh, c, in, 256);
        EXPECT_TRUE(again.l == ref.l && again.r == ref.r) << "style " << c.style;
        // Without noise the re-entry is the first entry.
        EXPECT_EQ(again.l == first.l, p.noiseAmount == 0.0f) << "style " << c.style;
    }
}

TEST(Phone, UpdateAndProcessAllocateNothing) {
    Phone p = prepared();
    const Stereo in = voiceSignal(0.1f);
    Stereo s = in;
    alloc_hook::CountingScope scope;
    for (int style = -1; style <= 4; ++style)
        for (float k : {0.0f, 0.5f, 1.0f}) {
            p.update(ctl(k, 1.0f - k, k, style));
            p.process(s.l.data(), s.r.data(), s.size());
        }
    EXPECT_EQ(scope.allocations(), 0u);
}

// LANDLINE at low level (below the compressor threshold, no crusher, no
// noise): the line's filters at their stated corners times the fixed make-up
// and clipper gain.
TEST(Phone, LandlineAtLowLevelMatchesItsFilters) {
    const float tone = 0.5f, squeeze = 0.55f;
    Phone p = prepared();
    const int n = 1 << 15;
    const auto mag = impulseMagnitude(p, ctl(tone, squeeze, 0.0f, kLandline), n, 1e-3f);

    const float t = std::exp2((tone - 0.5f) * 1.4f), q = 1.0f + 1.1f * squeeze;
    HP4 hp;
    LP4 lp;
    Biquad p1, p2;
    hp.design(kFs, 300.0f * t * q);
    lp.design(kFs, 3400.0f * t / q);
    p1.peaking(kFs, 1000.0f * t, 1.4f, 4.0f * (0.6f + 0.6f * squeeze));
    p2.peaking(kFs, 2500.0f * t, 2.0f, 2.5f);
    const double ratio = 1.5 + 7.0 * squeeze;
    const double gain = std::pow(10.0, (ratio - 1.0) * 2.2 / 20.0) * 1.6 * std::pow(10.0, 4.0 / 40.0);
    for (int k = 1; k < n / 2; ++k) {
        const double f = k * kFs / n;
        if (f < 50.0 || f > 12000.0) continue;
        const double w = 2.0 * M_PI * f / kFs;
        const double expect = gain * sectionMag(hp.s1, w) * sectionMag(hp.s2, w) * sectionMag(lp.s1, w) *
                              sectionMag(lp.s2, w) * sectionMag(p1, w) * sectionMag(p2, w);
        ASSERT_NEAR(meas::toDb(mag[static_cast<size_t>(k)]), meas::toDb(expect), 0.3) << f << " Hz";
    }
}

// TONE slides the whole line: both edges of the band move by 2^(+-0.7).
TEST(Phone, ToneMovesTheBandByItsFactor) {
    const int n = 1 << 16;
    auto edges = [&](float tone, double& lo, double& hi) {
        Phone p = prepared();
        const auto mag = impulseMagnitude(p, ctl(tone, 0.55f, 0.0f, kLandline), n, 1e-3f);
        const size_t top = static_cast<size_t>(std::max_element(mag.begin(), mag.end()) - mag.begin());
        const double edge = mag[top] * 0.1; // 20 dB down from the band's top
        size_t a = top, b = top;
        while (a > 1 && mag[a] > edge) --a;
        while (b + 1 < mag.size() && mag[b] > edge) ++b;
        // Linear interpolation of the crossing between bins.
        lo = (a + (edge - mag[a]) / (mag[a + 1] - mag[a])) * kFs / n;
        hi = (b - 1 + (mag[b - 1] - edge) / (mag[b - 1] - mag[b])) * kFs / n;
    };
    double lo0, hi0, lo, hi;
    edges(0.5f, lo0, hi0);
    for (float tone : {0.0f, 1.0f}) {
        edges(tone, lo, hi);
        const double factor = std::exp2((tone - 0.5) * 1.4);
        EXPECT_NEAR(lo / lo0, factor, 0.005 * factor) << "TONE " << tone;
        // The upper edge lies where the bilinear design compresses the slope
        // slightly more at the higher setting (about 1.6 % at TONE 100).
        EXPECT_NEAR(hi / hi0, factor, 0.025 * factor) << "TONE " << tone;
    }
}

// Above -30 dB at the detector the output rises by 1/ratio dB per dB,
// below it by 1 dB per dB (make-up only).
TEST(Phone, CompressorStaticSlope) {
    const int n = static_cast<int>(0.4f * kFs);
    auto outDb = [&](float squeeze, float amp) {
        Phone p = prepared();
        const Stereo out =
            modrun::run(p, ctl(0.5f, squeeze, 0.0f, kLandline), modrun::mono(sig::sine(kFs, 1000.0f, n, amp)), 512);
        const int tail = n / 2;
        return meas::toDb(meas::toneAmplitude(out.l.data() + tail, tail, kFs, 1000.0));
    };
    struct Case {
        float squeeze;
        double ratio;
    };
    for (const Case c : {Case{0.0f, 1.5}, Case{0.5f, 5.0}, Case{1.0f, 8.5}}) {
        // Detector at 1 kHz sees about 3.2 x the input amplitude (two channels, presence boost).
        const double above = (outDb(c.squeeze, 0.08f) - outDb(c.squeeze, 0.02f)) / meas::toDb(4.0);
        const double below = (outDb(c.squeeze, 0.002f) - outDb(c.squeeze, 0.0005f)) / meas::toDb(4.0);
        EXPECT_NEAR(above, 1.0 / c.ratio, 0.02) << "SQUEEZE " << c.squeeze;
        EXPECT_NEAR(below, 1.0, 0.01) << "SQUEEZE " << c.squeeze;
    }
}

// CELLULAR dropouts over a minute: about (DIRT - 0.5) / 2 of the time the
// level sits 22 dB down (x 0.08); at DIRT 0.55 and below there are none.
TEST(Phone, CellularDropoutShareAndDepth) {
    const int n = static_cast<int>(60.0f * kFs);
    const Stereo in = modrun::mono(sig::sine(kFs, 1000.0f, n, 0.1f));
    const int win = 480;
    struct Case {
        float dirt;
        double share;
    };
    for (const Case c : {Case{1.0f, 0.25}, Case{0.8f, 0.15}, Case{0.55f, 0.0}}) {
        Phone p = prepared();
        const Stereo out = modrun::run(p, ctl(0.5f, 0.55f, c.dirt, kCellular), in, 1024);
        std::vector<double> lv;
        for (int i = 0; i + win <= n; i += win) lv.push_back(meas::rms(out.l.data() + i, win));
        std::vector<double> sorted = lv;
        std::sort(sorted.begin(), sorted.end());
        const double full = sorted[sorted.size() * 95 / 100];
        int low = 0, deep = 0;
        double deepDb = 0;
        for (double v : lv) {
            const double db = meas::toDb(v / full);
            if (db < -11.0) ++low;
            if (db < -18.0) {
                ++deep;
                deepDb += db;
            }
        }
        // About 390 decisions a minute: 3 sigma of the share is about 0.07.
        EXPECT_NEAR(static_cast<double>(low) / lv.size(), c.share, 0.07) << "DIRT " << c.dirt;
        if (c.share == 0.0) {
            EXPECT_EQ(low, 0);
        } else {
            ASSERT_GT(deep, 0);
            EXPECT_NEAR(deepDb / deep, meas::toDb(0.08), 1.0) << "DIRT " << c.dirt;
        }
    }
}

// Settings follow the knobs only when one moved by 0.001 or more since the
// last redesign, or the style changed; a new rate redesigns everything.
TEST(Phone, RedesignGate) {
    const Stereo in = voiceSignal(0.1f);
    const ModCtl base = ctl(0.5f, 0.55f, 0.0f, kLandline);
    auto runAfter = [&](std::initializer_list<ModCtl> moves) {
        Phone p = prepared();
        p.update(base);
        for (const ModCtl& c : moves) p.update(c);
        Stereo s = in;
        p.process(s.l.data(), s.r.data(), s.size());
        return s.l;
    };
    const auto ref = runAfter({});
    EXPECT_EQ(runAfter({ctl(0.5009f, 0.55f, 0.0f, kLandline)}), ref);
    EXPECT_EQ(runAfter({ctl(0.5f, 0.5491f, 0.0009f, kLandline)}), ref);
    EXPECT_NE(runAfter({ctl(0.5011f, 0.55f, 0.0f, kLandline)}), ref);
    EXPECT_NE(runAfter({ctl(0.5006f, 0.55f, 0.0f, kLandline), ctl(0.5012f, 0.55f, 0.0f, kLandline)}), ref);
    // Out-of-range styles act as the nearest one, but a change of the raw
    // value still redesigns.
    EXPECT_EQ(runAfter({ctl(0.5f, 0.55f, 0.0f, -2)}), ref);
    Phone a = prepared(), b = prepared();
    const Stereo v3 = modrun::run(a, ctl(0.5f, 0.55f, 0.3f, kVintage), in, 128);
    const Stereo v7 = modrun::run(b, ctl(0.5f, 0.55f, 0.3f, 7), in, 128);
    EXPECT_TRUE(v3.l == v7.l && v3.r == v7.r);

    Phone moved = prepared();
    moved.update(base);
    enginePrepare(moved, 44100.0f);
    Phone fresh = prepared(44100.0f);
    const Stereo m = modrun::run(moved, base, in, 128), f = modrun::run(fresh, base, in, 128);
    EXPECT_TRUE(m.l == f.l && m.r == f.r);
}
