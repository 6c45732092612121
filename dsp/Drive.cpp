#include "Drive.h"

#include <cmath>

#include "LaneReads.h"
#include "StereoSection.h"

namespace fxp {

namespace {

constexpr float kHighRateHz = 90000.0f;  // at and above this, 2x is enough
constexpr float kAntiAliasHz = 20000.0f;
constexpr float kDcHz = 12.0f;
constexpr float kPreHpHz = 70.0f;
constexpr float kPreLpHz = 7000.0f;
constexpr float kPreLpRatio = 0.4f;
constexpr float kButterworthQ = 0.707f;
constexpr float kEnvAttackMs = 5.0f;
constexpr float kEnvReleaseMs = 120.0f;
constexpr float kCombLineSeconds = 0.01f;
constexpr float kCombMinSamples = 8.0f;
constexpr float kCombMaxSeconds = 0.009f;
constexpr float kCombBaseSeconds = 0.0011f;
constexpr float kCombRatio[3] = {1.0f, 1.377f, 1.873f};
constexpr float kBiteQ = 0.8f;
constexpr float kShelfHz = 3000.0f;
constexpr float kPostLpHz = 3500.0f;
constexpr float kFuzzOut = 0.7f;
constexpr float kFuzzGateGain = 40.0f;

constexpr float kBiasFactor[5] = {0.08f, 0.22f, 0.03f, 0.03f, 0.03f};
constexpr float kBiteHz[5] = {2200, 2200, 1500, 1500, 1500};
constexpr float kBiteRangeDb[5] = {6, 10, 10, 10, 10};

using namespace simd;

// Four lanes: the interpolation filter of the left and right channel and the
// decimation filter of the left and right channel. The up and down chains
// share one design, so one set of coefficients drives all four lanes.
struct AaChain {
    V4 b0[4], b1[4], b2[4], a1[4], a2[4];
    V4 z1[4], z2[4];

