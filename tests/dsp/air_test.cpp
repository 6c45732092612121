// AIR: block-size invariance, silence, re-entry, no allocation, the shelf
// cascade at full boost, ducking on sibilance and the exciter.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "Air.h"
#include "AllocCounter.h"
#include "ModuleRunUtil.h"
#include "Measure.h"
#include "TestSignals.h"

namespace {

constexpr float kFs = 48000.0f;

using Buf = std::vector<float>;

// A stereo voice with a little different breath on each side, plus a
// sibilant burst, so that the detector, the ducking and the exciter all act.
struct Stereo {
    Buf l, r;
};
Stereo testVoice(int frames) {
    sig::VoiceOptions vo;
    vo.breath = 0.05f;
    Buf v = sig::voice(kFs, sig::melodyInKey(2, 0, 2, 11), vo);
    v.resize(static_cast<size_t>(frames), 0.0f);
    const Buf hiss = sig::whiteNoise(frames, 5, 0.2f);
    const Buf s = sig::sine(kFs, 6500.0f, frames, 0.25f);
    Stereo st{v, v};
    for (int i = 0; i < frames; ++i) {
        const bool burst = i > frames / 3 && i < frames / 2;
        st.l[i] += burst ? s[i] : 0.0f;
        st.r[i] += 0.5f * hiss[i] * (burst ? 1.0f : 0.1f);
    }
    return st;
}

Stereo runAir(const fxp::ModCtl& c, Stereo in, const std::vector<int>& blocks) {
    fxp::Air air;
    fxp::enginePrepare(air, kFs);
    modrun::run(air, c, in.l, in.r, blocks);
    return in;
}

const fxp::ModCtl kCtls[] = {
    modrun::ctl(0.5f, 0.8f, 0.7f, 0), modrun::ctl(0.1f, 1.0f, 1.0f, 1), modrun::ctl(0.9f, 0.6f, 0.4f, 2),
    modrun::ctl(0.5f, 0.5f, 0.5f, 7), // beyond the last style: BREATH
};

TEST(Air, OutputIndependentOfBlockSizes) {
    const int frames = 48000;
    const Stereo in = testVoice(frames);
    // Only valid styles: an out-of-range style never matches the clamped
    // style kept by the redesign gate, so it redesigns at every block.
    for (int j = 0; j < 3; ++j) {
        const fxp::ModCtl& c = kCtls[j];
        const Stereo a = runAir(c, in, modrun::fixedBlocks(frames, 64));
        const Stereo b = runAir(c, in, modrun::fixedBlocks(frames, 4096));
        const Stereo d = runAir(c, in, modrun::randomBlocks(frames, 1234));
        ASSERT_GT(meas::rms(a.l.data(), frames), 0.01);
        EXPECT_EQ(a.l, b.l) << "style " << c.style;
        EXPECT_EQ(a.r, b.r) << "style " << c.style;
        EXPECT_EQ(a.l, d.l) << "style " << c.style;
        EXPECT_EQ(a.r, d.r) << "style " << c.style;
    }
}

TEST(Air, SilenceGivesExactSilenceAndFullBoost) {
    for (const fxp::ModCtl& c : kCtls) {
        fxp::Air air;
        fxp::enginePrepare(air, kFs);
        Buf l(24000, 0.0f), r(24000, 0.0f);
        modrun::run(air, c, l, r, 100);
        for (size_t i = 0; i < l.size(); ++i) ASSERT_TRUE(l[i] == 0.0f && r[i] == 0.0f) << "frame " << i;
        EXPECT_NEAR(air.boostDb, air.maxBoostDb, 1e-3f);
    }
}

TEST(Air, ReentryAfterClearRepeatsFirstEntry) {
    const int frames = 24000;
    const Stereo in = testVoice(frames);
    for (const fxp::ModCtl& c : kCtls) {
        const Stereo fresh = runAir(c, in, modrun::fixedBlocks(frames, 128));

        fxp::Air air;
        fxp::enginePrepare(air, kFs);
        Stereo first = testVoice(frames);
        std::reverse(first.l.begin(), first.l.end());
        modrun::run(air, modrun::ctl(1.0f - c.k0, 1.0f, 1.0f, (c.style + 1) % 3), first.l, first.r, 77);
        fxp::engineClear(air);
        Stereo again = in;
        modrun::run(air, c, again.l, again.r, 128);
        EXPECT_EQ(again.l, fresh.l) << "style " << c.style;
        EXPECT_EQ(again.r, fresh.r) << "style " << c.style;
    }
}

TEST(Air, UpdateAndProcessAllocateNothing) {
    fxp::Air air;
    fxp::enginePrepare(air, kFs);
    Stereo in = testVoice(8192);
    alloc_hook::CountingScope scope;
    int pos = 0;
    for (int b = 0; b < 64; ++b) {
        air.update(kCtls[b % 4]);
        air.process(in.l.data() + pos, in.r.data() + pos, 128);
        pos += 128;
    }
    EXPECT_EQ(scope.allocations(), 0u);
}

TEST(Air, RedesignsOnlyWhenAKnobMovesByAThousandthOrTheStyleChanges) {
    const Stereo in = testVoice(8 * 128);
    auto prep = [](fxp::Air& a) { fxp::enginePrepare(a, kFs); };
    for (const modrun::GateCase& g : modrun::gateCases(modrun::ctl(0.5f, 0.7f, 0.6f, 0), 2))
        EXPECT_EQ((modrun::firstChangedBlock<fxp::Air>(prep, g.perBlock, in.l, in.r, 128)), g.firstChange) << g.what;
}

TEST(Air, FreqKnobSpansTheStatedCorners) {
    struct Case {
        int style;
        float freq;
        float fs;
        float hz;
    };
    const Case cases[] = {
        {0, 0.0f, 48000, 7010}, {0, 1.0f, 48000, 17261}, {1, 0.0f, 48000, 7966}, {1, 1.0f, 48000, 19615},
        {2, 0.0f, 48000, 5098}, {2, 1.0f, 48000, 12553}, {1, 1.0f, 44100, 18522}, // 0.42 x fs
        {2, 0.0f, 8000, 5000},  // the 5 kHz floor wins over 0.42 x fs
    };
    for (const Case& k : cases) {
        fxp::Air air;
        fxp::enginePrepare(air, k.fs);
        air.update(modrun::ctl(k.freq, 0.5f, 0.5f, k.style));
        EXPECT_NEAR(air.airFreq, k.hz, 1.0f) << "style " << k.style << " freq " << k.freq << " at " << k.fs;
    }
}

// From preparation the boost climbs from 0 by 6 % of the remaining way on
// frames 0, 17, 34, ... and holds in between, whatever the block sizes.
TEST(Air, BoostStepsEverySeventeenFramesAcrossBlocks) {
    fxp::Air air;
    fxp::enginePrepare(air, kFs);
    const fxp::ModCtl c = modrun::ctl(0.5f, 1.0f, 0.0f, 0);
    const std::vector<int> blocks = modrun::randomBlocks(2000, 99, 40);
    Buf l(1, 0.0f), r(1, 0.0f);
    int frame = 0, steps = 0;
    float last = 0;
    for (int n : blocks) {
        air.update(c);
        for (int i = 0; i < n; ++i, ++frame) {
            // One frame at a time inside the block plan: the counter must
            // behave as if the block were processed whole.
            air.process(l.data(), r.data(), 1);
            if (air.boostDb != last) {
                ASSERT_EQ(frame % 17, 0) << "boost moved at frame " << frame;
                ++steps;
                EXPECT_NEAR(air.boostDb, 15.0 * (1.0 - std::pow(0.94, steps)), 1e-4) << "step " << steps;
                last = air.boostDb;
            }
        }
    }
    EXPECT_EQ(steps, (2000 + 16) / 17);
}

// The impulse response after the boost has settled (silence keeps the ratio
// at 0), measured against the three textbook shelves at the applied boost.
TEST(Air, FullBoostCascadeMatchesAnalyticShelves) {
    struct Case {
        int style;
        float freq;
        float air;
        double base, pres, presShare, maxDb;
    };
    const Case cases[] = {
        {0, 0.5f, 1.0f, 11000, 5200, 0.35, 15}, {0, 0.0f, 0.6f, 11000, 5200, 0.35, 9},
        {1, 0.8f, 1.0f, 12500, 5200, 0.3, 18},  {2, 0.5f, 1.0f, 8000, 3800, 0.55, 15},
    };
    const int settle = 48000, len = 8192;
    for (const Case& k : cases) {
        fxp::Air air;
        fxp::enginePrepare(air, kFs);
        const fxp::ModCtl c = modrun::ctl(k.freq, k.air, 0.0f, k.style);
        Buf l(settle + len, 0.0f), r(settle + len, 0.0f);
        // Tiny, so that the detector's ratio stays far under its threshold.
        const float amp = 1e-7f;
        l[settle] = amp;
        r[settle] = -amp;
        modrun::run(air, c, l, r, 128);
        ASSERT_NEAR(air.appliedDb, k.maxDb, 0.05) << "style " << k.style;

        std::vector<std::complex<double>> hl(len), hr(len);
        for (int i = 0; i < len; ++i) {
            hl[i] = l[settle + i] / amp;
            hr[i] = -r[settle + i] / amp;
        }
        meas::fft(hl);
        meas::fft(hr);
        const double boost = air.appliedDb;
        const double airHz = std::max(5000.0, std::min(0.42 * kFs, k.base * std::pow(2.0, (k.freq - 0.5) * 1.3)));
        const modrun::Section s1 = modrun::highShelf(kFs, airHz, boost);
        const modrun::Section s2 = modrun::highShelf(kFs, k.pres, boost * k.presShare);
        const modrun::Section s3 = modrun::highShelf(kFs, std::min(0.4 * kFs, 17000.0), 0.25 * boost);
        double worst = 0;
        for (int bin = 1; bin < len / 2; ++bin) {
            const double f = bin * kFs / len;
            if (f < 20 || f > 20000) continue;
            const double want = modrun::db(s1.mag(kFs, f) * s2.mag(kFs, f) * s3.mag(kFs, f));
            worst = std::max(worst, std::fabs(modrun::db(std::abs(hl[bin])) - want));
            worst = std::max(worst, std::fabs(modrun::db(std::abs(hr[bin])) - want));
        }
        EXPECT_LT(worst, 0.02) << "style " << k.style;
        // The cascade reaches 1.25 + share of the boost at the top.
        const double top = modrun::db(std::abs(hl[len * 19000 / 48000]));
        EXPECT_GT(top, boost * (1.0 + k.presShare)) << "style " << k.style;
        EXPECT_NEAR(modrun::db(std::abs(hl[len * 100 / 48000])), 0.0, 0.05) << "style " << k.style;
    }
}

// A 9 kHz tone is all sibilance: the boost falls fast to the style's
// ducked share of the full boost, and climbs back slowly once a low vowel
// tone replaces it. The tone's own gain shows the ducked shelves.
TEST(Air, DucksSibilanceFastAndRecoversSlowly) {
    struct Case {
        int style;
        double maxDb, duckedShare, presShare, base, pres;
    };
    const Case cases[] = {
        {0, 15, 0.25, 0.35, 11000, 5200},
        {1, 18, 0.25, 0.3, 12500, 5200},
        {2, 15, 0.55, 0.55, 8000, 3800},
    };
    const int pre = 24000, sib = 24000, post = 24000;
    for (const Case& k : cases) {
        fxp::Air air;
        fxp::enginePrepare(air, kFs);
        const fxp::ModCtl c = modrun::ctl(0.5f, 1.0f, 0.0f, k.style);
        const Buf tone = sig::sine(kFs, 9000.0f, sib, 0.3f);
        const Buf vowel = sig::sine(kFs, 300.0f, post, 0.3f);
        Buf l(pre, 0.0f);
        l.insert(l.end(), tone.begin(), tone.end());
        l.insert(l.end(), vowel.begin(), vowel.end());
        Buf r = l;
        std::vector<float> boost(l.size()), applied(l.size());
        for (size_t i = 0; i < l.size(); ++i) {
            air.update(c);
            air.process(&l[i], &r[i], 1);
            boost[i] = air.boostDb;
            applied[i] = air.appliedDb;
        }
        const double ducked = k.maxDb * k.duckedShare;
        ASSERT_NEAR(boost[pre - 1], k.maxDb, 1e-3);
        EXPECT_NEAR(boost[pre + sib - 1], ducked, 0.02) << "style " << k.style;

        // Gain of the tone itself at the end of the sibilant stretch.
        const int w = 4800;
        const double gain = meas::toneAmplitude(&l[pre + sib - w], w, kFs, 9000) / 0.3;
        const double airHz = k.base;
        const double at = applied[pre + sib - 1];
        ASSERT_EQ(at, applied[pre + sib - w]);
        const double want = modrun::highShelf(kFs, airHz, at).mag(kFs, 9000) *
                            modrun::highShelf(kFs, k.pres, at * k.presShare).mag(kFs, 9000) *
                            modrun::highShelf(kFs, 17000, 0.25 * at).mag(kFs, 9000);
        EXPECT_NEAR(modrun::db(gain), modrun::db(want), 0.01) << "style " << k.style;

        auto firstFrameWithin = [&](int from, double goal, double span) {
            for (size_t i = static_cast<size_t>(from); i < boost.size(); ++i)
                if (std::fabs(boost[i] - goal) <= 0.1 * span) return static_cast<double>(i - from) / kFs;
            return 1e9;
        };
        const double fall = firstFrameWithin(pre, ducked, k.maxDb - ducked);
        const double rise = firstFrameWithin(pre + sib, k.maxDb, k.maxDb - ducked);
        EXPECT_LT(fall, 0.004) << "style " << k.style;
        EXPECT_GT(rise, 0.013) << "style " << k.style;
        EXPECT_LT(rise, 0.1) << "style " << k.style;
        EXPECT_GT(rise, 5 * fall) << "style " << k.style;
    }
}

// A 3 kHz tone has nothing above 7 kHz; only the exciter can put it there.
TEST(Air, ExciterAddsEnergyAboveSevenKilohertzOnlyWithShine) {
    const int frames = 16384, n = 8192;
    auto highEnergyDb = [&](int style, float airKnob, float shine) {
        fxp::Air air;
        fxp::enginePrepare(air, kFs);
        Buf l = sig::sine(kFs, 3000.0f, frames, 0.3f), r = l;
        modrun::run(air, modrun::ctl(0.5f, airKnob, shine, style), l, r, 128);
        const std::vector<double> mag = meas::magnitudeSpectrum(&l[frames - n], n);
        double e = 0;
        for (size_t b = 0; b < mag.size(); ++b)
            if (b * kFs / n > 7500) e += mag[b] * mag[b];
        return 10 * std::log10(e + 1e-30) - modrun::db(0.3);
    };
    for (int style = 0; style < 3; ++style) {
        for (float airKnob : {0.0f, 1.0f}) {
            EXPECT_LT(highEnergyDb(style, airKnob, 0.0f), -100) << "style " << style << " air " << airKnob;
            EXPECT_GT(highEnergyDb(style, airKnob, 0.3f), -45) << "style " << style << " air " << airKnob;
            EXPECT_GT(highEnergyDb(style, airKnob, 1.0f), highEnergyDb(style, airKnob, 0.3f) + 6)
                << "style " << style << " air " << airKnob;
        }
    }
}

} // namespace
