/*
 * Runs the STEREO module. update derives the side gain and the synthetic-side amount from WIDTH,
 * and redesigns the filters only when the style or knobs change. process builds mid and side per
 * frame, optionally adds allpass-diffused mid to the side, and high-passes the side so the bass
 * stays mono. It then tracks a smoothed left/right correlation that adjusts monoSafety. init sizes
 * the allpasses and must come before the other calls.
 */
#include "Width.h"

#include <cmath>

namespace fxp {

namespace {

// Allpass delays in units of 10 microseconds, so that the lengths come out
// exact at every common rate (a float product can land just below a whole
// number and lose a sample).
constexpr int kApDelay10us[Width::kNumAllpasses] = {227, 371, 539, 793, 163, 449, 671};
constexpr float kApCoef[Width::kNumAllpasses] = {0.55f, 0.55f, 0.55f, 0.55f, 0.5f, 0.5f, 0.5f};
constexpr int kApHeadroom = 6;

constexpr float kSideGainSlope = 0.45f;
constexpr float kBassMonoLowHz = 40.0f;
constexpr float kBassMonoSpan = 7.5f;
constexpr float kSrcHpMinHz = 120.0f;
constexpr float kColorHz = 2500.0f;
constexpr float kColorRangeDb = 12.0f;
constexpr float kHugeMain = 0.7f;
constexpr float kHugeSecond = 0.5f;

constexpr float kCorrSeconds = 0.15f;
constexpr float kCorrEps = 1e-12f;
constexpr int kSafetyEvery = 32; // frames of a block between checks
constexpr float kSafetyCorr = 0.05f;
constexpr float kSafetyFall = 0.02f;
constexpr float kSafetyRise = 0.005f;

} // namespace

void Width::init(float fs) {
    sampleRate = fs;
    for (int j = 0; j < kNumAllpasses; ++j) {
        // Example: at 48 kHz, 227 gives 108.96, which truncates to 108 samples. Lengths below 2
        // become 1, and the capacity is the length plus six.
        const int L = static_cast<int>(static_cast<double>(fs) * kApDelay10us[j] / 100000.0);
        ap[j].resize(L < 2 ? 1 : L, L + kApHeadroom);
        ap[j].g = kApCoef[j];
    }
    reset();
}

void Width::reset() {
    for (Allpass& a : ap) a.clear();
    sideHp.clear();
    srcHp.clear();
    colorShelf.clear();
    monoSafety = 1.0f;
    sxy.store(0.0f, std::memory_order_relaxed);
    sxx.store(0.0f, std::memory_order_relaxed);
    syy.store(0.0f, std::memory_order_relaxed);
    // A lastStyle of -1 makes the next update redesign whatever the knobs are.
    lastStyle = -1;
}

void Width::update(const ModCtl& ctl) {
    // Returns early when sameSettings reports a match against lastStyle and lastK, which are
    // filled in just below.
    if (sameSettings(ctl, lastStyle, lastK)) return;

    static constexpr float synMax[3] = {0.55f, 0.85f, 1.15f};
    const int s = ctl.style < 0 ? 0 : (ctl.style > 2 ? 2 : ctl.style);
    curStyle = lastStyle = s;
    lastK[0] = ctl.k0;
    lastK[1] = ctl.k1;
    lastK[2] = ctl.k2;

    widthAmt = 2.0f * ctl.k1;
    // Example: k1 at 0.5 leaves the side as it is, with no synthetic side. k1 at 1 gives widthAmt
    // 2, sideGain 1.45 and synthAmt equal to synMax (0.55 for NATURAL up to 1.15 for HUGE).
    synthAmt = widthAmt > 1.0f ? (widthAmt - 1.0f) * synMax[s] : 0.0f;
    sideGain = widthAmt > 1.0f ? 1.0f + kSideGainSlope * (widthAmt - 1.0f) : widthAmt;

    const float fs = sampleRate;
    // The corner rises from 40 Hz at k2 = 0 to 300 Hz at k2 = 1. The source high-pass never goes
    // below 120 Hz.
    const float fb = kBassMonoLowHz * std::pow(kBassMonoSpan, ctl.k2);
    sideHp.design(fs, fb);
    srcHp.design(fs, std::fmax(fb, kSrcHpMinHz));
    // The shelf spans ±6 dB around the centred knob. Its corner is held below kMaxDesignRatio
    // times the rate.
    colorShelf.highShelf(fs, std::fmin(kMaxDesignRatio * fs, kColorHz), (ctl.k0 - 0.5f) * kColorRangeDb);
}

void Width::process(float* left, float* right, int n) {
    if (n < 1) return;
    // This is a one-pole smoothing step with a 0.15 s time constant, 1/7200 at 48 kHz.
    const float k = 1.0f / (kCorrSeconds * sampleRate);
    const bool synth = synthAmt > 0.0f;
    const bool huge = curStyle == 2;
    const bool boosted = sideGain > 1.0f;
    // The sums live in registers for the block and are published at its end.
    float cxy = sxy.load(std::memory_order_relaxed);
    float cxx = sxx.load(std::memory_order_relaxed);
    float cyy = syy.load(std::memory_order_relaxed);

    for (int i = 0; i < n; ++i) {
        const float l = left[i], r = right[i];
        // Full safety keeps b at 1. At zero safety b = 1/sideGain, which returns the real side to
        // unity gain (for example 1.45 × 0.69 ≈ 1).
        const float b = boosted ? monoSafety + (1.0f - monoSafety) / sideGain : 1.0f;
        const float mid = (l + r) / 2.0f;
        float side = sideGain * ((l - r) / 2.0f) * b;
        if (synth) {
            const float h = srcHp.process(mid);
            float c = ap[3].process(ap[2].process(ap[1].process(ap[0].process(h))));
            if (huge) c = kHugeMain * c + kHugeSecond * ap[6].process(ap[5].process(ap[4].process(h)));
            side += synthAmt * colorShelf.process(c);
        }
        side = sideHp.process(side);
        const float lo = mid + side;
        const float ro = mid - side;
        cxy += (lo * ro - cxy) * k;
        cxx += (lo * lo - cxx) * k;
        cyy += (ro * ro - cyy) * k;
        // The check runs at frames 0, 32, 64 and so on of each block. A correlation below 0.05
        // lowers safety by 0.02; anything else raises it by 0.005. From 1 it falls to 0 in 50
        // checks, and the epsilon keeps the division finite on silence.
        if (i % kSafetyEvery == 0) {
            const float corr = cxy / std::sqrt(cxx * cyy + kCorrEps);
            monoSafety += corr < kSafetyCorr ? -kSafetyFall : kSafetyRise;
            monoSafety = monoSafety < 0.0f ? 0.0f : (monoSafety > 1.0f ? 1.0f : monoSafety);
        }
        left[i] = lo;
        right[i] = ro;
    }

    // Relaxed stores publish the block's final sums for the editor's lock-free reads.
    sxy.store(cxy, std::memory_order_relaxed);
    sxx.store(cxx, std::memory_order_relaxed);
    syy.store(cyy, std::memory_order_relaxed);
}

} // namespace fxp
