// UNDERWATER effect module: two resonant low-passes swept by a slow LFO, a
// pitch-wobbling short modulated delay, a low resonance and, for NEXT ROOM,
// three early reflections.
#pragma once

#include "Blocks.h"
#include "ModCtl.h"

namespace fxp {

class Water {
public:
    float sampleRate = 48000;
    Biquad sweepLp1[2];
    Biquad sweepLp2[2];
    Biquad lowPeak[2];
    Biquad subHp[2];
    DelayLine motionLine[2];
    DelayLine reflLine[2];
    float sweepPhase = 0;
    float sweepRate = 0;
    float motionDepth = 0;
    float cutoff = 1000;
    float resonance = 0.707f;
    float cutMod = 0;
    float reflMix = 0;
    int curStyle = 0;
    int redesignCount = 0;
    ModCtl ctl;
    // The slow (1.7x) and fast (5.3x) delay modulators each keep their own
    // phase, so neither jumps when the sweep phase wraps. Like the sweep
    // phase they run on for the life of the engine.
    float wobblePhase = 0;
    float flutterPhase = 0;

    enum Style { kPool = 0, kDeepSea, kNextRoom };

    void init(float fs);
    void update(const ModCtl& ctl);
    void process(float* left, float* right, int n);

private:
    void designSweep();
};

// The engine clears UNDERWATER in place when it newly enters the chain; the
// LFO phases and the settings survive.
void engineClear(Water& m);

} // namespace fxp
