#include "Drive.h"

#include <cmath>

namespace fxp {

namespace {

constexpr float kRedesignStep = 0.001f;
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

constexpr float kMaxDb[5] = {24, 30, 36, 44, 38};
constexpr float kBiasFactor[5] = {0.08f, 0.22f, 0.03f, 0.03f, 0.03f};
constexpr float kBiteHz[5] = {2200, 2200, 1500, 1500, 1500};
constexpr float kBiteRangeDb[5] = {6, 10, 10, 10, 10};

// Four lanes: the interpolation filter of the left and right channel and the
// decimation filter of the left and right channel. The up and down chains
// share one design, so one set of coefficients drives all four lanes; the
// lane arithmetic is the same IEEE float arithmetic as Biquad::process.
typedef float V4 __attribute__((vector_size(16)));
typedef int V4i __attribute__((vector_size(16)));

struct AaChain {
    float b0[4], b1[4], b2[4], a1[4], a2[4];
    V4 z1[4], z2[4];

    V4 step(V4 x) {
        const V4i sign = {0x7fffffff, 0x7fffffff, 0x7fffffff, 0x7fffffff};
        const V4 flushBelow = {kFlushBelow, kFlushBelow, kFlushBelow, kFlushBelow};
        for (int k = 0; k < 4; ++k) {
            const V4 y = b0[k] * x + z1[k];
            const V4 n1 = b1[k] * x - a1[k] * y + z2[k];
            const V4 n2 = b2[k] * x - a2[k] * y;
            // Zero each state whose magnitude is below the flush level.
            const V4i keep1 = reinterpret_cast<V4>((reinterpret_cast<V4i>(n1) & sign)) >= flushBelow;
            const V4i keep2 = reinterpret_cast<V4>((reinterpret_cast<V4i>(n2) & sign)) >= flushBelow;
            z1[k] = reinterpret_cast<V4>(reinterpret_cast<V4i>(n1) & keep1);
            z2[k] = reinterpret_cast<V4>(reinterpret_cast<V4i>(n2) & keep2);
            x = y;
        }
        return x;
    }
};

inline float softLimit(float t) { return t / std::sqrt(t * t + 1.0f); }

} // namespace

float Drive::shapeTube(float u, float b) {
    float a;
    // The parabola u + b*u^2 turns back up below its vertex at -1/(2b);
    // holding its minimum there keeps negative swings negative.
    if (b > 0.0f && u < -0.5f / b)
        a = -0.25f / b;
    else
        a = u + b * u * u;
    return u >= 0.0f ? pade(a) : 1.12f * pade(0.8f * a);
}

float Drive::shapeCrunch(float u) {
    const float a = std::fabs(u);
    return u / std::pow(a * a * std::sqrt(a) + 1.0f, 0.4f);
}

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
        pendingShaped[ch] = 0.0f;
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
        pendingShaped[ch] = 0.0f;
    }
    lastStyle = -1;
}

void Drive::update(const ModCtl& ctl) {
    const float tone = ctl.k0, drive = ctl.k1, bite = ctl.k2;
    if (ctl.style == lastStyle && std::fabs(tone - lastK[0]) < kRedesignStep &&
        std::fabs(drive - lastK[1]) < kRedesignStep && std::fabs(bite - lastK[2]) < kRedesignStep)
        return;
    const int s = ctl.style < 0 ? 0 : (ctl.style > 4 ? 4 : ctl.style);
    curStyle = lastStyle = s;
    lastK[0] = tone;
    lastK[1] = drive;
    lastK[2] = bite;

    const float fs = sampleRate;
    int wanted = ctl.style > kTube ? 8 : 4;
    if (fs >= kHighRateHz) wanted = 2;
    if (wanted != osFactor) setOS(wanted);

    driveGain = std::pow(10.0f, (2.0f + drive * kMaxDb[s]) / 20.0f);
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
        case kWarmTape: run<kWarmTape>(left, right, n); break;
        case kTube: run<kTube>(left, right, n); break;
        case kCrunch: run<kCrunch>(left, right, n); break;
        case kFuzz: run<kFuzz>(left, right, n); break;
        default: run<kMetal>(left, right, n); break;
    }
}

