#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

#include "AllocCounter.h"
#include "Doubler.h"
#include "Measure.h"
#include "ModuleRunUtil.h"
#include "TestSignals.h"

using namespace fxp;

namespace {

constexpr float kFs = 48000.0f;
constexpr double kTwoPi = 6.283185307179586;
enum { kClassic = 0, kWide = 1, kThick = 2 };
const char* const kStyleName[3] = {"CLASSIC", "WIDE", "THICK"};

ModCtl ctl(int style, float delay, float detune, float width) {
    ModCtl c;
    c.k0 = delay;
    c.k1 = detune;
    c.k2 = width;
    c.style = style;
    return c;
}

struct Stereo {
    sig::Buffer l, r;
};

// Runs the module in blocks of `block` frames (0 = random sizes 1..4096 from
// a fixed seed), calling update before every block.
Stereo run(Doubler& m, const ModCtl& c, sig::Buffer l, sig::Buffer r, int block = 256) {
    modrun::run(m, c, l, r, modrun::blocksFor(static_cast<int>(l.size()), block, 777));
    return {std::move(l), std::move(r)};
}

std::unique_ptr<Doubler> fresh() {
    auto m = std::make_unique<Doubler>();
    m->init(kFs);
    return m;
}

int frames(double seconds) { return static_cast<int>(seconds * kFs); }

struct Splice {
    int frame, voice;
    float from; // tap delay the splice jumped from
    float jump;
};

// Runs one frame at a time and logs every splice with where it jumped from
// and how far (the frame after a splice holds the new tap and the old one,
// moved on by one step).
Stereo runLogged(Doubler& m, const ModCtl& c, sig::Buffer l, sig::Buffer r, std::vector<Splice>& log) {
    const int n = static_cast<int>(l.size());
    for (int i = 0; i < n; ++i) {
        m.update(c);
        m.process(l.data() + i, r.data() + i, 1);
        for (int v = 0; v < m.activeVoices; ++v) {
            const DoublerVoice& dv = m.voice[v];
            if (dv.fadeCount == m.fadeLen - 1) {
                const float from = dv.oldPos + dv.rate;
                log.push_back({i, v, from, dv.pos - from});
            }
        }
    }
    return {std::move(l), std::move(r)};
}

// A signal that repeats exactly (bit for bit) every `period` samples.
sig::Buffer periodic(int period, int n, uint32_t seed) {
    fxp::Xorshift32 rng{seed};
    std::vector<float> cycle(static_cast<size_t>(period));
    double ph[5];
    for (double& p : ph) p = kTwoPi * rng.uniform();
    for (int i = 0; i < period; ++i) {
        double s = 0;
        for (int k = 1; k <= 5; ++k) s += std::sin(kTwoPi * k * i / period + ph[k - 1]) / k;
        cycle[static_cast<size_t>(i)] = static_cast<float>(0.3 * s);
    }
    sig::Buffer b(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) b[static_cast<size_t>(i)] = cycle[static_cast<size_t>(i % period)];
    return b;
}

// Frequency of the strongest component within +-halfWidth Hz of guess, by a
// fine scan of the Hann-windowed spectrum and a parabolic refinement.
double peakHz(const float* x, int n, double guess, double halfWidth) {
    std::vector<double> w(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) w[static_cast<size_t>(i)] = (0.5 - 0.5 * std::cos(kTwoPi * i / n)) * x[i];
    auto mag = [&](double hz) {
        const std::complex<double> step = std::polar(1.0, -kTwoPi * hz / kFs);
        std::complex<double> rot = 1.0, s = 0.0;
        for (int i = 0; i < n; ++i) {
            s += w[static_cast<size_t>(i)] * rot;
            rot *= step;
        }
        return std::abs(s);
    };
    const double dh = 0.02;
    const int steps = static_cast<int>(2.0 * halfWidth / dh);
    std::vector<double> m(static_cast<size_t>(steps + 1));
    int best = 0;
    for (int k = 0; k <= steps; ++k) {
        m[static_cast<size_t>(k)] = mag(guess - halfWidth + k * dh);
        if (m[static_cast<size_t>(k)] > m[static_cast<size_t>(best)]) best = k;
    }
    double off = 0;
    if (best > 0 && best < steps) {
        const double a = m[static_cast<size_t>(best - 1)], b = m[static_cast<size_t>(best)],
                     c = m[static_cast<size_t>(best + 1)];
        off = 0.5 * (a - c) / (a - 2 * b + c);
    }
    return guess - halfWidth + (best + off) * dh;
}

// Sum of |h| over the impulse response of a voice's shelf and high-pass:
// the most the pair can amplify any sample-to-sample step.
double stepGain(const DoublerVoice& v) {
    Biquad s = v.voiceShelf, h = v.voiceHp;
    s.clear();
    h.clear();
    double sum = 0;
    for (int i = 0; i < 48000; ++i) sum += std::fabs(h.process(s.process(i == 0 ? 1.0f : 0.0f)));
    return sum;
}

} // namespace

