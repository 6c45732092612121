// LO-FI effect module (not built yet: passes audio through unchanged).
#pragma once

#include "Blocks.h"
#include "ModCtl.h"

namespace fxp {

class LoFi {
public:
    float sampleRate = 48000;

    void init(float fs);
    void update(const ModCtl& ctl);
    void process(float* left, float* right, int n);
};

// The engine clears LO-FI in place when it newly enters the chain.
void engineClear(LoFi& m);

} // namespace fxp
