#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "AllocCounter.h"
#include "Blocks.h"
#include "Measure.h"
#include "ModuleRunUtil.h"
#include "Space.h"
#include "TestSignals.h"

using namespace fxp;

namespace {

constexpr float kFs = 48000.0f;
enum { kRoom, kPlate, kHall, kDark };
const char* const kStyleName[] = {"ROOM", "PLATE", "HALL", "DARK CHAMBER"};

// RT60 at SIZE 0 and SIZE 1 and the base size per style, as the module's
// documentation gives them.
constexpr float kRt[4][2] = {{0.3f, 1.4f}, {0.8f, 3.5f}, {1.4f, 6.0f}, {0.8f, 3.0f}};
constexpr float kSizeMs[4] = {28.0f, 45.0f, 70.0f, 55.0f};

std::unique_ptr<Space> makeSpace() {
    auto s = std::make_unique<Space>();
    s->init(kFs);
    return s;
}

ModCtl ctl(float tone, float size, float duck, int style) {
    ModCtl c;
    c.k0 = tone;
    c.k1 = size;
    c.k2 = duck;
    c.style = style;
    return c;
}

void run(Space& s, const ModCtl& c, std::vector<float>& l, std::vector<float>& r, int block = 4096) {
    modrun::inPlace(l, r, block, [&](float* a, float* b, int n) {
        s.update(c);
        s.process(a, b, n);
    });
}

std::vector<float> diff(const std::vector<float>& a, const std::vector<float>& b) {
    std::vector<float> d(a.size());
    for (size_t i = 0; i < a.size(); ++i) d[i] = a[i] - b[i];
    return d;
}

// A stereo voice with different left and right content.
void stereoVoice(std::vector<float>& l, std::vector<float>& r, float seconds) {
    sig::VoiceOptions vo;
    l = sig::voice(kFs, sig::melodyInKey(2, 0, 2, 3), vo);
    l.resize(static_cast<size_t>(seconds * kFs));
    r = l;
    const auto noise = sig::pinkNoise(static_cast<int>(r.size()), 11, 0.05f);
    for (size_t i = 0; i < r.size(); ++i) r[i] = 0.7f * r[i] + noise[i];
}

// Reverberation time from the Schroeder backward integral of the squared
// response, fitted by least squares between -5 and -35 dB.
double rt60(const std::vector<double>& energy, double fs) {
    std::vector<double> edc(energy.size());
    double acc = 0;
    for (size_t i = energy.size(); i-- > 0;) edc[i] = (acc += energy[i]);
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    int count = 0;
    for (size_t i = 0; i < edc.size(); ++i) {
        const double db = 10.0 * std::log10(edc[i] / edc[0]);
        if (db > -5.0 || db < -35.0) continue;
        const double t = static_cast<double>(i) / fs;
        sx += t;
        sy += db;
        sxx += t * t;
        sxy += t * db;
        ++count;
    }
    const double slope = (count * sxy - sx * sy) / (count * sxx - sx * sx);
    return -60.0 / slope;
}

} // namespace

TEST(Space, OutputDoesNotDependOnBlockSize) {
    std::vector<float> l0, r0;
    stereoVoice(l0, r0, 1.5f);
    for (int style = 0; style < 4; ++style) {
        const ModCtl c = ctl(0.3f, 0.6f, 0.7f, style);
        std::vector<std::vector<float>> outL, outR;
        for (int block : {64, 4096, modrun::kRandomBlocks}) {
            auto s = makeSpace();
            auto l = l0, r = r0;
            run(*s, c, l, r, block);
            outL.push_back(l);
            outR.push_back(r);
        }
        for (int k = 1; k < 3; ++k) {
            EXPECT_EQ(outL[0], outL[k]) << kStyleName[style] << " run " << k;
            EXPECT_EQ(outR[0], outR[k]) << kStyleName[style] << " run " << k;
        }
    }
}

