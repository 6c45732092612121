#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "AllocCounter.h"
#include "Engine.h"
#include "Harmony.h"
#include "Measure.h"
#include "ModuleRunUtil.h"
#include "TestSignals.h"

using namespace fxp;

namespace {

constexpr float kFs = 48000.0f;
constexpr int kBlock = 128;
constexpr int kC = 0, kA = 9; // tonics
constexpr int kMajor = 0, kMinor = 1;
enum Style { k3rdUp, k3rdAnd5th, k3rdAndOctDown, k5thUp, k3rdDown, kOctaves, kChoir };

ModCtl controls(int style, float tone = 0.5f, float spread = 0.0f, float humanize = 0.0f) {
    ModCtl c;
    c.k0 = tone;
    c.k1 = spread;
    c.k2 = humanize;
    c.style = style;
    return c;
}

std::unique_ptr<Harmony> prepared(const ModCtl& ctl, int key = kC, int scale = kMajor, float fs = kFs) {
    auto h = std::make_unique<Harmony>();
    h->init(fs);
    h->update(ctl, key, scale);
    return h;
}

struct Out {
    std::vector<float> left, right;
    // What the module added on top of the unchanged dry signal.
    std::vector<float> wetL, wetR;
};

// Runs a mono signal through both channels in blocks of `block` (a
// negative block means random sizes 1..4096 from a fixed seed).
Out run(Harmony& h, const sig::Buffer& in, float blend = 1.0f, int block = kBlock) {
    Out o{in, in, {}, {}};
    const auto blocks =
        modrun::blocksFor(static_cast<int>(in.size()), block > 0 ? block : modrun::kRandomBlocks, 12345);
    modrun::forEachBlock(o.left.data(), o.right.data(), blocks,
                         [&](float* l, float* r, int n) { h.process(l, r, n, blend); });
    o.wetL.resize(in.size());
    o.wetR.resize(in.size());
    for (size_t i = 0; i < in.size(); ++i) {
        o.wetL[i] = o.left[i] - in[i];
        o.wetR[i] = o.right[i] - in[i];
    }
    return o;
}

sig::Buffer steadyVoice(int midi, float seconds, float fs = kFs) {
    sig::VoiceOptions vo;
    vo.vibratoCents = 0.0f;
    vo.jitter = 0.0f;
    return sig::voice(fs, {{midi, seconds}}, vo);
}

// Phase-continuous harmonic tone through pitch segments (fractional MIDI).
sig::Buffer toneThrough(const std::vector<std::pair<float, float>>& segments, float amp = 0.3f) {
    sig::Buffer out;
    double phase = 0.0;
    for (const auto& [midi, seconds] : segments) {
        const double hz = 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
        for (int i = 0; i < static_cast<int>(seconds * kFs); ++i) {
            double x = 0.0;
            for (int k = 1; k <= 8; ++k) x += std::sin(2.0 * M_PI * k * phase) / k;
            out.push_back(static_cast<float>(amp * 0.5 * x));
            phase += hz / kFs;
            phase -= std::floor(phase);
        }
    }
    return out;
}

std::vector<float> sum(const std::vector<float>& a, const std::vector<float>& b, float sign) {
    std::vector<float> s(a.size());
    for (size_t i = 0; i < a.size(); ++i) s[i] = a[i] + sign * b[i];
    return s;
}

// The spectral peak nearest an expected pitch: its offset in cents (peak
// searched within +-70 cents, so a voice a semitone off finds no interior
// peak) and its height relative to the strongest component of the signal.
struct Peak {
    double cents;
    double share;
    bool interior;
};

Peak peakNear(const std::vector<float>& x, int start, double midi, double fs = kFs, int kN = 32768) {
    const auto mag = meas::magnitudeSpectrum(x.data() + start, kN);
    const double bin = fs / kN;
    const double hz = 440.0 * std::pow(2.0, (midi - 69.0) / 12.0);
    const int lo = static_cast<int>(hz * std::pow(2.0, -0.7 / 12.0) / bin);
    const int hi = static_cast<int>(hz * std::pow(2.0, 0.7 / 12.0) / bin) + 1;
    int b = lo;
    for (int k = lo; k <= hi; ++k)
        if (mag[k] > mag[b]) b = k;
    // Parabola through the log magnitudes (exact for a Gaussian-like peak).
    const double a = std::log(mag[b - 1] + 1e-30), m = std::log(mag[b] + 1e-30), c = std::log(mag[b + 1] + 1e-30);
    const double f = (b + 0.5 * (a - c) / (a - 2 * m + c)) * bin;
    const double strongest = *std::max_element(mag.begin(), mag.end());
    return {1200.0 * std::log2(f / hz), mag[b] / strongest, b > lo && b < hi};
}

// Short-time rms over 2 ms windows on a 0.5 ms grid.
std::vector<double> envelope(const std::vector<float>& x) {
    constexpr int kHop = 24, kWin = 96;
    std::vector<double> e;
    for (size_t i = 0; i + kWin <= x.size(); i += kHop) e.push_back(meas::rms(x.data() + i, kWin));
    return e;
}

// First time (seconds, window centre) after `from` where the envelope
// reaches `level`.
double crossing(const std::vector<double>& env, double from, double level) {
    for (size_t k = static_cast<size_t>(from * kFs / 24); k < env.size(); ++k)
        if (env[k] >= level) return (k * 24 + 48) / kFs;
    return 1e9;
}

} // namespace

