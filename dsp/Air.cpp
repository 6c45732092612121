/*
 * Adds air to a stereo voice by boosting presence, air and top high shelves, and adds an exciter
 * signal above 7 kHz. update turns the style and three knobs into shelf frequencies, boost range,
 * exciter amount and ducking settings, then redesigns the fixed exciter and detector filters.
 * process follows a 6.5 kHz band and a below-4 kHz band of the mid signal. Every 17th frame it
 * moves the boost toward a target that drops as the 6.5 kHz share rises, and calls designShelves
 * only when the boost has drifted more than 0.05 dB from the last design. enginePrepare sets the
 * rate and clears state; update must run before process for the settings to take effect.
 */
#include "Air.h"

#include <cmath>

namespace fxp {

namespace {

constexpr float kButterworthQ = 0.707f;
constexpr float kExcInHpHz = 2500.0f;
constexpr float kExcInLpHz = 6500.0f;
constexpr float kExcOutHpHz = 7000.0f;
constexpr float kSibHz = 6500.0f;
constexpr float kSibQ = 1.1f;
constexpr float kBodyHz = 4000.0f;

constexpr float kFreqSpanOctaves = 1.3f;
constexpr float kMaxAirRatio = 0.42f;
constexpr float kMinAirHz = 5000.0f;
constexpr float kTopRatio = 0.4f;
constexpr float kTopMaxHz = 17000.0f;
constexpr float kTopShare = 0.25f;

constexpr float kDetAttackMs = 2.0f;
constexpr float kDetReleaseMs = 50.0f;
constexpr float kSibRatioGain = 3.0f;
constexpr float kSibEps = 1e-6f;
constexpr float kBoostFall = 0.6f;
constexpr float kBoostRise = 0.06f;
constexpr float kRedesignDb = 0.05f;
// Frames between boost steps minus one: the boost moves every 17th frame.
constexpr int kBoostInterval = 16;
constexpr float kUnappliedDb = -99.0f;

constexpr float kExcMinAmt = 0.001f;
constexpr float kExcDrive = 4.0f;
constexpr float kExcDryCancel = 0.75f;
constexpr float kExcEven = 0.3f;
constexpr float kExcOut = 0.9f;
constexpr float kAmtFloor = 0.4f;
constexpr float kAmtBoostShare = 0.6f;

inline float clampf(float x, float lo, float hi) { return x < lo ? lo : (x > hi ? hi : x); }

} // namespace

void Air::update(const ModCtl& ctl) {
    if (sameSettings(ctl, lastStyle, lastK)) return;

    static constexpr float base[3] = {11000.0f, 12500.0f, 8000.0f};
    // The clamped style is used only to index the base air frequencies.
    const int s = ctl.style < 0 ? 0 : (ctl.style > 2 ? 2 : ctl.style);
    curStyle = lastStyle = s;
    lastK[0] = ctl.k0;
    lastK[1] = ctl.k1;
    lastK[2] = ctl.k2;

    const float fs = sampleRate;
    // k0 spans 1.3 octaves around the style base: style 0 with k0 = 1 gives 11000 * 2^0.65, about
    // 17.3 kHz, and k0 = 0 about 7.0 kHz.
    airFreq = base[s] * std::pow(2.0f, (ctl.k0 - 0.5f) * kFreqSpanOctaves);
    if (airFreq > kMaxAirRatio * fs) airFreq = kMaxAirRatio * fs;
    // The 5 kHz floor is applied after the 0.42 fs cap, so at low rates the floor wins; Biquad
    // then clamps the design to 0.45 fs.
    if (airFreq < kMinAirHz) airFreq = kMinAirHz;

    // The remaining columns follow the unclamped style, so an out-of-range
    // style below 0 behaves as SILK and one above 2 as BREATH.
    if (ctl.style < 1) {
        presFreq = 5200.0f;
        maxBoostDb = 15.0f * ctl.k1;
        presShare = 0.35f;
        shine = 0.8f * ctl.k2;
        evenAmt = 0.8f;
        duckDepth = 0.75f;
        duckThresh = 0.3f;
    } else if (ctl.style == 1) {
        presFreq = 5200.0f;
        maxBoostDb = 18.0f * ctl.k1;
        presShare = 0.3f;
        shine = 1.1f * ctl.k2;
        evenAmt = 0.3f;
        duckDepth = 0.75f;
        duckThresh = 0.3f;
    } else {
        presFreq = 3800.0f;
        maxBoostDb = 15.0f * ctl.k1;
        presShare = 0.55f;
        shine = 0.8f * ctl.k2;
        evenAmt = 0.55f;
        duckDepth = 0.45f;
        duckThresh = 0.42f;
    }

    excHp[0].highpass(fs, kExcInHpHz, kButterworthQ);
    excLp[0].lowpass(fs, kExcInLpHz, kButterworthQ);
    excOutHp1[0].highpass(fs, kExcOutHpHz, kButterworthQ);
    excOutHp2[0].highpass(fs, kExcOutHpHz, kButterworthQ);
    // Channel 1 takes channel 0's coefficients but keeps its own z1 and z2, so a settings change
    // does not reset the exciter's filter history.
    for (Biquad* b : {excHp, excLp, excOutHp1, excOutHp2}) {
        const float z1 = b[1].z1, z2 = b[1].z2;
        b[1] = b[0];
        b[1].z1 = z1;
        b[1].z2 = z2;
    }
    sibBp.bandpass(fs, kSibHz, kSibQ);
    bodyLp.lowpass(fs, kBodyHz, kButterworthQ);

    // Forces the next boost step to redesign the shelves, whose frequencies and presence share may
    // have just changed.
    appliedDb = kUnappliedDb;
}

void Air::designShelves() {
    const float fs = sampleRate;
    // At 48 kHz this is 17 kHz; at 32 kHz it is 12.8 kHz.
    const float topHz = std::fmin(kTopRatio * fs, kTopMaxHz);
    Biquad a, p, t;
    a.highShelf(fs, airFreq, boostDb);
    p.highShelf(fs, presFreq, boostDb * presShare);
    t.highShelf(fs, topHz, kTopShare * boostDb);
    // Both channels share one design; only the states differ.
    for (int c = 0; c < 2; ++c) {
        // Each shelf keeps its running state while taking the new coefficients.
        a.z1 = airShelf[c].z1, a.z2 = airShelf[c].z2;
        airShelf[c] = a;
        p.z1 = presShelf[c].z1, p.z2 = presShelf[c].z2;
        presShelf[c] = p;
        t.z1 = topShelf[c].z1, t.z2 = topShelf[c].z2;
        topShelf[c] = t;
    }
}

void Air::process(float* left, float* right, int n) {
    if (n < 1) return;
    const float fs = sampleRate;
    const float att = 1.0f - std::exp(-1000.0f / (kDetAttackMs * fs));
    const float rel = 1.0f - std::exp(-1000.0f / (kDetReleaseMs * fs));
    // The 0.1 dB floor keeps the boost ratio below from dividing by zero when k1 is 0.
    const float boostRef = std::fmax(maxBoostDb, 0.1f);
    const float evenGain = kExcEven * evenAmt;

    for (int i = 0; i < n; ++i) {
        const float xl = left[i], xr = right[i];
        const float m = 0.5f * (xl + xr);
        const float bp = std::fabs(sibBp.process(m));
        const float lp = std::fabs(bodyLp.process(m));
        envSib += (bp - envSib) * (bp > envSib ? att : rel);
        envBody += (lp - envBody) * (lp > envBody ? att : rel);

        // gainCount starts at 0 after a clear, so the first frame already takes a boost step.
        if (gainCount < 1) {
            // Example with duckThresh 0.3: a 6.5 kHz share of 0.5 gives r = 3 * 0.2 = 0.6, so the
            // SILK target is 1 - 0.75 * 0.6 = 0.55 of the maximum. A share of about 0.633 or more
            // gives r = 1.
            const float r = clampf(kSibRatioGain * (envSib / (envSib + envBody + kSibEps) - duckThresh), 0.0f, 1.0f);
            const float target = maxBoostDb * (1.0f - duckDepth * r);
            // The boost falls fast (60% of the gap per step) and rises slowly (6% per step), so
            // sibilance ducks quickly and the air returns gently.
            boostDb += (target - boostDb) * (target < boostDb ? kBoostFall : kBoostRise);
            if (std::fabs(boostDb - appliedDb) > kRedesignDb) {
                appliedDb = boostDb;
                designShelves();
            }
            gainCount = kBoostInterval;
        } else {
            --gainCount;
        }

        // amt runs from 0.4 * shine at zero boost to shine at full boost.
        const float amt = shine * (kAmtFloor + kAmtBoostShare * clampf(boostDb / boostRef, 0.0f, 1.0f));

        float yl = topShelf[0].process(airShelf[0].process(presShelf[0].process(xl)));
        float yr = topShelf[1].process(airShelf[1].process(presShelf[1].process(xr)));
        // Below this amount the exciter filters are not run, so their states hold until the
        // exciter is used again.
        if (amt > kExcMinAmt) {
            const float el = kExcDrive * excLp[0].process(excHp[0].process(xl));
            const float er = kExcDrive * excLp[1].process(excHp[1].process(xr));
            const float el2 = el * el, er2 = er * er;
            // pade(x) is close to x at small levels, so subtracting 0.75 x leaves mostly the
            // clipped curvature. The x²/(1+x²) term adds an even component that stays below 1.
            const float sl = pade(el) - kExcDryCancel * el + evenGain * el2 / (1.0f + el2);
            const float sr = pade(er) - kExcDryCancel * er + evenGain * er2 / (1.0f + er2);
            const float g = kExcOut * amt;
            // The two cascaded 7 kHz high-passes keep mainly the generated content above 7 kHz.
            yl += g * excOutHp2[0].process(excOutHp1[0].process(sl));
            yr += g * excOutHp2[1].process(excOutHp1[1].process(sr));
        }
        left[i] = yl;
        right[i] = yr;
    }
}

void enginePrepare(Air& m, float fs) {
    m.sampleRate = fs;
    // The rate is set first because engineClear leaves the designs alone; the filters are designed
    // by the next update.
    engineClear(m);
}

void engineClear(Air& m) {
    for (Biquad* b : {m.airShelf, m.presShelf, m.topShelf, m.excOutHp1, m.excOutHp2, m.excLp, m.excHp}) {
        b[0].clear();
        b[1].clear();
    }
    m.sibBp.clear();
    m.bodyLp.clear();
    m.boostDb = 0;
    m.appliedDb = kUnappliedDb;
    m.envSib = 0;
    m.envBody = 0;
    m.gainCount = 0;
    // lastStyle is set to -1 and appliedDb to the sentinel, so nothing from the previous style is
    // treated as current.
    m.lastStyle = -1;
}

} // namespace fxp