TEST(Doubler, OutputIsIndependentOfBlockSize) {
    const auto l = sig::voice(kFs, sig::melodyInKey(7, 0, 3, 11));
    const int n = std::min(static_cast<int>(l.size()), frames(2.5));
    sig::Buffer inL(l.begin(), l.begin() + n);
    const auto inR = sig::whiteNoise(n, 5, 0.2f);
    for (int style = 0; style < 3; ++style) {
        const ModCtl c = ctl(style, 0.4f, 1.0f, 0.8f);
        auto m = fresh();
        std::vector<Splice> log;
        const Stereo ref = runLogged(*m, c, inL, inR, log);
        EXPECT_GE(log.size(), 4u) << kStyleName[style] << ": the run must include splices";
        for (int block : {64, 4096, 0}) {
            const Stereo out = run(*fresh(), c, inL, inR, block);
            EXPECT_EQ(out.l, ref.l) << kStyleName[style] << " block " << block;
            EXPECT_EQ(out.r, ref.r) << kStyleName[style] << " block " << block;
        }
    }
}

TEST(Doubler, SilenceGivesExactSilence) {
    const int n = frames(2.0);
    for (int style = 0; style < 3; ++style) {
        const Stereo out = run(*fresh(), ctl(style, 0.0f, 1.0f, 1.0f), sig::silence(n), sig::silence(n));
        EXPECT_EQ(meas::peak(out.l.data(), n), 0.0) << kStyleName[style];
        EXPECT_EQ(meas::peak(out.r.data(), n), 0.0) << kStyleName[style];
    }
}

// Nothing of a module's earlier life survives its clearing.
TEST(Doubler, ReentryAfterClearingMatchesAFreshModule) {
    const auto first = sig::voice(kFs, sig::melodyInKey(3, 1, 2, 21));
    const auto second = sig::voice(kFs, sig::melodyInKey(9, 0, 2, 22));
    const sig::Buffer secondR(second.rbegin(), second.rend());
    struct Case {
        int before, after;
    };
    for (const Case& cs : {Case{kClassic, kClassic}, Case{kWide, kWide}, Case{kThick, kThick}, Case{kWide, kClassic},
                           Case{kClassic, kThick}}) {
        auto m = fresh();
        run(*m, ctl(cs.before, 0.8f, 1.0f, 0.5f), first, first);
        engineClear(*m);
        const ModCtl c = ctl(cs.after, 0.3f, 0.7f, 0.9f);
        const Stereo a = run(*m, c, second, secondR);
        const Stereo b = run(*fresh(), c, second, secondR);
        EXPECT_EQ(a.l, b.l) << kStyleName[cs.before] << " -> " << kStyleName[cs.after];
        EXPECT_EQ(a.r, b.r) << kStyleName[cs.before] << " -> " << kStyleName[cs.after];
    }
}