// ---------------------------------------------------------------------------
// Voicing table and scale-step targets.

TEST(HarmonyTargets, VoicingTableOverSungNotes) {
    struct Case {
        int style, key, scale, sung;
        int count;
        int voice[3];
    };
    const Case cases[] = {
        {k3rdUp, kC, kMajor, 64, 1, {67}},            // E -> G
        {k5thUp, kC, kMajor, 64, 1, {71}},            // E -> B
        {k3rdDown, kC, kMajor, 64, 1, {60}},          // E -> C
        {k3rdUp, kC, kMajor, 66, 1, {70}},            // F# anchors on F: F..A applied to F# gives A#
        {k3rdUp, kC, kMajor, 71, 1, {74}},            // B -> D (minor third)
        {k3rdAnd5th, kA, kMinor, 57, 2, {60, 64}},    // A minor, A -> C, E
        {k3rdAndOctDown, 2, kMajor, 66, 2, {69, 54}}, // D major, F# -> A, F#
        {k3rdDown, 3, kMajor, 72, 1, {68}},           // Eb major, C -> Ab
        {kOctaves, 5, kMinor, 61, 2, {73, 49}},       // chromatic in any key
        {kOctaves, 11, kMajor, 70, 2, {82, 58}},
        {kChoir, kC, kMajor, 64, 3, {67, 71, 52}},
        {kChoir, kA, kMinor, 68, 3, {72, 75, 56}}, // G# off A minor anchors on G: G..B, G..D
        {9, kC, kMajor, 64, 3, {67, 71, 52}},      // style beyond the table: CHOIR
        {-3, kC, kMajor, 64, 1, {67}},             // below: 3RD UP
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "style " << c.style << " key " << c.key << " sung " << c.sung);
        auto h = prepared(controls(c.style), c.key, c.scale);
        EXPECT_EQ(h->voiceCount, c.count);
        for (int v = 0; v < c.count; ++v) EXPECT_EQ(h->target(c.sung, v), c.voice[v]) << "voice " << v;
    }
}

TEST(HarmonyTargets, KeyAndScaleFollowEveryUpdate) {
    auto h = prepared(controls(k3rdUp), kC, kMajor);
    EXPECT_EQ(h->target(64, 0), 67);
    // Same knobs: no redesign, but the key still changes.
    h->update(controls(k3rdUp), kC, kMinor);
    EXPECT_EQ(h->target(63, 0), 67); // Eb -> G
    EXPECT_EQ(h->target(64, 0), 68); // E off C minor anchors on Eb: Eb..G applied to E
    h->update(controls(k3rdUp), 4, kMajor);
    EXPECT_EQ(h->target(64, 0), 68); // E major: E -> G#
}

