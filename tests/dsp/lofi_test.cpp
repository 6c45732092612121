#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "AllocCounter.h"
#include "LoFi.h"
#include "Measure.h"
#include "ModuleRunUtil.h"
#include "TestSignals.h"

using namespace fxp;

namespace {

constexpr float kFs = 48000.0f;
constexpr double kTwoPi = 6.283185307179586;
enum { kTape = 0, kVinyl = 1, kEightBit = 2, kCassette = 3 };
const char* const kStyleName[4] = {"TAPE", "VINYL", "8-BIT", "CASSETTE"};

ModCtl ctl(int style, float tone, float wobble, float crush) {
    ModCtl c;
    c.k0 = tone;
    c.k1 = wobble;
    c.k2 = crush;
    c.style = style;
    return c;
}

struct Stereo {
    sig::Buffer l, r;
};

// Runs the module over both channels in blocks of `block` frames (0 = random
// sizes 1..4096 from a fixed seed), calling update before every block.
Stereo run(LoFi& m, const ModCtl& c, sig::Buffer l, sig::Buffer r, int block = 256) {
    modrun::run(m, c, l, r, modrun::blocksFor(static_cast<int>(l.size()), block, 12345));
    return {std::move(l), std::move(r)};
}

std::unique_ptr<LoFi> fresh() {
    auto m = std::make_unique<LoFi>();
    m->init(kFs);
    return m;
}

int frames(double seconds) { return static_cast<int>(seconds * kFs); }

// Complex amplitude of the component at hz over n samples (n spanning whole
// cycles, so other harmonics of the same fundamental drop out).
std::complex<double> phasor(const float* x, int n, double hz) {
    std::complex<double> s = 0;
    for (int i = 0; i < n; ++i) s += static_cast<double>(x[i]) * std::polar(1.0, -kTwoPi * hz * i / kFs);
    return 2.0 * s / static_cast<double>(n);
}

std::complex<double> response(const Biquad& b, double w) {
    const std::complex<double> z1 = std::polar(1.0, -w), z2 = z1 * z1;
    const double b0 = b.b0, b1 = b.b1, b2 = b.b2, a1 = b.a1, a2 = b.a2;
    return (b0 + b1 * z1 + b2 * z2) / (1.0 + a1 * z1 + a2 * z2);
}

// Amplitude of the component at hz in d (a slowly varying curve), with a Hann
// window so that a far stronger component elsewhere does not leak in.
double hannAmplitude(const std::vector<double>& d, double rate, double hz) {
    std::complex<double> s = 0;
    double wsum = 0;
    const size_t n = d.size();
    for (size_t i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(kTwoPi * static_cast<double>(i) / static_cast<double>(n));
        s += w * d[i] * std::polar(1.0, -kTwoPi * hz * static_cast<double>(i) / rate);
        wsum += w;
    }
    return 2.0 * std::abs(s) / wsum;
}

} // namespace

TEST(LoFi, OutputIsIndependentOfBlockSize) {
    const int n = frames(1.5);
    const auto l = sig::voice(kFs, sig::melodyInKey(2, 0, 2, 3));
    const auto r = sig::sine(kFs, 330.0f, n, 0.4f);
    for (int style = 0; style < 4; ++style) {
        const ModCtl c = ctl(style, 0.4f, 0.7f, 0.8f);
        sig::Buffer inL(l.begin(), l.begin() + n);
        const Stereo ref = run(*fresh(), c, inL, r, 64);
        for (int block : {4096, 0}) {
            const Stereo out = run(*fresh(), c, inL, r, block);
            EXPECT_EQ(out.l, ref.l) << kStyleName[style] << " block " << block;
            EXPECT_EQ(out.r, ref.r) << kStyleName[style] << " block " << block;
        }
    }
}

