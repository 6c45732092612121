#include "Space.h"

#include <cmath>

#include "LaneReads.h"
#include "StereoSection.h"

namespace fxp {

namespace {

constexpr int kStyles = 4;
constexpr float kSizeMs[kStyles] = {28.0f, 45.0f, 70.0f, 55.0f};
constexpr float kRtMin[kStyles] = {0.3f, 0.8f, 1.4f, 0.8f};
constexpr float kRtMax[kStyles] = {1.4f, 3.5f, 6.0f, 3.0f};
constexpr float kLineRatio[Space::kLines] = {1.0f, 1.137f, 1.279f, 1.421f, 1.553f, 1.697f, 1.831f, 1.973f};

// Mutually prime-ish diffuser lengths, in seconds, in processing order.
constexpr float kDiffuserSec[Space::kDiffusers] = {0.0047f, 0.0036f, 0.0127f, 0.0093f};
constexpr float kDiffuserGain = 0.62f;
constexpr int kDiffuserSlack = 6;

constexpr float kLineSec = 0.2f;
constexpr float kPredelaySec = 0.12f;
constexpr int kLineSlack = 4;

constexpr float kLineScale = 0.55f;
// Mean line length over base, as the feedback design assumes it.
constexpr float kLoopScale = 0.55f * 1.48f;
constexpr float kLineOffset = 4.0f;
constexpr float kMinPredelay = 2.0f;

constexpr float kLfoHz = 0.7f;
constexpr float kPlateLfoSec = 0.0012f;
constexpr float kLfoSec = 0.0008f;

constexpr float kDarkDampOffset = 0.15f;
constexpr float kDarkShelfDb = -4.0f;
constexpr float kHighPassHz = 180.0f;
constexpr float kHighPassQ = 0.707f;
constexpr float kShelfHz = 4000.0f;
constexpr float kShelfDbPerTone = 8.0f;

constexpr float kDuckAttackMs = 8.0f;
constexpr float kDuckReleaseMs = 70.0f;
constexpr float kDuckDepth = 30.0f;
constexpr float kDuckInRate = 0.002f;
constexpr float kDuckOutRate = 0.0005f;

constexpr float kWetGain = 1.6f;

int delaySamples(float fs, float sec) { return static_cast<int>(fs * sec); }

} // namespace

void Space::init(float fs) {
    sampleRate = fs;
    for (DelayLine& l : lines) l.resize(delaySamples(fs, kLineSec) + kLineSlack);
    predelayLine.resize(delaySamples(fs, kPredelaySec) + kLineSlack);
    for (int i = 0; i < kDiffusers; ++i) {
        int len = delaySamples(fs, kDiffuserSec[i]);
        if (len < 2) len = 1;
        diffusers[i].resize(len, len + kDiffuserSlack);
        diffusers[i].g = kDiffuserGain;
    }
    duckEnv.setTimes(fs, kDuckAttackMs, kDuckReleaseMs);
    reset();
}

void Space::reset() {
    for (DelayLine& l : lines) l.clear();
    predelayLine.clear();
    for (Allpass& a : diffusers) a.clear();
    for (float& s : dampState) s = 0.0f;
    hpL.clear();
    hpR.clear();
    shelfL.clear();
    shelfR.clear();
    duckEnv.env = 0.0f;
    duckGain = 1.0f;
    lastStyle = -1;
}

void Space::update(const ModCtl& ctl) {
    if (sameSettings(ctl, lastStyle, lastK)) return;
    lastStyle = ctl.style;
    lastK[0] = ctl.k0;
    lastK[1] = ctl.k1;
    lastK[2] = ctl.k2;

    const int raw = ctl.style;
    const int s = std::clamp(raw, 0, kStyles - 1);
    const float tone = ctl.k0, size = ctl.k1;
    const float base = sampleRate * (0.7f + 0.6f * size) * kSizeMs[s] * 0.001f;
    for (int i = 0; i < kLines; ++i) lineDelay[i] = kLineScale * base * kLineRatio[i];

    // Loop gain that brings a pass of the mean line length down 60 dB in rt.
    const float rt = kRtMin[s] + (kRtMax[s] - kRtMin[s]) * size;
    feedback = std::pow(10.0f, -3.0f * (kLoopScale * base) / (sampleRate * rt));

    const bool dark = raw > 2;
    damping = std::clamp(0.65f - 0.6f * tone - (dark ? kDarkDampOffset : 0.0f), 0.03f, 0.8f);
    lfoDepth = (raw == 1 ? kPlateLfoSec : kLfoSec) * sampleRate * 0.5f;
    predelay = sampleRate * (raw < 1 ? 0.008f : (22.0f + 20.0f * size) * 0.001f);
    duckAmount = ctl.k2;

    hpL.highpass(sampleRate, kHighPassHz, kHighPassQ);
    hpR.highpass(sampleRate, kHighPassHz, kHighPassQ);
    const float shelfDb = (tone - 0.5f) * kShelfDbPerTone + (dark ? kDarkShelfDb : 0.0f);
    shelfL.highShelf(sampleRate, kShelfHz, shelfDb);
    shelfR.highShelf(sampleRate, kShelfHz, shelfDb);
}

void Space::process(float* left, float* right, int n) {
    using namespace simd;
    if (n < 1) return;
    const float lfoStep = kLfoHz / sampleRate;
    const float pole = 1.0f - damping;
    const float mix = feedback / std::sqrt(8.0f);
    const float readPredelay = predelay > kMinPredelay ? predelay : kMinPredelay;
    const float d0 = lineDelay[0] + kLineOffset;
    const float d1 = lineDelay[1] + kLineOffset;

    // The eight lines run side by side, lines 0..3 in the lanes of one
    // vector and 4..7 in another; every lane reads, damps and writes as the
    // scalar code does one line at a time (DelayLine::read's split of the
    // delay, its Hermite sum, the damping step with its flush), and the
    // sums across lines keep their order.
    int whole[kLines];
    V4 frac[2] = {};
    for (int i = 0; i < kLines; ++i) {
        const float D = lineDelay[i] + kLineOffset;
        whole[i] = static_cast<int>(D);
        frac[i / 4][i % 4] = D - static_cast<float>(whole[i]);
    }
    V4 damp[2] = {V4{dampState[0], dampState[1], dampState[2], dampState[3]},
                  V4{dampState[4], dampState[5], dampState[6], dampState[7]}};
    const DelayLine* linePtr[kLines];
    for (int i = 0; i < kLines; ++i) linePtr[i] = &lines[i];
    StereoSection hp, shelf;
    hp.load(hpL, hpR);
    shelf.load(shelfL, shelfR);

    // In pieces: first the modulated delays of a piece, then its samples.
    // The sine calls stay out of the sample loop, where they would make the
    // compiler spill the lanes around each call.
    constexpr int kPiece = 64;
    float modAt[2][kPiece];
    for (int start = 0; start < n; start += kPiece) {
    const int pieceEnd = n - start < kPiece ? n : start + kPiece;
    for (int f = start; f < pieceEnd; ++f) {
        lfoPhase += lfoStep;
        if (lfoPhase >= 1.0f) lfoPhase -= 1.0f;
        const float ph = 2.0f * kPi * lfoPhase;
        modAt[0][f - start] = d0 + lfoDepth * std::sin(ph);
        modAt[1][f - start] = d1 + lfoDepth * std::sin(ph + 0.5f * kPi);
    }
    for (int f = start; f < pieceEnd; ++f) {
        const float m = 0.5f * (left[f] + right[f]);

        float env = duckEnv.process(std::fabs(m));
        if (env < kFlushBelow) duckEnv.env = env = 0.0f;
        const float target = 1.0f / (1.0f + kDuckDepth * duckAmount * env);
        duckGain += (target - duckGain) * (target < duckGain ? kDuckInRate : kDuckOutRate);

        predelayLine.push(m);
        float u = predelayLine.read(readPredelay);
        for (Allpass& a : diffusers) u = a.process(u);

        // Lines 0 and 1 are modulated: their delays split anew each frame.
        const float D0 = modAt[0][f - start];
        const float D1 = modAt[1][f - start];
        whole[0] = static_cast<int>(D0);
        whole[1] = static_cast<int>(D1);
        frac[0][0] = D0 - static_cast<float>(whole[0]);
        frac[0][1] = D1 - static_cast<float>(whole[1]);

        for (int h = 0; h < 2; ++h) {
            const V4 y = readLanes(linePtr + 4 * h, whole + 4 * h, frac[h], 4);
            damp[h] += (y - damp[h]) * pole;
            // A state this small is dropped for good, so the tail reaches exact zero.
            damp[h] = vflush(damp[h]);
        }
        const V4 a = damp[0], b = damp[1];

        // wetL = 0.5 (y0 + y2 + y4 + y6), wetR the odd lines, in lanes 0, 1.
        V4 wet = a + shuffle<2, 3, 2, 3>(a);
        wet = wet + b;
        wet = 0.5f * (wet + shuffle<2, 3, 2, 3>(b));

        // Walsh-Hadamard butterflies: pairs, quads, halves (Sylvester order).
        V4 q[2] = {a, b};
        for (V4& v : q) {
            const V4 e = shuffle<0, 0, 2, 2>(v), o = shuffle<1, 1, 3, 3>(v);
            v = shuffle<0, 5, 2, 7>(e + o, e - o);
            const V4 lo = shuffle<0, 1, 0, 1>(v), hi = shuffle<2, 3, 2, 3>(v);
            v = shuffle<0, 1, 6, 7>(lo + hi, lo - hi);
        }
        const float inject = 0.5f * u;
        const V4 injected = V4{-inject, inject, -inject, inject};
        const V4 w0 = mix * (q[0] + q[1]) + injected;
        const V4 w1 = mix * (q[0] - q[1]) + injected;
        for (int k = 0; k < 4; ++k) {
            lines[k].push(w0[k]);
            lines[4 + k].push(w1[k]);
        }

        const float g = kWetGain * duckGain;
        const V4 out = shelf.process(hp.process(V4{wet[0], wet[1], 0.0f, 0.0f}));
        left[f] += g * out[0];
        right[f] += g * out[1];
    }
    }

    for (int i = 0; i < kLines; ++i) dampState[i] = damp[i / 4][i % 4];
    hp.store(hpL, hpR);
    shelf.store(shelfL, shelfR);
}

} // namespace fxp