// ---------------------------------------------------------------------------
// Voices measured on the signal.

TEST(HarmonySignal, VoicesLandOnTheirNotes) {
    // SPREAD 1 puts voice 0 hard left and voice 1 hard right, voice 2 in the
    // centre: left - right then holds voices 0 and 1 without voice 2, whose
    // harmonics would otherwise mask theirs.
    enum Channel { kSum, kLeft, kRight, kDiff };
    struct Expect {
        Channel channel;
        double midi;
    };
    struct Case {
        const char* what;
        int style, key, scale, sung;
        std::vector<Expect> voices;
    };
    const Case cases[] = {
        {"3RD UP over E4", k3rdUp, kC, kMajor, 64, {{kSum, 67}}},
        {"5TH UP over E4", k5thUp, kC, kMajor, 64, {{kSum, 71}}},
        {"3RD DOWN over E4", k3rdDown, kC, kMajor, 64, {{kSum, 60}}},
        {"OCTAVES over E4", kOctaves, kC, kMajor, 64, {{kLeft, 76}, {kRight, 52}}},
        {"CHOIR over E4", kChoir, kC, kMajor, 64, {{kDiff, 67}, {kDiff, 71}, {kSum, 52}}},
        {"3RD + 5TH over A3 in A minor", k3rdAnd5th, kA, kMinor, 57, {{kLeft, 60}, {kRight, 64}}},
        {"3RD + OCT DN over G4", k3rdAndOctDown, kC, kMajor, 67, {{kLeft, 71}, {kRight, 55}}},
    };
    const int start = static_cast<int>(0.25f * kFs);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto h = prepared(controls(c.style, 0.5f, 1.0f), c.key, c.scale);
        const Out o = run(*h, steadyVoice(c.sung, 1.0f));
        const std::vector<float> channel[4] = {sum(o.wetL, o.wetR, 1), o.wetL, o.wetR, sum(o.wetL, o.wetR, -1)};
        for (const Expect& e : c.voices) {
            const Peak p = peakNear(channel[e.channel], start, e.midi);
            SCOPED_TRACE(testing::Message() << "voice at " << e.midi);
            EXPECT_TRUE(p.interior);
            EXPECT_NEAR(p.cents, 0.0, 10.0);
            EXPECT_GT(p.share, 0.1);
        }
    }
}

TEST(HarmonySignal, AKeyChangeRetunesTheVoices) {
    // Same knobs, new key: E in C major takes G, in E major G#, in C minor
    // (E off the scale, anchored on Eb) G#.
    struct Case {
        int key, scale;
        double voice;
    };
    for (const Case& c : {Case{4, kMajor, 68}, Case{kC, kMinor, 68}, Case{kC, kMajor, 67}}) {
        SCOPED_TRACE(testing::Message() << "key " << c.key << " scale " << c.scale);
        auto h = prepared(controls(k3rdUp), kA, kMinor); // E -> G first
        const sig::Buffer note = steadyVoice(64, 1.5f);
        const size_t split = static_cast<size_t>(0.5f * kFs);
        run(*h, sig::Buffer(note.begin(), note.begin() + static_cast<long>(split)));
        h->update(controls(k3rdUp), c.key, c.scale);
        const Out o = run(*h, sig::Buffer(note.begin() + static_cast<long>(split), note.end()));
        const Peak p = peakNear(sum(o.wetL, o.wetR, 1), static_cast<int>(0.2f * kFs), c.voice);
        EXPECT_TRUE(p.interior);
        EXPECT_NEAR(p.cents, 0.0, 10.0);
    }
}