template <int Style>
void Drive::run(float* left, float* right, int n) {
    AaChain aa;
    for (int k = 0; k < 4; ++k) {
        const Biquad& c = upFilter[0][k];
        aa.b0[k] = c.b0;
        aa.b1[k] = c.b1;
        aa.b2[k] = c.b2;
        aa.a1[k] = c.a1;
        aa.a2[k] = c.a2;
        aa.z1[k] = V4{upFilter[0][k].z1, upFilter[1][k].z1, downFilter[0][k].z1, downFilter[1][k].z1};
        aa.z2[k] = V4{upFilter[0][k].z2, upFilter[1][k].z2, downFilter[0][k].z2, downFilter[1][k].z2};
    }
    const int factor = osFactor;
    // Factor 1 only serves comparisons: its output then lags by one frame.
    const int outStep = factor > 1 ? 1 : 0;
    const float inGain = driveGain * static_cast<float>(factor);
    const float tapeZero = pade(bias);
    const float fuzzBite = 0.35f * lastK[2];
    const bool combs = combMix > 0.0f;
    const float combDry = 1.0f - 0.5f * combMix;
    const float combWet = 0.45f * combMix;
    float* io[2] = {left, right};
    float pend0 = pendingShaped[0], pend1 = pendingShaped[1];

    for (int i = 0; i < n; ++i) {
        float u0[2], gate[2] = {1.0f, 1.0f};
        for (int ch = 0; ch < 2; ++ch) {
            const float x = io[ch][i];
            float v = bitePeak[ch].process(preHp[ch].process(x));
            if (Style > kTube) v = preLp[ch].process(v);
            Envelope& e = inEnv[ch];
            e.process(std::fabs(x));
            if (std::fabs(e.env) < kFlushBelow) e.env = 0.0f;
            if (Style == kFuzz) gate[ch] = clamp01(kFuzzGateGain * e.env);
            u0[ch] = v * inGain;
        }

        float y0 = 0.0f, y1 = 0.0f;
        for (int j = 0; j < factor; ++j) {
            const V4 in = j == 0 ? V4{u0[0], u0[1], pend0, pend1} : V4{0.0f, 0.0f, pend0, pend1};
            const V4 out = aa.step(in);
            // The decimator sees this frame's first oversampled value one step late.
            if (j == outStep) {
                y0 = out[2];
                y1 = out[3];
            }
            float u[2] = {out[0], out[1]};
            for (int ch = 0; ch < 2; ++ch) {
                const float a = u[ch];
                float w;
                if (Style == kWarmTape) {
                    w = pade(a + bias) - tapeZero;
                } else if (Style == kTube) {
                    w = shapeTube(a, bias);
                } else if (Style == kCrunch) {
                    w = shapeCrunch(a);
                } else if (Style == kFuzz) {
                    const float b = a > 0.0f ? -std::expm1(-1.5f * a) : std::expm1(1.5f * a);
                    w = gate[ch] * (b + fuzzBite * std::fabs(b));
                } else {
                    const float m = 1.3f * a;
                    w = m / std::sqrt(1.0f + m * m);
                }
                u[ch] = w;
            }
            pend0 = u[0];
            pend1 = u[1];
        }

        float y[2] = {y0, y1};
        for (int ch = 0; ch < 2; ++ch) {
            float v = y[ch];
            if (Style == kMetal && combs) {
                float sum = 0.0f;
                for (int k = 0; k < 3; ++k) {
                    DelayLine& line = comb[ch][k];
                    const float c = line.read(combDelay[k]);
                    float t = softLimit(combFb * c + v);
                    if (std::fabs(t) < kFlushBelow) t = 0.0f;
                    line.push(t);
                    sum += c;
                }
                v = v * combDry + combWet * sum;
            }
            v = dcHp[ch].process(postLp[ch].process(toneShelf[ch].process(v)));
            io[ch][i] = v * outGain;
        }
    }

    pendingShaped[0] = pend0;
    pendingShaped[1] = pend1;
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
