// Deterministic test signals at any sample rate: tones, sweeps, impulses,
// noise, a synthetic singing voice and a chord pad for the side-chain.
// Every random source is seeded, so a signal is the same on every run.
#pragma once

#include <cstdint>
#include <vector>

namespace sig {

using Buffer = std::vector<float>;

Buffer sine(float fs, float hz, int frames, float amp = 0.5f, float phase = 0.0f);
// Exponential sweep from f0 to f1 Hz.
Buffer sweep(float fs, float f0, float f1, int frames, float amp = 0.5f);
Buffer impulse(int frames, int at = 0, float amp = 1.0f);
Buffer silence(int frames);
Buffer whiteNoise(int frames, uint32_t seed, float amp = 0.5f);
// -3 dB per octave; amp is the approximate peak.
Buffer pinkNoise(int frames, uint32_t seed, float amp = 0.5f);
// Sum of the first `harmonics` harmonics with 1/k amplitudes, scaled to amp;
// fundamentalGain scales the first harmonic alone (a weak fundamental < 1).
Buffer harmonicTone(float fs, float hz, int frames, int harmonics, float amp = 0.5f, float fundamentalGain = 1.0f);

float midiToHz(float midi);

// One note of a melody; midi < 0 is a rest.
struct Note {
    int midi;
    float seconds;
};

// Major 0, minor 1, as the key detector's scale index.
inline constexpr unsigned kMajorMask = 0xab5;
inline constexpr unsigned kMinorMask = 0x5ad;

// Phrases of stepwise notes in the key (tonic pitch class 0..11, scale 0/1)
// around the octave starting at `lowMidi`, each phrase ending on a held
// note of the tonic triad, separated by short rests.
std::vector<Note> melodyInKey(int tonic, int scale, int phrases, uint32_t seed, float noteSeconds = 0.35f,
                              int lowMidi = 57);

struct VoiceOptions {
    float amp = 0.3f;           // peak level of the voiced part
    float vibratoHz = 5.5f;
    float vibratoCents = 25.0f; // depth, +- cents
    float jitter = 0.004f;      // relative period jitter per glottal cycle
    float breath = 0.02f;       // breath-noise level relative to amp
    float detuneCents = 0.0f;   // whole voice offset from equal temperament
    uint32_t seed = 1;
};

// A glottal pulse train through four formant resonators (an "ah" vowel),
// following the melody with portamento-free note changes, vibrato, jitter
// and breath noise.
Buffer voice(float fs, const std::vector<Note>& melody, const VoiceOptions& opt = {});

// A chord progression in the key (I, V, vi, IV for major; i, VI, III, VII
// for minor), each chord `chordSeconds` long, as soft saw-like pads with a
// bass note an octave below the root. Mono.
Buffer chordPad(float fs, int tonic, int scale, int frames, float chordSeconds = 2.0f, float amp = 0.3f,
                uint32_t seed = 7);

// The demo singer: two phrases in A minor (about 8.6 s), the first eight
// seconds of which the render tool's --demo-voice 8 sings; the visualiser's
// tests, snapshots and benchmarks play it through the engine.
std::vector<Note> demoMelody();
Buffer demoVoice(float fs);

} // namespace sig
