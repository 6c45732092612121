/*
 * Estimates the musical key from the input and, when given, a side-chain. feed runs the pitch
 * tracker on the mono input, and noteStatistics turns its estimates into sung-note tallies.
 * Meanwhile the side-chain, or the mono signal without one, is low-passed, decimated into fftRing
 * and, once the ring is full, analysed every kFrameHop decimated samples. analyseFrame takes an
 * FFT, picks spectral peaks into chroma and bass chroma and calls score, which blends these with
 * host chord time from addChord, rates all 24 major and minor keys and publishes key, scale,
 * confidence, progress and lock state through atomics. init must run before feed; restart clears
 * the tallies.
 */
#include "KeyDetect.h"

#include <algorithm>
#include <cmath>

#include "Tables.h"

namespace fxp {

namespace {

// init picks the whole-number decimation nearest fs / 11025: 48 kHz gives 4 and a decimated rate
// of 12000 Hz, 44.1 kHz gives 4 and exactly 11025 Hz. The anti-alias corner sits at 0.42 of that
// rate, 5040 Hz at 48 kHz.
constexpr float kSpectrumRate = 11025.0f;  // decimated rate aimed at
constexpr float kAntiAliasRatio = 0.42f;
constexpr float kAntiAliasQ1 = 0.54f;
constexpr float kAntiAliasQ2 = 1.31f;
// The bit-reversal table reverses 13 bits, so kFftSize must be 2^13 = 8192.
constexpr int kFftBits = 13;
constexpr int kHalf = KeyDetect::kFftSize / 2;
constexpr int kRingMask = KeyDetect::kFftSize - 1;
// At a 12000 Hz decimated rate a frame follows every 2048 samples, about 0.17 s, so successive
// 8192-sample frames overlap by three quarters.
constexpr int kFrameHop = 2048;            // decimated samples between frames

// Sung notes.
constexpr float kVoicedConfidence = 0.85f;
// Within 3.5 cents of a note an estimate counts as in tune.
constexpr double kInTuneSemitones = 0.035;
// A note's chroma weight is 1 - 2 * deviation, so deviations of 0.35 semitones or more add
// nothing, and 0.1 adds 0.8.
constexpr double kMinNoteWeight = 0.3;
constexpr int kHeldRun = 36;               // estimates (about 0.15 s) that make a held note

// Spectrum peaks.
constexpr double kMinMagnitudeSum = 0.001;
constexpr double kPeakLowHz = 40.0;
constexpr double kPeakHighHz = 2100.0;
constexpr double kBassHz = 180.0;
constexpr double kMaxPeakDeviation = 0.4;  // semitones from the nearest note

// Scoring.
constexpr double kTunedMinEstimates = 400;
constexpr double kTunedShare = 0.75;
constexpr double kChordMinSeconds = 2;
constexpr double kLockAnywaySeconds = 45;
constexpr float kLockConfidence = 0.8f;

// Wraps negative notes too: -1 gives 11.
inline int pitchClass(int note) { return ((note % 12) + 12) % 12; }

// Clamps to 0.001 Hz so that the log never sees zero.
inline double midiOf(double hz) { return 69.0 + 12.0 * std::log2(std::max(hz, 0.001) / 440.0); }

// Reuses the storage when the size already matches, so repeated init does not reallocate.
template <typename T>
void zeroFill(std::vector<T>& v, int n) {
    if (v.size() == static_cast<size_t>(n)) std::fill(v.begin(), v.end(), T{});
    else v.assign(static_cast<size_t>(n), T{});
}

} // namespace

void KeyDetect::init(float fs) {
    sampleRate = fs;
    // decim is at least 1 even at very low rates.
    decim = std::max(1, roundHalfAway(fs / kSpectrumRate));
    rate = fs / static_cast<float>(decim);
    antiAlias.design(fs, kAntiAliasRatio * rate, kAntiAliasQ1, kAntiAliasQ2);

    zeroFill(fftRing, kFftSize);
    zeroFill(hannWindow, kFftSize);
    zeroFill(twiddles, kHalf);
    zeroFill(bitReverse, kFftSize);
    zeroFill(fftBuf, kFftSize);
    zeroFill(magnitude, kHalf);
    const double twoPi = 2.0 * 3.14159265358979323846;
    for (int i = 0; i < kFftSize; ++i) {
        // Periodic Hann window: divides by the size, not by size - 1.
        hannWindow[static_cast<size_t>(i)] = static_cast<float>(0.5 - 0.5 * std::cos(twoPi * i / kFftSize));
        // Reverses the 13 bits of i.
        int r = 0;
        for (int b = 0; b < kFftBits; ++b)
            if (i & (1 << b)) r |= 1 << (kFftBits - 1 - b);
        bitReverse[static_cast<size_t>(i)] = r;
    }
    for (int k = 0; k < kHalf; ++k) {
        const double a = twoPi * k / kFftSize;
        // Twiddle k is e^(-2 pi i k / N), stored as float real and imaginary parts.
        twiddles[static_cast<size_t>(k)] = {static_cast<float>(std::cos(a)), static_cast<float>(-std::sin(a))};
    }

    tracker.init(fs);
    restart();
}

// Clears all tallies and published results and returns to listening; with filled at 0, the next
// frame waits for a full ring of new samples.
void KeyDetect::restart() {
    std::fill(std::begin(chroma), std::end(chroma), 0.0);
    std::fill(std::begin(bassChroma), std::end(bassChroma), 0.0);
    std::fill(std::begin(vocalChroma), std::end(vocalChroma), 0.0);
    std::fill(std::begin(heldNotes), std::end(heldNotes), 0.0);
    std::fill(std::begin(chordChroma), std::end(chordChroma), 0.0);
    std::fill(std::begin(chordRoots), std::end(chordRoots), 0.0);
    chordSeconds = 0;
    voicedCount = 0;
    inTuneCount = 0;
    chordTrack.store(false, std::memory_order_release);
    tunedVocal.store(false, std::memory_order_release);
    noteRun = 0;
    lastNote = -1;
    seconds = 0;
    ringWritten = 0;
    filled = 0;
    hopCount = 0;
    progress.store(0.0f, std::memory_order_release);
    confidence.store(0.0f, std::memory_order_release);
    state.store(kListening, std::memory_order_release);
}

void KeyDetect::feed(const float* mono, const float* sidechain, int n) {
    // Side-chain presence is decided per call; a null side-chain sends the mono input to the
    // spectrum.
    hasSidechain = sidechain != nullptr;
    sidechainUsed.store(hasSidechain, std::memory_order_release);
    for (int i = 0; i < n; ++i) {
        const int64_t t = sampleIndex;
        if (tracker.push(mono[i], t)) noteStatistics();
        const float s = antiAlias.process(sidechain ? sidechain[i] : mono[i]);
        // Decimation keeps every decim-th filtered sample by the running sample index, so the
        // pattern continues across blocks.
        if (t % decim == 0) {
            fftRing[static_cast<size_t>(ringWritten & kRingMask)] = s;
            ++ringWritten;
            // Only the first full ring matters; saturating keeps the count from wrapping.
            if (filled < kFftSize) ++filled;
            // Until the ring first fills, hopCount keeps climbing, so the first frame comes as
            // soon as filled reaches kFftSize.
            if (++hopCount >= kFrameHop && filled >= kFftSize) {
                hopCount = 0;
                // With small blocks the engine stops feeding once locked; a large
                // block can hold further frames, which must not move the locked
                // result (nor count a second lock).
                if (state.load(std::memory_order_relaxed) != kLocked) analyseFrame();
            }
        }
        ++sampleIndex;
    }
}

// Handles one new tracker estimate. A confident one tallies voiced and in-tune counts and vocal
// chroma, and extends or restarts the run of its rounded note. Any other ends the run, crediting
// the note to heldNotes only if it lasted kHeldRun estimates. A note that changes while still
// voiced restarts the run without credit.
void KeyDetect::noteStatistics() {
    const float p = tracker.period;
    if (p > 0.0f && tracker.confidence > kVoicedConfidence) {
        const double midi = midiOf(static_cast<double>(sampleRate) / static_cast<double>(p));
        const int note = roundHalfAway(midi);
        const double dev = std::fabs(midi - note);
        voicedCount += 1;
        if (dev < kInTuneSemitones) inTuneCount += 1;
        const double w = 1.0 - 2.0 * dev;
        if (w > kMinNoteWeight) vocalChroma[pitchClass(note)] += w;
        if (note == lastNote) {
            ++noteRun;
        } else {
            lastNote = note;
            noteRun = 1;
        }
        return;
    }
    if (lastNote >= 0 && noteRun >= kHeldRun) heldNotes[pitchClass(lastNote)] += 1;
    lastNote = -1;
    noteRun = 0;
}

// Adds secs of a host chord: the root gets 1.5 * secs in chordChroma and secs in chordRoots, and
// each set mask bit b adds secs to the pitch class b + 1 semitones above the root, so root 0 with
// bits 3 and 6 raises classes 4 and 7. A negative root is ignored.
void KeyDetect::addChord(int root, int mask, double secs) {
    if (root < 0) return;
    const int r = root % 12;
    chordSeconds += secs;
    chordChroma[r] += 1.5 * secs;
    chordRoots[r] += secs;
    for (int b = 0; b <= 10; ++b)
        if (mask & (1 << b)) chordChroma[(r + b + 1) % 12] += secs;
}

void KeyDetect::doFFT() {
    float* x = reinterpret_cast<float*>(fftBuf.data());
    const float* w = reinterpret_cast<const float*>(twiddles.data());
    // start is the oldest sample's slot, so the frame runs from oldest to newest.
    const int start = static_cast<int>(ringWritten & kRingMask);
    // Windowed samples in bit-reversed order, with the first butterfly stage
    // folded in: its twiddle is exactly 1 and the input is real, so each pair
    // is a sum and a difference of the two samples that land in it.
    for (int j = 0; j < kFftSize; j += 2) {
        const int i0 = bitReverse[static_cast<size_t>(j)];
        const int i1 = bitReverse[static_cast<size_t>(j + 1)];
        const float u = fftRing[static_cast<size_t>((i0 + start) & kRingMask)] * hannWindow[static_cast<size_t>(i0)];
        const float v = fftRing[static_cast<size_t>((i1 + start) & kRingMask)] * hannWindow[static_cast<size_t>(i1)];
        x[2 * j] = u + v;
        x[2 * j + 1] = 0.0f;
        x[2 * j + 2] = u - v;
        x[2 * j + 3] = 0.0f;
    }
    // Remaining radix-2 decimation-in-time stages; real arithmetic spelled
    // out so that no library complex multiply (with its NaN fix-up call)
    // sits in the loop.
    for (int L = 4; L <= kFftSize; L <<= 1) {
        const int half = L / 2;
        // Stage L uses twiddles e^(-2 pi i k / L), found at stride kFftSize / L in the table.
        const int step = kFftSize / L;
        for (int s = 0; s < kFftSize; s += L) {
            float* a = x + 2 * s;
            float* b = x + 2 * (s + half);
            for (int k = 0; k < half; ++k) {
                const float wr = w[2 * k * step], wi = w[2 * k * step + 1];
                const float br = b[2 * k], bi = b[2 * k + 1];
                const float vr = br * wr - bi * wi;
                const float vi = br * wi + bi * wr;
                const float ur = a[2 * k], ui = a[2 * k + 1];
                a[2 * k] = ur + vr;
                a[2 * k + 1] = ui + vi;
                b[2 * k] = ur - vr;
                b[2 * k + 1] = ui - vi;
            }
        }
    }
}

void KeyDetect::analyseFrame() {
    doFFT();
    const float* x = reinterpret_cast<const float*>(fftBuf.data());
    float* mag = magnitude.data();
    double sum = 0.0;
    // Bin 0 is left out of the magnitudes and of the silence test.
    for (int k = 1; k < kHalf; ++k) {
        mag[k] = std::sqrt(x[2 * k] * x[2 * k] + x[2 * k + 1] * x[2 * k + 1]);
        sum += mag[k];
    }
    if (sum < kMinMagnitudeSum) return;

    double frameChroma[12] = {};
    double frameBass[12] = {};
    // With 8192 points at 12000 Hz a bin is about 1.46 Hz wide.
    const double binHz = static_cast<double>(rate) / kFftSize;
    for (int k = 2; k <= kHalf - 2; ++k) {
        const double fb = k * binHz;
        if (fb < kPeakLowHz) continue;
        if (fb > kPeakHighHz) break;
        // Only local maxima pass: above the left neighbour and at least the right one.
        if (!(mag[k - 1] < mag[k] && mag[k] >= mag[k + 1])) continue;
        const double h = std::log(mag[k - 1] + 1e-9);
        const double l = std::log(mag[k] + 1e-9);
        const double m = std::log(mag[k + 1] + 1e-9);
        // Parabolic interpolation on log magnitudes gives the peak's offset from bin k, clamped to
        // half a bin; the epsilon keeps the denominator off zero on flat tops.
        const double off = std::clamp(0.5 * (h - m) / (h - 2.0 * l + m - 1e-9), -0.5, 0.5);
        const double midi = midiOf((k + off) * binHz);
        const int note = roundHalfAway(midi);
        const double dev = std::fabs(midi - note);
        if (dev > kMaxPeakDeviation) continue;
        // Louder and better-tuned peaks weigh more: a peak 0.4 semitones off keeps 0.4 of its
        // square-root magnitude.
        const double w = std::sqrt(static_cast<double>(mag[k])) * (1.0 - 1.5 * dev);
        const int pc = pitchClass(note);
        frameChroma[pc] += w;
        // Peaks below 180 Hz also feed the bass chroma.
        if (fb < kBassHz) frameBass[pc] += w;
    }
    double chromaSum = 0.0, bassSum = 0.0;
    for (int j = 0; j < 12; ++j) {
        chromaSum += frameChroma[j];
        bassSum += frameBass[j];
    }
    // Each frame is normalised to sum 1 before it accumulates, so loud and quiet frames count
    // alike.
    if (chromaSum > 0.0)
        for (int j = 0; j < 12; ++j) chroma[j] += frameChroma[j] / chromaSum;
    if (bassSum > 0.0)
        for (int j = 0; j < 12; ++j) bassChroma[j] += frameBass[j] / bassSum;
    score();
}

// Pearson correlation of two 12-bin vectors; the epsilon keeps a flat vector from dividing by
// zero, giving 0.
double KeyDetect::pearson(const double* a, const double* b) {
    double ma = 0.0, mb = 0.0;
    for (int j = 0; j < 12; ++j) {
        ma += a[j];
        mb += b[j];
    }
    ma /= 12.0;
    mb /= 12.0;
    double num = 0.0, va = 0.0, vb = 0.0;
    for (int j = 0; j < 12; ++j) {
        num += (a[j] - ma) * (b[j] - mb);
        va += (a[j] - ma) * (a[j] - ma);
        vb += (b[j] - mb) * (b[j] - mb);
    }
    return num / std::sqrt(va * vb + 1e-12);
}

void KeyDetect::score() {
    // Krumhansl-Kessler key profiles, index 0 = tonic.
    static constexpr double maj[12] = {6.35, 2.23, 3.48, 2.33, 4.38, 4.09, 2.52, 5.19, 2.39, 3.66, 2.29, 2.88};
    static constexpr double mi[12] = {6.33, 2.68, 3.52, 5.38, 2.60, 3.53, 2.54, 4.75, 3.98, 2.69, 3.34, 3.17};

    const bool tuned = voicedCount > kTunedMinEstimates && inTuneCount / voicedCount > kTunedShare;
    const bool chord = chordSeconds > kChordMinSeconds;
    tunedVocal.store(tuned, std::memory_order_release);
    chordTrack.store(chord, std::memory_order_release);

    double sumChroma = 0, sumVocal = 0, sumChord = 0, sumBass = 0, sumHeld = 0, sumRoots = 0;
    for (int j = 0; j < 12; ++j) {
        sumChroma += chroma[j];
        sumVocal += vocalChroma[j];
        sumChord += chordChroma[j];
        sumBass += bassChroma[j];
        sumHeld += heldNotes[j];
        sumRoots += chordRoots[j];
    }

    // Weights of the three sources in the combined chroma c: the spectrum counts 1.4 with a
    // side-chain and 0.25 without, sung notes 1.8 once tuned, and host chords 2.5 once past 2 s,
    // nothing before.
    const double wS = hasSidechain ? 1.4 : 0.25;
    const double wV = tuned ? 1.8 : (hasSidechain ? 0.8 : 1.0);
    const double wC = chord ? 2.5 : 0.0;
    double c[12];
    double sumC = 0.0;
    for (int j = 0; j < 12; ++j) {
        c[j] = 0.0;
        if (sumChroma > 0) c[j] += wS * chroma[j] / sumChroma;
        if (sumVocal > 0) c[j] += wV * vocalChroma[j] / sumVocal;
        if (sumChord > 0) c[j] += wC * chordChroma[j] / sumChord;
        sumC += c[j];
    }

    const double inScaleWeight = (tuned || chord) ? 4.0 : 2.5;
    double scores[24];
    // Candidates 0-11 are major keys on tonic k, 12-23 minor; the profile is rotated so that p[j]
    // holds the weight of j's degree in that key.
    for (int k = 0; k < 24; ++k) {
        const bool minor = k >= 12;
        const int t = minor ? k - 12 : k;
        const int third = (t + (minor ? 3 : 4)) % 12;
        const int fifth = (t + 7) % 12;
        const double* profile = minor ? mi : maj;
        const unsigned mask = minor ? kMinorMask : kMajorMask;
        double p[12];
        double inScale = 0.0;
        for (int j = 0; j < 12; ++j) {
            const int degree = (j - t + 12) % 12;
            p[j] = profile[degree];
            if ((mask >> degree) & 1u) inScale += c[j];
        }
        double s = pearson(c, p);
        // The bass, chord-root, held-note and triad bonuses each subtract what a flat distribution
        // would give them, such as (1 + 0.35) / 12 for tonic plus weighted fifth, or 3 / 12 = 0.25
        // for the triad, so they add nothing for flat input.
        if (sumC > 0) s += inScaleWeight * (inScale / sumC - 0.75);
        if (sumBass > 0) s += 3.0 * 0.3 * ((bassChroma[t] + 0.35 * bassChroma[fifth]) / sumBass - 1.35 / 12.0);
        if (chord && sumRoots > 0)
            s += 3.0 * 0.45 * ((chordRoots[t] + 0.3 * chordRoots[fifth]) / sumRoots - 1.3 / 12.0);
        if (sumHeld > 0) s += 3.0 * 0.22 * ((heldNotes[t] + 0.4 * heldNotes[third]) / sumHeld - 1.4 / 12.0);
        s += 0.1 * ((c[t] + c[third] + c[fifth]) / (sumC + 1e-9) - 0.25);
        scores[k] = s;
    }

    // Ties go to the lower index, so major before minor.
    int best = 0;
    for (int k = 1; k < 24; ++k)
        if (scores[k] > scores[best]) best = k;
    double second = -1e9;
    for (int k = 0; k < 24; ++k)
        if (k != best && scores[k] > second) second = scores[k];

    key.store(best % 12, std::memory_order_release);
    scale.store(best >= 12 ? 1 : 0, std::memory_order_release);

    // Confidence multiplies the best score, its margin over the runner-up and a factor growing
    // from 0.4 to 1 over the first 10 s: best 0.6, margin 0.1 and 5 s give 0.84 * 0.77 * 0.7,
    // about 0.45.
    const float a = std::clamp(1.4f * static_cast<float>(scores[best]), 0.0f, 1.0f);
    const float b = std::clamp(2.2f * static_cast<float>(scores[best] - second) + 0.55f, 0.0f, 0.99f);
    const float g = 0.4f + 0.6f * std::min(static_cast<float>(seconds) / 10.0f, 1.0f);
    const float conf = a * b * g;
    // The published value is capped by the evidence available; the lock test below uses the
    // uncapped value.
    const float cap = (chord || hasSidechain) ? 0.99f : (tuned ? 0.95f : 0.85f);
    confidence.store(std::clamp(conf, 0.0f, cap), std::memory_order_release);

    // Progress fills over 10 s with a side-chain or host chords, over 25 s otherwise.
    const double D = (hasSidechain || chord) ? 10.0 : 25.0;
    progress.store(static_cast<float>(std::clamp(seconds / D, 0.0, 1.0)), std::memory_order_release);

    const double T = (chord || hasSidechain) ? 10.0 : (tuned ? 15.0 : 25.0);
    // Locks after 45 s regardless, or earlier once confidence reaches 0.8 after the
    // source-dependent minimum time; each lock increments resultSeq, and feed analyses no further
    // frames while locked.
    if (seconds >= kLockAnywaySeconds || (conf >= kLockConfidence && seconds >= T)) {
        state.store(kLocked, std::memory_order_release);
        resultSeq.fetch_add(1, std::memory_order_release);
    }
}

} // namespace fxp