TEST(Doubler, UpdateAndProcessAllocateNothingEvenWhenSplicing) {
    const auto in = sig::whiteNoise(frames(1.5), 3, 0.3f);
    for (int style = 0; style < 3; ++style) {
        auto m = fresh();
        sig::Buffer l = in, r = in;
        int splices = 0, lastFade = 0;
        alloc_hook::CountingScope scope;
        for (size_t i = 0; i + 128 <= l.size(); i += 128) {
            m->update(ctl(style, 0.5f, 1.0f, 0.2f + 0.01f * static_cast<float>(i % 5)));
            m->process(l.data() + i, r.data() + i, 128);
            splices += m->voice[0].fadeCount > lastFade;
            lastFade = m->voice[0].fadeCount;
        }
        EXPECT_EQ(scope.allocations(), 0u) << kStyleName[style];
        EXPECT_GE(splices, 1) << kStyleName[style];
    }
}

// With DETUNE 0 the taps stand still: an impulse comes back once per voice,
// at the centre of its window: the table delay scaled by 2^(2 DELAY - 1).
TEST(Doubler, VoiceDelaysOnAnImpulse) {
    struct Case {
        int style;
        float delay;
        double ms[4]; // per voice
    };
    for (const Case& cs :
         {Case{kClassic, 0.5f, {9.4, 23.7}}, Case{kClassic, 0.0f, {4.7, 11.85}}, Case{kClassic, 1.0f, {18.8, 47.4}},
          Case{kClassic, 0.75f, {9.4 * std::sqrt(2.0), 23.7 * std::sqrt(2.0)}},
          Case{kThick, 0.5f, {9.4, 23.7, 15.0, 31.0}}, Case{kThick, 1.0f, {18.8, 47.4, 30.0, 62.0}}}) {
        const int voices = cs.style == kClassic ? 2 : 4;
        for (int ch = 0; ch < 2; ++ch) {
            const int n = frames(0.08);
            const auto imp = sig::impulse(n, 0);
            const auto none = sig::silence(n);
            const Stereo out =
                run(*fresh(), ctl(cs.style, cs.delay, 0.0f, 1.0f), ch == 0 ? imp : none, ch == 0 ? none : imp);
            sig::Buffer wet = ch == 0 ? out.l : out.r;
            wet[0] -= 1.0f;
            // Voices reading this channel, strongest first.
            std::vector<double> expect;
            for (int v = ch; v < voices; v += 2) expect.push_back(cs.ms[v] * 0.001 * kFs);
            for (double at : expect) {
                int best = static_cast<int>(at) - 30;
                for (int i = best; i <= static_cast<int>(at) + 30; ++i)
                    if (std::fabs(wet[static_cast<size_t>(i)]) > std::fabs(wet[static_cast<size_t>(best)])) best = i;
                EXPECT_NEAR(best, at, 1.0) << kStyleName[cs.style] << " DELAY " << cs.delay << " channel " << ch;
                EXPECT_GT(std::fabs(wet[static_cast<size_t>(best)]), 0.2);
                for (int i = best - 30; i <= best + 30; ++i) wet[static_cast<size_t>(i)] = 0;
            }
            // Nothing else comes back but the high-pass's small tail.
            EXPECT_LT(meas::peak(wet.data(), n), 0.02) << kStyleName[cs.style] << " DELAY " << cs.delay;
        }
    }
}

