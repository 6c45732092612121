// HARMONY effect module (not built yet: adds no voices).
#pragma once

#include "Blocks.h"
#include "ModCtl.h"

namespace fxp {

class Harmony {
public:
    float sampleRate = 48000;
    // Last voiced pitch estimate as a fractional MIDI note, and whether the
    // tracker currently hears a voice; the engine publishes them.
    float pitch = 0;
    bool voiced = false;

    void init(float fs);
    void reset();
    void update(const ModCtl& ctl, int key, int scale);
    void process(float* left, float* right, int n, float blend);
};

} // namespace fxp