TEST(HarmonySignal, OtherSampleRatesAndLongSessions) {
    // The same voices at 44.1 and 96 kHz, and after about two days of
    // running (output times far beyond what a float holds to the sample).
    struct Case {
        float fs;
        int64_t startCount;
    };
    for (const Case& c : {Case{44100.0f, 0}, Case{96000.0f, 0}, Case{kFs, int64_t{1} << 33}}) {
        SCOPED_TRACE(testing::Message() << c.fs << " Hz from sample " << c.startCount);
        auto h = prepared(controls(kOctaves, 0.5f, 1.0f), kC, kMajor, c.fs);
        h->count = c.startCount;
        const Out o = run(*h, steadyVoice(64, 1.2f, c.fs));
        const int n = c.fs > 50000.0f ? 65536 : 32768;
        for (const auto& [wet, midi] : {std::pair{&o.wetL, 76.0}, std::pair{&o.wetR, 52.0}}) {
            const Peak p = peakNear(*wet, static_cast<int>(0.25f * c.fs), midi, c.fs, n);
            EXPECT_TRUE(p.interior) << midi;
            EXPECT_NEAR(p.cents, 0.0, 10.0) << midi;
            EXPECT_GT(p.share, 0.1) << midi;
        }
    }
}

TEST(HarmonySignal, PitchMarksFollowTheSungPeriod) {
    // Voiced: one mark per sung period, each within the search radius of
    // the last mark plus one period. Unvoiced: a 6 ms grid without grains.
    auto h = prepared(controls(k3rdUp));
    run(*h, steadyVoice(64, 0.6f));
    ASSERT_GT(h->markCount, 100);
    const double period = kFs / sig::midiToHz(64);
    const int64_t step = std::lround(period), radius = static_cast<int64_t>(0.06 * period) + 1;
    const int64_t last = h->markCount - 1;
    auto at = [](int64_t k) { return static_cast<size_t>(k & Harmony::kMarkRingMask); };
    for (int64_t k = last - 99; k <= last; ++k) {
        EXPECT_TRUE(h->markVoiced[at(k)]);
        const int64_t gap = h->markPos[at(k)] - h->markPos[at(k - 1)];
        EXPECT_LE(std::abs(gap - step), radius) << k;
        EXPECT_EQ(h->markPeriod[at(k)], static_cast<float>(gap));
        EXPECT_EQ(h->markNote[at(k)], 64.0f);
    }
    const double mean = static_cast<double>(h->markPos[at(last)] - h->markPos[at(last - 99)]) / 99.0;
    EXPECT_NEAR(mean, period, 0.2);

    auto u = prepared(controls(k3rdUp));
    run(*u, sig::whiteNoise(static_cast<int>(0.3f * kFs), 17, 0.3f));
    const int64_t grid = std::lround(0.006 * kFs);
    for (int64_t k = 1; k < u->markCount; ++k) {
        EXPECT_FALSE(u->markVoiced[at(k)]);
        EXPECT_EQ(u->markPos[at(k)] - u->markPos[at(k - 1)], grid);
    }
}

TEST(HarmonySignal, PanningOfOneAndOfTwoVoices) {
    const sig::Buffer in = steadyVoice(64, 0.6f);
    const int a = static_cast<int>(0.2f * kFs), n = static_cast<int>(0.35f * kFs);
    // One voice sits in the centre whatever SPREAD says.
    auto one = prepared(controls(k3rdUp, 0.5f, 1.0f));
    const Out o1 = run(*one, in);
    EXPECT_GT(meas::rms(o1.wetL.data() + a, n), 0.01);
    EXPECT_EQ(0, std::memcmp(o1.wetL.data(), o1.wetR.data(), in.size() * sizeof(float)));
    // 3RD + 5TH at SPREAD 1: G4 only on the left, B4 only on the right.
    auto two = prepared(controls(k3rdAnd5th, 0.5f, 1.0f));
    const Out o2 = run(*two, in);
    const double g = sig::midiToHz(67), b = sig::midiToHz(71);
    const double gL = meas::toneAmplitude(o2.wetL.data() + a, n, kFs, g);
    const double bR = meas::toneAmplitude(o2.wetR.data() + a, n, kFs, b);
    EXPECT_GT(gL, 0.01);
    EXPECT_GT(bR, 0.01);
    EXPECT_LT(meas::toneAmplitude(o2.wetR.data() + a, n, kFs, g), 0.03 * gL);
    EXPECT_LT(meas::toneAmplitude(o2.wetL.data() + a, n, kFs, b), 0.03 * bR);
}

