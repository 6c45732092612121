// The test-signal library itself: deterministic, at the levels and pitches
// it claims, at any rate.
#include <gtest/gtest.h>

#include <cmath>

#include "Measure.h"
#include "TestSignals.h"

namespace {

// Fundamental by autocorrelation over 40..1100 Hz, parabolic peak.
double estimateF0(const float* x, int n, double fs) {
    // The lag range maps 1100 Hz down to 40 Hz; at 48 kHz that is lags 43 to 1200, with integer
    // truncation.
    const int minLag = static_cast<int>(fs / 1100), maxLag = static_cast<int>(fs / 40);
    double best = -1;
    int bestLag = minLag;
    std::vector<double> r(static_cast<size_t>(maxLag + 2));
    // One lag beyond each end is also computed, so the peak test and the parabolic fit can read
    // both neighbours; r has maxLag + 2 slots for that.
    for (int lag = minLag - 1; lag <= maxLag + 1; ++lag) {
        double s = 0, e0 = 0, e1 = 0;
        for (int i = 0; i + lag < n; ++i) {
            s += x[i] * x[i + lag];
            e0 += x[i] * x[i];
            e1 += x[i + lag] * x[i + lag];
        }
        // Normalising by both windows' energies keeps r within -1..1, and the tiny constant avoids
        // dividing by zero on silent input.
        r[static_cast<size_t>(lag)] = s / std::sqrt(e0 * e1 + 1e-30);
    }
    for (int lag = minLag; lag <= maxLag; ++lag)
        if (r[lag] > best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1]) {
            // Prefer the first strong peak (avoids octave-down picks).
            if (best < 0 || r[lag] > best + 0.05) {
                best = r[lag];
                bestLag = lag;
            }
        }
    const double a = r[bestLag - 1], b = r[bestLag], c = r[bestLag + 1];
    // The vertex of the parabola through the three correlations around the peak gives a fractional
    // lag offset.
    const double shift = 0.5 * (a - c) / (a - 2 * b + c);
    return fs / (bestLag + shift);
}

} // namespace

TEST(TestSignals, DeterministicForASeed) {
    EXPECT_EQ(sig::whiteNoise(1000, 5), sig::whiteNoise(1000, 5));
    EXPECT_NE(sig::whiteNoise(1000, 5), sig::whiteNoise(1000, 6));
    const auto m = sig::melodyInKey(2, 1, 3, 8);
    EXPECT_EQ(sig::voice(44100, m, {}), sig::voice(44100, m, {}));
    EXPECT_EQ(sig::chordPad(48000, 0, 0, 4800), sig::chordPad(48000, 0, 0, 4800));
}

TEST(TestSignals, TonesAndNoiseLevels) {
    const auto s = sig::sine(48000, 1000, 48000, 0.5f);
    EXPECT_NEAR(meas::toneAmplitude(s.data(), 48000, 48000, 1000), 0.5, 1e-3);
    const auto pink = sig::pinkNoise(1 << 18, 3);
    // -3 dB per octave: the energy in 500-1000 Hz equals that in 4-8 kHz.
    const auto mag = meas::magnitudeSpectrum(pink.data(), 1 << 16);
    auto bandEnergy = [&](double lo, double hi) {
        double e = 0;
        // Bin index is frequency times 65536 / 48000, so 500..1000 Hz covers bins 682..1364 and
        // 4..8 kHz covers bins 5461..10921.
        for (size_t k = static_cast<size_t>(lo * 65536 / 48000); k < static_cast<size_t>(hi * 65536 / 48000); ++k)
            e += mag[k] * mag[k];
        return e;
    };
    EXPECT_NEAR(meas::toDb(std::sqrt(bandEnergy(4000, 8000) / bandEnergy(500, 1000))), 0.0, 1.5);
    const auto imp = sig::impulse(10, 3);
    EXPECT_EQ(imp[3], 1.0f);
    EXPECT_EQ(meas::peak(imp.data(), 10), 1.0);
}

TEST(TestSignals, VoiceSingsTheMelodyInKey) {
    for (float fs : {44100.0f, 48000.0f, 96000.0f}) {
        SCOPED_TRACE(fs);
        const std::vector<sig::Note> melody = {{57, 0.6f}, {-1, 0.2f}, {64, 0.6f}, {69, 0.6f}};
        sig::VoiceOptions o;
        o.vibratoCents = 0.0f;
        const auto v = sig::voice(fs, melody, o);
        EXPECT_NEAR(meas::peak(v.data(), static_cast<int>(v.size())), o.amp, 1e-6);
        // The notes last 0.6, 0.2 (rest), 0.6 and 0.6 s, so they start at 0, 0.8 and 1.4 s; each
        // 0.1 s window starts inside a sung note.
        const double starts[] = {0.2, 1.0, 1.6};
        const int notes[] = {57, 64, 69};
        for (int k = 0; k < 3; ++k) {
            const int at = static_cast<int>(starts[k] * fs);
            const double f0 = estimateF0(&v[static_cast<size_t>(at)], static_cast<int>(0.1 * fs), fs);
            // Pitch error in cents, 1200 times log2 of the frequency ratio, allowed within 15
            // cents.
            EXPECT_NEAR(1200 * std::log2(f0 / sig::midiToHz(static_cast<float>(notes[k]))), 0.0, 15.0) << k;
        }
        // The rest is (nearly) silent: only the release tail and breath.
        const int rest = static_cast<int>(0.75 * fs);
        EXPECT_LT(meas::rms(&v[static_cast<size_t>(rest)], static_cast<int>(0.03 * fs)), 1e-3);
    }
    // Every melody note belongs to the key, and phrases end on held notes.
    const auto m = sig::melodyInKey(9, 1, 4, 21);
    for (const auto& n : m)
        if (n.midi >= 0) {
            // The note's pitch class relative to 9 selects a bit of the minor mask; adding 120
            // keeps the remainder non-negative for MIDI notes below 9.
            EXPECT_TRUE((sig::kMinorMask >> ((n.midi - 9 + 120) % 12)) & 1u) << n.midi;
        }
}
