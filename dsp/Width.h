// STEREO effect module: a mono-safe mid/side widener. The real side is
// scaled, a synthetic side is made from the band-limited mid through a chain
// of allpasses, the bass stays mono through a high-pass on the side, and a
// safety factor pulls the real side's extra width back when the output
// tends towards anti-phase. Styles NATURAL, WIDE, HUGE.
#pragma once

#include <atomic>

#include "Blocks.h"
#include "ModCtl.h"

namespace fxp {

class Width {
public:
    static constexpr int kNumAllpasses = 7;

    float sampleRate = 48000;

    Allpass ap[kNumAllpasses];
    HP4 sideHp;
    HP4 srcHp;
    Biquad colorShelf;
    float widthAmt = 1;
    float synthAmt = 0;
    float sideGain = 1;
    float monoSafety = 1;
    // Read by the editor without a lock (relaxed loads); written once per block.
    std::atomic<float> sxy{0.0f};
    std::atomic<float> sxx{0.0f};
    std::atomic<float> syy{0.0f};
    int curStyle = 0;
    float lastK[3] = {0, 0, 0};
    int lastStyle = -1;

    void init(float fs);
    void reset();
    void update(const ModCtl& ctl);
    void process(float* left, float* right, int n);
};

} // namespace fxp
