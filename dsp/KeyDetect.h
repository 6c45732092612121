// Key detector: listens to the singer (and the side-chain and the host's
// chord track when there are any) and decides the song's key and scale.
// Runs on the audio thread; the results are atomics that the main thread
// polls (resultSeq last, with release order, so key and scale come with it).
#pragma once

#include <atomic>
#include <complex>
#include <cstdint>
#include <vector>

#include "Blocks.h"
#include "PitchTracker.h"

namespace fxp {

enum KeyState : int { kIdle = 0, kListening = 1, kAnalysing = 2, kLocked = 3 };

class KeyDetect {
public:
    static constexpr int kFftSize = 8192;

    float sampleRate = 48000;
    float rate = 12000;  // decimated rate of the spectrum path
    int decim = 1;       // decimation factor of the spectrum path
    LP4 antiAlias;       // run on every input sample of the spectrum path
    std::vector<float> fftRing;     // decimated spectrum-path samples
    std::vector<float> hannWindow;  // periodic Hann
    int64_t ringWritten = 0;        // decimated samples written since init or restart
    int filled = 0;                 // decimated samples stored since init or restart
    int hopCount = 0;               // decimated samples since the last frame
    std::vector<std::complex<float>> fftBuf;
    std::vector<std::complex<float>> twiddles; // e^(-2 pi i k / kFftSize)
    std::vector<int> bitReverse;
    std::vector<float> magnitude;   // spectrum magnitudes of the last frame, bin 0 unused
    PitchTracker tracker;           // on the mono input
    int64_t sampleIndex = 0;        // input samples fed since construction

    // Evidence, cleared as one unit by init and restart.
    double chroma[12] = {};       // per-frame normalised spectral chroma, summed
    double bassChroma[12] = {};   // the same for peaks below 180 Hz
    double vocalChroma[12] = {};  // weighted count of sung notes by pitch class
    double heldNotes[12] = {};    // phrase-final held notes by pitch class
    double chordChroma[12] = {};  // seconds of host chord tones (root 1.5 times)
    double chordRoots[12] = {};   // seconds of host chord roots
    double chordSeconds = 0;
    double voicedCount = 0;
    double inTuneCount = 0;

    int noteRun = 0;    // consecutive estimates on lastNote
    int lastNote = -1;  // MIDI note of the current run, -1 none
    double seconds = 0; // input fed since init or restart; advanced by the engine
    bool hasSidechain = false;

    std::atomic<int> state{kListening};
    std::atomic<int> key{-1};
    std::atomic<int> scale{0};
    std::atomic<int> resultSeq{0};
    std::atomic<float> confidence{0.0f};
    std::atomic<float> progress{0.0f};
    std::atomic<bool> sidechainUsed{false};
    std::atomic<bool> chordTrack{false};
    std::atomic<bool> tunedVocal{false};

    // Sizes and prepares everything for a rate; key, scale, resultSeq, the
    // side-chain flags and sampleIndex survive.
    void init(float sampleRate);
    // Clears the evidence and listens again; key, scale, resultSeq, the
    // tracker, the ring contents and the filter states stay.
    void restart();
    void feed(const float* mono, const float* sidechain, int n);
    // Host chord evidence for a stretch of time; mask bit b = b + 1 semitones above the root.
    void addChord(int root, int mask, double seconds);

    void analyseFrame();
    void doFFT();
    void score();
    static double pearson(const double* a, const double* b);

private:
    void noteStatistics();
};

} // namespace fxp
