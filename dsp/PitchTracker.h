// Pitch tracker of the sung voice: a difference-function (YIN) estimator on a
// copy of the input decimated to about 12 kHz, with continuity to the last
// estimate, a median of the last three raw estimates and a short hold of the
// last period through failed analyses.
#pragma once

#include <cstdint>
#include <vector>

#include "Blocks.h"

namespace fxp {

class PitchTracker {
public:
    int decim = 1;        // decimation factor
    float rate = 12000;   // decimated sample rate, Hz
    int window = 0;       // W: length of the difference sum, decimated samples
    int minLag = 2;       // smallest lag searched
    int maxLag = 2;       // largest lag of the difference function
    int hop = 16;         // decimated samples between analyses
    LP4 antiAlias;        // run on every input sample before decimation
    std::vector<float> ring;   // decimated samples, written at written & (kRingSize - 1)
    int64_t written = 0;       // decimated samples stored since init
    int hopCount = 0;          // decimated samples since the last analysis attempt
    std::vector<float> cmnd;   // normalised difference of the last analysis, index = lag
    std::vector<float> frame;  // analysis frame copied out of the ring
    float lastPeriod = 0;      // smoothed period of the last accepted estimate (decimated samples), 0 = none
    float recent[3] = {0, 0, 0}; // last three accepted raw estimates, newest first
    int misses = 99;           // consecutive analyses without an accepted estimate
    float period = 0;          // published period in input samples, 0 = no pitch
    float confidence = 0;      // published confidence 0..1 of period

    static constexpr int kRingSize = 8192;

    // Derives every size and coefficient from the rate and starts over. A
    // repeated call at the same rate refills the buffers in place and
    // allocates nothing, so an owner may call it from its audio thread.
    void init(float sampleRate);
    // Feeds one input sample at the owner's running index t; true exactly
    // when an analysis ran on this call (period and confidence are then fresh).
    bool push(float x, int64_t t);
    // One analysis of the newest frame; run only by push.
    void analyse(int64_t t);

private:
    void differenceFunction();
    void accept(int lag);
    void miss();
};

} // namespace fxp