TEST(Space, SilenceInGivesExactSilenceOut) {
    for (int style = 0; style < 4; ++style) {
        auto s = makeSpace();
        std::vector<float> l(24000, 0.0f), r(24000, 0.0f);
        run(*s, ctl(0.5f, 1.0f, 0.5f, style), l, r, 512);
        EXPECT_EQ(meas::peak(l.data(), 24000) + meas::peak(r.data(), 24000), 0.0) << kStyleName[style];
    }
}

// The tail decays to exact zero, not into denormals, even without the
// processor's flush-to-zero mode: a damping state that becomes negligible is
// dropped at once, so none is ever left between 0 and the flush level.
TEST(Space, TailEndsInExactZeroWithoutFlushToZero) {
    auto s = makeSpace();
    const int len = static_cast<int>(4.0f * kFs);
    auto l = sig::impulse(len, 0, 0.9f);
    auto r = l;
    const ModCtl c = ctl(1.0f, 0.0f, 0.0f, kRoom);
    int lingering = 0;
    for (int i = 0; i < len; ++i) {
        s->update(c);
        s->process(&l[i], &r[i], 1);
        for (float st : s->dampState) lingering += (st != 0.0f && std::fabs(st) < 1e-20f);
    }
    EXPECT_EQ(lingering, 0);
    const int lastSecond = len - static_cast<int>(kFs);
    EXPECT_EQ(meas::peak(l.data() + lastSecond, static_cast<int>(kFs)), 0.0);
    EXPECT_EQ(meas::peak(r.data() + lastSecond, static_cast<int>(kFs)), 0.0);
    for (float st : s->dampState) EXPECT_EQ(st, 0.0f);
}

// Everything but the modulation phase starts over: after a reset the module
// sounds exactly like a fresh one whose modulation stands at the same phase.
TEST(Space, ReentryAfterResetMatchesAFreshModuleAtTheSamePhase) {
    std::vector<float> l0, r0;
    stereoVoice(l0, r0, 1.0f);
    for (int style : {kRoom, kPlate}) {
        const ModCtl c = ctl(0.8f, 0.4f, 0.5f, style);
        auto used = makeSpace();
        auto l = l0, r = r0;
        run(*used, c, l, r);
        used->update(ctl(0.1f, 0.9f, 0.0f, kHall)); // other settings before leaving
        const float phase = used->lfoPhase;
        used->reset();
        EXPECT_EQ(used->lfoPhase, phase);
        auto fresh = makeSpace();
        fresh->lfoPhase = used->lfoPhase;
        EXPECT_NE(fresh->lfoPhase, 0.0f);

        auto l1 = l0, r1 = r0, l2 = l0, r2 = r0;
        run(*used, c, l1, r1);
        run(*fresh, c, l2, r2);
        EXPECT_EQ(l1, l2) << kStyleName[style];
        EXPECT_EQ(r1, r2) << kStyleName[style];
    }
}

TEST(Space, UpdateAndProcessAllocateNothing) {
    auto s = makeSpace();
    std::vector<float> l(512, 0.1f), r(512, -0.05f);
    alloc_hook::CountingScope scope;
    for (int style = -1; style < 6; ++style) {
        s->update(ctl(0.2f * static_cast<float>(style + 1) / 7.0f, 0.5f, 1.0f, style));
        s->process(l.data(), r.data(), 512);
    }
    s->reset();
    EXPECT_EQ(scope.allocations(), 0u);
}

