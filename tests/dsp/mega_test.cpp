// MEGAPHONE: block-size invariance, silence, re-entry, no allocation, the
// STADIUM PA echoes, stale echoes after a style switch, AM RADIO static and
// hum on silence, and the horn band at low level.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "AllocCounter.h"
#include "Mega.h"
#include "ModuleRunUtil.h"
#include "Measure.h"
#include "TestSignals.h"

namespace {

constexpr float kFs = 48000.0f;
using Buf = std::vector<float>;

struct Stereo {
    Buf l, r;
};

Stereo testVoice(int frames) {
    sig::VoiceOptions vo;
    Buf v = sig::voice(kFs, sig::melodyInKey(7, 0, 2, 17), vo);
    v.resize(static_cast<size_t>(frames), 0.0f);
    Stereo s{v, v};
    const Buf n = sig::pinkNoise(frames, 9, 0.05f);
    for (int i = 0; i < frames; ++i) s.r[i] = 0.7f * s.r[i] + n[i];
    return s;
}

Stereo runMega(const fxp::ModCtl& c, Stereo in, const std::vector<int>& blocks, float fs = kFs) {
    fxp::Mega m;
    m.init(fs);
    modrun::run(m, c, in.l, in.r, blocks);
    return in;
}

const fxp::ModCtl kCtls[] = {
    modrun::ctl(0.5f, 0.5f, 0.4f, 0), modrun::ctl(0.2f, 1.0f, 0.8f, 0), modrun::ctl(0.7f, 0.6f, 1.0f, 1),
    modrun::ctl(0.5f, 0.3f, 0.4f, 2), modrun::ctl(1.0f, 0.8f, 0.0f, 2),
};

TEST(Mega, OutputIndependentOfBlockSizes) {
    const int frames = 48000;
    const Stereo in = testVoice(frames);
    for (const fxp::ModCtl& c : kCtls) {
        const Stereo a = runMega(c, in, modrun::fixedBlocks(frames, 64));
        const Stereo b = runMega(c, in, modrun::fixedBlocks(frames, 4096));
        const Stereo d = runMega(c, in, modrun::randomBlocks(frames, 777));
        EXPECT_EQ(a.l, b.l) << "style " << c.style;
        EXPECT_EQ(a.r, b.r) << "style " << c.style;
        EXPECT_EQ(a.l, d.l) << "style " << c.style;
        EXPECT_EQ(a.r, d.r) << "style " << c.style;
    }
}

TEST(Mega, SilenceGivesSilenceExceptRadioNoise) {
    for (const fxp::ModCtl& c : kCtls) {
        if (c.style == 1) continue; // AM RADIO: static and hum, measured below
        fxp::Mega m;
        m.init(kFs);
        Stereo in = testVoice(24000);
        modrun::run(m, c, in.l, in.r, 128);
        // Once the horn filters (and the echoes) have died away silence gives
        // silence. The filters' 1e-20 state flush can leave a second-order
        // section cycling near 1e-20 instead of reaching 0, so after audio the
        // test asks for -300 dB, not for exact zeros. The echo loop (feedback
        // 0.35 on 0.7 and 0.45 taps) decays by about 40 dB a second.
        Buf l(96000, 0.0f), r(96000, 0.0f);
        modrun::run(m, c, l, r, 128);
        if (c.style == 0) {
            EXPECT_LT(meas::peak(&l[24000], 72000), 1e-15);
            EXPECT_LT(meas::peak(&r[24000], 72000), 1e-15);
        } else {
            for (const Buf* b : {&l, &r}) {
                const double early = meas::peak(b->data() + 24000, 24000), late = meas::peak(b->data() + 72000, 24000);
                EXPECT_LT(late, 1e-3 * meas::peak(in.l.data(), 24000));
                EXPECT_LT(modrun::db(late / early), -30.0);
            }
        }
        // From a fresh start there is nothing at all.
        const Stereo fresh = runMega(c, {Buf(4800, 0.0f), Buf(4800, 0.0f)}, modrun::fixedBlocks(4800, 128));
        for (int i = 0; i < 4800; ++i) ASSERT_TRUE(fresh.l[i] == 0.0f && fresh.r[i] == 0.0f) << "frame " << i;
    }
}

// AM RADIO on silence: uniform static of +-(0.002 + 0.004 HORN) and a 60 Hz
// hum of 0.0015 HORN, the same on both channels.
TEST(Mega, RadioStaticAndHumLevelsOnSilence) {
    const int frames = 48000;
    for (float horn : {0.0f, 0.5f, 1.0f}) {
        const Stereo out = runMega(modrun::ctl(0.5f, 0.5f, horn, 1), {Buf(frames, 0.0f), Buf(frames, 0.0f)},
                                   modrun::fixedBlocks(frames, 128));
        ASSERT_EQ(out.l, out.r);
        const double staticLevel = 0.002 + 0.004 * horn, hum = 0.0015 * horn;
        const double humGot = meas::toneAmplitude(out.l.data(), frames, kFs, 60.0);
        EXPECT_NEAR(humGot, hum, 0.03 * hum + 5e-5) << "horn " << horn;
        const double rms = meas::rms(out.l.data(), frames);
        const double staticRms = std::sqrt(rms * rms - hum * hum / 2);
        EXPECT_NEAR(staticRms, staticLevel / std::sqrt(3.0), 0.02 * staticLevel) << "horn " << horn;
        const double pk = meas::peak(out.l.data(), frames);
        EXPECT_LE(pk, staticLevel + hum + 1e-7) << "horn " << horn;
        EXPECT_GT(pk, 0.98 * staticLevel) << "horn " << horn;
    }
}

// The static is one draw per frame from the generator seeded 99, shared by
// both channels, drawn in every style; it is never reseeded.
TEST(Mega, StaticSequenceFromSeedRunsThroughStylesAndClearing) {
    const int frames = 4800;
    const Buf zero(frames, 0.0f);
    const Stereo out = runMega(modrun::ctl(0.5f, 0.5f, 0.0f, 1), {zero, zero}, modrun::fixedBlocks(frames, 100));
    fxp::Xorshift32 rng{99};
    for (int i = 0; i < frames; ++i) {
        const float want = 0.002f * (2.0f * rng.uniform() - 1.0f);
        ASSERT_FLOAT_EQ(out.l[i], want) << "frame " << i;
    }

    // A radio run of 2N frames against N frames of another style, a clear, and N radio frames.
    const fxp::ModCtl radio = modrun::ctl(0.3f, 0.5f, 1.0f, 1);
    const Stereo ref = runMega(radio, {Buf(2 * frames, 0.0f), Buf(2 * frames, 0.0f)}, modrun::fixedBlocks(2 * frames, 128));
    for (int other : {0, 2}) {
        fxp::Mega m;
        m.init(kFs);
        Stereo a = testVoice(frames);
        modrun::run(m, modrun::ctl(0.5f, 0.5f, 0.5f, other), a.l, a.r, 128);
        fxp::engineClear(m);
        Buf l(frames, 0.0f), r(frames, 0.0f);
        modrun::run(m, radio, l, r, 128);
        EXPECT_EQ(l, Buf(ref.l.begin() + frames, ref.l.end())) << "after style " << other;
    }
}

TEST(Mega, ReentryAfterClearRepeatsFirstEntry) {
    const int frames = 24000;
    const Stereo in = testVoice(frames);
    for (const fxp::ModCtl& c : kCtls) {
        // Reference: the same number of frames of silence first, so that the
        // noise and hum, which survive clearing, stand where they do below.
        fxp::Mega ref;
        ref.init(kFs);
        Buf zl(frames, 0.0f), zr(frames, 0.0f);
        modrun::run(ref, c, zl, zr, 128);
        fxp::engineClear(ref);
        Stereo want = in;
        modrun::run(ref, c, want.l, want.r, 128);

        fxp::Mega m;
        m.init(kFs);
        Stereo first = testVoice(frames);
        std::reverse(first.l.begin(), first.l.end());
        modrun::run(m, modrun::ctl(1.0f - c.k0, 1.0f, 1.0f, 2), first.l, first.r, 77);
        fxp::engineClear(m);
        Stereo again = in;
        modrun::run(m, c, again.l, again.r, 128);
        EXPECT_EQ(again.l, want.l) << "style " << c.style;
        EXPECT_EQ(again.r, want.r) << "style " << c.style;
        if (c.style != 1) {
            const Stereo fresh = runMega(c, in, modrun::fixedBlocks(frames, 128));
            EXPECT_EQ(again.l, fresh.l) << "style " << c.style;
        }
    }
}

TEST(Mega, UpdateAndProcessAllocateNothing) {
    fxp::Mega m;
    m.init(kFs);
    Stereo in = testVoice(8192);
    alloc_hook::CountingScope scope;
    int pos = 0;
    for (int b = 0; b < 64; ++b) {
        m.update(kCtls[(b / 8) % 5]);
        m.process(in.l.data() + pos, in.r.data() + pos, 128);
        pos += 128;
    }
    EXPECT_EQ(scope.allocations(), 0u);
}

TEST(Mega, RedesignsOnlyWhenAKnobMovesByAThousandthOrTheStyleChanges) {
    const Stereo in = testVoice(8 * 128);
    auto prep = [](fxp::Mega& m) { m.init(kFs); };
    for (int style : {0, 2})
        for (const modrun::GateCase& g : modrun::gateCases(modrun::ctl(0.4f, 0.6f, 0.5f, style), 1))
            EXPECT_EQ((modrun::firstChangedBlock<fxp::Mega>(prep, g.perBlock, in.l, in.r, 128)), g.firstChange)
                << g.what << " from style " << style;
}

// A small impulse (the clipper stays linear) gives the dry horn response h,
// then the echoes: 0.7 x mix x h after trunc(0.121 s x fs) + 1 samples on the
// left (0.137 s on the right), 0.45 x mix x h after trunc(0.263 s x fs) + 1
// (0.29 s), and the first feedback repeat 0.35 x 0.7 x 0.7 x mix x h after
// twice the first delay.
TEST(Mega, StadiumEchoPositionsAndGains) {
    struct Case {
        float fs;
        int a[2], b[2];
    };
    const Case cases[] = {
        {48000, {5809, 6577}, {12625, 13921}},
        {44100, {5337, 6042}, {11599, 12790}},
    };
    const int len = 600;
    for (const Case& k : cases) {
        for (float horn : {0.0f, 0.4f, 1.0f}) {
            const int frames = 16000;
            const float amp = 1e-4f;
            Buf l(frames, 0.0f), r(frames, 0.0f);
            l[0] = r[0] = amp;
            fxp::Mega m;
            m.init(k.fs);
            modrun::run(m, modrun::ctl(0.5f, 0.0f, horn, 2), l, r, 128);
            const double mix = 0.25 + 0.35 * horn;
            for (int ch = 0; ch < 2; ++ch) {
                const Buf& out = ch == 0 ? l : r;
                const double hp = meas::peak(out.data(), len);
                ASSERT_GT(hp, amp * 0.1);
                // The dry response has died away long before the first echo.
                EXPECT_LT(meas::peak(&out[2000], k.a[ch] - 2000), 1e-5 * hp);
                auto misfit = [&](int at, double gain) {
                    double worst = 0;
                    for (int j = 0; j < len; ++j) worst = std::max(worst, std::fabs(out[at + j] - gain * out[j]));
                    return worst / (gain * hp);
                };
                const struct {
                    int at;
                    double gain;
                } echoes[] = {{k.a[ch], 0.7 * mix}, {k.b[ch], 0.45 * mix}, {2 * k.a[ch], 0.35 * 0.7 * 0.7 * mix}};
                for (const auto& e : echoes) {
                    EXPECT_LT(misfit(e.at, e.gain), 1e-3) << "channel " << ch << " at " << e.at << " fs " << k.fs;
                    EXPECT_GT(misfit(e.at + 1, e.gain), 0.05) << "channel " << ch << " at " << e.at;
                    EXPECT_GT(misfit(e.at - 1, e.gain), 0.05) << "channel " << ch << " at " << e.at;
                }
            }
        }
    }
}

// Switching to STADIUM PA must not replay what the echo lines held from an
// earlier STADIUM PA spell.
TEST(Mega, SwitchingEchoesOnReplaysNoStaleAudio) {
    fxp::Mega m;
    m.init(kFs);
    Stereo in = testVoice(24000);
    modrun::run(m, modrun::ctl(0.5f, 0.5f, 1.0f, 2), in.l, in.r, 128);
    Buf l(24000, 0.0f), r(24000, 0.0f);
    modrun::run(m, modrun::ctl(0.5f, 0.5f, 1.0f, 0), l, r, 128);
    ASSERT_LT(meas::peak(&l[12000], 12000), 1e-15);
    std::fill(l.begin(), l.end(), 0.0f);
    std::fill(r.begin(), r.end(), 0.0f);
    modrun::run(m, modrun::ctl(0.5f, 0.5f, 1.0f, 2), l, r, 128);
    EXPECT_LT(meas::peak(l.data(), 24000), 1e-15);
    EXPECT_LT(meas::peak(r.data(), 24000), 1e-15);
}

// At low level the module is linear: 1.5 x sqrt(drive gain) times the horn
// band (HP4 at t x lo, two peaking resonances at 1350 t and 2900 t, LP4 at
// t x hi) with t = 2^((TONE - 0.5) x 1.2). AM RADIO's noise is removed by
// subtracting a silent run (the same sequence).
TEST(Mega, HornBandAtLowLevel) {
    struct Style {
        int style;
        double lo, hi, g1, g2, driveDb; // gains and drive at HORN 0.6, DRIVE 0.5
    };
    const Style styles[] = {
        {0, 650, 4200, 6 + 3.6, 3 + 2.4, 3 + 13},
        {1, 220, 4800, 3 + 3.6, 1 + 2.4, 3 + 7},
        {2, 320, 6500, 6 + 3.6, 3 + 2.4, 3 + 13},
    };
    const int frames = 5600, win = 4800;
    const float amp = 1e-4f;
    for (const Style& s : styles) {
        for (float tone : {0.0f, 0.5f, 1.0f}) {
            const double t = std::pow(2.0, (tone - 0.5) * 1.2);
            const fxp::ModCtl c = modrun::ctl(tone, 0.5f, 0.6f, s.style);
            const Stereo quiet = runMega(c, {Buf(frames, 0.0f), Buf(frames, 0.0f)}, modrun::fixedBlocks(frames, 128));
            const double lo = t * s.lo, hi = t * s.hi;
            // Measured after the horn filters settle and before STADIUM PA's first echo.
            const int from = 800;
            for (double f : {0.5 * lo, lo, 2 * lo, 1350 * t, 2900 * t, hi, 1.5 * hi}) {
                const Buf x = sig::sine(kFs, static_cast<float>(f), frames, amp);
                Stereo out = runMega(c, {x, x}, modrun::fixedBlocks(frames, 128));
                for (int i = 0; i < frames; ++i) out.l[i] -= quiet.l[i];
                const double got = meas::toneAmplitude(&out.l[from], win, kFs, f) / amp;
                const double drive = std::pow(10.0, s.driveDb / 20);
                const double want = 1.5 * std::sqrt(drive) * modrun::hp4Mag(kFs, lo, f) *
                                    modrun::peaking(kFs, 1350 * t, 2.5 + 3 * 0.6, s.g1).mag(kFs, f) *
                                    modrun::peaking(kFs, 2900 * t, 3.5, s.g2).mag(kFs, f) * modrun::lp4Mag(kFs, hi, f);
                EXPECT_NEAR(modrun::db(got), modrun::db(want), 0.05)
                    << "style " << s.style << " tone " << tone << " at " << f << " Hz";
            }
        }
    }
}

} // namespace
