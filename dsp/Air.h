// AIR effect module: three high shelves add air to a voice; the boost is
// pulled back while the voice is sibilant (a 6.5 kHz band measured against
// the band below 4 kHz), and a band-limited exciter adds harmonics above
// 7 kHz in proportion to the boost. Styles SILK, BRIGHT, BREATH.
#pragma once

#include "Blocks.h"
#include "ModCtl.h"

namespace fxp {

class Air {
public:
    float sampleRate = 48000;

    Biquad airShelf[2];
    Biquad presShelf[2];
    Biquad topShelf[2];
    Biquad excOutHp1[2];
    Biquad excOutHp2[2];
    Biquad excLp[2];
    Biquad excHp[2];
    Biquad sibBp;
    Biquad bodyLp;

    float airFreq = 11000;
    float presFreq = 5200;
    float maxBoostDb = 0;
    float presShare = 0;
    float shine = 0;
    float duckDepth = 0;
    float duckThresh = 0;

    float boostDb = 0;
    float appliedDb = -99;
    float envSib = 0;
    float envBody = 0;
    int gainCount = 0;

    int curStyle = 0;
    float evenAmt = 0;
    float lastK[3] = {0, 0, 0};
    int lastStyle = -1;

    void update(const ModCtl& ctl);
    void process(float* left, float* right, int n);

private:
    void designShelves();
};

// The engine prepares AIR itself at init (it has no init of its own).
void enginePrepare(Air& m, float fs);
// The engine clears AIR in place when it newly enters the chain.
void engineClear(Air& m);

} // namespace fxp