// The decay of the wet response in the 500 Hz .. 2 kHz band, at the TONE
// setting with the least damping, against the reverberation time each style
// is set for at SIZE 0 and 1.
TEST(Space, DecayMatchesTheStyleReverbTime) {
    std::printf("%-13s %5s %9s %9s %7s\n", "style", "size", "set (s)", "meas (s)", "error");
    for (int style = 0; style < 4; ++style) {
        for (int size = 0; size <= 1; ++size) {
            const float want = kRt[style][size];
            const int len = static_cast<int>(kFs * (1.5f * want + 0.1f));
            auto s = makeSpace();
            auto l = sig::impulse(len), r = sig::impulse(len);
            run(*s, ctl(1.0f, static_cast<float>(size), 0.0f, style), l, r);
            l[0] -= 1.0f;
            r[0] -= 1.0f;
            HP4 hpL, hpR;
            LP4 lpL, lpR;
            hpL.design(kFs, 500.0f);
            hpR.design(kFs, 500.0f);
            lpL.design(kFs, 2000.0f);
            lpR.design(kFs, 2000.0f);
            std::vector<double> energy(static_cast<size_t>(len));
            for (int i = 0; i < len; ++i) {
                const double a = lpL.process(hpL.process(l[i])), b = lpR.process(hpR.process(r[i]));
                energy[i] = a * a + b * b;
            }
            const double got = rt60(energy, kFs);
            std::printf("%-13s %5d %9.2f %9.3f %+6.1f%%\n", kStyleName[style], size, want, got,
                        100.0 * (got / want - 1.0));
            EXPECT_NEAR(got / want, 1.0, 0.10) << kStyleName[style] << " SIZE " << size;
        }
    }
}

// The first wet sample arrives after the predelay plus the shortest line
// (give or take its modulation); before it the wet part is exactly zero.
TEST(Space, WetStartsAfterThePredelay) {
    struct Case {
        int style;
        float size;
        float predelayMs;
    };
    const Case cases[] = {{kRoom, 0.0f, 8.0f},   {kRoom, 1.0f, 8.0f},  {kPlate, 0.0f, 22.0f},
                          {kPlate, 1.0f, 42.0f}, {kHall, 0.5f, 32.0f}, {kDark, 1.0f, 42.0f}};
    for (const Case& c : cases) {
        const int len = 8192;
        auto s = makeSpace();
        auto l = sig::impulse(len, 100), r = sig::impulse(len, 100);
        run(*s, ctl(0.5f, c.size, 0.0f, c.style), l, r);
        l[100] -= 1.0f;
        int onset = -1;
        for (int i = 0; i < len && onset < 0; ++i)
            if (l[i] != 0.0f) onset = i - 100;
        const float base = kFs * (0.7f + 0.6f * c.size) * kSizeMs[c.style] * 0.001f;
        const float shortestLine = 0.55f * base + 4.0f;
        const float wobble = (c.style == kPlate ? 0.0012f : 0.0008f) * kFs * 0.5f;
        const float arrival = static_cast<float>(onset) - shortestLine;
        const float predelay = c.predelayMs * 0.001f * kFs;
        EXPECT_GE(arrival, predelay - wobble - 2.0f) << kStyleName[c.style] << " size " << c.size;
        EXPECT_LE(arrival, predelay + wobble + 2.0f) << kStyleName[c.style] << " size " << c.size;
    }
}

// A steady loud dry voice (a square wave of 0.1, whose magnitude the ducker
// sees as a constant 0.1) lowers the wet part to 1 / (1 + 3 DUCK), and the
// wet recovers once the voice stops.
TEST(Space, DuckerLowersTheWetWhileTheVoiceIsLoud) {
    const int on = static_cast<int>(0.8f * kFs), len = on + static_cast<int>(0.6f * kFs);
    std::vector<float> square(static_cast<size_t>(len), 0.0f);
    for (int i = 0; i < on; ++i) square[i] = ((i / 120) % 2) ? 0.1f : -0.1f;

    auto wetFor = [&](float duck) {
        auto s = makeSpace();
        auto l = square, r = square;
        run(*s, ctl(0.5f, 0.5f, duck, kPlate), l, r, 128);
        return diff(l, square);
    };
    const auto ref = wetFor(0.0f);
    const int from = static_cast<int>(0.4f * kFs), span = on - from;
    const double refRms = meas::rms(ref.data() + from, span);
    ASSERT_GT(refRms, 1e-3);

    for (float duck : {0.25f, 0.5f, 1.0f}) {
        const auto w = wetFor(duck);
        const double ratio = meas::rms(w.data() + from, span) / refRms;
        EXPECT_NEAR(ratio, 1.0 / (1.0 + 3.0 * duck), 0.005) << "DUCK " << duck;
        // Half a second after the voice stops the tail is back at full level.
        const int late = on + static_cast<int>(0.45f * kFs), tail = len - late;
        EXPECT_GT(meas::rms(w.data() + late, tail) / meas::rms(ref.data() + late, tail), 0.97) << "DUCK " << duck;
    }

    // At DUCK 0 a loud voice is not ducked: its wet part is the quiet voice's, scaled.
    auto s = makeSpace();
    std::vector<float> quiet(square);
    for (float& v : quiet) v *= 0.01f;
    auto l = quiet, r = quiet;
    run(*s, ctl(0.5f, 0.5f, 0.0f, kPlate), l, r, 128);
    const auto qw = diff(l, quiet);
    double err = 0;
    for (int i = 0; i < len; ++i) err = std::max(err, std::fabs(100.0 * qw[i] - ref[i]));
    EXPECT_LT(err, 1e-4 * meas::peak(ref.data(), len));
}