TEST(HarmonySignal, NoteHysteresisOfSixtyTwoCents) {
    // A steady start, then the voice moves: within 0.62 semitone the sung
    // note holds (the third keeps its interval, so it moves along), beyond
    // it the note follows and the third is counted from the new note.
    struct Case {
        float from, to;
        int note;
        double voice;
    };
    const Case cases[] = {
        {64.0f, 64.55f, 64, 67.55}, // E held: G + 55 cents
        {64.0f, 64.75f, 65, 68.75}, // now F: A + 75 cents - 100
        {65.0f, 64.45f, 65, 68.45}, // F held from above
        {65.0f, 64.30f, 64, 67.30}, // E again
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        auto h = prepared(controls(k3rdUp));
        const Out o = run(*h, toneThrough({{c.from, 0.5f}, {c.to, 1.0f}}));
        EXPECT_EQ(h->note, c.note);
        const Peak p = peakNear(sum(o.wetL, o.wetR, 1), static_cast<int>(0.8f * kFs), c.voice);
        EXPECT_TRUE(p.interior);
        EXPECT_NEAR(p.cents, 0.0, 10.0);
    }
}

TEST(HarmonySignal, VoicesTrailTheDryVoiceBy26msPlusTheirOwnDelay) {
    // A held note that grows louder: the step reaches the voices 26 ms after
    // the dry signal (with HUMANIZE 0 there is no further voice delay; a
    // grain spreads the step over about one period).
    const float stepAt = 0.5f;
    sig::Buffer accent = steadyVoice(64, 1.0f);
    for (size_t i = 0; i < static_cast<size_t>(stepAt * kFs); ++i) accent[i] *= 0.2f;
    // From silence the voices wait, besides, for the tracker's first pitch.
    sig::Buffer onset(static_cast<size_t>(0.3f * kFs), 0.0f);
    const sig::Buffer note = steadyVoice(64, 0.7f);
    onset.insert(onset.end(), note.begin(), note.end());

    auto level = [](const std::vector<double>& e, double at) { return e[static_cast<size_t>(at * kFs / 24)]; };
    for (int style : {k3rdUp, kChoir}) {
        SCOPED_TRACE(style);
        {
            auto h = prepared(controls(style));
            const Out o = run(*h, accent);
            const auto dry = envelope(accent), wet = envelope(sum(o.wetL, o.wetR, 1));
            const double tDry = crossing(dry, 0.4, 0.5 * (level(dry, 0.45) + level(dry, 0.8)));
            const double tWet = crossing(wet, 0.4, 0.5 * (level(wet, 0.45) + level(wet, 0.8)));
            EXPECT_NEAR(tWet - tDry, 0.026, 0.0025);
        }
        {
            auto h = prepared(controls(style));
            const Out o = run(*h, onset);
            const auto dry = envelope(onset), wet = envelope(sum(o.wetL, o.wetR, 1));
            const double tDry = crossing(dry, 0.0, 0.1 * level(dry, 0.8));
            const double tWet = crossing(wet, 0.0, 0.1 * level(wet, 0.8));
            EXPECT_GE(tWet - tDry, 0.026);
            EXPECT_LE(tWet - tDry, 0.050);
        }
    }
    // HUMANIZE 1 delays voice 0 by 2 ms more and voice 1 by 6 ms (3RD + 5TH
    // at SPREAD 1: voice 0 alone on the left, voice 1 on the right).
    auto h = prepared(controls(k3rdAnd5th, 0.5f, 1.0f, 1.0f));
    const Out o = run(*h, accent);
    const auto dry = envelope(accent);
    const double tDry = crossing(dry, 0.4, 0.5 * (level(dry, 0.45) + level(dry, 0.8)));
    for (const auto& [wet, delay] : {std::pair{&o.wetL, 0.028}, std::pair{&o.wetR, 0.032}}) {
        const auto env = envelope(*wet);
        const double tWet = crossing(env, 0.4, 0.5 * (level(env, 0.45) + level(env, 0.8)));
        EXPECT_NEAR(tWet - tDry, delay, 0.0025) << delay;
    }
}