TEST(LoFi, SilenceGivesSilenceExceptHissAndCrackle) {
    const int n = frames(4.0);
    for (int style = 0; style < 4; ++style) {
        auto m = fresh();
        const Stereo out = run(*m, ctl(style, 0.5f, 0.8f, 1.0f), sig::silence(n), sig::silence(n));
        const double pk = std::max(meas::peak(out.l.data(), n), meas::peak(out.r.data(), n));
        switch (style) {
            case kTape:
            case kCassette:
                // Only hiss: never above its amplitude, and present in every frame.
                EXPECT_LE(pk, m->hissLevel) << kStyleName[style];
                EXPECT_GT(meas::rms(out.l.data(), n), 0.5 * m->hissLevel / std::sqrt(3.0));
                break;
            case kVinyl: {
                // Only isolated crackles, the same in both channels.
                int clicks = 0;
                for (int i = 0; i < n; ++i) clicks += out.l[i] != 0.0f;
                EXPECT_EQ(out.l, out.r);
                EXPECT_GT(clicks, 0);
                EXPECT_LT(clicks, 60);
                EXPECT_LE(pk, 0.2);
                break;
            }
            default: EXPECT_EQ(pk, 0.0) << kStyleName[style];
        }
    }
}

// After clearing, the module behaves as a freshly prepared one that carries
// on the state meant to survive: noise source, LFO phases, hold clock and
// dropout countdown.
TEST(LoFi, ReentryAfterClearingMatchesAFreshModule) {
    const auto first = sig::voice(kFs, sig::melodyInKey(5, 1, 1, 9));
    const auto second = sig::voice(kFs, sig::melodyInKey(0, 0, 1, 4));
    const int n = static_cast<int>(second.size());
    struct Case {
        int before, after;
    };
    for (const Case& cs : {Case{kTape, kTape}, Case{kVinyl, kVinyl}, Case{kEightBit, kEightBit},
                           Case{kCassette, kCassette}, Case{kCassette, kTape}, Case{kEightBit, kVinyl}}) {
        auto m = fresh();
        run(*m, ctl(cs.before, 0.3f, 0.9f, 1.0f), first, first);
        engineClear(*m);
        auto ref = fresh();
        ref->dustRng = m->dustRng;
        ref->wowPhase = m->wowPhase;
        ref->flutterPhase = m->flutterPhase;
        ref->srPhase = m->srPhase;
        ref->dropCount = m->dropCount;
        const ModCtl c = ctl(cs.after, 0.6f, 0.5f, 0.9f);
        const Stereo a = run(*m, c, second, sig::Buffer(second.rbegin(), second.rend()));
        const Stereo b = run(*ref, c, second, sig::Buffer(second.rbegin(), second.rend()));
        EXPECT_EQ(a.l, b.l) << kStyleName[cs.before] << " -> " << kStyleName[cs.after];
        EXPECT_EQ(a.r, b.r) << kStyleName[cs.before] << " -> " << kStyleName[cs.after];
        ASSERT_EQ(static_cast<int>(a.l.size()), n);
    }
}

TEST(LoFi, UpdateAndProcessAllocateNothing) {
    auto l = sig::voice(kFs, sig::melodyInKey(0, 0, 1, 2));
    auto r = l;
    auto m = fresh();
    for (int style = 0; style < 4; ++style) {
        alloc_hook::CountingScope scope;
        for (size_t i = 0; i + 128 <= l.size(); i += 128) {
            m->update(ctl(style, 0.2f + 0.01f * static_cast<float>(i % 7), 1.0f, 1.0f));
            m->process(l.data() + i, r.data() + i, 128);
        }
        EXPECT_EQ(scope.allocations(), 0u) << kStyleName[style];
    }
}