// The module adds a wet part, which depends only on the mid signal, to an
// untouched dry signal: a side-only input passes exactly, and inputs with the
// same mid gain the same output-minus-input.
TEST(Space, OutputMinusInputIsTheWetPartOnly) {
    std::vector<float> v, pn;
    stereoVoice(v, pn, 0.8f);
    const int len = static_cast<int>(v.size());
    for (int style = 0; style < 4; ++style) {
        const ModCtl c = ctl(0.7f, 0.5f, 0.6f, style);
        {
            auto s = makeSpace();
            auto l = v, r = v;
            for (float& x : r) x = -x;
            const auto inL = l, inR = r;
            run(*s, c, l, r);
            EXPECT_EQ(l, inL) << kStyleName[style];
            EXPECT_EQ(r, inR) << kStyleName[style];
        }
        // (v, v) and (2v - pn, pn) share the mid v.
        auto s1 = makeSpace(), s2 = makeSpace();
        auto l1 = v, r1 = v;
        std::vector<float> l2(v.size()), r2 = pn;
        for (int i = 0; i < len; ++i) l2[i] = 2.0f * v[i] - pn[i];
        const auto in2L = l2, in2R = r2;
        run(*s1, c, l1, r1);
        run(*s2, c, l2, r2);
        const auto w1 = diff(l1, v), w2 = diff(l2, in2L), w1r = diff(r1, v), w2r = diff(r2, in2R);
        double err = 0;
        for (int i = 0; i < len; ++i)
            err = std::max({err, double(std::fabs(w1[i] - w2[i])), double(std::fabs(w1r[i] - w2r[i]))});
        EXPECT_LT(err, 1e-5) << kStyleName[style];
        EXPECT_GT(meas::rms(w1.data(), len), 1e-3) << kStyleName[style];
    }
}

// The two modulated lines, read in quadrature, move the first left arrival
// (line 0) and the first right arrival (line 1) by the modulation depth
// times the sine of the phase at which they are read. The cubic reads of the
// predelay and of the line each reach one sample ahead, hence the allowance.
TEST(Space, FirstArrivalsFollowTheLineModulation) {
    struct Case {
        int style;
        float phase;
    };
    const Case cases[] = {{kPlate, 0.0f},  {kPlate, 0.25f}, {kPlate, 0.5f},
                          {kPlate, 0.75f}, {kHall, 0.25f},  {kRoom, 0.75f}};
    const int at = 100, len = 8192;
    for (const Case& c : cases) {
        auto s = makeSpace();
        s->lfoPhase = c.phase;
        auto l = sig::impulse(len, at), r = sig::impulse(len, at);
        run(*s, ctl(0.5f, 0.5f, 0.0f, c.style), l, r);
        l[at] -= 1.0f;
        r[at] -= 1.0f;
        auto onset = [&](const std::vector<float>& w) {
            for (int i = 0; i < len; ++i)
                if (w[i] != 0.0f) return i;
            return -1;
        };
        const float base = kFs * 1.0f * kSizeMs[c.style] * 0.001f;
        const float predelay = kFs * (c.style == kRoom ? 0.008f : 0.032f);
        const float depth = (c.style == kPlate ? 0.0012f : 0.0008f) * kFs * 0.5f;
        const int lOn = onset(l), rOn = onset(r);
        const float lPhase = c.phase + 0.7f * static_cast<float>(lOn + 1) / kFs;
        const float rPhase = c.phase + 0.25f + 0.7f * static_cast<float>(rOn + 1) / kFs;
        const float lShift = static_cast<float>(lOn - at) - predelay - (0.55f * base + 4.0f);
        const float rShift = static_cast<float>(rOn - at) - predelay - (0.55f * base * 1.137f + 4.0f);
        EXPECT_NEAR(lShift, depth * std::sin(2.0f * kPi * lPhase), 2.5f) << kStyleName[c.style] << " " << c.phase;
        EXPECT_NEAR(rShift, depth * std::sin(2.0f * kPi * rPhase), 2.5f) << kStyleName[c.style] << " " << c.phase;
    }
}

