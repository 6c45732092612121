// RIDER effect module (not built yet: passes audio through unchanged).
// Driven through its fields: the engine writes the controls before each block.
#pragma once

#include <atomic>

#include "Blocks.h"

namespace fxp {

class Rider {
public:
    float sampleRate = 48000;
    std::atomic<float> gainDb{0.0f};
    float targetDb = 0;
    float speed = 0.5f;
    float rangeDb = 9;
    int riderStyle = 0;
    const float* scInput = nullptr;

    void process(float* left, float* right, int n);
};

// The engine prepares RIDER at init (its filters) and clears it in place.
void enginePrepare(Rider& m, float fs);
void engineClear(Rider& m);

} // namespace fxp
