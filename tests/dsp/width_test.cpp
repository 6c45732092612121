// STEREO: block-size invariance (32-aligned blocks), silence, re-entry, no
// allocation, mono safety of L+R, WIDTH 0, bass mono, the safety ramp on
// anti-phase input and the published correlation.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <type_traits>
#include <vector>

#include "AllocCounter.h"
#include "ModuleRunUtil.h"
#include "Measure.h"
#include "TestSignals.h"
#include "Width.h"

namespace {

constexpr float kFs = 48000.0f;
using Buf = std::vector<float>;

struct Stereo {
    Buf l, r;
};

// A voice on both sides with different breath and a panned noise bed, so the
// input has mid, side and low side content.
Stereo testInput(int frames) {
    sig::VoiceOptions vo;
    Buf v = sig::voice(kFs, sig::melodyInKey(4, 1, 2, 3), vo);
    v.resize(static_cast<size_t>(frames), 0.0f);
    const Buf nl = sig::pinkNoise(frames, 21, 0.1f), nr = sig::pinkNoise(frames, 22, 0.1f);
    const Buf bass = sig::sine(kFs, 70.0f, frames, 0.2f);
    Stereo s{v, v};
    for (int i = 0; i < frames; ++i) {
        s.l[i] += nl[i] + bass[i];
        s.r[i] = 0.8f * s.r[i] + nr[i] - bass[i];
    }
    return s;
}

Stereo runWidth(const fxp::ModCtl& c, Stereo in, const std::vector<int>& blocks) {
    fxp::Width w;
    w.init(kFs);
    modrun::run(w, c, in.l, in.r, blocks);
    return in;
}

const fxp::ModCtl kCtls[] = {
    modrun::ctl(0.5f, 0.5f, 0.4f, 0), modrun::ctl(0.2f, 0.9f, 0.0f, 0), modrun::ctl(0.8f, 1.0f, 1.0f, 1),
    modrun::ctl(1.0f, 1.0f, 0.3f, 2), modrun::ctl(0.0f, 0.7f, 0.6f, 2), modrun::ctl(0.5f, 0.3f, 0.5f, 1),
};

TEST(Width, OutputIndependentOfBlockSizesAlignedTo32) {
    const int frames = 48000;
    const Stereo in = testInput(frames);
    for (const fxp::ModCtl& c : kCtls) {
        const Stereo a = runWidth(c, in, modrun::fixedBlocks(frames, 64));
        const Stereo b = runWidth(c, in, modrun::fixedBlocks(frames, 4096));
        const Stereo d = runWidth(c, in, modrun::randomBlocks(frames, 4321, 4096, 32));
        EXPECT_EQ(a.l, b.l) << "style " << c.style << " width " << c.k1;
        EXPECT_EQ(a.r, b.r) << "style " << c.style << " width " << c.k1;
        EXPECT_EQ(a.l, d.l) << "style " << c.style << " width " << c.k1;
        EXPECT_EQ(a.r, d.r) << "style " << c.style << " width " << c.k1;
    }
}

TEST(Width, SilenceGivesExactSilence) {
    for (const fxp::ModCtl& c : kCtls) {
        fxp::Width w;
        w.init(kFs);
        Buf l(24000, 0.0f), r(24000, 0.0f);
        modrun::run(w, c, l, r, 128);
        for (size_t i = 0; i < l.size(); ++i) ASSERT_TRUE(l[i] == 0.0f && r[i] == 0.0f) << "frame " << i;
    }
}

TEST(Width, ReentryAfterResetRepeatsFirstEntry) {
    const int frames = 24000;
    const Stereo in = testInput(frames);
    for (const fxp::ModCtl& c : kCtls) {
        const Stereo fresh = runWidth(c, in, modrun::fixedBlocks(frames, 128));
        fxp::Width w;
        w.init(kFs);
        Stereo first = testInput(frames);
        for (float& x : first.r) x = -x; // anti-phase: drives the safety down
        modrun::run(w, modrun::ctl(1.0f - c.k0, 1.0f, 1.0f - c.k2, 2), first.l, first.r, 96);
        w.reset();
        Stereo again = in;
        modrun::run(w, c, again.l, again.r, 128);
        EXPECT_EQ(again.l, fresh.l) << "style " << c.style << " width " << c.k1;
        EXPECT_EQ(again.r, fresh.r) << "style " << c.style << " width " << c.k1;
    }
}

TEST(Width, UpdateAndProcessAllocateNothing) {
    fxp::Width w;
    w.init(kFs);
    Stereo in = testInput(8192);
    alloc_hook::CountingScope scope;
    int pos = 0;
    for (int b = 0; b < 64; ++b) {
        w.update(kCtls[b % 6]);
        w.process(in.l.data() + pos, in.r.data() + pos, 128);
        pos += 128;
    }
    EXPECT_EQ(scope.allocations(), 0u);
}

TEST(Width, RedesignsOnlyWhenAKnobMovesByAThousandthOrTheStyleChanges) {
    const Stereo in = testInput(8 * 128);
    auto prep = [](fxp::Width& w) { w.init(kFs); };
    for (const modrun::GateCase& g : modrun::gateCases(modrun::ctl(0.3f, 0.8f, 0.6f, 2), 1))
        EXPECT_EQ((modrun::firstChangedBlock<fxp::Width>(prep, g.perBlock, in.l, in.r, 128)), g.firstChange) << g.what;
}

TEST(Width, AllpassLengthsFollowTheRate) {
    struct Case {
        float fs;
        int len[7];
    };
    const Case cases[] = {
        {44100, {100, 163, 237, 349, 71, 198, 295}},
        {48000, {108, 178, 258, 380, 78, 215, 322}},
        {96000, {217, 356, 517, 761, 156, 431, 644}},
        {400, {1, 1, 2, 3, 1, 1, 2}}, // below 2 samples the length is 1
    };
    for (const Case& k : cases) {
        fxp::Width w;
        w.init(k.fs);
        for (int j = 0; j < 7; ++j) {
            EXPECT_EQ(w.ap[j].len, k.len[j]) << "allpass " << j << " at " << k.fs;
            EXPECT_GE(static_cast<int>(w.ap[j].buffer.size()), k.len[j] + 1);
        }
    }
}

// L+R of the output equals L+R of the input for every input, style and knob
// setting: the widener never changes what a mono fold-down hears.
TEST(Width, MonoSumIsPreserved) {
    const int frames = 12000;
    std::vector<Stereo> inputs;
    inputs.push_back(testInput(frames));
    const Buf s = sig::sine(kFs, 440.0f, frames, 0.7f);
    const Buf nz = sig::whiteNoise(frames, 8, 0.9f);
    inputs.push_back({s, s});                                           // mono
    inputs.push_back({s, Buf(s.rbegin(), s.rend())});                   // unrelated sides
    inputs.push_back({nz, Buf(frames, 0.0f)});                          // hard left
    Stereo anti{nz, nz};
    for (float& x : anti.r) x = -x;
    inputs.push_back(anti);                                             // anti-phase
    for (const Stereo& in : inputs) {
        for (int style = 0; style < 3; ++style) {
            for (float width : {0.0f, 0.35f, 0.5f, 0.75f, 1.0f}) {
                for (float color : {0.0f, 1.0f}) {
                    for (float bass : {0.0f, 1.0f}) {
                        const Stereo out = runWidth(modrun::ctl(color, width, bass, style), in,
                                                    modrun::fixedBlocks(frames, 256));
                        double peak = 0, worst = 0;
                        for (int i = 0; i < frames; ++i) {
                            peak = std::max({peak, std::fabs(double(in.l[i])), std::fabs(double(in.r[i])),
                                             std::fabs(double(out.l[i])), std::fabs(double(out.r[i]))});
                            worst = std::max(worst, std::fabs((double(out.l[i]) + out.r[i]) -
                                                              (double(in.l[i]) + in.r[i])));
                        }
                        ASSERT_LE(worst, 1e-6 * peak) << "style " << style << " width " << width;
                    }
                }
            }
        }
    }
}

TEST(Width, WidthZeroGivesTheMidOnBothSides) {
    const int frames = 12000;
    const Stereo in = testInput(frames);
    for (int style = 0; style < 3; ++style) {
        const Stereo out = runWidth(modrun::ctl(0.9f, 0.0f, 0.2f, style), in, modrun::fixedBlocks(frames, 128));
        for (int i = 0; i < frames; ++i) {
            const float mid = (in.l[i] + in.r[i]) / 2.0f;
            ASSERT_EQ(out.l[i], mid) << "frame " << i;
            ASSERT_EQ(out.r[i], mid) << "frame " << i;
        }
    }
}

// At WIDTH 50 % the real side passes at unity except below the bass-mono
// corner (40 Hz x 7.5^BASS MONO), where the fourth-order high-pass removes it.
TEST(Width, BassMonoHighPassesTheSide) {
    const int frames = 24000, win = 9600;
    for (float bass : {0.0f, 0.5f, 1.0f}) {
        const double fc = 40.0 * std::pow(7.5, bass);
        for (double f : {25.0, 60.0, 120.0, 300.0, 1000.0, 4000.0}) {
            const Buf t = sig::sine(kFs, static_cast<float>(f), frames, 0.4f);
            const Buf m = sig::sine(kFs, 997.0f, frames, 0.2f);
            Stereo in{Buf(frames), Buf(frames)};
            for (int i = 0; i < frames; ++i) {
                in.l[i] = m[i] + t[i];
                in.r[i] = m[i] - t[i];
            }
            const Stereo out = runWidth(modrun::ctl(0.5f, 0.5f, bass, 0), in, modrun::fixedBlocks(frames, 128));
            Buf side(frames), mid(frames);
            for (int i = 0; i < frames; ++i) {
                side[i] = (out.l[i] - out.r[i]) / 2.0f;
                mid[i] = (out.l[i] + out.r[i]) / 2.0f;
            }
            const double got = meas::toneAmplitude(&side[frames - win], win, kFs, f) / 0.4;
            const double want = modrun::hp4Mag(kFs, fc, f);
            EXPECT_NEAR(modrun::db(std::max(got, 1e-9)), modrun::db(want), want > 0.01 ? 0.05 : 1.0)
                << "bass mono " << bass << " at " << f << " Hz";
            EXPECT_NEAR(meas::toneAmplitude(&mid[frames - win], win, kFs, 997.0), 0.2, 2e-4);
        }
    }
    // BASS MONO at full: 60 Hz side content is at least 50 dB down.
    EXPECT_LT(modrun::db(modrun::hp4Mag(kFs, 300.0, 60.0)), -50.0);
}

// Anti-phase input at WIDTH 100 %: the safety falls by 0.02 per check (every
// 32 frames) to 0 after 50 checks, taking the real side's gain from 1.45 to
// 1; in-phase material then brings it back at 0.005 per check.
TEST(Width, SafetyPullsRealSideBackOnAntiPhase) {
    const int frames = 4800;
    const Buf s = sig::sine(kFs, 5000.0f, frames, 0.3f);
    Stereo in{s, s};
    for (float& x : in.r) x = -x;
    fxp::Width w;
    w.init(kFs);
    Stereo out = in;
    modrun::run(w, modrun::ctl(0.5f, 1.0f, 0.0f, 0), out.l, out.r, 128);
    auto gainAt = [&](int centre) {
        const int half = 48; // whole periods of 5 kHz
        double a = 0, b = 0;
        for (int i = centre - half; i < centre + half; ++i) {
            a += double(out.l[i]) * out.l[i];
            b += double(in.l[i]) * in.l[i];
        }
        return std::sqrt(a / b);
    };
    // Safety after check j (frame 32 j) is 1 - 0.02 (j + 1); the gain is 1 + 0.45 s.
    for (int centre : {400, 816, 1200}) {
        const double safety = std::max(0.0, 1.0 - 0.02 * (centre / 32.0 + 0.5));
        EXPECT_NEAR(gainAt(centre), 1.0 + 0.45 * safety, 0.01) << "frame " << centre;
    }
    EXPECT_NEAR(gainAt(1700), 1.0, 0.002);
    EXPECT_NEAR(gainAt(4000), 1.0, 0.002);
    EXPECT_EQ(w.monoSafety, 0.0f);

    // In-phase material (a 1 kHz mid) with a real side at 5 kHz: back to full
    // width. The synthetic side made from the mid stays at 1 kHz.
    const int more = 48000;
    const Buf m = sig::sine(kFs, 1000.0f, more, 0.3f), sd = sig::sine(kFs, 5000.0f, more, 0.1f);
    Buf l(more), r(more);
    for (int i = 0; i < more; ++i) {
        l[i] = m[i] + sd[i];
        r[i] = m[i] - sd[i];
    }
    modrun::run(w, modrun::ctl(0.5f, 1.0f, 0.0f, 0), l, r, 128);
    EXPECT_EQ(w.monoSafety, 1.0f);
    Buf side(more);
    for (int i = 0; i < more; ++i) side[i] = (l[i] - r[i]) / 2.0f;
    EXPECT_NEAR(meas::toneAmplitude(&side[more - 4800], 4800, kFs, 5000) / 0.1, 1.45, 0.005);
}

// The checks follow the index inside each block: blocks of 33 frames check at
// 0 and 32, twice per block, so the safety empties after 25 blocks.
TEST(Width, SafetyChecksFollowTheInBlockIndex) {
    struct Case {
        int block;
        int framesToEmpty;
    };
    const Case cases[] = {{32, 1600}, {33, 825}, {64, 1600}, {20, 1000}, {100, 1300}};
    for (const Case& k : cases) {
        fxp::Width w;
        w.init(kFs);
        Buf l = sig::whiteNoise(4000, 3, 0.3f), r = l;
        for (float& x : r) x = -x;
        int frame = 0, emptiedAt = -1;
        for (int n : modrun::fixedBlocks(4000, k.block)) {
            w.update(modrun::ctl(0.5f, 1.0f, 0.0f, 1));
            w.process(&l[frame], &r[frame], n);
            frame += n;
            if (emptiedAt < 0 && w.monoSafety == 0.0f) emptiedAt = frame;
        }
        // emptiedAt is the end of the block holding the 50th check.
        EXPECT_GE(emptiedAt, k.framesToEmpty - k.block) << "block " << k.block;
        EXPECT_LE(emptiedAt, k.framesToEmpty + k.block) << "block " << k.block;
    }
}

// The published sums follow the output over about 150 ms; their correlation
// is that of the output.
TEST(Width, PublishesOutputCorrelation) {
    static_assert(std::is_same_v<decltype(fxp::Width::sxy), std::atomic<float>>);
    const int frames = 96000, win = 4800;
    const Buf a = sig::whiteNoise(frames, 41, 0.4f), b = sig::whiteNoise(frames, 42, 0.4f);
    struct Case {
        float mixB; // R = mixB < 0 ? anti-phase : a blend of a and b
        float width;
        double corr;
    };
    const Case cases[] = {{0.0f, 0.5f, 1.0}, {1.0f, 0.5f, 0.0}, {-1.0f, 0.5f, -1.0}, {0.0f, 1.0f, 0.7}};
    for (const Case& k : cases) {
        fxp::Width w;
        w.init(kFs);
        Buf l = a, r(frames);
        for (int i = 0; i < frames; ++i) r[i] = k.mixB < 0 ? -a[i] : (1 - k.mixB) * a[i] + k.mixB * b[i];
        modrun::run(w, modrun::ctl(0.5f, k.width, 0.0f, 0), l, r, 128);
        double xy = 0, xx = 0, yy = 0;
        for (int i = frames - win; i < frames; ++i) {
            xy += double(l[i]) * r[i];
            xx += double(l[i]) * l[i];
            yy += double(r[i]) * r[i];
        }
        const double sxy = w.sxy.load(std::memory_order_relaxed), sxx = w.sxx.load(std::memory_order_relaxed),
                     syy = w.syy.load(std::memory_order_relaxed);
        const double measured = xy / std::sqrt(xx * yy);
        const double published = sxy / std::sqrt(sxx * syy);
        EXPECT_NEAR(published, measured, 0.08) << "case " << k.mixB << " width " << k.width;
        EXPECT_NEAR(sxx, xx / win, 0.15 * xx / win);
        EXPECT_NEAR(syy, yy / win, 0.15 * yy / win);
        if (k.width == 0.5f) EXPECT_NEAR(published, k.corr, 0.1);
        else EXPECT_LT(published, 0.95); // the synthetic side decorrelates a mono input
    }
}

} // namespace
