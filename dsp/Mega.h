// MEGAPHONE effect module: a horn-shaped band-pass with two resonances, an
// overdriven clipper and per style a harder clip (MEGAPHONE), static and
// mains hum (AM RADIO) or two stadium echoes with feedback (STADIUM PA).
#pragma once

#include "Blocks.h"
#include "ModCtl.h"

namespace fxp {

class Mega {
public:
    static constexpr uint32_t kRadioSeed = 99;

    float sampleRate = 48000;

    HP4 hornHp[2];
    LP4 hornLp[2];
    Biquad horn1[2];
    Biquad horn2[2];
    DelayLine echoLine[2];
    // Seeded once at construction and never reseeded: the noise runs on
    // through preparation and clearing.
    Xorshift32 radioRng{kRadioSeed};
    float hornDrive = 1;
    float echoMix = 0;
    float staticLevel = 0;
    float humLevel = 0;
    float humPhase = 0;
    int curStyle = 0;
    float lastK[3] = {0, 0, 0};
    int lastStyle = -1;

    void init(float fs);
    void update(const ModCtl& ctl);
    void process(float* left, float* right, int n);

private:
    // Output scale after the clipper, 1.5 / sqrt(hornDrive), set with it.
    float clipOut = 1.5f;
    // Echo tap positions behind the write index, per channel (a, b).
    int echoBack[2][2] = {{1, 1}, {1, 1}};
};

// The engine clears MEGAPHONE in place when it newly enters the chain.
void engineClear(Mega& m);

} // namespace fxp