TEST(HarmonySignal, BlendNearZeroPassesTheInputBitForBit) {
    const sig::Buffer in = sig::voice(kFs, sig::melodyInKey(kC, kMajor, 1, 3));
    for (float blend : {0.0f, 0.0005f}) {
        auto h = prepared(controls(kChoir, 0.8f, 0.5f, 1.0f));
        const Out o = run(*h, in, blend);
        EXPECT_EQ(0, std::memcmp(o.left.data(), in.data(), in.size() * sizeof(float))) << blend;
        EXPECT_EQ(0, std::memcmp(o.right.data(), in.data(), in.size() * sizeof(float))) << blend;
    }
    {
        // Before the first output time (26 ms) nothing is added either.
        auto h = prepared(controls(kChoir));
        const Out o = run(*h, in);
        EXPECT_EQ(0, std::memcmp(o.left.data(), in.data(), static_cast<size_t>(h->latency) * sizeof(float)));
    }
    // Raised again, the voices resume at once from the current output time.
    auto h = prepared(controls(k3rdUp));
    const sig::Buffer note = steadyVoice(64, 1.0f);
    const int half = static_cast<int>(note.size() / 2);
    const sig::Buffer first(note.begin(), note.begin() + half), second(note.begin() + half, note.end());
    run(*h, first, 0.0f);
    const Out o = run(*h, second, 1.0f);
    const int ms = static_cast<int>(0.001f * kFs);
    EXPECT_GT(meas::rms(o.wetL.data() + 5 * ms, 10 * ms), 0.5 * meas::rms(o.wetL.data() + 200 * ms, 100 * ms));
}

