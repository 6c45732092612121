// AIR effect module (not built yet: passes audio through unchanged).
#pragma once

#include "Blocks.h"
#include "ModCtl.h"

namespace fxp {

class Air {
public:
    float sampleRate = 48000;

    void update(const ModCtl& ctl);
    void process(float* left, float* right, int n);
};

// The engine prepares AIR itself at init (it has no init of its own).
void enginePrepare(Air& m, float fs);
// The engine clears AIR in place when it newly enters the chain.
void engineClear(Air& m);

} // namespace fxp
