// DRIVE effect module (not built yet: passes audio through unchanged).
#pragma once

#include "Blocks.h"
#include "ModCtl.h"

namespace fxp {

class Drive {
public:
    float sampleRate = 48000;

    void init(float fs);
    void reset();
    void update(const ModCtl& ctl);
    void process(float* left, float* right, int n);
};


} // namespace fxp
