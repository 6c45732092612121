// HARMONY effect module: up to three in-key backing voices re-pitched from
// the sung signal by pitch-synchronous overlap-add, built a fixed time
// behind the input and mixed into the dry signal by the blend amount.
#pragma once

#include <cstdint>
#include <vector>

#include "Blocks.h"
#include "ModCtl.h"
#include "PitchTracker.h"

namespace fxp {

class Harmony {
public:
    static constexpr int kVoices = 3;
    static constexpr int kRingSize = 65536;
    static constexpr int kRingMask = kRingSize - 1;
    static constexpr int kMarkRingSize = 4096;
    static constexpr int kMarkRingMask = kMarkRingSize - 1;

    struct Voice {
        std::vector<float> outRing; // overlap-add accumulator indexed by output time
        double synthTime = 0;       // output time of the next grain centre
        int64_t markCursor = 0;     // last pitch mark at or before synthTime
        float panL = 0, panR = 0;
        float lfoPhase = 0; // drift LFO phase 0..1
        float lfoRate = 0;  // drift LFO rate in Hz
        float drift = 0;    // current pitch drift in semitones
        DelayLine voiceDelay;
        float baseDelay = 0; // samples
        Biquad shelf;
        Biquad highPass;
        // Grains are written ahead of the read position; when a voice stops
        // being read they would otherwise sit in the ring and replay when it
        // sounds again. True while the ring may hold such unread grains.
        bool live = false;
        // The pitch ratio of the last grain, kept while its mark and the
        // drift stay the same (most samples only test whether a grain is due).
        int64_t ratioMark = -1;
        float ratioDrift = 0;
        float ratio = 1;
    };

    float sampleRate = 48000;
    int latency = 0;
    float maxPeriod = 0; // tracked periods at or above it count as unvoiced
    std::vector<float> monoRing;
    int64_t count = 0; // input samples processed since reset
    PitchTracker tracker;
    float period = 0; // last voiced period in samples
    float pitch = 0;  // fractional MIDI note of the last voiced estimate
    bool voiced = false;
    int note = -1; // sung note with hysteresis, -1 none
    std::vector<int64_t> markPos;
    std::vector<float> markPeriod;
    std::vector<float> markNote;
    std::vector<uint8_t> markVoiced;
    int64_t markCount = 0;
    int64_t lastMark = -1;
    bool lastMarkVoiced = false;
    Voice voices[kVoices];
    int voiceCount = 0;
    int intervals[kVoices] = {};
    bool chromatic[kVoices] = {};
    float spread = 0, humanize = 0;
    float toneDb = 0;
    int key = 0, scale = 0;
    Xorshift32 rng{777};
    // What the last redesign was made for (the shared gate of ModCtl.h).
    int cachedStyle = -1;
    float cachedK[3] = {0, 0, 0};
    // target(note, v) - note depends only on the note's degree in the key:
    // kept per voice and degree for the key, scale and style it was made for.
    int offsetByDegree[kVoices][12] = {};
    int offsetKey = -1, offsetScale = -1, offsetStyle = -1;

    // Allocates.
    void init(float fs);
    // Runs inside process when the module enters the chain: allocates nothing.
    void reset();
    void update(const ModCtl& ctl, int key, int scale);
    void process(float* left, float* right, int n, float blend);

    void placeMarks();
    float synth(Voice& voice, int v, int64_t t);
    int target(int note, int v) const;

private:
    void refreshOffsets();
};

} // namespace fxp
