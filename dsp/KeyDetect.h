// Key detector (not built yet: listens but never locks a result).
#pragma once

#include <atomic>
#include <cstdint>

#include "Blocks.h"
#include "PitchTracker.h"

namespace fxp {

enum KeyState : int { kIdle = 0, kListening = 1, kAnalysing = 2, kLocked = 3 };

class KeyDetect {
public:
    float sampleRate = 48000;
    PitchTracker tracker;
    double seconds = 0;

    std::atomic<int> state{kListening};
    std::atomic<int> key{-1};
    std::atomic<int> scale{0};
    std::atomic<int> resultSeq{0};
    std::atomic<float> confidence{0.0f};
    std::atomic<float> progress{0.0f};
    std::atomic<bool> sidechainUsed{false};
    std::atomic<bool> chordTrack{false};
    std::atomic<bool> tunedVocal{false};

    void init(float fs);
    // Clears the evidence and listens again; key, scale and resultSeq stay.
    void restart();
    void feed(const float* mono, const float* sidechain, int n);
    void addChord(int root, int mask, double seconds);
};

} // namespace fxp