// The noise source is drawn in a fixed order whatever the style: crackle
// (none, one or three draws), a dropout decision (two, when a CASSETTE segment
// starts), then one draw for each channel's hiss. Replaying that order on a
// separate generator predicts the TAPE hiss that follows any other style.
TEST(LoFi, NoiseDrawsFollowTheirOrderInEveryStyle) {
    const int lead = frames(3.0), tail = 4096;
    for (int style = 0; style < 4; ++style) {
        auto m = fresh();
        const float crush = 1.0f;
        run(*m, ctl(style, 0.5f, 0.5f, crush), sig::silence(lead), sig::silence(lead));

        Xorshift32 ref{4242u};
        int dropCount = 0;
        int crackles = 0;
        for (int i = 0; i < lead; ++i) {
            if (style == kVinyl && ref.uniform() < (0.5f + 6.0f * crush) / kFs) {
                ref.uniform();
                ref.uniform();
                ++crackles;
            }
            if (style == kCassette && dropCount-- < 2) {
                dropCount = static_cast<int>(kFs * (0.05f + 0.4f * ref.uniform()));
                ref.uniform();
            }
            ref.uniform();
            ref.uniform();
        }
        if (style == kVinyl) {
            EXPECT_GT(crackles, 5);
        }

        const Stereo out = run(*m, ctl(kTape, 0.5f, 0.0f, 0.0f), sig::silence(tail), sig::silence(tail));
        const float hiss = m->hissLevel;
        ASSERT_FLOAT_EQ(hiss, 0.0015f);
        for (int i = 0; i < tail; ++i) {
            const float hl = hiss * (2.0f * ref.uniform() - 1.0f);
            const float hr = hiss * (2.0f * ref.uniform() - 1.0f);
            ASSERT_EQ(out.l[i], hl) << kStyleName[style] << " frame " << i;
            ASSERT_EQ(out.r[i], hr) << kStyleName[style] << " frame " << i;
        }
    }
}

TEST(LoFi, HissLevelFollowsCrush) {
    const int n = frames(2.0);
    struct Case {
        int style;
        float crush, amplitude;
    };
    for (const Case& cs : {Case{kTape, 0.0f, 0.0015f}, Case{kTape, 1.0f, 0.0055f}, Case{kCassette, 0.0f, 0.0015f},
                           Case{kCassette, 1.0f, 0.0055f}}) {
        const Stereo out = run(*fresh(), ctl(cs.style, 0.5f, 0.5f, cs.crush), sig::silence(n), sig::silence(n));
        for (const sig::Buffer* ch : {&out.l, &out.r}) {
            // Uniform hiss of amplitude a has an RMS of a / sqrt(3).
            EXPECT_NEAR(meas::rms(ch->data(), n), cs.amplitude / std::sqrt(3.0), 0.01 * cs.amplitude)
                << kStyleName[cs.style] << " crush " << cs.crush;
            EXPECT_LE(meas::peak(ch->data(), n), cs.amplitude);
            EXPECT_GE(meas::peak(ch->data(), n), 0.99 * cs.amplitude);
        }
        double lr = 0;
        for (int i = 0; i < n; ++i) lr += static_cast<double>(out.l[i]) * out.r[i];
        EXPECT_LT(std::fabs(lr / n) / (cs.amplitude * cs.amplitude / 3.0), 0.05) << "channels share their hiss";
    }
}

TEST(LoFi, WowAndFlutterDepthOnATrackedTone) {
    struct Case {
        int style;
        float wobble, wowMs, flutterMs;
    };
    const double f0 = 1000.0;
    const int period = 48; // one cycle of the tone at 48 kHz
    for (const Case& cs : {Case{kTape, 1.0f, 1.2f, 0.05f}, Case{kTape, 0.5f, 0.6f, 0.025f},
                           Case{kCassette, 1.0f, 2.2f, 0.12f}, Case{kCassette, 0.25f, 0.55f, 0.03f}}) {
        // Two full wow cycles after the filters settle.
        const int skip = frames(0.1), span = frames(2.0 / 0.55), n = skip + span;
        const auto in = sig::sine(kFs, static_cast<float>(f0), n, 0.25f);
        const Stereo out = run(*fresh(), ctl(cs.style, 0.5f, cs.wobble, 0.0f), in, in);
        // Phase of the output against the input tone, one cycle at a time,
        // unwrapped and read as a delay in samples.
        std::vector<double> delay;
        double prev = 0;
        for (int i = skip; i + period <= n; i += period) {
            const double ph = std::arg(phasor(out.l.data() + i, period, f0) / phasor(in.data() + i, period, f0));
            double d = -ph / (kTwoPi * f0) * kFs;
            if (!delay.empty()) d += std::round((prev - d) / period) * period;
            delay.push_back(d);
            prev = d;
        }
        double mean = 0;
        for (double d : delay) mean += d / static_cast<double>(delay.size());
        for (double& d : delay) d -= mean;
        const double rate = kFs / period;
        const double wow = hannAmplitude(delay, rate, 0.55) / kFs * 1000.0;
        const double flutter = hannAmplitude(delay, rate, 6.3) / kFs * 1000.0;
        EXPECT_NEAR(wow, cs.wowMs, 0.03 * cs.wowMs) << kStyleName[cs.style] << " wobble " << cs.wobble;
        EXPECT_NEAR(flutter, cs.flutterMs, 0.05 * cs.flutterMs) << kStyleName[cs.style] << " wobble " << cs.wobble;
    }
}