// Between splices each voice is the input shifted by its detune: a 3 kHz
// tone comes back at 3000 x 2^(cents / 1200) Hz, cents = max(24 DETUNE,
// floor) x the voice's factor; WIDE's floor is 4 cents.
TEST(Doubler, DetuneInHzBetweenSplices) {
    struct Case {
        int style;
        float detune;
        double cents[4];
    };
    const double f0 = 3000.0;
    for (const Case& cs :
         {Case{kClassic, 0.0f, {0, 0}}, Case{kClassic, 0.25f, {6, -6}}, Case{kClassic, 1.0f, {24, -24}},
          Case{kThick, 0.5f, {12, -12, 6, -6}}, Case{kWide, 0.0f, {5.2, -5.2, -2.8, 2.8}},
          Case{kWide, 0.1f, {5.2, -5.2, -2.8, 2.8}}, Case{kWide, 0.5f, {15.6, -15.6, -8.4, 8.4}}}) {
        const int voices = cs.style == kClassic ? 2 : 4;
        for (int ch = 0; ch < 2; ++ch) {
            auto m = fresh();
            const ModCtl c = ctl(cs.style, 0.5f, cs.detune, 1.0f);
            m->update(c);
            // The stretch before the first splice of any voice on this channel.
            double untilSplice = kFs;
            for (int v = ch; v < voices; v += 2) {
                const DoublerVoice& dv = m->voice[v];
                if (dv.rate > 0)
                    untilSplice = std::min(untilSplice, static_cast<double>((dv.pos - dv.winLo) / dv.rate));
                if (dv.rate < 0)
                    untilSplice = std::min(untilSplice, static_cast<double>((dv.winHi - dv.pos) / -dv.rate));
            }
            // (pos moves in float steps, so its arrival drifts a little from the ideal.)
            const int start = frames(0.05), n = static_cast<int>(0.97 * untilSplice);
            ASSERT_GT(n - start, frames(0.1));
            const auto tone = sig::sine(kFs, static_cast<float>(f0), n, 0.4f);
            const auto none = sig::silence(n);
            std::vector<Splice> log;
            const Stereo out = runLogged(*m, c, ch == 0 ? tone : none, ch == 0 ? none : tone, log);
            for (const Splice& sp : log)
                ASSERT_NE(sp.voice % 2, ch) << kStyleName[cs.style] << " DETUNE " << cs.detune << " voice " << sp.voice
                                            << " frame " << sp.frame << " of " << n;
            std::vector<float> wet(static_cast<size_t>(n - start));
            for (int i = start; i < n; ++i)
                wet[static_cast<size_t>(i - start)] = out.l[i] + out.r[i] - tone[static_cast<size_t>(i)];
            for (int v = ch; v < voices; v += 2) {
                const double hz = f0 * std::exp2(cs.cents[v] / 1200.0);
                // The tap delay is a float: each step is the rate rounded to the
                // float spacing at that delay (2^-13 above 1024 samples), which
                // moves the detune by up to 2 % of itself at the smallest rates.
                EXPECT_NEAR(peakHz(wet.data(), n - start, hz, 1.5), hz, 0.02 * std::fabs(hz - f0) + 0.05)
                    << kStyleName[cs.style] << " DETUNE " << cs.detune << " voice " << v;
            }
        }
    }
}

