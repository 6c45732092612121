#include "Space.h"

#include <cmath>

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
    if (n < 1) return;
    const float lfoStep = kLfoHz / sampleRate;
    const float pole = 1.0f - damping;
    const float mix = feedback / std::sqrt(8.0f);
    const float readPredelay = predelay > kMinPredelay ? predelay : kMinPredelay;
    const float d0 = lineDelay[0] + kLineOffset;
    const float d1 = lineDelay[1] + kLineOffset;
    float dStatic[kLines];
    for (int i = 0; i < kLines; ++i) dStatic[i] = lineDelay[i] + kLineOffset;

    for (int f = 0; f < n; ++f) {
        const float m = 0.5f * (left[f] + right[f]);

        float env = duckEnv.process(std::fabs(m));
        if (env < kFlushBelow) duckEnv.env = env = 0.0f;
        const float target = 1.0f / (1.0f + kDuckDepth * duckAmount * env);
        duckGain += (target - duckGain) * (target < duckGain ? kDuckInRate : kDuckOutRate);

        predelayLine.push(m);
        float u = predelayLine.read(readPredelay);
        for (Allpass& a : diffusers) u = a.process(u);

        lfoPhase += lfoStep;
        if (lfoPhase >= 1.0f) lfoPhase -= 1.0f;
        const float ph = 2.0f * kPi * lfoPhase;

        float y[kLines];
        y[0] = lines[0].read(d0 + lfoDepth * std::sin(ph));
        y[1] = lines[1].read(d1 + lfoDepth * std::sin(ph + 0.5f * kPi));
        for (int i = 2; i < kLines; ++i) y[i] = lines[i].read(dStatic[i]);

        for (int i = 0; i < kLines; ++i) {
            float& st = dampState[i];
            st += (y[i] - st) * pole;
            // A state this small is dropped for good, so the tail reaches exact zero.
            if (std::fabs(st) < kFlushBelow) st = 0.0f;
            y[i] = st;
        }

        const float wetL = 0.5f * (y[0] + y[2] + y[4] + y[6]);
        const float wetR = 0.5f * (y[1] + y[3] + y[5] + y[7]);

        // Walsh-Hadamard butterflies: pairs, quads, halves (Sylvester order).
        float h[kLines];
        for (int i = 0; i < kLines; i += 2) {
            h[i] = y[i] + y[i + 1];
            h[i + 1] = y[i] - y[i + 1];
        }
        for (int i = 0; i < kLines; i += 4) {
            for (int j = 0; j < 2; ++j) {
                const float a = h[i + j], b = h[i + j + 2];
                h[i + j] = a + b;
                h[i + j + 2] = a - b;
            }
        }
        for (int j = 0; j < 4; ++j) {
            const float a = h[j], b = h[j + 4];
            h[j] = a + b;
            h[j + 4] = a - b;
        }
        const float inject = 0.5f * u;
        for (int k = 0; k < kLines; ++k) lines[k].push(mix * h[k] + ((k & 1) ? inject : -inject));

        const float g = kWetGain * duckGain;
        left[f] += g * shelfL.process(hpL.process(wetL));
        right[f] += g * shelfR.process(hpR.process(wetR));
    }
}

} // namespace fxp