// The delay a tone picks up beyond the phase of the module's own filters.
TEST(LoFi, WobbleZeroAddsNoDelay) {
    const double f0 = 1000.0;
    const int skip = frames(0.2), n = skip + 9600;
    const auto in = sig::sine(kFs, static_cast<float>(f0), n, 0.2f);
    for (int style : {kTape, kVinyl, kCassette}) {
        for (float wobble : {0.0f, 0.002f}) {
            auto m = fresh();
            const Stereo out = run(*m, ctl(style, 0.5f, wobble, 0.0f), in, in);
            const double w = kTwoPi * f0 / kFs;
            const auto filters =
                response(m->lowCut[0], w) * response(m->toneLp[0].s1, w) * response(m->toneLp[0].s2, w);
            const auto ratio = phasor(out.l.data() + skip, n - skip, f0) / phasor(in.data() + skip, n - skip, f0);
            const double added = -std::arg(ratio / filters) / w;
            if (wobble == 0.0f) {
                EXPECT_NEAR(added, 0.0, 0.02) << kStyleName[style];
            } else {
                // A base delay of 3 samples plus at most twice both depths.
                const double depth = 2.0 * (m->wowDepth + m->flutterDepth);
                EXPECT_GE(added, 3.0 - 0.02) << kStyleName[style];
                EXPECT_LE(added, 3.0 + depth + 0.02) << kStyleName[style];
            }
        }
    }
}

TEST(LoFi, VinylCrackleRateIsTheSameInBothChannels) {
    const double seconds = 120.0;
    const int n = frames(seconds);
    for (float crush : {0.0f, 0.5f, 1.0f}) {
        const Stereo out = run(*fresh(), ctl(kVinyl, 0.5f, 0.3f, crush), sig::silence(n), sig::silence(n), 4096);
        int clicks = 0;
        for (int i = 0; i < n; ++i) clicks += out.l[i] != 0.0f;
        EXPECT_EQ(out.l, out.r);
        const double expected = (0.5 + 6.0 * crush) * seconds;
        // Poisson count: three standard deviations.
        EXPECT_NEAR(clicks, expected, 3.0 * std::sqrt(expected)) << "crush " << crush;
        EXPECT_LE(meas::peak(out.l.data(), n), 0.2);
    }
}

TEST(LoFi, CassetteDropoutShareAndDepth) {
    const int win = 240; // 5 ms, five cycles of the tone
    struct Case {
        float crush, share;
        double seconds;
    };
    for (const Case& cs : {Case{0.0f, 0.0f, 20.0}, Case{0.5f, 0.06f, 120.0}, Case{1.0f, 0.12f, 120.0}}) {
        const int n = frames(cs.seconds);
        const auto in = sig::sine(kFs, 1000.0f, n, 0.25f);
        const Stereo out = run(*fresh(), ctl(kCassette, 0.5f, 0.0f, cs.crush), in, in, 4096);
        std::vector<double> level;
        for (int i = frames(0.05); i + win <= n; i += win) level.push_back(meas::rms(out.l.data() + i, win));
        std::vector<double> sorted = level;
        std::sort(sorted.begin(), sorted.end());
        const double normal = sorted[sorted.size() / 2];
        int dropped = 0;
        for (double v : level) dropped += v < 0.675 * normal;
        const double share = static_cast<double>(dropped) / static_cast<double>(level.size());
        // Segments of 50..450 ms (uniform), each a dropout with chance p: the
        // share of time scatters by sqrt(p(1-p) E[L^2] / E[L]^2 / segments).
        const double segments = cs.seconds / 0.25;
        const double spread = std::sqrt(cs.share * (1.0 - cs.share) * (0.0758 / 0.0625) / segments);
        EXPECT_NEAR(share, cs.share, 3.0 * spread + 0.005) << "crush " << cs.crush;
        const double depth = sorted.front() / normal;
        if (cs.crush == 0.0f) EXPECT_GT(depth, 0.95);
        else EXPECT_NEAR(depth, 0.35, 0.02) << "crush " << cs.crush;
    }
}

