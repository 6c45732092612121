// PHONE effect module: a voice down a telephone line, a mobile, a walkie-talkie
// or an old microphone. Band-pass, two presence peaks, a fixed-threshold
// compressor with make-up, a soft clipper, an 8 kHz sample-and-hold mu-law
// crusher, random dropouts (CELLULAR) and a little line noise.
#pragma once

#include "Blocks.h"
#include "ModCtl.h"

namespace fxp {

class Phone {
public:
    float sampleRate = 48000;
    HP4 bandHp[2];
    LP4 bandLp[2];
    Biquad presence1[2];
    Biquad presence2[2];
    LP4 crushLp[2];
    Envelope levelEnv{0.0f, 0.1f, 0.01f};
    float holdPhase = 0;
    float crushHeld[2] = {0, 0};
    Xorshift32 noiseRng{1234u};
    float dropoutGain = 1;
    float dropoutTarget = 1;
    int dropoutCount = 0;
    float clipDrive = 1;
    float compRatio = 2;
    float crushBits = 12;
    float crushMix = 0;
    float noiseAmount = 0;
    int lastStyle = -1;
    float lastK[3] = {-1, -1, -1};

    void update(const ModCtl& ctl);
    void process(float* left, float* right, int n);

private:
    float crushSample(float v) const;
};

// The engine prepares PHONE itself at init (it has no init of its own):
// rate, detector times, a clearing, and a forced redesign for the new rate.
void enginePrepare(Phone& m, float fs);
// The engine clears PHONE in place when it newly enters the chain. The noise
// generator, the dropout countdown and every setting survive.
void engineClear(Phone& m);

} // namespace fxp
