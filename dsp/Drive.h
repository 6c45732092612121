// DRIVE effect module: warm to metallic distortion. Five waveshapers run
// oversampled between two eighth-order anti-alias low-passes, with tone
// filters around them and, for METAL, three short feedback combs.
#pragma once

#include "Blocks.h"
#include "ModCtl.h"

namespace fxp {

class Drive {
public:
    float sampleRate = 48000;
    // Two identical LP4 in series per channel, at the oversampled rate.
    Biquad upFilter[2][4];
    Biquad downFilter[2][4];
    Biquad bitePeak[2];
    Biquad toneShelf[2];
    Biquad postLp[2];
    Biquad dcHp[2];
    Biquad preLp[2];
    HP4 preHp[2];
    DelayLine comb[2][3];
    float combFb = 0;
    float combMix = 0;
    float combDelay[3] = {30, 50, 70};
    float driveGain = 1;
    float bias = 0;
    float outGain = 1;
    int curStyle = 0;
    int osFactor = 4;
    float lastK[3] = {-1, -1, -1};
    int lastStyle = -1;
    Envelope inEnv[2];

    enum Style { kWarmTape = 0, kTube, kCrunch, kFuzz, kMetal };

    void init(float fs);
    void setOS(int factor);
    void reset();
    void update(const ModCtl& ctl);
    void process(float* left, float* right, int n);

    // The waveshapers, exposed for the tests of their static curves.
    static float shapeTube(float u, float bias);
    static float shapeCrunch(float u);
    static float shapeFuzz(float u, float gate, float bite);

private:
    template <int Style>
    void runStyle(float* left, float* right, int n);
    template <int Style, int Factor>
    void run(float* left, float* right, int n);
};

} // namespace fxp