TEST(LoFi, LeavingCassetteDuringADropoutRestoresTheLevel) {
    auto m = fresh();
    const int block = 256;
    const auto in = sig::sine(kFs, 1000.0f, block, 0.25f);
    // Run CASSETTE until a dropout has settled.
    int guard = 0;
    while (!(m->dropTarget < 1.0f && m->dropGain < 0.36f) && ++guard < 20000)
        run(*m, ctl(kCassette, 0.5f, 0, 1), in, in);
    ASSERT_LT(guard, 20000);
    const int n = frames(0.1);
    const Stereo out =
        run(*m, ctl(kTape, 0.5f, 0, 1), sig::sine(kFs, 1000.0f, n, 0.25f), sig::sine(kFs, 1000.0f, n, 0.25f));
    const Stereo ref =
        run(*fresh(), ctl(kTape, 0.5f, 0, 1), sig::sine(kFs, 1000.0f, n, 0.25f), sig::sine(kFs, 1000.0f, n, 0.25f));
    const int tail = frames(0.02);
    EXPECT_NEAR(meas::rms(out.l.data() + n - tail, tail) / meas::rms(ref.l.data() + n - tail, tail), 1.0, 0.01);
}

// With the input below half a quantiser step nothing passes; just above it
// does. The step is 2^(1 - bits), with bits = 10 - 6 x CRUSH (not always whole).
TEST(LoFi, EightBitDepthFollowsCrush) {
    const int n = 4800;
    for (float crush : {0.0f, 0.25f, 0.5f, 1.0f}) {
        const double bits = 10.0 - 6.0 * crush;
        const double halfStep = std::pow(2.0, -bits);
        for (double scale : {0.98, 1.1}) {
            const auto in = sig::sine(kFs, 440.0f, n, static_cast<float>(scale * halfStep));
            const Stereo out = run(*fresh(), ctl(kEightBit, 0.5f, 0.0f, crush), in, in);
            const double pk = meas::peak(out.l.data(), n);
            if (scale < 1.0) EXPECT_EQ(pk, 0.0) << "crush " << crush;
            else EXPECT_GT(pk, 0.1 * halfStep) << "crush " << crush;
        }
    }
}

// The hold clock mirrors a tone around its rate: a 1 kHz tone held at R
// shows its strongest image at R - 1 kHz.
TEST(LoFi, EightBitHoldRateFollowsCrush) {
    const int n = 16384;
    const double f0 = 1000.0;
    for (float crush : {0.0f, 0.5f, 1.0f}) {
        const double holdHz = 16000.0 - 11000.0 * crush;
        const auto in = sig::sine(kFs, static_cast<float>(f0), n + 4096, 0.5f);
        const Stereo out = run(*fresh(), ctl(kEightBit, 1.0f, 0.0f, crush), in, in);
        const auto mag = meas::magnitudeSpectrum(out.l.data() + 4096, n);
        const double bin = kFs / n;
        size_t best = 0;
        for (size_t k = static_cast<size_t>(1500.0 / bin); k < mag.size(); ++k)
            if (mag[k] > mag[best]) best = k;
        EXPECT_NEAR(static_cast<double>(best) * bin, holdHz - f0, 2.0 * bin) << "crush " << crush;
        EXPECT_GT(mag[best], 0.03 * mag[static_cast<size_t>(f0 / bin)]);
    }
}