// Splice landing points on inputs whose best match is known. A signal that
// repeats exactly every 48 samples ties at every multiple of 48 and the
// lowest candidate wins: +192 upward, -432 downward (which leaves the
// window, so a second splice follows once the crossfade is over). Silence
// ties everywhere: +0.6 and -1.4 window lengths. A 300-sample period has one
// match in range: +-300.
TEST(Doubler, SpliceLandsOnTheBestMatchWithTiesToTheLowestCandidate) {
    const int n = frames(0.26);
    struct Case {
        const char* name;
        sig::Buffer in;
        bool silent;
        int up, down, downAgain; // whole-sample landing offsets; 0 = none
    };
    const Case cases[] = {{"period 48", periodic(48, n, 1), false, 192, -432, 192},
                          {"period 300", periodic(300, n, 2), false, 300, -300, 0},
                          {"silence", sig::silence(n), true, 0, 0, 0}};
    for (const Case& cs : cases) {
        auto m = fresh();
        std::vector<Splice> log;
        runLogged(*m, ctl(kClassic, 0.5f, 1.0f, 1.0f), cs.in, cs.in, log);
        const float span = m->voice[0].winHi - m->voice[0].winLo;
        std::vector<Splice> up, down;
        for (const Splice& s : log) (s.voice == 0 ? up : down).push_back(s);
        ASSERT_GE(up.size(), 1u) << cs.name;
        ASSERT_GE(down.size(), cs.downAgain != 0 || cs.silent ? 2u : 1u) << cs.name;
        auto offset = [](const Splice& s) { return static_cast<int>(s.from + s.jump) - static_cast<int>(s.from); };
        if (cs.silent) {
            EXPECT_NEAR(up[0].jump, 0.6f * span, 1e-3f);
            EXPECT_NEAR(down[0].jump, -1.4f * span, 1e-3f);
            EXPECT_NEAR(down[1].jump, 0.6f * span, 1e-3f);
        } else {
            EXPECT_EQ(offset(up[0]), cs.up) << cs.name;
            EXPECT_EQ(offset(down[0]), cs.down) << cs.name;
            if (cs.downAgain != 0) {
                EXPECT_EQ(offset(down[1]), cs.downAgain) << cs.name;
            } else if (down.size() > 1) {
                EXPECT_GT(down[1].frame - down[0].frame, m->fadeLen) << cs.name;
            }
        }
        // A landing outside the window is corrected as soon as the 12 ms
        // crossfade has run out.
        if (cs.downAgain != 0 || cs.silent) {
            EXPECT_EQ(down[1].frame - down[0].frame, m->fadeLen) << cs.name;
        }
        EXPECT_EQ(m->fadeLen, 576);
    }
}

// A tone whose period does not divide the window: a splice that jumped by a
// whole window would land half a cycle off (316.8 samples = 7.5 cycles at
// 1136.4 Hz) and the crossfade would cancel; a matched landing keeps the
// level through the crossfade.
TEST(Doubler, SpliceKeepsATonesLevelThroughTheCrossfade) {
    const int n = frames(1.2);
    const auto in = sig::sine(kFs, 1136.4f, n, 0.5f);
    auto m = fresh();
    std::vector<Splice> log;
    const Stereo out = runLogged(*m, ctl(kClassic, 0.5f, 1.0f, 1.0f), in, in, log);
    ASSERT_GE(log.size(), 4u);
    const int L = m->fadeLen;
    for (const Splice& s : log) {
        if (s.frame - L < frames(0.05) || s.frame + L > n) continue;
        const sig::Buffer& o = s.voice == 0 ? out.l : out.r;
        std::vector<float> wet(static_cast<size_t>(2 * L));
        for (int i = 0; i < 2 * L; ++i) {
            const size_t k = static_cast<size_t>(s.frame - L + i);
            wet[static_cast<size_t>(i)] = o[k] - in[k];
        }
        const double ratio = meas::rms(wet.data() + L, L) / meas::rms(wet.data(), L);
        EXPECT_NEAR(ratio, 1.0, 0.05) << "voice " << s.voice << " frame " << s.frame;
    }
}

