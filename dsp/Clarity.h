// CLARITY: watches four fixed voice bands (boxy, nasal, harsh, sibilant)
// against their own slowly learnt level relative to the whole voice and
// cuts a band with a peaking filter while it stands out. The cuts are
// published per band for the editor.
#pragma once

#include <atomic>

#include "Blocks.h"
#include "ModCtl.h"

namespace fxp {

class Clarity {
public:
    static constexpr int kBands = 4;
    static constexpr float kF[kBands] = {380.0f, 1000.0f, 3200.0f, 7000.0f};
    static constexpr float kQ[kBands] = {1.4f, 1.6f, 1.5f, 1.3f};

    float sampleRate = 48000;
    Biquad detectA[kBands], detectB[kBands];
    Biquad refHighPass;
    Biquad cutL[kBands], cutR[kBands];
    float bandEnv[kBands] = {};
    float refEnv = 0;
    float baseline[kBands] = {-999.0f, -999.0f, -999.0f, -999.0f};
    float cutSmooth[kBands] = {};
    float cutApplied[kBands] = {};
    float weight[kBands] = {};
    float maxCut = 1;
    float threshold = 6;
    float envAttack = 0, envRelease = 0;
    // Read by the editor thread; stored and loaded with relaxed order.
    std::atomic<float> bandCutDb[kBands] = {};
    int countdown = 0;
    int activeSteps = 0;
    float lastK[3] = {};
    int lastStyle = -1;

    void init(float fs);
    void reset();
    void update(const ModCtl& ctl);
    void process(float* left, float* right, int n);

private:
    // Set in init from the rate: the baseline's per-step rate and the two
    // learning-phase lengths in analysis steps.
    float baselineRate = 0;
    int fastLearnSteps = 0;
    int warmUpSteps = 0;

    void analyse();
};

} // namespace fxp
