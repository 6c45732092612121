// SPACE: a vocal reverb that ducks while the voice is loud. A predelay and
// four series diffusers feed an eight-line feedback delay network mixed by
// an orthonormal Hadamard matrix, with per-line damping and two slowly
// modulated lines; the wet output is high-passed, tone-shelved and added to
// the dry signal in place.
#pragma once

#include "Blocks.h"
#include "ModCtl.h"

namespace fxp {

class Space {
public:
    static constexpr int kLines = 8;
    static constexpr int kDiffusers = 4;

    float sampleRate = 48000;
    DelayLine lines[kLines];
    DelayLine predelayLine;
    Allpass diffusers[kDiffusers];
    float lineDelay[kLines] = {};
    float feedback = 0;
    float damping = 0.03f;
    float dampState[kLines] = {};
    float lfoPhase = 0;
    float lfoDepth = 0;
    Biquad hpL, hpR;
    Biquad shelfL, shelfR;
    Envelope duckEnv;
    float duckAmount = 0;
    float duckGain = 1;
    float predelay = 0;
    float lastK[3] = {};
    int lastStyle = -1;

    void init(float fs);
    void reset();
    void update(const ModCtl& ctl);
    void process(float* left, float* right, int n);
};

} // namespace fxp