// On uncorrelated material the old and new taps add in power: the voice's
// power dips by (1 - c)^2 + c^2 with the raised-cosine weight c of the old
// tap over the 12 ms after each splice, 0.5 at the midpoint.
TEST(Doubler, SpliceCrossfadeIsARaisedCosineOver12ms) {
    const int n = frames(20.0);
    auto m = fresh();
    std::vector<Splice> log;
    const auto inL = sig::whiteNoise(n, 17, 0.5f), inR = sig::whiteNoise(n, 18, 0.5f);
    const Stereo out = runLogged(*m, ctl(kClassic, 0.5f, 1.0f, 1.0f), inL, inR, log);
    const int bin = 96, before = 4, after = 8; // 2 ms bins, from -8 ms to +16 ms
    std::vector<double> power(static_cast<size_t>(before + after), 0.0);
    int used = 0;
    for (size_t j = 0; j < log.size(); ++j) {
        const Splice& s = log[j];
        // A landing beyond the window is followed by a second splice when
        // the crossfade ends; keep the splices with no neighbour in reach.
        bool isolated = true;
        for (const Splice& t : log)
            if (&t != &s && t.voice == s.voice && std::abs(t.frame - s.frame) < (before + after) * bin)
                isolated = false;
        if (!isolated) continue;
        const sig::Buffer& o = s.voice == 0 ? out.l : out.r;
        const sig::Buffer& in = s.voice == 0 ? inL : inR;
        if (s.frame - before * bin < 0 || s.frame + after * bin > n) continue;
        std::vector<double> p(power.size());
        for (int b = 0; b < before + after; ++b) {
            double e = 0;
            for (int i = 0; i < bin; ++i) {
                const int k = s.frame + (b - before) * bin + i;
                const double w = o[static_cast<size_t>(k)] - in[static_cast<size_t>(k)];
                e += w * w;
            }
            p[static_cast<size_t>(b)] = e;
        }
        double ref = 0;
        for (int b = 0; b < before; ++b) ref += p[static_cast<size_t>(b)] / before;
        for (size_t b = 0; b < p.size(); ++b) power[b] += p[b] / ref;
        ++used;
    }
    ASSERT_GE(used, 30);
    const double L = m->fadeLen;
    for (int b = 0; b < before + after; ++b) {
        double expected = 0;
        for (int i = 0; i < bin; ++i) {
            const int k = (b - before) * bin + i;
            const double c = k < 0 || k >= L ? (k < 0 ? 1.0 : 0.0) : 0.5 + 0.5 * std::cos(kTwoPi / 2 * k / L);
            expected += (c * c + (1 - c) * (1 - c)) / bin;
        }
        EXPECT_NEAR(power[static_cast<size_t>(b)] / used, expected, 0.08)
            << "bin starting at " << (b - before) * 2 << " ms";
    }
}

// A bound on the output's sample-to-sample step around a splice, for a sine
// of amplitude A and angular step w per sample: the dry part steps by at
// most wA; each voice's read y = (1 - c) new + c old, with both taps steps
// of at most w'A (w' = w (1 + |rate|)) and |old - new| <= 2A, steps by at
// most w'A + 2A max|dc| = w'A + A pi / fadeLen; its shelf and high-pass
// raise any step by at most the sum of |h| over their impulse response, and
// its level and the channel's pan (and mid/side) gains scale it. A splice
// without its crossfade could step by up to 2A times the voice's gain.
TEST(Doubler, OutputIsContinuousAcrossSplices) {
    const double A = 0.5, hz = 220.0;
    const int n = frames(2.0);
    const auto in = sig::sine(kFs, static_cast<float>(hz), n, static_cast<float>(A));
    for (int style = 0; style < 3; ++style) {
        auto m = fresh();
        std::vector<Splice> log;
        const Stereo out = runLogged(*m, ctl(style, 0.5f, 1.0f, 0.7f), in, in, log);
        ASSERT_GE(log.size(), 4u) << kStyleName[style];
        for (const Splice& s : log) {
            const DoublerVoice& v = m->voice[s.voice];
            const float span = v.winHi - v.winLo;
            EXPECT_GE(std::fabs(s.jump), 0.6f * span - 1e-3f) << kStyleName[style];
            EXPECT_LE(std::fabs(s.jump), 1.4f * span + 1e-3f) << kStyleName[style];
            EXPECT_EQ(s.jump > 0, s.from < v.winLo) << kStyleName[style];
        }
        const double w = kTwoPi * hz / kFs;
        for (int ch = 0; ch < 2; ++ch) {
            double bound = w * A;
            for (int k = 0; k < m->activeVoices; ++k) {
                const DoublerVoice& v = m->voice[k];
                const double gl = v.gainL, gr = v.gainR;
                const double mid = 0.5 * (gl + gr) * m->msMid, side = 0.5 * (gl - gr) * m->msSide;
                const double gain = v.voiceLevel * std::fabs(ch == 0 ? mid + side : mid - side);
                const double wv = w * (1.0 + std::fabs(v.rate));
                bound += gain * stepGain(v) * (wv * A + A * kTwoPi / 2 / m->fadeLen);
            }
            const sig::Buffer& o = ch == 0 ? out.l : out.r;
            EXPECT_LE(meas::maxStep(o.data() + frames(0.1), n - frames(0.1)), bound)
                << kStyleName[style] << " channel " << ch;
        }
    }
}

