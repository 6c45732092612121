/*
 * Tames boxy, nasal, harsh and sibilant bands by comparing each band's level with a slowly learnt
 * baseline of that band relative to a high-passed mid reference. process builds the reference and
 * band envelopes every sample and hands them to analyse every 16 samples. analyse learns the
 * baselines and steers a smoothed cut for each band. The cuts run on both channels through four
 * peaking sections. update sets per-band weights, the maximum cut and the threshold. Because
 * analyse works on the member arrays, process stores its vector sections before each analysis and
 * reloads them after it.
 */
#include "Clarity.h"

#include <cmath>

#include "StereoSection.h"

namespace fxp {

namespace {

constexpr int kStyles = 4;
// Per-style multipliers on each band's cut; a 0 removes that band from the style.
constexpr float kStyleWeight[kStyles][Clarity::kBands] = {
    {1.0f, 1.0f, 1.0f, 1.0f},   // FULL
    {0.0f, 0.4f, 1.0f, 0.6f},   // HARSH
    {1.0f, 1.0f, 0.2f, 0.0f},   // BOXY + NASAL
    {0.0f, 0.0f, 0.35f, 1.0f},  // SIBILANCE
};

constexpr float kAttackMs = 4.0f;
constexpr float kReleaseMs = 60.0f;
constexpr float kRefHighPassHz = 100.0f;
constexpr float kRefHighPassQ = 0.707f;

constexpr int kStepSamples = 16;
constexpr float kActiveDb = -55.0f;
constexpr float kLogFloor = 1e-9f;
// Sentinel for a baseline not yet learnt; the first active step seeds it with the band's current
// relative level.
constexpr float kUnlearnt = -999.0f;
constexpr float kUnlearntBelow = -900.0f;
// Forces the first analysis step to design every band's cut.
constexpr float kNeverApplied = 99.0f;

constexpr float kBaselineSec = 2.5f;
constexpr float kFastLearnSec = 1.5f;
constexpr float kWarmUpSec = 0.5f;
constexpr float kFastLearnRate = 6.0f;
constexpr float kStandingOutRate = 0.3f;

constexpr float kCutPerDb = 2.0f;
constexpr float kCutRise = 0.45f;
constexpr float kCutFall = 0.06f;
constexpr float kRedesignDb = 0.1f;

inline void follow(float& env, float v, float attack, float release) {
    env += (v - env) * (v > env ? attack : release);
}

} // namespace

void Clarity::init(float fs) {
    sampleRate = fs;
    envAttack = 1.0f - std::exp(-1000.0f / (kAttackMs * fs));
    envRelease = 1.0f - std::exp(-1000.0f / (kReleaseMs * fs));
    for (int b = 0; b < kBands; ++b) {
        detectA[b].bandpass(fs, kF[b], kQ[b]);
        detectB[b].bandpass(fs, kF[b], kQ[b]);
    }
    refHighPass.highpass(fs, kRefHighPassHz, kRefHighPassQ);
    // Per-step rate for a 2.5 s time constant; at 48 kHz this is about 1.33e-4.
    baselineRate = 1.0f - std::exp(-static_cast<float>(kStepSamples) / (kBaselineSec * fs));
    // At 48 kHz these are 4500 fast-learning steps and 1500 warm-up steps.
    fastLearnSteps = static_cast<int>(kFastLearnSec * fs / kStepSamples);
    warmUpSteps = static_cast<int>(kWarmUpSec * fs / kStepSamples);
    reset();
}

void Clarity::reset() {
    for (int b = 0; b < kBands; ++b) {
        detectA[b].clear();
        detectB[b].clear();
        bandEnv[b] = 0.0f;
        baseline[b] = kUnlearnt;
        cutSmooth[b] = 0.0f;
        cutApplied[b] = kNeverApplied;
        bandCutDb[b].store(0.0f, std::memory_order_relaxed);
        // Starts flat at 0 dB; cutR copies the design, then both states are cleared.
        cutL[b].peaking(sampleRate, kF[b], kQ[b], 0.0f);
        cutR[b] = cutL[b];
        cutL[b].clear();
        cutR[b].clear();
    }
    refHighPass.clear();
    refEnv = 0.0f;
    countdown = 0;
    activeSteps = 0;
    lastStyle = -1;
}

void Clarity::update(const ModCtl& ctl) {
    if (sameSettings(ctl, lastStyle, lastK)) return;
    // The raw style is stored for change detection, while the clamped copy indexes the table.
    lastStyle = ctl.style;
    lastK[0] = ctl.k0;
    lastK[1] = ctl.k1;
    lastK[2] = ctl.k2;

    const int s = std::clamp(ctl.style, 0, kStyles - 1);
    // For k1 and k2 in 0..1, the maximum cut spans 1 to 12 dB and the threshold spans 6 to 1.5 dB.
    maxCut = 1.0f + 11.0f * ctl.k1;
    threshold = 6.0f - 4.5f * ctl.k2;
    // FOCUS tilts the weights toward the low bands (0) or the high bands (1).
    const float f = (ctl.k0 - 0.5f) * 1.6f;
    // With k0 = 1, f = 0.8 gives tilts {0.2, 0.72, 1.28, 1.8}; with k0 = 0 the order reverses.
    const float tilt[kBands] = {1.0f - f, 1.0f - 0.35f * f, 1.0f + 0.35f * f, 1.0f + f};
    for (int b = 0; b < kBands; ++b) weight[b] = kStyleWeight[s][b] * std::clamp(tilt[b], 0.0f, 1.8f);
}

void Clarity::analyse() {
    // The floor keeps silence finite, at about -180 dB, so it falls below the activity gate.
    const float level = 20.0f * std::log10(refEnv + kLogFloor);
    const bool active = level > kActiveDb;
    if (active) ++activeSteps;

    for (int b = 0; b < kBands; ++b) {
        float target = 0.0f;
        // On inactive steps the baselines freeze and the target is 0, so the cuts release.
        if (active) {
            const float rel = 20.0f * std::log10(bandEnv[b] + kLogFloor) - level;
            if (baseline[b] < kUnlearntBelow) baseline[b] = rel;
            // The cut answers the excess over the baseline as it stood before
            // this step's learning.
            const float excess = rel - baseline[b] - threshold;
            // After fast learning, a band standing out learns at 0.3 times the rate, so a
            // sustained excess is absorbed slowly rather than hidden at once.
            const float k = activeSteps < fastLearnSteps ? kFastLearnRate : (excess > 0.0f ? kStandingOutRate : 1.0f);
            baseline[b] += (rel - baseline[b]) * baselineRate * k;
            // Example: a 3 dB excess with weight 1 and a 12 dB maximum gives a 6 dB cut.
            if (activeSteps > warmUpSteps) target = weight[b] * std::clamp(kCutPerDb * excess, 0.0f, maxCut);
        }
        float& cut = cutSmooth[b];
        // Per step, the cut rises by 45% of the gap and falls by 6%.
        cut += (target - cut) * (target > cut ? kCutRise : kCutFall);
        bandCutDb[b].store(cut, std::memory_order_relaxed);

        // peaking only rewrites coefficients, and only those are copied to cutR, so both channels
        // keep their running states.
        if (std::fabs(cut - cutApplied[b]) > kRedesignDb) {
            cutApplied[b] = cut;
            Biquad& l = cutL[b];
            Biquad& r = cutR[b];
            l.peaking(sampleRate, kF[b], kQ[b], -cut);
            r.b0 = l.b0;
            r.b1 = l.b1;
            r.b2 = l.b2;
            r.a1 = l.a1;
            r.a2 = l.a2;
        }
    }
}

void Clarity::process(float* left, float* right, int n) {
    using namespace simd;
    if (n < 1) return;
    const float att = envAttack, rel = envRelease;
    // The four bands side by side: band b's detectors and envelope in lane b,
    // each cut as a channel pair. analyse() reads the envelopes and may
    // redesign the cuts, so both are handed over around it.
    QuadSection detA, detB;
    detA.load(detectA);
    detB.load(detectB);
    V4 env = V4{bandEnv[0], bandEnv[1], bandEnv[2], bandEnv[3]};
    StereoSection cut[kBands];
    for (int b = 0; b < kBands; ++b) cut[b].load(cutL[b], cutR[b]);
    const V4 attV = splat(att), relV = splat(rel);
    for (int i = 0; i < n; ++i) {
        const float m = 0.5f * (left[i] + right[i]);
        follow(refEnv, std::fabs(refHighPass.process(m)), att, rel);
        const V4 v = vabs(detB.process(detA.process(splat(m))));
        env += (v - env) * select(v > env, attV, relV);

        // countdown is 0 after reset, so the first sample already triggers an analysis.
        if (countdown == 0) {
            countdown = kStepSamples - 1;
            for (int b = 0; b < kBands; ++b) bandEnv[b] = env[b];
            for (int b = 0; b < kBands; ++b) cut[b].store(cutL[b], cutR[b]);
            analyse();
            for (int b = 0; b < kBands; ++b) cut[b].load(cutL[b], cutR[b]);
        } else {
            --countdown;
        }

        // The upper two lanes are zero.
        V4 y = V4{left[i], right[i], 0.0f, 0.0f};
        for (int b = 0; b < kBands; ++b) y = cut[b].process(y);
        left[i] = y[0];
        right[i] = y[1];
    }
    // The envelopes and detector states are written back so the next block continues from them.
    for (int b = 0; b < kBands; ++b) bandEnv[b] = env[b];
    detA.store(detectA);
    detB.store(detectB);
    for (int b = 0; b < kBands; ++b) cut[b].store(cutL[b], cutR[b]);
}

} // namespace fxp
