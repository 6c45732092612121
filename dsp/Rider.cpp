/*
 * Works sample by sample in process: a weighted mono power detector, a slowly learned average of
 * the loud levels, and a gain in dB that glides toward the target. enginePrepare must design the
 * filters before process runs, and engineClear restarts the learned state.
 */
#include "Rider.h"

#include <cmath>

namespace fxp {

namespace {

constexpr float kWeightHpHz = 120.0f;
constexpr float kWeightHpQ = 0.707f;
constexpr float kWeightShelfHz = 2000.0f;
// Weighting before detection cuts rumble below about 120 Hz and lifts the band above 2 kHz by 3
// dB, so the measured level follows the body of the voice.
constexpr float kWeightShelfDb = 3.0f;

constexpr float kFastDetectSec = 0.03f;
constexpr float kDetectSec = 0.08f;
constexpr float kFastGainSec = 0.04f;
constexpr float kGainSec = 0.12f;
// The gain time is (1 - speed) * kSpeedSpanSec plus the style's base; speed 0.5 outside FAST gives
// 0.25 + 0.12 = 0.37 s.
constexpr float kSpeedSpanSec = 0.5f;
// The side-chain detector runs four times slower than the voice's.
constexpr float kScSlowdown = 0.25f;

constexpr float kGateDb = -55.0f;
constexpr float kNoAverageBelow = -150.0f;
constexpr float kNoAverage = -200.0f;
// minRate is 1 / (4 s * fs). At 48 kHz the running mean's 1 / levelCount stays larger until 192000
// loud samples have been counted.
constexpr float kAverageSec = 4.0f;
constexpr float kPowerFloor = 1e-12f;
constexpr float kScSilentBelow = 1e-7f;
constexpr float kBelowSideChainDb = 2.0f;

constexpr float kDbToLn = 0.11512925464970229f;  // ln(10) / 20

} // namespace

void Rider::process(float* left, float* right, int n) {
    if (n < 1) return;
    const bool fast = riderStyle == kFast;
    const float fs = sampleRate;
    const float c = std::exp(-1.0f / (fs * (fast ? kFastDetectSec : kDetectSec)));
    const float e = std::exp(-1.0f / (fs * ((1.0f - speed) * kSpeedSpanSec + (fast ? kFastGainSec : kGainSec))));
    const bool beat = riderStyle == kOnTheBeat && scInput != nullptr;
    const float detect = 1.0f - c;
    const float scDetect = detect * kScSlowdown;
    const float glide = 1.0f - e;
    const float minRate = 1.0f / (kAverageSec * fs);

    float g = gainDb.load(std::memory_order_relaxed);
    for (int i = 0; i < n; ++i) {
        const float x = 0.5f * (left[i] + right[i]);
        const float y = weightShelf.process(weightHp.process(x));
        meanSquare += (y * y - meanSquare) * detect;
        // The side-chain power is tracked whenever a side-chain is connected, not only in ON THE
        // BEAT. scInput must then hold n samples.
        if (scInput != nullptr) {
            const float s = scInput[i];
            scMeanSquare += (s * s - scMeanSquare) * scDetect;
        }
        const float level = 10.0f * std::log10(meanSquare + kPowerFloor);
        const bool loud = level > kGateDb;
        if (loud) {
            levelCount += 1.0f;
            if (avgDb < kNoAverageBelow)
                avgDb = level;
            else
                // A running mean of every loud frame until it covers the
                // averaging time, then an exponential average of that time.
                avgDb += (level - avgDb) * std::max(1.0f / levelCount, minRate);
        }
        float target = avgDb + targetDb;
        if (beat && scMeanSquare > kScSilentBelow)
            target = 10.0f * std::log10(scMeanSquare) + targetDb - kBelowSideChainDb;
        // Quiet samples leave the gain where it is. Example: level -30 dB, target -20 dB and range
        // 9 give a wanted +10, clamped to +9 dB and approached by glide each sample.
        if (loud) g += (std::clamp(target - level, -rangeDb, rangeDb) - g) * glide;

        riderGain = std::exp(g * kDbToLn);
        left[i] *= riderGain;
        right[i] *= riderGain;
    }
    gainDb.store(g, std::memory_order_relaxed);
}

void enginePrepare(Rider& m, float fs) {
    m.sampleRate = fs;
    m.weightHp.highpass(fs, kWeightHpHz, kWeightHpQ);
    m.weightShelf.highShelf(fs, kWeightShelfHz, kWeightShelfDb);
    engineClear(m);
}

// The control fields are the engine's and keep their values.
void engineClear(Rider& m) {
    m.weightHp.clear();
    m.weightShelf.clear();
    m.meanSquare = 0.0f;
    m.scMeanSquare = 0.0f;
    m.gainDb.store(0.0f, std::memory_order_relaxed);
    m.riderGain = 1.0f;
    m.avgDb = kNoAverage;
    m.levelCount = 0.0f;
}

} // namespace fxp
