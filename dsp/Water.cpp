/*
 * Runs the UNDERWATER module. update turns the style and knobs into a cutoff, a resonance, LFO
 * rates and stage depths, and designs the fixed low peak and sub high-pass. process runs each
 * stereo frame in place through an optional modulated delay, then the sub high-pass, two swept
 * low-passes and the peak in the lanes of one vector, then optional reflections. The swept pair is
 * redesigned from the sweep phase every 33rd frame. init must run first, since it sizes the delay
 * lines that update and process use.
 */
#include "Water.h"

#include <cmath>

#include "StereoSection.h"

namespace fxp {

namespace {

using namespace simd;

constexpr float kTwoPi = 2.0f * kPi;
constexpr float kMotionLineSeconds = 0.02f;
constexpr float kReflLineSeconds = 0.06f;
constexpr int kRedesignEvery = 32;        // frames skipped between sweep designs
constexpr float kRightSweepOffset = 1.3f;  // radians
constexpr float kSweepLp2Ratio = 1.08f;
constexpr float kLowPeakQ = 1.2f;
constexpr float kSubHpHz = 45.0f;
constexpr float kButterworthQ = 0.707f;
constexpr float kWobbleRatio = 1.7f;
constexpr float kFlutterRatio = 5.3f;
constexpr float kRightWobbleOffset = 2.1f;  // radians
// The delay never comes closer than this to the sample just written.
constexpr float kMinMotionDelay = 2.0f;
constexpr float kReflGain[3] = {0.6f, 0.4f, 0.25f};
constexpr float kReflSeconds[2][3] = {{0.0097f, 0.0247f, 0.043f}, {0.0131f, 0.0293f, 0.043f}};

inline float wrap(float p) { return p >= 1.0f ? p - 1.0f : p; }

} // namespace

void Water::init(float fs) {
    sampleRate = fs;
    for (int ch = 0; ch < 2; ++ch) {
        // Holds 0.02 s plus four spare samples (964 at 48 kHz). The longest read, 2 + 1.25 ×
        // motionDepth, stays far below this.
        motionLine[ch].resize(static_cast<int>(kMotionLineSeconds * fs) + 4);
        reflLine[ch].resize(static_cast<int>(kReflLineSeconds * fs) + 4);
    }
    // The counter ends at zero, so the first processed frame designs the swept filters.
    engineClear(*this);
}

void Water::update(const ModCtl& c) {
    // Centre corner of the swept low-passes per style (Hz).
    static constexpr float base[3] = {900, 480, 650};
    ctl = c;
    const int s = c.style < 0 ? 0 : (c.style > 2 ? 2 : c.style);
    curStyle = s;
    const float depth = c.k0, muffle = c.k1, motion = c.k2;
    const float fs = sampleRate;
    // Example: with POOL at depth 0.5 and muffle 0.5 the cutoff is 900 Hz. Depth 1 lowers it to
    // 900 × 2^-1.1 ≈ 420 Hz.
    cutoff = base[s] * std::exp2((0.5f - depth) * 2.2f) * std::exp2(-(muffle - 0.5f) * 1.2f);
    // NEXT ROOM spans 0.75..1.55 as muffle goes 0..1; the other styles span 0.75..3.15.
    resonance = 0.75f + muffle * (c.style > kDeepSea ? 0.8f : 2.4f);

    // Records which stages ran before these settings, so the lines below are cleared only when a
    // stage switches from off to on.
    const bool motionWasOn = motionDepth > 0.0f;
    const bool reflWasOn = reflMix > 0.0f;
    float peakHz;
    if (c.style > kDeepSea) {
        motionDepth = 0.0f;
        sweepRate = 0.45f + 0.6f * motion;
        cutMod = 0.0f;
        reflMix = 0.25f + 0.5f * motion;
        peakHz = 120.0f;
    } else if (c.style == kDeepSea) {
        // Depth is in samples. Example: at 48 kHz with motion 1 it is 105.6.
        motionDepth = 0.0022f * fs * motion;
        sweepRate = 0.22f + 0.3f * motion;
        cutMod = 0.12f + 0.3f * motion;
        reflMix = 0.0f;
        peakHz = 170.0f;
    } else {
        motionDepth = 0.0012f * fs * motion;
        sweepRate = 0.45f + 0.6f * motion;
        cutMod = 0.12f + 0.3f * motion;
        reflMix = 0.0f;
        peakHz = 260.0f;
    }
    // These lines are written only while their stage runs: clear them when
    // it starts so that it does not replay audio from its last run.
    if (!motionWasOn && motionDepth > 0.0f)
        for (DelayLine& d : motionLine) d.clear();
    if (!reflWasOn && reflMix > 0.0f)
        for (DelayLine& d : reflLine) d.clear();

    for (int ch = 0; ch < 2; ++ch) {
        // The peak's gain argument grows from 3 to 8 as muffle goes 0..1.
        lowPeak[ch].peaking(fs, peakHz, kLowPeakQ, 3.0f + 5.0f * muffle);
        subHp[ch].highpass(fs, kSubHpHz, kButterworthQ);
    }
}

// Example: with a cutoff of 900 Hz and cutMod 0.27, the left corner swings over 657..1143 Hz. The
// right corner follows 1.3 rad later. The second low-pass sits 8% higher, with a Q of 0.6..1.0 set
// by the MUFFLE knob.
void Water::designSweep() {
    const float fs = sampleRate;
    const float a = kTwoPi * sweepPhase;
    const float c[2] = {cutoff * (1.0f + cutMod * std::sin(a)), cutoff * (1.0f + cutMod * std::sin(a + kRightSweepOffset))};
    const float q2 = 0.6f + 0.4f * ctl.k1;
    for (int ch = 0; ch < 2; ++ch) {
        sweepLp1[ch].lowpass(fs, c[ch], resonance);
        sweepLp2[ch].lowpass(fs, kSweepLp2Ratio * c[ch], q2);
    }
}

void Water::process(float* left, float* right, int n) {
    if (n < 1) return;
    const float fs = sampleRate;
    // The steps are in cycles per sample, since the phases wrap at 1.
    const float phaseStep = sweepRate / fs;
    const float wobbleStep = kWobbleRatio * sweepRate / fs;
    const float flutterStep = kFlutterRatio * sweepRate / fs;
    const bool motion = motionDepth > 0.0f;
    const bool refl = reflMix > 0.0f;
    const float halfDepth = 0.5f * motionDepth;
    const float quarterDepth = 0.25f * motionDepth;
    int taps[2][3];
    for (int ch = 0; ch < 2; ++ch)
        for (int k = 0; k < 3; ++k) taps[ch][k] = static_cast<int>(kReflSeconds[ch][k] * fs);
    float* io[2] = {left, right};
    // The fixed sections are loaded once per block, the swept ones again
    // after each redesign.
    StereoSection sub, lp1, lp2, peak;
    sub.load(subHp[0], subHp[1]);
    lp1.load(sweepLp1[0], sweepLp1[1]);
    lp2.load(sweepLp2[0], sweepLp2[1]);
    peak.load(lowPeak[0], lowPeak[1]);

    // In pieces: first the phases, the redesign points and the sines of a
    // piece, then its samples. The library calls stay out of the sample loop,
    // where they would make the compiler spill the filter lanes around each
    // call; every value is the one the frame would have computed in turn.
    constexpr int kPiece = 64;
    float flutterAt[kPiece], wobAt[2][kPiece], sweepAt[kPiece];
    bool redesignAt[kPiece];
    for (int start = 0; start < n; start += kPiece) {
        const int m = n - start < kPiece ? n - start : kPiece;
        for (int i = 0; i < m; ++i) {
            // A frame keeps the phase it saw before advancing, because designSweep reads
            // sweepPhase. The counter reloads to 32 and counts down, so redesigns fall 33 frames
            // apart.
            redesignAt[i] = redesignCount < 1;
            sweepAt[i] = sweepPhase;
            if (redesignCount < 1) redesignCount = kRedesignEvery;
            else --redesignCount;
            sweepPhase = wrap(sweepPhase + phaseStep);
            wobblePhase = wrap(wobblePhase + wobbleStep);
            flutterPhase = wrap(flutterPhase + flutterStep);
            if (motion) {
                flutterAt[i] = quarterDepth * std::sin(kTwoPi * flutterPhase);
                for (int ch = 0; ch < 2; ++ch)
                    wobAt[ch][i] = std::sin(kTwoPi * wobblePhase + kRightWobbleOffset * static_cast<float>(ch));
            }
        }
        // The sample loop below rewinds sweepPhase to each redesign point. The value after the
        // piece is restored at its end.
        const float sweepAfter = sweepPhase;

        for (int i = 0; i < m; ++i) {
            const int f = start + i;
            if (redesignAt[i]) {
                // The lane states go back to the Biquads first, so that the reload after
                // designSweep brings the new coefficients with the filter's current memory.
                lp1.store(sweepLp1[0], sweepLp1[1]);
                lp2.store(sweepLp2[0], sweepLp2[1]);
                sweepPhase = sweepAt[i];
                designSweep();
                lp1.load(sweepLp1[0], sweepLp1[1]);
                lp2.load(sweepLp2[0], sweepLp2[1]);
            }

            float x[2] = {left[f], right[f]};
            if (motion) {
                const float flutter = flutterAt[i];
                for (int ch = 0; ch < 2; ++ch) {
                    DelayLine& line = motionLine[ch];
                    line.push(x[ch]);
                    // Flutter can take up to a quarter of the depth off. Example: with wobble at
                    // -1 and flutter at its minimum, d = 2 - 0.25 × depth. The fmax keeps the read
                    // at least two samples back.
                    const float d = kMinMotionDelay + halfDepth * (1.0f + wobAt[ch][i]) + flutter;
                    x[ch] = line.read(std::fmax(d, kMinMotionDelay));
                }
            }
            // Lanes 0 and 1 carry left and right; the two idle lanes carry zeros.
            const V4 yv = peak.process(lp2.process(lp1.process(sub.process(V4{x[0], x[1], 0.0f, 0.0f}))));
            for (int ch = 0; ch < 2; ++ch) {
                float y = yv[ch];
                if (refl) {
                    DelayLine& line = reflLine[ch];
                    line.push(y);
                    // Taps are read after the push, so each delay counts from the current output
                    // sample.
                    y += reflMix * (kReflGain[0] * line.tap(taps[ch][0]) + kReflGain[1] * line.tap(taps[ch][1]) +
                                    kReflGain[2] * line.tap(taps[ch][2]));
                }
                io[ch][f] = y;
            }
        }
        sweepPhase = sweepAfter;
    }

    // Only the states are written back; the coefficients in the Biquads are already current.
    sub.store(subHp[0], subHp[1]);
    lp1.store(sweepLp1[0], sweepLp1[1]);
    lp2.store(sweepLp2[0], sweepLp2[1]);
    peak.store(lowPeak[0], lowPeak[1]);
}

void engineClear(Water& m) {
    for (int ch = 0; ch < 2; ++ch) {
        m.sweepLp1[ch].clear();
        m.sweepLp2[ch].clear();
        m.lowPeak[ch].clear();
        m.subHp[ch].clear();
        m.motionLine[ch].clear();
        m.reflLine[ch].clear();
    }
    // A zero counter forces a redesign on the next frame. The phases and settings are left
    // untouched.
    m.redesignCount = 0;
}

} // namespace fxp
