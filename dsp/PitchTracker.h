// Pitch tracker of the sung voice (not built yet: never reports a pitch).
#pragma once

#include <cstdint>

#include "Blocks.h"

namespace fxp {

class PitchTracker {
public:
    float sampleRate = 48000;
    float period = 0;
    float confidence = 0;

    void init(float fs);
    // Feeds one input sample at the owner's running index t; true when an
    // analysis ran on this call.
    bool push(float x, int64_t t);
};

} // namespace fxp
