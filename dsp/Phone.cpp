/*
 * Turns a stereo signal into a telephone-style line sound. update maps three knobs and a style
 * onto band filters, presence peaks, clip drive, compressor ratio, crusher mix and noise level,
 * and redesigns only when the settings moved. process runs the filters for both channels in vector
 * lanes, compresses from a detector on the summed channels, soft-clips, and then may mix in a
 * mu-law crushed, sample-held copy, cellular dropouts and noise. The filter states are copied into
 * lanes at the start of each block and stored back at its end. enginePrepare must run before
 * update, because update designs at sampleRate.
 */
#include "Phone.h"

#include <cmath>

#include "StereoSection.h"

namespace fxp {

namespace {

using namespace simd;

constexpr float kToneOctaves = 1.4f;       // TONE moves the band by +-0.7 octave
constexpr float kSqueezeNarrow = 1.1f;
constexpr float kPresence1Q = 1.4f;
constexpr float kPresence2Q = 2.0f;
constexpr float kCrushLpHz = 3600.0f;
constexpr float kDetAttackMs = 1.5f;
constexpr float kDetReleaseMs = 90.0f;
constexpr float kThresholdDb = -30.0f;
constexpr float kMakeupDbPerRatio = 2.2f;
constexpr float kClipOut = 1.6f;
constexpr float kHoldRateHz = 8000.0f;
constexpr float kCrushActive = 0.01f;
constexpr float kMuLaw = 255.0f;
constexpr float kDropoutDirt = 0.55f;
constexpr float kDropoutFloor = 0.08f;
constexpr float kDropoutSlew = 0.004f;
constexpr float kDropoutMinS = 0.03f;
constexpr float kDropoutRangeS = 0.25f;
constexpr int kCellular = 1;
constexpr int kWalkie = 2;

// ln 10 / 20: dB to natural-log gain.
constexpr float kDbToLn = 0.11512925464970229f;

} // namespace

void Phone::update(const ModCtl& ctl) {
    // Per style: the line's corners (Hz) and the two presence peaks (Hz, dB).
    static constexpr float lo[4] = {300, 260, 420, 380};
    static constexpr float hi[4] = {3400, 3800, 2700, 2500};
    static constexpr float f1[4] = {1000, 1500, 1400, 1600};
    static constexpr float g1[4] = {4, 3, 6, 7};
    static constexpr float f2[4] = {2500, 3000, 2300, 700};
    static constexpr float g2[4] = {2.5f, 2, 3, 4};
    const float k[3] = {ctl.k0, ctl.k1, ctl.k2};
    if (sameSettings(ctl, lastStyle, lastK)) return;
    lastStyle = ctl.style;
    for (int i = 0; i < 3; ++i) lastK[i] = k[i];

    // Tables take the clamped style; the style tests below keep the raw value
    // so that out-of-range styles split at the same places.
    const int style = ctl.style;
    // Style 5, for example, reads row 3 of the tables, gets no walkie drive boost because it is
    // not 2, and takes the louder noise branch because it is not below 2.
    const int s = style < 0 ? 0 : (style > 3 ? 3 : style);
    const float t = std::exp2((k[0] - 0.5f) * kToneOctaves);
    // SQUEEZE narrows the band from both sides. With k1 = 1, q = 2.1, so style 0 at centre tone
    // spans 630 Hz to about 1619 Hz.
    const float q = 1.0f + kSqueezeNarrow * k[1];
    const float fs = sampleRate;
    for (int ch = 0; ch < 2; ++ch) {
        bandHp[ch].design(fs, lo[s] * t * q);
        bandLp[ch].design(fs, hi[s] * t / q);
        presence1[ch].peaking(fs, f1[s] * t, kPresence1Q, g1[s] * (0.6f + 0.6f * k[1]));
        presence2[ch].peaking(fs, f2[s] * t, kPresence2Q, g2[s]);
        crushLp[ch].design(fs, kCrushLpHz * t);
    }
    // Drive runs from 4 to 26 dB, plus 6 dB for walkie. At k2 = 0.5 that is 15 dB, about 5.62
    // times.
    clipDrive = std::pow(10.0f, (4.0f + 22.0f * k[2] + (style == kWalkie ? 6.0f : 0.0f)) / 20.0f);
    compRatio = 1.5f + 7.0f * k[1];
    crushMix = style == kCellular ? 0.35f + 0.65f * k[2] : 0.5f * k[2];
    // Bits fall from 12 to 5 as crushMix rises from 0 to 1. Cellular at full k2 therefore crushes
    // to 5 bits.
    crushBits = 12.0f - 7.0f * crushMix;
    noiseAmount = style < kWalkie ? 0.0015f * k[2] : 0.004f + 0.01f * k[2];
}

// Mu-law compress to 0..1, quantise to crushBits, expand again.
float Phone::crushSample(float v) const {
    static const float kInvLn256 = 1.0f / std::log(256.0f);
    // The input is limited to magnitude 1 and log1p(255) equals ln 256, so m stays in 0..1. The
    // expansion below is the exact inverse of this compression.
    const float m = std::log1p(kMuLaw * std::fmin(std::fabs(v), 1.0f)) * kInvLn256;
    const float w = std::exp2(crushBits - 1.0f);
    const float qm = static_cast<float>(roundHalfAway(w * m)) / w;
    const float held = (std::pow(256.0f, qm) - 1.0f) / kMuLaw;
    return v < 0.0f ? -held : held;
}

void Phone::process(float* left, float* right, int n) {
    if (n < 1) return;
    const float makeupDb = (compRatio - 1.0f) * kMakeupDbPerRatio;
    const float invRatio = 1.0f / compRatio;
    const float clipOut = kClipOut / std::sqrt(clipDrive);
    const bool crush = crushMix > kCrushActive;
    // Full k2 gives a dropout chance of 0.25 per segment, and k2 = 0.6 gives 0.05.
    const bool dropouts = lastStyle == kCellular && lastK[2] > kDropoutDirt;
    const float dropChance = (lastK[2] - 0.5f) * 0.5f;
    // At 48 kHz the step is 1/6, so a new crushed sample is taken every 6 frames.
    const float holdStep = kHoldRateHz / sampleRate;

    // Line chain: band high-pass (two sections), band low-pass (two),
    // presence peaks; then the crusher's low-pass (two).
    StereoSection line[6], smooth[2];
    line[0].load(bandHp[0].s1, bandHp[1].s1);
    line[1].load(bandHp[0].s2, bandHp[1].s2);
    line[2].load(bandLp[0].s1, bandLp[1].s1);
    line[3].load(bandLp[0].s2, bandLp[1].s2);
    line[4].load(presence1[0], presence1[1]);
    line[5].load(presence2[0], presence2[1]);
    smooth[0].load(crushLp[0].s1, crushLp[1].s1);
    smooth[1].load(crushLp[0].s2, crushLp[1].s2);

    // In pieces of three passes: the line filters and the level detector,
    // then the compressor's gains (the library's log and exp), then the rest.
    // The library calls get a loop of their own, so that the filter lanes are
    // not spilled around each call; every value is the one the frame would
    // have computed in turn.
    constexpr int kPiece = 64;
    float yAt[2][kPiece], gainAt[kPiece];
    for (int start = 0; start < n; start += kPiece) {
        // A block of n = 150 runs as pieces of 64, 64 and 22.
        const int m = n - start < kPiece ? n - start : kPiece;
        for (int k = 0; k < m; ++k) {
            const int i = start + k;
            V4 yv = V4{left[i], right[i], 0.0f, 0.0f};
#pragma GCC unroll 6
            for (int s = 0; s < 6; ++s) yv = line[s].process(yv);
            yAt[0][k] = yv[0];
            yAt[1][k] = yv[1];
            // The detector hears the sum of both channels, so one gain drives both.
            levelEnv.process(std::fabs(yv[0] + yv[1]));
            if (std::fabs(levelEnv.env) < kFlushBelow) levelEnv.env = 0.0f;
            gainAt[k] = levelEnv.env;
        }
        for (int k = 0; k < m; ++k) {
            // The 1e-6 floor keeps silence at about -120 dB, below the threshold, so silence gets
            // no gain reduction.
            const float level = 20.0f * std::log10(std::fmax(gainAt[k] + 1e-6f, 1e-9f));
            // At level -10 dB and ratio 4, r = 20/4 - 30 + 10 = -15 dB.
            const float r = level > kThresholdDb ? (level - kThresholdDb) * invRatio + kThresholdDb - level : 0.0f;
            // exp of dB times ln10/20 equals 10^(dB/20). The clip drive is folded into the same
            // gain.
            gainAt[k] = std::exp((r + makeupDb) * kDbToLn) * clipDrive;
        }
        for (int k = 0; k < m; ++k) {
            const int i = start + k;
            const float g = gainAt[k];
            float v[2];
            for (int ch = 0; ch < 2; ++ch) v[ch] = pade(yAt[ch][k] * g) * clipOut;

            if (crush) {
                holdPhase += holdStep;
                if (holdPhase >= 1.0f) {
                    holdPhase -= 1.0f;
                    crushHeld[0] = crushSample(v[0]);
                    crushHeld[1] = crushSample(v[1]);
                }
                const V4 c = smooth[1].process(smooth[0].process(V4{crushHeld[0], crushHeld[1], 0.0f, 0.0f}));
                // Crossfades the line toward the held, low-passed crushed signal by crushMix.
                for (int ch = 0; ch < 2; ++ch) v[ch] += (c[ch] - v[ch]) * crushMix;
                // This test sits inside the crush branch, but cellular crushMix is at least 0.35,
                // so dropouts are never skipped because of it.
                if (dropouts) {
                    const int d = dropoutCount;
                    dropoutCount = d - 1;
                    // When the countdown passes below 2, a new segment of 30 to 280 ms begins with
                    // a freshly drawn target.
                    if (d < 2) {
                        const float u1 = noiseRng.uniform();
                        dropoutCount = static_cast<int>(sampleRate * (kDropoutMinS + kDropoutRangeS * u1));
                        const float u2 = noiseRng.uniform();
                        dropoutTarget = u2 < dropChance ? kDropoutFloor : 1.0f;
                    }
                    dropoutGain += (dropoutTarget - dropoutGain) * kDropoutSlew;
                    v[0] *= dropoutGain;
                    v[1] *= dropoutGain;
                }
            }

            // One noise value per frame, added to both channels.
            const float z = noiseAmount * (2.0f * noiseRng.uniform() - 1.0f);
            left[i] = v[0] + z;
            right[i] = v[1] + z;
        }
    }

    // Storing the lanes back lets the next block resume the filters where this one ended.
    line[0].store(bandHp[0].s1, bandHp[1].s1);
    line[1].store(bandHp[0].s2, bandHp[1].s2);
    line[2].store(bandLp[0].s1, bandLp[1].s1);
    line[3].store(bandLp[0].s2, bandLp[1].s2);
    line[4].store(presence1[0], presence1[1]);
    line[5].store(presence2[0], presence2[1]);
    smooth[0].store(crushLp[0].s1, crushLp[1].s1);
    smooth[1].store(crushLp[0].s2, crushLp[1].s2);
}

void enginePrepare(Phone& m, float fs) {
    m.sampleRate = fs;
    m.levelEnv.setTimes(fs, kDetAttackMs, kDetReleaseMs);
    engineClear(m);
    // Forces the next update to redesign every filter at the new rate.
    m.lastStyle = -1;
}

// lastStyle, lastK and noiseRng are left as they are, so the designs and the noise run on.
void engineClear(Phone& m) {
    for (int ch = 0; ch < 2; ++ch) {
        m.bandHp[ch].clear();
        m.bandLp[ch].clear();
        m.crushLp[ch].clear();
        m.presence1[ch].clear();
        m.presence2[ch].clear();
        m.crushHeld[ch] = 0.0f;
    }
    m.levelEnv.env = 0.0f;
    m.holdPhase = 0.0f;
    m.dropoutGain = 1.0f;
    m.dropoutTarget = 1.0f;
}

} // namespace fxp