// The voices only add to the input: before the first voice can answer, the
// output is the input bit for bit, and nothing of one channel's dry signal
// reaches the other.
TEST(Doubler, DryPathIsUntouched) {
    const int n = 2000;
    for (int style = 0; style < 3; ++style) {
        auto m = fresh();
        const ModCtl c = ctl(style, 0.0f, 1.0f, 1.0f);
        m->update(c);
        float earliest = 1e9f;
        for (int k = 0; k < m->activeVoices; ++k) earliest = std::min(earliest, m->voice[k].winLo);
        const int quiet = static_cast<int>(earliest) - 4;
        ASSERT_GE(quiet, 44);
        const auto l = sig::whiteNoise(n, 8, 0.5f);
        const Stereo out = run(*m, c, l, sig::silence(n), 1);
        for (int i = 0; i < quiet; ++i) {
            ASSERT_EQ(out.l[static_cast<size_t>(i)], l[static_cast<size_t>(i)]) << kStyleName[style] << " frame " << i;
            ASSERT_EQ(out.r[static_cast<size_t>(i)], 0.0f) << kStyleName[style] << " frame " << i;
        }
        double wet = 0;
        for (int i = quiet; i < n; ++i) wet = std::max(wet, std::fabs(static_cast<double>(out.l[i]) - l[i]));
        EXPECT_GT(wet, 0.05) << kStyleName[style] << ": the voices do arrive";
    }
}

// WIDTH 0 centres every voice in CLASSIC and THICK (both channels equal);
// WIDE pans by its own table whatever WIDTH says.
TEST(Doubler, WidthZeroCentresTheVoicesAndWideIgnoresWidth) {
    const int n = frames(0.5);
    const auto l = sig::whiteNoise(n, 31, 0.4f), r = sig::whiteNoise(n, 32, 0.4f);
    for (int style : {kClassic, kThick}) {
        const Stereo out = run(*fresh(), ctl(style, 0.5f, 0.5f, 0.0f), l, r);
        double worst = 0;
        for (int i = 0; i < n; ++i) {
            const double wl = out.l[i] - l[i], wr = out.r[i] - r[i];
            worst = std::max(worst, std::fabs(wl - wr));
        }
        EXPECT_LT(worst, 1e-6) << kStyleName[style];
    }
    const Stereo narrow = run(*fresh(), ctl(kWide, 0.5f, 0.5f, 0.0f), l, r);
    const Stereo wide = run(*fresh(), ctl(kWide, 0.5f, 0.5f, 1.0f), l, r);
    EXPECT_EQ(narrow.l, wide.l);
    EXPECT_EQ(narrow.r, wide.r);
}

TEST(Doubler, AnEmptyBlockMovesNothing) {
    auto m = fresh();
    const auto in = sig::whiteNoise(4096, 41, 0.4f);
    run(*m, ctl(kThick, 0.5f, 1.0f, 1.0f), in, in);
    const Doubler before = *m;
    float dummy = 0;
    m->process(&dummy, &dummy, 0);
    for (int v = 0; v < 4; ++v) {
        EXPECT_EQ(m->voice[v].pos, before.voice[v].pos);
        EXPECT_EQ(m->voice[v].fadeCount, before.voice[v].fadeCount);
    }
    EXPECT_EQ(m->inLine[0].write, before.inLine[0].write);
    EXPECT_EQ(m->inLine[0].buffer, before.inLine[0].buffer);
}
