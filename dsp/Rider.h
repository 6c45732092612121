// RIDER: rides the vocal level like a hand on a fader. It measures a
// frequency-weighted loudness, learns the voice's long-term average and
// moves one shared gain, within a range, so that each moment sits at that
// average plus an offset; ON THE BEAT with a side-chain sets the voice just
// below the side-chain's level instead.
// Driven through its fields: the engine writes the controls before each block.
#pragma once

#include <atomic>

#include "Blocks.h"

namespace fxp {

class Rider {
public:
    static constexpr int kSmooth = 0;
    static constexpr int kFast = 1;
    static constexpr int kOnTheBeat = 2;

    float sampleRate = 48000;
    Biquad weightHp;
    Biquad weightShelf;
    float meanSquare = 0;
    float scMeanSquare = 0;
    // Read by the editor thread; stored and loaded with relaxed order.
    std::atomic<float> gainDb{0.0f};
    float riderGain = 1;
    float targetDb = 0;
    float speed = 0.5f;
    float rangeDb = 9;
    float avgDb = -200;
    float levelCount = 0;
    int riderStyle = kSmooth;
    const float* scInput = nullptr;

    void process(float* left, float* right, int n);
};

// The engine prepares RIDER at init (its filters) and clears it in place.
void enginePrepare(Rider& m, float fs);
void engineClear(Rider& m);

} // namespace fxp
