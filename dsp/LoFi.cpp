#include "LoFi.h"

#include <cmath>

namespace fxp {

namespace {

enum LoFiStyle { kTape = 0, kVinyl = 1, kEightBit = 2, kCassette = 3 };
constexpr int kLastStyle = kCassette;

constexpr float kWowLineSeconds = 0.02f;
constexpr int kWowLineGuard = 4;
constexpr float kWowHz = 0.55f;
constexpr float kFlutterHz = 6.3f;
// Every modulated read sits at least this far back, so the cubic read never
// needs a sample newer than the one just written.
constexpr float kBaseDelay = 3.0f;
constexpr float kLowCutQ = 0.707f;

constexpr float kWowMs = 1.2f;
constexpr float kWowMsEightBit = 0.2f;
constexpr float kWowMsCassette = 2.2f;
constexpr float kFlutterMs = 0.05f;
constexpr float kFlutterMsCassette = 0.12f;

constexpr float kDriveDbBase = 3.0f;
constexpr float kDriveDbPerCrush = 12.0f;
// At or below this the saturator is left out: it would only colour the level.
constexpr float kNoDrive = 1.01f;
constexpr float kDriveOutGain = 1.2f;

constexpr float kHissBase = 0.0015f;
constexpr float kHissPerCrush = 0.004f;
constexpr float kCrackleBase = 0.5f;
constexpr float kCracklePerCrush = 6.0f;
constexpr float kCrackleMinAmp = 0.05f;
constexpr float kCrackleAmpRange = 0.15f;

// 15 bits or more is indistinguishable from the float path: no quantiser.
constexpr float kNoQuantiseBits = 15.0f;
constexpr float kBitsNoCrush = 16.0f;
constexpr float kEightBitBits = 10.0f;
constexpr float kEightBitBitsPerCrush = 6.0f;
constexpr float kHoldHz = 16000.0f;
constexpr float kHoldHzPerCrush = 11000.0f;

constexpr float kDropMinSeconds = 0.05f;
constexpr float kDropRangeSeconds = 0.4f;
constexpr float kDropChancePerCrush = 0.12f;
constexpr float kDropLevel = 0.35f;
constexpr float kDropSlew = 0.002f;

inline float wrapPhase(float p) { return p >= 1.0f ? p - 1.0f : p; }

void clearSignalState(LoFi& m) {
    for (int ch = 0; ch < 2; ++ch) {
        m.wowLine[ch].clear();
        m.toneLp[ch].clear();
        m.lowCut[ch].clear();
        m.held[ch] = 0.0f;
    }
    m.dropGain = m.dropTarget = 1.0f;
    m.lastStyle = -1;
}

} // namespace

void LoFi::init(float fs) {
    sampleRate = fs;
    const int len = static_cast<int>(kWowLineSeconds * fs) + kWowLineGuard;
    for (DelayLine& line : wowLine) line.resize(len);
    clearSignalState(*this);
}

void LoFi::update(const ModCtl& ctl) {
    if (sameSettings(ctl, lastStyle, lastK)) return;
    const int s = std::clamp(ctl.style, 0, kLastStyle);
    curStyle = lastStyle = s;
    lastK[0] = ctl.k0;
    lastK[1] = ctl.k1;
    lastK[2] = ctl.k2;
    const float tone = ctl.k0, wobble = ctl.k1, crush = ctl.k2;
    const float fs = sampleRate;

    // Band edges per style, in Hz; TONE moves the upper one an octave either way.
    static constexpr float cut[4] = {11000.0f, 7000.0f, 9000.0f, 6000.0f};
    static constexpr float low[4] = {40.0f, 120.0f, 60.0f, 70.0f};
    const float toneCut = cut[s] * std::exp2((tone - 0.5f) * 2.0f);
    for (int ch = 0; ch < 2; ++ch) {
        toneLp[ch].design(fs, toneCut);
        lowCut[ch].highpass(fs, low[s], kLowCutQ);
    }

    // The style-dependent switches below look at the unclamped style, which
    // for an out-of-range value lands on the same row as the clamped one.
    const bool eightBit = ctl.style == kEightBit;
    const float wowMs = ctl.style > kEightBit ? kWowMsCassette : (eightBit ? kWowMsEightBit : kWowMs);
    const float flutterMs = ctl.style > kEightBit ? kFlutterMsCassette : kFlutterMs;
    wowDepth = wowMs * wobble * 0.001f * fs;
    flutterDepth = flutterMs * wobble * 0.001f * fs;
    tapeDrive = eightBit ? 1.0f : std::pow(10.0f, (kDriveDbBase + kDriveDbPerCrush * crush) / 20.0f);
    hissLevel = (s == kTape || s == kCassette) ? kHissBase + kHissPerCrush * crush : 0.0f;
    crackleRate = ctl.style == kVinyl ? kCrackleBase + kCracklePerCrush * crush : 0.0f;
    bits = eightBit ? kEightBitBits - kEightBitBitsPerCrush * crush : kBitsNoCrush;
    srStep = eightBit ? (kHoldHz - kHoldHzPerCrush * crush) / fs : 1.0f;
    // Leaving CASSETTE in the middle of a dropout must not leave the other
    // styles stuck at the dropout level: the gain glides back to 1.
    if (s != kCassette) dropTarget = 1.0f;
}

void LoFi::process(float* left, float* right, int n) {
    if (n < 1) return;
    const float fs = sampleRate;
    const float wowInc = kWowHz / fs, flutterInc = kFlutterHz / fs;
    const bool modulated = wowDepth > 0.0f || flutterDepth > 0.0f;
    const bool saturate = tapeDrive > kNoDrive;
    const float driveRoot = std::sqrt(tapeDrive);
    const bool quantise = bits < kNoQuantiseBits;
    const float q = std::exp2(bits - 1.0f);
    const bool holdEveryFrame = srStep >= 1.0f;
    const float crackleChance = crackleRate / fs;
    const bool cassette = curStyle == kCassette;
    const float dropChance = kDropChancePerCrush * lastK[2];
    float* io[2] = {left, right};

    for (int i = 0; i < n; ++i) {
        wowPhase = wrapPhase(wowPhase + wowInc);
        flutterPhase = wrapPhase(flutterPhase + flutterInc);

        float crackle = 0.0f;
        if (crackleRate > 0.0f && dustRng.uniform() < crackleChance) {
            const float sign = 2.0f * dustRng.uniform() - 1.0f;
            crackle = sign * (kCrackleMinAmp + kCrackleAmpRange * dustRng.uniform());
        }

        if (cassette) {
            if (dropCount-- < 2) {
                dropCount = static_cast<int>(fs * (kDropMinSeconds + kDropRangeSeconds * dustRng.uniform()));
                dropTarget = dustRng.uniform() < dropChance ? kDropLevel : 1.0f;
            }
        }
        dropGain += (dropTarget - dropGain) * kDropSlew;

        bool take = true;
        if (!holdEveryFrame) {
            srPhase += srStep;
            take = srPhase >= 1.0f;
            if (take) srPhase -= 1.0f;
        }

        const float D = kBaseDelay + wowDepth * (1.0f + std::sin(2.0f * kPi * wowPhase)) +
                        flutterDepth * (1.0f + std::sin(2.0f * kPi * flutterPhase));

        for (int ch = 0; ch < 2; ++ch) {
            float x = io[ch][i];
            wowLine[ch].push(x);
            if (modulated) x = wowLine[ch].read(D);
            if (saturate) x = kDriveOutGain * pade(x * tapeDrive) / driveRoot;
            if (quantise) {
                if (take) {
                    x = std::round(x * q) / q;
                    held[ch] = x;
                } else {
                    x = held[ch];
                }
            }
            const float y = toneLp[ch].process(lowCut[ch].process(x));
            // One draw per channel and frame in every style keeps the noise
            // sequence independent of the style.
            const float u = dustRng.uniform();
            io[ch][i] = crackle + hissLevel * (2.0f * u - 1.0f) + dropGain * y;
        }
    }
}

void engineClear(LoFi& m) { clearSignalState(m); }

} // namespace fxp