    inline __attribute__((always_inline)) V4 step(V4 x) {
#pragma GCC unroll 4
        for (int k = 0; k < 4; ++k) x = biquadLanes(x, b0[k], b1[k], b2[k], a1[k], a2[k], z1[k], z2[k]);
        return x;
    }
};

} // namespace

namespace {

// The parabola u + b u^2 turns back up below its vertex at -1/(2b); holding
// its minimum there keeps negative swings negative. b > 0.
inline V4 tube(V4 u, float b) {
    const V4 a = select(u < splat(-0.5f / b), splat(-0.25f / b), u + b * u * u);
    return select(u >= splat(0.0f), vpade(a), 1.12f * vpade(0.8f * a));
}

// gate x (b + 0.35 BITE |b|) with b = 1 - e^(-1.5|u|) carrying the sign of u.
inline V4 fuzz(V4 u, V4 gate, float fuzzBite) {
    const V4 mag = -vexp2m1(-1.5f * 1.44269504088896341f * vabs(u));
    const V4 b = bitsToFloat(floatToBits(mag) | (floatToBits(u) & splati(static_cast<int>(0x80000000u))));
    return gate * (b + fuzzBite * mag);
}

inline V4 crunch(V4 u) {
    const V4 a = vabs(u);
    return u / vexp2(0.4f * vlog2(a * a * vsqrt(a) + 1.0f));
}

} // namespace

float Drive::shapeTube(float u, float b) { return tube(splat(u), b)[0]; }
float Drive::shapeCrunch(float u) { return crunch(splat(u))[0]; }
float Drive::shapeFuzz(float u, float gate, float bite) { return fuzz(splat(u), splat(gate), 0.35f * bite)[0]; }

void Drive::init(float fs) {
    sampleRate = fs;
    const int combLen = static_cast<int>(kCombLineSeconds * fs) + 4;
    for (int ch = 0; ch < 2; ++ch) {
        for (int k = 0; k < 3; ++k) comb[ch][k].resize(combLen);
        dcHp[ch].highpass(fs, kDcHz, kButterworthQ);
        preHp[ch].design(fs, kPreHpHz);
        preLp[ch].lowpass(fs, std::fmin(kPreLpRatio * fs, kPreLpHz), kButterworthQ);
        inEnv[ch].setTimes(fs, kEnvAttackMs, kEnvReleaseMs);
    }
    setOS(4);
    reset();
}

void Drive::setOS(int factor) {
    osFactor = factor;
    LP4 aa;
    aa.design(sampleRate * static_cast<float>(factor), std::fmin(kMaxDesignRatio * sampleRate, kAntiAliasHz));
    for (int ch = 0; ch < 2; ++ch) {
        for (int half = 0; half < 2; ++half) {
            upFilter[ch][2 * half] = aa.s1;
            upFilter[ch][2 * half + 1] = aa.s2;
            downFilter[ch][2 * half] = aa.s1;
            downFilter[ch][2 * half + 1] = aa.s2;
        }
        for (int k = 0; k < 4; ++k) {
            upFilter[ch][k].clear();
            downFilter[ch][k].clear();
        }
    }
}

void Drive::reset() {
    for (int ch = 0; ch < 2; ++ch) {
        for (int k = 0; k < 4; ++k) {
            upFilter[ch][k].clear();
            downFilter[ch][k].clear();
        }
        bitePeak[ch].clear();
        toneShelf[ch].clear();
        postLp[ch].clear();
        dcHp[ch].clear();
        preLp[ch].clear();
        preHp[ch].clear();
        for (int k = 0; k < 3; ++k) comb[ch][k].clear();
        inEnv[ch].env = 0.0f;
    }
    lastStyle = -1;
}

void Drive::update(const ModCtl& ctl) {
    // Gain into the shaper at full DRIVE, per style (dB, on top of 2 dB).
    static constexpr float maxDb[5] = {24, 30, 36, 44, 38};
    const float tone = ctl.k0, drive = ctl.k1, bite = ctl.k2;
    if (sameSettings(ctl, lastStyle, lastK)) return;
    const int s = ctl.style < 0 ? 0 : (ctl.style > 4 ? 4 : ctl.style);
    curStyle = lastStyle = s;
    lastK[0] = tone;
    lastK[1] = drive;
    lastK[2] = bite;

    const float fs = sampleRate;
    int wanted = ctl.style > kTube ? 8 : 4;
    if (fs >= kHighRateHz) wanted = 2;
    if (wanted != osFactor) setOS(wanted);

    driveGain = std::pow(10.0f, (2.0f + drive * maxDb[s]) / 20.0f);
    outGain = (s == kFuzz ? kFuzzOut : 1.0f) / std::sqrt(driveGain);
    bias = kBiasFactor[s] * (bite + 0.4f);
    for (int ch = 0; ch < 2; ++ch) {
        bitePeak[ch].peaking(fs, kBiteHz[s], kBiteQ, kBiteRangeDb[s] * bite);
        toneShelf[ch].highShelf(fs, std::fmin(kMaxDesignRatio * fs, kShelfHz), (tone - 0.5f) * 10.0f);
        postLp[ch].lowpass(fs, kPostLpHz * std::exp2(2.4f * tone), kButterworthQ);
    }
    const float base = kCombBaseSeconds * std::exp2((0.5f - tone) * 1.2f);
    for (int k = 0; k < 3; ++k) {
        const float d = base * fs * kCombRatio[k];
        combDelay[k] = std::fmin(std::fmax(d, kCombMinSamples), kCombMaxSeconds * fs);
    }
    const bool combsWereOn = combMix > 0.0f;
    if (s == kMetal) {
        combFb = 0.55f + 0.38f * bite;
        combMix = 0.5f + 0.3f * bite;
    } else {
        combFb = 0.0f;
        combMix = 0.0f;
    }
    // The lines are written only while the combs run: without this they
    // would replay whatever was left in them the last time METAL was on.
    if (!combsWereOn && combMix > 0.0f)
        for (int ch = 0; ch < 2; ++ch)
            for (int k = 0; k < 3; ++k) comb[ch][k].clear();
}

void Drive::process(float* left, float* right, int n) {
    if (n < 1) return;
    switch (curStyle) {
        case kWarmTape: runStyle<kWarmTape>(left, right, n); break;
        case kTube: runStyle<kTube>(left, right, n); break;
        case kCrunch: runStyle<kCrunch>(left, right, n); break;
        case kFuzz: runStyle<kFuzz>(left, right, n); break;
        default: runStyle<kMetal>(left, right, n); break;
    }
}

template <int Style>
void Drive::runStyle(float* left, float* right, int n) {
    switch (osFactor) {
        case 8: run<Style, 8>(left, right, n); break;
        case 4: run<Style, 4>(left, right, n); break;
        case 2: run<Style, 2>(left, right, n); break;
        default: run<Style, 1>(left, right, n); break;
    }
}

template <int Style, int Factor>
void Drive::run(float* left, float* right, int n) {
    AaChain aa;
    for (int k = 0; k < 4; ++k) {
        const Biquad& c = upFilter[0][k];
        aa.b0[k] = splat(c.b0);
        aa.b1[k] = splat(c.b1);
        aa.b2[k] = splat(c.b2);
        aa.a1[k] = splat(c.a1);
        aa.a2[k] = splat(c.a2);
        aa.z1[k] = V4{upFilter[0][k].z1, upFilter[1][k].z1, downFilter[0][k].z1, downFilter[1][k].z1};
        aa.z2[k] = V4{upFilter[0][k].z2, upFilter[1][k].z2, downFilter[0][k].z2, downFilter[1][k].z2};
    }
    constexpr int factor = Factor;
    constexpr int chunks = (2 * factor + 3) / 4;
    const float inGain = driveGain * static_cast<float>(factor);
    const float tapeZero = pade(bias);
    const float fuzzBite = 0.35f * lastK[2];
    const bool combs = combMix > 0.0f;
    const float combDry = 1.0f - 0.5f * combMix;
    const float combWet = 0.45f * combMix;
    // The comb delays split as DelayLine::read splits them.
    int combWhole[3];
    V4 combFrac = {};
    for (int k = 0; k < 3; ++k) {
        combWhole[k] = static_cast<int>(combDelay[k]);
        combFrac[k] = combDelay[k] - static_cast<float>(combWhole[k]);
    }
    float* io[2] = {left, right};
    StereoSection pre[4], post[3];
    pre[0].load(preHp[0].s1, preHp[1].s1);
    pre[1].load(preHp[0].s2, preHp[1].s2);
    pre[2].load(bitePeak[0], bitePeak[1]);
    pre[3].load(preLp[0], preLp[1]);
    post[0].load(toneShelf[0], toneShelf[1]);
    post[1].load(postLp[0], postLp[1]);
    post[2].load(dcHp[0], dcHp[1]);

    // The decimation lanes run one input frame behind the interpolation
    // lanes: iteration i interpolates frame i and decimates the shaped
    // samples of frame i - 1. Every filter still sees its own samples in
    // order, but no lane waits for the shaper, and a whole frame is shaped
    // at once. The first and last iteration of a block run one half only.
    // shaped[c] holds oversampled samples 2c and 2c + 1 of the previous
    // frame as (left, right, left, right); up[j] the interpolator's output j.
    V4 shaped[(2 * Factor + 3) / 4] = {};
    for (int i = 0; i <= n; ++i) {
        const bool haveUp = i < n, haveDown = i > 0;
        V4 u0 = splat(0.0f);
        V4 gate = splat(1.0f);
        if (haveUp) {
            V4 v = V4{io[0][i], io[1][i], 0.0f, 0.0f};
            float g[2] = {1.0f, 1.0f};
            for (int ch = 0; ch < 2; ++ch) {
                Envelope& e = inEnv[ch];
                e.process(std::fabs(v[ch]));
                if (std::fabs(e.env) < kFlushBelow) e.env = 0.0f;
                if (Style == kFuzz) g[ch] = clamp01(kFuzzGateGain * e.env);
            }
            v = pre[2].process(pre[1].process(pre[0].process(v)));
            if (Style > kTube) v = pre[3].process(v);
            v = v * inGain;
            u0 = v;
            gate = V4{g[0], g[1], g[0], g[1]};
        }

        V4 keepZ1[4], keepZ2[4];
        if (!haveUp || !haveDown)
            for (int k = 0; k < 4; ++k) {
                keepZ1[k] = aa.z1[k];
                keepZ2[k] = aa.z2[k];
            }
        float y[2] = {0.0f, 0.0f};
        V4 up[2 * chunks] = {};
        const V4 zero = splat(0.0f);
#pragma GCC unroll 8
        for (int j = 0; j < factor; ++j) {
            const V4 down = j % 2 == 0 ? shuffle<4, 4, 0, 1>(shaped[j / 2], zero)
                                       : shuffle<4, 4, 2, 3>(shaped[j / 2], zero);
            // Lanes 2 and 3 of u0 hold zeros, times the gain.
            const V4 in = j == 0 ? shuffle<0, 1, 6, 7>(u0, down) : down;
            up[j] = aa.step(in);
            if (j == 0) {
                y[0] = up[0][2];
                y[1] = up[0][3];
            }
        }
        if (!haveUp || !haveDown) {
            // Put back the half that had nothing to do.
            const V4i upLanes = {-1, -1, 0, 0};
            const V4i mask = haveUp ? upLanes : ~upLanes;
            for (int k = 0; k < 4; ++k) {
                aa.z1[k] = select(mask, aa.z1[k], keepZ1[k]);
                aa.z2[k] = select(mask, aa.z2[k], keepZ2[k]);
            }
        }

        if (haveDown) {
            if (Style == kMetal && combs) {
                // A channel's three combs side by side in lanes 0..2: each lane
                // reads as DelayLine::read, soft-limits by t / sqrt(t^2 + 1)
                // and flushes as the scalar code would.
                for (int ch = 0; ch < 2; ++ch) {
                    const DelayLine* lines[3] = {&comb[ch][0], &comb[ch][1], &comb[ch][2]};
                    const V4 c = readLanes(lines, combWhole, combFrac, 3);
                    const V4 t = combFb * c + y[ch];
                    const V4 w = vflush(t / vsqrt(t * t + 1.0f));
                    for (int k = 0; k < 3; ++k) comb[ch][k].push(w[k]);
                    const float sum = ((0.0f + c[0]) + c[1]) + c[2];
                    y[ch] = y[ch] * combDry + combWet * sum;
                }
            }
            const V4 out = post[2].process(post[1].process(post[0].process(V4{y[0], y[1], 0.0f, 0.0f}))) * outGain;
            io[0][i - 1] = out[0];
            io[1][i - 1] = out[1];
        }

        if (haveUp) {
#pragma GCC unroll 4
            for (int c = 0; c < chunks; ++c) {
                const V4 u = shuffle<0, 1, 4, 5>(up[2 * c], up[2 * c + 1]);
                V4 w;
                if (Style == kWarmTape) {
                    w = vpade(u + bias) - tapeZero;
                } else if (Style == kTube) {
                    w = tube(u, bias);
                } else if (Style == kCrunch) {
                    w = crunch(u);
                } else if (Style == kFuzz) {
                    w = fuzz(u, gate, fuzzBite);
                } else {
                    const V4 m = 1.3f * u;
                    w = m / vsqrt(1.0f + m * m);
                }
                shaped[c] = w;
            }
        }
    }

    pre[0].store(preHp[0].s1, preHp[1].s1);
    pre[1].store(preHp[0].s2, preHp[1].s2);
    pre[2].store(bitePeak[0], bitePeak[1]);
    pre[3].store(preLp[0], preLp[1]);
    post[0].store(toneShelf[0], toneShelf[1]);
    post[1].store(postLp[0], postLp[1]);
    post[2].store(dcHp[0], dcHp[1]);
    for (int k = 0; k < 4; ++k) {
        upFilter[0][k].z1 = aa.z1[k][0];
        upFilter[1][k].z1 = aa.z1[k][1];
        downFilter[0][k].z1 = aa.z1[k][2];
        downFilter[1][k].z1 = aa.z1[k][3];
        upFilter[0][k].z2 = aa.z2[k][0];
        upFilter[1][k].z2 = aa.z2[k][1];
        downFilter[0][k].z2 = aa.z2[k][2];
        downFilter[1][k].z2 = aa.z2[k][3];
    }
}

} // namespace fxp
