/*
 * Builds float test buffers: tones, an exponential sweep, impulses, silence, noise, harmonic
 * tones, a sung voice and a chord pad. A local xorshift generator supplies every random value, so
 * a given seed always gives the same buffer. melodyInKey turns a key into notes, and voice renders
 * them through four resonators. Pink noise, harmonic tones, the voice and the pad are rescaled to
 * the requested peak only after synthesis.
 */
#include "TestSignals.h"

#include <algorithm>
#include <cmath>

namespace sig {

namespace {

constexpr double kTwoPi = 6.283185307179586;

// A xorshift state of zero would stay zero forever, so a zero seed is replaced by a nonzero
// constant.
struct Rng {
    uint32_t s;
    explicit Rng(uint32_t seed) : s(seed ? seed : 0x9e3779b9u) {}
    uint32_t next() {
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        return s;
    }
    // Keeps the top 24 bits and scales them by 2^-24, giving [0, 1). An all-ones state gives
    // 16777215/16777216, never 1; bipolar therefore lies in [-1, 1).
    double uniform() { return (next() >> 8) * (1.0 / 16777216.0); }
    double bipolar() { return 2.0 * uniform() - 1.0; }
};

// Two-pole resonator in double, unity gain at its centre.
struct Resonator {
    double a1 = 0, a2 = 0, g = 0, y1 = 0, y2 = 0;
    // The pole radius r sets the bandwidth and the angle w sets the centre. At 48 kHz with bw 90,
    // r = exp(-0.00589), about 0.9941.
    void design(double fs, double hz, double bw) {
        const double r = std::exp(-M_PI * bw / fs);
        const double w = kTwoPi * hz / fs;
        a1 = -2.0 * r * std::cos(w);
        a2 = r * r;
        // g equals the magnitude of the denominator at the centre frequency, which makes the peak
        // gain 1.
        g = (1.0 - r) * std::sqrt(1.0 - 2.0 * r * std::cos(2.0 * w) + r * r);
    }
    // There are no zeros, and y1 and y2 carry past outputs, so each instance must see one stream
    // in order.
    double process(double x) {
        const double y = g * x - a1 * y1 - a2 * y2;
        y2 = y1;
        y1 = y;
        return y;
    }
};

// The largest magnitude is set to amp. An all-zero or empty buffer is left untouched, which avoids
// dividing by zero.
void normalisePeak(Buffer& b, float amp) {
    float peak = 0.0f;
    for (float x : b) peak = std::max(peak, std::fabs(x));
    if (peak > 0.0f)
        for (float& x : b) x *= amp / peak;
}

} // namespace

// Equal temperament with note 69 at 440 Hz, so 57 gives 220 Hz.
float midiToHz(float midi) { return 440.0f * std::pow(2.0f, (midi - 69.0f) / 12.0f); }

Buffer sine(float fs, float hz, int frames, float amp, float phase) {
    Buffer b(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i) b[i] = amp * static_cast<float>(std::sin(kTwoPi * hz * i / fs + phase));
    return b;
}

// The instantaneous frequency is f0*exp(k*t/T), and the phase is its integral. For 20 Hz to 20
// kHz, k = ln 1000; halfway through, the sweep reaches about 632 Hz, the geometric mean.
Buffer sweep(float fs, float f0, float f1, int frames, float amp) {
    Buffer b(static_cast<size_t>(frames));
    const double T = frames / static_cast<double>(fs);
    const double k = std::log(f1 / f0);
    for (int i = 0; i < frames; ++i) {
        const double t = i / static_cast<double>(fs);
        b[i] = amp * static_cast<float>(std::sin(kTwoPi * f0 * T / k * (std::exp(t / T * k) - 1.0)));
    }
    return b;
}

Buffer impulse(int frames, int at, float amp) {
    Buffer b(static_cast<size_t>(frames), 0.0f);
    // An `at` outside the buffer yields pure silence.
    if (at >= 0 && at < frames) b[at] = amp;
    return b;
}

Buffer silence(int frames) { return Buffer(static_cast<size_t>(frames), 0.0f); }

Buffer whiteNoise(int frames, uint32_t seed, float amp) {
    Rng rng(seed);
    Buffer b(static_cast<size_t>(frames));
    for (float& x : b) x = amp * static_cast<float>(rng.bipolar());
    return b;
}

Buffer pinkNoise(int frames, uint32_t seed, float amp) {
    // Paul Kellet's refined filter on white noise: within 0.05 dB of -3 dB/oct
    // above 10 Hz at 44.1-48 kHz.
    Rng rng(seed);
    Buffer b(static_cast<size_t>(frames));
    double b0 = 0, b1 = 0, b2 = 0, b3 = 0, b4 = 0, b5 = 0, b6 = 0;
    for (float& x : b) {
        const double w = rng.bipolar();
        b0 = 0.99886 * b0 + w * 0.0555179;
        b1 = 0.99332 * b1 + w * 0.0750759;
        b2 = 0.96900 * b2 + w * 0.1538520;
        b3 = 0.86650 * b3 + w * 0.3104856;
        b4 = 0.55000 * b4 + w * 0.5329522;
        b5 = -0.7616 * b5 - w * 0.0168980;
        x = static_cast<float>((b0 + b1 + b2 + b3 + b4 + b5 + b6 + w * 0.5362) * 0.11);
        // Assigned after the sum, so each output uses the previous sample's b6 term.
        b6 = w * 0.115926;
    }
    // The 0.11 above is overridden here: the peak becomes exactly amp.
    normalisePeak(b, amp);
    return b;
}

Buffer harmonicTone(float fs, float hz, int frames, int harmonics, float amp, float fundamentalGain) {
    Buffer b(static_cast<size_t>(frames), 0.0f);
    // Stops at the first harmonic at or above 0.45 fs. For hz 1000 at 48 kHz, k reaches 21 at
    // most. A fundamental above that limit gives silence.
    for (int k = 1; k <= harmonics && k * hz < 0.45f * fs; ++k) {
        // With fundamentalGain 0.2, the fundamental gets 0.2 while the second harmonic gets 0.5.
        const double a = (k == 1 ? fundamentalGain : 1.0) / k;
        for (int i = 0; i < frames; ++i) b[i] += static_cast<float>(a * std::sin(kTwoPi * k * hz * i / fs));
    }
    normalisePeak(b, amp);
    return b;
}

std::vector<Note> melodyInKey(int tonic, int scale, int phrases, uint32_t seed, float noteSeconds, int lowMidi) {
    const unsigned mask = scale == 1 ? kMinorMask : kMajorMask;
    // Scale notes from lowMidi up an octave and a fifth.
    std::vector<int> notes;
    for (int m = lowMidi; m <= lowMidi + 19; ++m)
        if ((mask >> (((m - tonic) % 12 + 12) % 12)) & 1u) notes.push_back(m);
    const int third = scale == 1 ? 3 : 4;
    auto isTriad = [&](int m) {
        const int d = ((m - tonic) % 12 + 12) % 12;
        return d == 0 || d == third || d == 7;
    };
    Rng rng(seed);
    std::vector<Note> out;
    int idx = static_cast<int>(notes.size() / 2);
    for (int p = 0; p < phrases; ++p) {
        // Phrase length is 5 to 8 notes before the held note.
        const int len = 5 + static_cast<int>(rng.uniform() * 4.0);
        for (int k = 0; k < len; ++k) {
            const int step = static_cast<int>(rng.uniform() * 5.0) - 2; // -2..2 scale steps
            // The clamp pins the walk at the list ends, so edge notes repeat.
            idx = std::clamp(idx + step, 0, static_cast<int>(notes.size()) - 1);
            out.push_back({notes[idx], noteSeconds * (rng.uniform() < 0.25 ? 2.0f : 1.0f)});
        }
        // Phrase end: walk to the nearest triad tone and hold it.
        int best = idx;
        // Searches outward from the current note. At equal distance the lower note wins, and a
        // note that is already a triad tone is kept.
        for (int d = 0; d < static_cast<int>(notes.size()); ++d) {
            if (idx - d >= 0 && isTriad(notes[idx - d])) { best = idx - d; break; }
            if (idx + d < static_cast<int>(notes.size()) && isTriad(notes[idx + d])) { best = idx + d; break; }
        }
        idx = best;
        out.push_back({notes[idx], noteSeconds * 4.0f});
        // Each phrase adds its walk, a hold four notes long and a one-note rest with midi -1.
        out.push_back({-1, noteSeconds});
    }
    return out;
}

Buffer voice(float fs, const std::vector<Note>& melody, const VoiceOptions& opt) {
    double total = 0;
    for (const Note& n : melody) total += n.seconds;
    const int frames = static_cast<int>(total * fs);
    Buffer out(static_cast<size_t>(frames), 0.0f);

    Rng rng(opt.seed);
    // "ah": F1..F4 with bandwidths, level weights.
    const double fHz[4] = {730, 1090, 2440, 3400};
    const double bw[4] = {90, 110, 170, 250};
    const double gain[4] = {1.0, 0.5, 0.25, 0.12};
    Resonator res[4];
    // Formants are capped at 0.45 fs; at 8 kHz both F3 and F4 become 3600 Hz.
    for (int k = 0; k < 4; ++k) res[k].design(fs, std::min(fHz[k], 0.45 * fs), bw[k]);

    double phase = 0.0;         // glottal phase 0..1
    double cycleJitter = 0.0;
    double vibPhase = 0.0;
    double env = 0.0;
    double breathLp = 0.0;
    size_t noteIdx = 0;
    double noteEnd = melody.empty() ? 0 : melody[0].seconds;
    int prevSample = 0;
    for (int i = 0; i < frames; ++i) {
        const double t = i / static_cast<double>(fs);
        // May skip several very short notes in one frame. The last note stays current even past
        // its end.
        while (noteIdx + 1 < melody.size() && t >= noteEnd) {
            ++noteIdx;
            noteEnd += melody[noteIdx].seconds;
        }
        // An empty melody gives zero frames, so this line is never reached for it.
        const Note& note = melody[noteIdx];
        const bool voiced = note.midi >= 0;
        // 15 ms attack/release so note edges do not click.
        const double envTarget = voiced ? 1.0 : 0.0;
        // This is a one-pole glide with a 15 ms time constant, stepping about 1/720 per sample at
        // 48 kHz.
        env += (envTarget - env) * (1.0 - std::exp(-1.0 / (0.015 * fs)));

        double sample = 0.0;
        // During a rest, synthesis continues while the envelope decays, keeping the last voiced
        // note's pitch through the release.
        if (voiced || env > 1e-4) {
            const int midi = voiced ? note.midi : prevSample;
            const double cents = opt.detuneCents + opt.vibratoCents * std::sin(kTwoPi * vibPhase);
            // Midi 69 with +25 cents gives about 446.4 Hz.
            const double f0 = 440.0 * std::pow(2.0, (midi - 69.0 + cents / 100.0) / 12.0);
            vibPhase += opt.vibratoHz / fs;
            if (vibPhase >= 1.0) vibPhase -= 1.0;
            phase += f0 * (1.0 + cycleJitter) / fs;
            if (phase >= 1.0) {
                phase -= 1.0;
                // Jitter is redrawn only at a cycle wrap, so each glottal cycle has one constant
                // period.
                cycleJitter = opt.jitter * rng.bipolar();
            }
            // Rosenberg-like glottal flow derivative: open phase 60 %.
            double g;
            if (phase < 0.4) g = std::sin(M_PI * phase / 0.4);
            else if (phase < 0.6) g = -std::sin(M_PI * (phase - 0.4) / 0.2) * 1.6;
            else g = 0.0;
            double x = 0.0;
            for (int k = 0; k < 4; ++k) x += gain[k] * res[k].process(g);
            breathLp += (rng.bipolar() - breathLp) * 0.3;
            // Breath noise is full while the phase is below 0.6 and halved after that point.
            // Absolute levels are then rescaled by normalisePeak.
            sample = env * (x * 4.0 + opt.breath * 10.0 * breathLp * (0.5 + 0.5 * (phase < 0.6)));
            if (voiced) prevSample = midi;
        }
        out[static_cast<size_t>(i)] = static_cast<float>(sample);
    }
    normalisePeak(out, opt.amp);
    return out;
}

Buffer chordPad(float fs, int tonic, int scale, int frames, float chordSeconds, float amp, uint32_t seed) {
    // Chord roots as scale degrees in semitones, and whether each triad is minor.
    const int majRoots[4] = {0, 7, 9, 5};
    const bool majMinor[4] = {false, false, true, false};
    const int minRoots[4] = {0, 8, 3, 10};
    const bool minMinor[4] = {true, false, false, false};
    Buffer out(static_cast<size_t>(frames), 0.0f);
    Rng rng(seed);
    double ph[4] = {rng.uniform(), rng.uniform(), rng.uniform(), rng.uniform()};
    // At least one frame, so the divisions below never see zero.
    const int chordFrames = std::max(1, static_cast<int>(chordSeconds * fs));
    double lp = 0.0;
    for (int i = 0; i < frames; ++i) {
        const int c = (i / chordFrames) % 4;
        const int root = (scale == 1 ? minRoots[c] : majRoots[c]) + tonic;
        const bool minor = scale == 1 ? minMinor[c] : majMinor[c];
        // The root is folded into midi 48..59. For tonic 9 and chord i, rootMidi is 57 and the
        // voices are 45, 69, 72 and 76.
        const int rootMidi = 48 + ((root % 12) + 12) % 12;
        const int midi[4] = {rootMidi - 12, rootMidi + 12, rootMidi + 12 + (minor ? 3 : 4), rootMidi + 19};
        const double level[4] = {0.9, 0.5, 0.45, 0.45};
        double x = 0.0;
        for (int v = 0; v < 4; ++v) {
            ph[v] += 440.0 * std::pow(2.0, (midi[v] - 69) / 12.0) / fs;
            // The phases start at seeded random values and wrap to [0, 1).
            ph[v] -= std::floor(ph[v]);
            // A soft saw: three harmonics.
            x += level[v] * (std::sin(kTwoPi * ph[v]) + 0.5 * std::sin(2 * kTwoPi * ph[v]) +
                             0.33 * std::sin(3 * kTwoPi * ph[v]));
        }
        const int pos = i % chordFrames;
        // A linear 20 ms ramp at both edges of every chord (960 frames at 48 kHz) removes clicks
        // at chord changes.
        const double edge = std::min(1.0, std::min(pos, chordFrames - pos) / (0.02 * fs));
        lp += (x - lp) * 0.5;
        out[static_cast<size_t>(i)] = static_cast<float>(lp * edge);
    }
    normalisePeak(out, amp);
    return out;
}

// Tonic 9, scale 1 and seed 11, with the default 0.35 s notes from midi 57.
std::vector<Note> demoMelody() { return melodyInKey(9, 1, 2, 11); }

Buffer demoVoice(float fs) {
    VoiceOptions vo;
    vo.seed = 3;
    return voice(fs, demoMelody(), vo);
}

} // namespace sig
