// DOUBLER effect module: two or four voices, each a tap drifting slowly
// through a short delay of the input (so slightly detuned) and jumping back
// across its window at a waveform-matched landing point when it reaches an
// edge. Styles CLASSIC, WIDE, THICK.
#pragma once

#include <vector>

#include "Blocks.h"
#include "ModCtl.h"

namespace fxp {

struct DoublerVoice {
    float pos = 0;        // tap delay in samples
    float winLo = 0;
    float winHi = 0;
    float rate = 0;       // pos falls by this per sample; positive = pitch up
    float voiceLevel = 0;
    float gainL = 0;
    float gainR = 0;
    int srcChan = 0;      // 0 reads the left input, 1 the right one
    float oldPos = 0;     // delay of the tap being faded out
    int fadeCount = 0;    // crossfade samples left; 0 = none
    Biquad voiceShelf;
    Biquad voiceHp;
};

class Doubler {
public:
    float sampleRate = 48000;
    DelayLine inLine[2];
    DoublerVoice voice[4];
    int activeVoices = 2;
    int fadeLen = 0;
    float msMid = 1;
    float msSide = 1;
    float lastK[3] = {0, 0, 0};
    int lastStyle = -1;

    void init(float fs);
    void update(const ModCtl& ctl);
    void process(float* left, float* right, int n);

private:
    // Where a splice of voice v lands; searches the line's history.
    float findSplice(const DoublerVoice& v, const DelayLine& line, float jump);

    // Linear copy of the part of the history a splice search reads, sized in
    // init so that the search allocates nothing.
    std::vector<float> searchBuf;
};

// The engine clears DOUBLER in place when it newly enters the chain.
void engineClear(Doubler& m);

} // namespace fxp