// One sample through the network: a unit value leaving line j alone is
// damped once and fed back into every line k with the sign of the 8 x 8
// Sylvester Hadamard matrix, (-1)^popcount(k & j), scaled by the loop gain
// over sqrt(8), so the mix keeps the loop's energy.
TEST(Space, FeedbackMixesTheLinesByTheHadamardMatrix) {
    for (int style : {kRoom, kHall}) {
        for (int j = 0; j < Space::kLines; ++j) {
            auto s = makeSpace();
            s->update(ctl(1.0f, 0.5f, 0.0f, style));
            s->lfoDepth = 0.0f; // whole-sample reads: the value arrives undivided
            for (int i = 0; i < Space::kLines; ++i) s->lineDelay[i] = static_cast<float>(100 + 17 * i);
            DelayLine& line = s->lines[j];
            const int d = 100 + 17 * j + 4;
            line.buffer[static_cast<size_t>((line.write - 1 - d) & line.mask)] = 1.0f;
            float l = 0.0f, r = 0.0f;
            s->process(&l, &r, 1);
            const float y = 1.0f - s->damping;
            double energy = 0;
            for (int k = 0; k < Space::kLines; ++k) {
                const float sign = (std::popcount(static_cast<unsigned>(k & j)) & 1) ? -1.0f : 1.0f;
                const float got = s->lines[k].tap(0);
                EXPECT_NEAR(got, sign * s->feedback * y / std::sqrt(8.0f), 1e-6f) << "line " << j << " into " << k;
                energy += static_cast<double>(got) * got;
            }
            EXPECT_NEAR(energy, s->feedback * s->feedback * y * y, 1e-5);
            EXPECT_LT(s->feedback, 1.0f);
        }
    }
}

// The diffused input enters the even lines inverted and the odd lines as it
// is, half strength each. The first strong diffused sample is g^4 of the
// impulse (each allpass passes -g of its input at once).
TEST(Space, InputEntersTheLinesWithAlternatingSigns) {
    auto s = makeSpace();
    const ModCtl c = ctl(0.5f, 0.0f, 0.0f, kRoom);
    const int predelay = static_cast<int>(0.008f * kFs);
    for (int i = 0; i <= predelay + 2; ++i) {
        float l = i == 0 ? 1.0f : 0.0f, r = l;
        s->update(c);
        s->process(&l, &r, 1);
        bool any = false;
        for (const DelayLine& line : s->lines) any = any || std::fabs(line.tap(0)) > 0.01f;
        if (!any) continue;
        const float u = std::pow(0.62f, 4.0f);
        for (int k = 0; k < Space::kLines; ++k)
            EXPECT_NEAR(s->lines[k].tap(0), (k & 1 ? 0.5f : -0.5f) * u, 1e-2f * u) << "line " << k << " at " << i;
        return;
    }
    FAIL() << "nothing entered the lines";
}
