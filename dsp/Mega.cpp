#include "Mega.h"

#include <cmath>

#include "StereoSection.h"

namespace fxp {

using namespace simd;

namespace {

constexpr float kToneOctaves = 1.2f;
constexpr float kHorn1Hz = 1350.0f;
constexpr float kHorn2Hz = 2900.0f;
constexpr float kHorn2Q = 3.5f;
constexpr float kHardLimit = 0.9f;
constexpr float kHardShare = 0.8f;
constexpr float kSoftShare = 0.2f;
constexpr float kClipOutGain = 1.5f;
constexpr float kHumHz = 60.0f;

// Echo delays in whole milliseconds (left a, b; right a, b), so the tap
// positions are exact at every common rate.
constexpr int kEchoMs[2][2] = {{121, 263}, {137, 290}};
constexpr float kEchoGainA = 0.7f;
constexpr float kEchoGainB = 0.45f;
constexpr float kEchoFeedback = 0.35f;
constexpr float kEchoLineSeconds = 0.5f;
constexpr int kEchoLineHeadroom = 4;

} // namespace

void Mega::init(float fs) {
    sampleRate = fs;
    const int len = static_cast<int>(kEchoLineSeconds * fs) + kEchoLineHeadroom;
    for (int c = 0; c < 2; ++c) {
        echoLine[c].resize(len);
        for (int j = 0; j < 2; ++j)
            echoBack[c][j] = static_cast<int>(static_cast<double>(kEchoMs[c][j]) * fs / 1000.0) + 1;
    }
    engineClear(*this);
}

void Mega::update(const ModCtl& ctl) {
    if (sameSettings(ctl, lastStyle, lastK)) return;

    static constexpr float lo[3] = {650.0f, 220.0f, 320.0f};
    static constexpr float hi[3] = {4200.0f, 4800.0f, 6500.0f};
    const float tone = ctl.k0, drive = ctl.k1, horn = ctl.k2;
    const float t = std::pow(2.0f, (tone - 0.5f) * kToneOctaves);
    const int s = ctl.style < 0 ? 0 : (ctl.style > 2 ? 2 : ctl.style);
    const bool radio = ctl.style == 1;
    const float fs = sampleRate;

    const float g1 = radio ? 3.0f + 6.0f * horn : 6.0f + 6.0f * horn;
    const float g2 = radio ? 1.0f + 4.0f * horn : 3.0f + 4.0f * horn;
    const float driveDb = radio ? 3.0f + 14.0f * drive : 3.0f + 26.0f * drive;

    hornHp[0].design(fs, t * lo[s]);
    hornLp[0].design(fs, t * hi[s]);
    horn1[0].peaking(fs, kHorn1Hz * t, 2.5f + 3.0f * horn, g1);
    horn2[0].peaking(fs, kHorn2Hz * t, kHorn2Q, g2);
    hornHp[1].design(fs, t * lo[s]);
    hornLp[1].design(fs, t * hi[s]);
    horn1[1].peaking(fs, kHorn1Hz * t, 2.5f + 3.0f * horn, g1);
    horn2[1].peaking(fs, kHorn2Hz * t, kHorn2Q, g2);

    hornDrive = std::pow(10.0f, driveDb / 20.0f);
    clipOut = kClipOutGain / std::sqrt(hornDrive);
    curStyle = lastStyle = s;
    lastK[0] = ctl.k0;
    lastK[1] = ctl.k1;
    lastK[2] = ctl.k2;

    const bool echoesWereOn = echoMix > 0.0f;
    echoMix = ctl.style >= 2 ? 0.25f + 0.35f * horn : 0.0f;
    staticLevel = radio ? 0.002f + 0.004f * horn : 0.0f;
    humLevel = radio ? 0.0015f * horn : 0.0f;
    // The echo lines are written only while the echoes run: what they hold
    // from an earlier spell is stale and must not be replayed.
    if (echoMix > 0.0f && !echoesWereOn)
        for (DelayLine& d : echoLine) d.clear();
}

void Mega::process(float* left, float* right, int n) {
    if (n < 1) return;
    const float phaseStep = kHumHz / sampleRate;
    const bool hard = curStyle == 0;
    const bool echoes = echoMix > 0.0f;
    float* io[2] = {left, right};

    // Both channels' horn filters and clipper side by side in vector lanes,
    // each lane as the scalar filters and pade() would run it.
    StereoSection hp1, hp2, peak1, peak2, lp1, lp2;
    hp1.load(hornHp[0].s1, hornHp[1].s1);
    hp2.load(hornHp[0].s2, hornHp[1].s2);
    peak1.load(horn1[0], horn1[1]);
    peak2.load(horn2[0], horn2[1]);
    lp1.load(hornLp[0].s1, hornLp[1].s1);
    lp2.load(hornLp[0].s2, hornLp[1].s2);

    // In pieces: first the noise of a piece, then its samples. The sine
    // call stays out of the sample loop, where it would make the compiler
    // spill the filter lanes around each call.
    constexpr int kPiece = 64;
    float noiseAt[kPiece];
    for (int start = 0; start < n; start += kPiece) {
    const int pieceEnd = n - start < kPiece ? n : start + kPiece;
    for (int i = start; i < pieceEnd; ++i) {
        humPhase += phaseStep;
        if (humPhase >= 1.0f) humPhase -= 1.0f;
        const float u = radioRng.uniform();
        noiseAt[i - start] = staticLevel * (2.0f * u - 1.0f) + humLevel * std::sin(2.0f * kPi * humPhase);
    }
    for (int i = start; i < pieceEnd; ++i) {
        const float noise = noiseAt[i - start];
        const V4 y = peak2.process(peak1.process(hp2.process(hp1.process(V4{left[i], right[i], 0.0f, 0.0f}))));
        const V4 v = y * hornDrive;
        V4 cl = vpade(v);
        if (hard) cl = kHardShare * vclamp(v, -kHardLimit, kHardLimit) + kSoftShare * cl;
        const V4 zv = lp2.process(lp1.process(cl * clipOut));
        for (int c = 0; c < 2; ++c) {
            float z = zv[c];
            if (echoes) {
                DelayLine& d = echoLine[c];
                // Read before this sample is written: the tap positions count
                // from the write index.
                const float tap = kEchoGainA * d.tap(echoBack[c][0] - 1) + kEchoGainB * d.tap(echoBack[c][1] - 1);
                d.push(z + kEchoFeedback * tap);
                z += echoMix * tap;
            }
            io[c][i] = noise + z;
        }
    }
    }

    hp1.store(hornHp[0].s1, hornHp[1].s1);
    hp2.store(hornHp[0].s2, hornHp[1].s2);
    peak1.store(horn1[0], horn1[1]);
    peak2.store(horn2[0], horn2[1]);
    lp1.store(hornLp[0].s1, hornLp[1].s1);
    lp2.store(hornLp[0].s2, hornLp[1].s2);
}

void engineClear(Mega& m) {
    for (int c = 0; c < 2; ++c) {
        m.hornHp[c].clear();
        m.hornLp[c].clear();
        m.horn1[c].clear();
        m.horn2[c].clear();
        m.echoLine[c].clear();
    }
    m.lastStyle = -1;
}

} // namespace fxp