TEST(HarmonySignal, NoVoicesWithoutASungPitch) {
    const int n = static_cast<int>(1.0f * kFs);
    struct Case {
        const char* what;
        sig::Buffer in;
    };
    const Case cases[] = {
        {"white noise", sig::whiteNoise(n, 99, 0.3f)},
        {"60 Hz, below the tracker's range", sig::harmonicTone(kFs, 60.0f, n, 8, 0.3f)},
        {"85 Hz, below the voiced range", sig::harmonicTone(kFs, 85.0f, n, 8, 0.3f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto h = prepared(controls(kChoir, 0.5f, 0.5f, 0.5f));
        const Out o = run(*h, c.in);
        EXPECT_EQ(meas::peak(o.wetL.data(), n), 0.0);
        EXPECT_EQ(meas::peak(o.wetR.data(), n), 0.0);
        EXPECT_FALSE(h->voiced);
    }
}

TEST(HarmonySignal, NoOldFragmentReturnsWithTheOutputRing) {
    // Grains are written ahead of the read position, and a voice that starts
    // at the current output time lays its first grain partly behind it. In
    // none of these cases may a piece of the sung note come back when the
    // output ring (65536 samples) comes round: the last phase is silence
    // for longer than the ring, with CHOIR sounding.
    struct Phase {
        int style;
        float blend;
        bool sung;
        float seconds;
    };
    struct Case {
        const char* what;
        Phase phase[3];
    };
    const Case cases[] = {
        {"CHOIR, 3RD UP, CHOIR", {{kChoir, 1, true, 0.5f}, {k3rdUp, 1, false, 0.3f}, {kChoir, 1, false, 1.5f}}},
        {"BLEND 1, 0, 1", {{kChoir, 1, true, 0.5f}, {kChoir, 0, false, 0.3f}, {kChoir, 1, false, 1.5f}}},
        {"BLEND raised while singing", {{kChoir, 0, true, 0.5f}, {kChoir, 1, true, 0.2f}, {kChoir, 1, false, 1.5f}}},
        {"voices joining while singing", {{k3rdUp, 1, true, 0.5f}, {kChoir, 1, true, 0.2f}, {kChoir, 1, false, 1.5f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto h = prepared(controls(c.phase[0].style));
        const sig::Buffer sung = steadyVoice(64, 1.0f);
        size_t pos = 0;
        for (const Phase& p : c.phase) {
            h->update(controls(p.style), kC, kMajor);
            const size_t len = static_cast<size_t>(p.seconds * kFs);
            sig::Buffer in(len, 0.0f);
            if (p.sung)
                std::copy(sung.begin() + static_cast<long>(pos), sung.begin() + static_cast<long>(pos + len),
                          in.begin());
            pos = p.sung ? pos + len : pos;
            const Out o = run(*h, in, p.blend);
            if (&p != &c.phase[2]) continue;
            // Past the voices' own tail of 26 ms and one grain.
            const int from = static_cast<int>(0.1f * kFs), n = static_cast<int>(len) - from;
            EXPECT_LT(meas::peak(o.wetL.data() + from, n), 1e-5);
            EXPECT_LT(meas::peak(o.wetR.data() + from, n), 1e-5);
        }
    }
}

// ---------------------------------------------------------------------------
// Module contract.

TEST(HarmonyModule, OutputDoesNotDependOnBlockSize) {
    const sig::Buffer in = sig::voice(kFs, sig::melodyInKey(kA, kMinor, 2, 11));
    const ModCtl ctl = controls(kChoir, 0.8f, 0.6f, 1.0f);
    auto ref = prepared(ctl, kA, kMinor);
    const Out o64 = run(*ref, in, 0.7f, 64);
    for (int block : {4096, -1}) {
        auto h = prepared(ctl, kA, kMinor);
        const Out o = run(*h, in, 0.7f, block);
        EXPECT_EQ(0, std::memcmp(o.left.data(), o64.left.data(), in.size() * sizeof(float))) << block;
        EXPECT_EQ(0, std::memcmp(o.right.data(), o64.right.data(), in.size() * sizeof(float))) << block;
    }
}

TEST(HarmonyModule, SilenceGivesExactSilence) {
    auto h = prepared(controls(kChoir, 1.0f, 1.0f, 1.0f));
    const Out o = run(*h, sig::silence(static_cast<int>(0.5f * kFs)));
    EXPECT_EQ(meas::peak(o.left.data(), static_cast<int>(o.left.size())), 0.0);
    EXPECT_EQ(meas::peak(o.right.data(), static_cast<int>(o.right.size())), 0.0);
}

TEST(HarmonyModule, ResetRepeatsTheFirstEntryAndKeepsWhatItShould) {
    const sig::Buffer in = sig::voice(kFs, sig::melodyInKey(kC, kMajor, 1, 4));
    const ModCtl ctl = controls(kChoir, 0.7f, 0.4f, 0.0f);
    auto h = prepared(ctl, 7, kMinor);
    const Out first = run(*h, in);

    const uint32_t rngState = h->rng.state;
    const float pitch = h->pitch;
    h->voices[1].drift = 0.05f;
    h->reset();
    EXPECT_EQ(h->rng.state, rngState);
    EXPECT_EQ(h->pitch, pitch);
    EXPECT_EQ(h->voices[1].drift, 0.05f);
    EXPECT_EQ(h->key, 7);
    EXPECT_EQ(h->scale, kMinor);
    EXPECT_EQ(h->count, 0);
    EXPECT_EQ(h->note, -1);
    EXPECT_FALSE(h->voiced);
    EXPECT_EQ(h->cachedStyle, -1);
    const float phases[3] = {0.0f, 0.31f, 0.62f}, rates[3] = {0.13f, 0.2f, 0.27f};
    for (int v = 0; v < 3; ++v) {
        EXPECT_EQ(h->voices[v].lfoPhase, phases[v]);
        EXPECT_EQ(h->voices[v].lfoRate, rates[v]);
    }

    // HUMANIZE 0: the kept drift and random state do not reach the sound.
    h->voices[1].drift = 0.0f;
    h->update(ctl, 7, kMinor);
    const Out again = run(*h, in);
    EXPECT_EQ(0, std::memcmp(again.left.data(), first.left.data(), in.size() * sizeof(float)));
    EXPECT_EQ(0, std::memcmp(again.right.data(), first.right.data(), in.size() * sizeof(float)));
}

TEST(HarmonyModule, DriftRatesDrawFromTheSharedSourceInVoiceOrder) {
    for (int style : {kChoir, k3rdAnd5th, k3rdUp}) {
        SCOPED_TRACE(style);
        auto h = prepared(controls(style, 0.5f, 0.5f, 1.0f));
        run(*h, sig::silence(2048)); // past the start-up window, at a 32-sample tick
        for (auto& voice : h->voices) voice.lfoPhase = 0.99999f;
        Xorshift32 expected = h->rng;
        run(*h, sig::silence(32));
        for (int v = 0; v < 3; ++v) {
            if (v < h->voiceCount) {
                EXPECT_FLOAT_EQ(h->voices[v].lfoRate, 0.1f + 0.25f * expected.uniform()) << v;
                EXPECT_LT(h->voices[v].lfoPhase, 0.01f);
            } else {
                EXPECT_EQ(h->voices[v].lfoPhase, 0.99999f) << "idle voices stay frozen";
            }
        }
        EXPECT_EQ(h->rng.state, expected.state);
    }
}

TEST(HarmonyModule, ProcessingAndResetAllocateNothing) {
    const sig::Buffer in = sig::voice(kFs, sig::melodyInKey(kC, kMajor, 1, 8));
    auto h = prepared(controls(kChoir, 0.6f, 0.5f, 1.0f));
    std::vector<float> l(in), r(in);
    alloc_hook::CountingScope scope;
    for (int style = 0; style < 7; ++style) {
        h->update(controls(style, 0.2f * style / 7, 0.5f, 1.0f), kC, kMajor);
        for (size_t i = 0; i + kBlock <= in.size() / 7; i += kBlock)
            h->process(l.data() + i, r.data() + i, kBlock, 0.6f);
        h->reset();
    }
    EXPECT_EQ(scope.allocations(), 0u);
    EXPECT_EQ(scope.frees(), 0u);
}

TEST(HarmonyModule, EnteringTheEngineChainAllocatesNothing) {
    auto e = std::make_unique<Engine>();
    e->init(kFs, kBlock);
    const sig::Buffer in = steadyVoice(64, 0.5f);
    std::vector<float> l(kBlock), r(kBlock);
    alloc_hook::CountingScope scope;
    e->setParam(kChainSlot1, static_cast<float>(kHarmony + 1));
    for (size_t i = 0; i + kBlock <= in.size(); i += kBlock) {
        std::copy(in.begin() + static_cast<long>(i), in.begin() + static_cast<long>(i) + kBlock, l.begin());
        std::copy(l.begin(), l.end(), r.begin());
        e->process(l.data(), r.data(), l.data(), r.data(), kBlock, nullptr);
    }
    EXPECT_EQ(scope.allocations(), 0u);
    EXPECT_EQ(e->chainCount, 1);
    // The engine publishes the sung pitch while HARMONY hears a voice.
    EXPECT_NEAR(e->harmonyPitch.load(), 64.0f, 0.1f);
}
