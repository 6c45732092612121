// LO-FI effect module: wow-and-flutter delay, tape saturation, a bit and
// sample-rate crusher, band-limiting filters, and per style tape hiss,
// vinyl crackle or cassette dropouts. Styles TAPE, VINYL, 8-BIT, CASSETTE.
#pragma once

#include <cstdint>

#include "Blocks.h"
#include "ModCtl.h"

namespace fxp {

class LoFi {
public:
    float sampleRate = 48000;
    DelayLine wowLine[2];
    LP4 toneLp[2];
    Biquad lowCut[2];
    // One noise source for hiss, crackle and dropouts; seeded once when the
    // engine is built and never reseeded, so its sequence runs on across
    // re-entries and preparations.
    Xorshift32 dustRng{4242u};
    float wowPhase = 0;
    float flutterPhase = 0;
    float wowDepth = 0;
    float flutterDepth = 0;
    float tapeDrive = 1;
    float hissLevel = 0;
    float crackleRate = 0;
    float bits = 16;
    float srStep = 1;
    float srPhase = 0;
    float held[2] = {0, 0};
    float dropGain = 1;
    float dropTarget = 1;
    int dropCount = 0;
    int curStyle = 0;
    float lastK[3] = {0, 0, 0};
    int lastStyle = -1;

    void init(float fs);
    void update(const ModCtl& ctl);
    void process(float* left, float* right, int n);
};

// The engine clears LO-FI in place when it newly enters the chain.
void engineClear(LoFi& m);

} // namespace fxp
