#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "AllocCounter.h"
#include "Blocks.h"
#include "Engine.h"
#include "Measure.h"
#include "TestSignals.h"

using namespace fxp;

namespace {

// Host chord masks: bit b = b + 1 semitones above the root.
constexpr int kMajorTriad = (1 << 3) | (1 << 6);
constexpr int kMinorTriad = (1 << 2) | (1 << 6);

// The host's chord track for the progression of sig::chordPad (I V vi IV,
// or i VI III VII), two seconds a chord.
void progressionChord(int tonic, int scale, double at, int& root, int& mask) {
    static const int majRoots[4] = {0, 7, 9, 5};
    static const bool majMinor[4] = {false, false, true, false};
    static const int minRoots[4] = {0, 8, 3, 10};
    static const bool minMinor[4] = {true, false, false, false};
    const int c = static_cast<int>(at / 2.0) % 4;
    root = ((scale == 1 ? minRoots[c] : majRoots[c]) + tonic) % 12;
    mask = (scale == 1 ? minMinor[c] : majMinor[c]) ? kMinorTriad : kMajorTriad;
}

// An engine with an empty chain, as the plug-in would run it: the detector
// is fed from inside process, block by block.
struct Listener {
    float fs;
    int block;
    std::unique_ptr<Engine> engine = std::make_unique<Engine>();
    std::vector<float> outL, outR, zeros;

    Listener(float rate, int blockSize) : fs(rate), block(blockSize) {
        engine->init(fs, block);
        outL.assign(static_cast<size_t>(block), 0.0f);
        outR.assign(static_cast<size_t>(block), 0.0f);
        zeros.assign(static_cast<size_t>(block), 0.0f);
    }
    KeyDetect& kd() { return engine->keyDetect; }

    // One block of mono input (null = silence) and optional side-chain.
    void step(const float* mono, const float* sc, int n) {
        const float* in = mono ? mono : zeros.data();
        engine->process(in, in, outL.data(), outR.data(), n, sc);
    }

    // Runs the input until the detector locks or the input ends; before each
    // block `chord` may set the host chord at that time. Returns true on a lock.
    bool runUntilLocked(const sig::Buffer& mono, const sig::Buffer* sc,
                        const std::function<void(Engine&, double)>& chord = {}) {
        const size_t frames = mono.empty() ? sc->size() : mono.size();
        for (size_t i = 0; i + static_cast<size_t>(block) <= frames; i += static_cast<size_t>(block)) {
            if (chord) chord(*engine, static_cast<double>(i) / fs);
            step(mono.empty() ? nullptr : mono.data() + i, sc ? sc->data() + i : nullptr, block);
            if (kd().state.load() == kLocked) return true;
        }
        return false;
    }
};

sig::Buffer sungMelody(float fs, int tonic, int scale, float vibratoCents, int phrases = 9) {
    sig::VoiceOptions opt;
    opt.vibratoCents = vibratoCents;
    return sig::voice(fs, sig::melodyInKey(tonic, scale, phrases, 1), opt);
}

} // namespace

// Nothing is scored before the first full spectrum frame, 8192 decimated
// samples after init and again after a restart; then one frame every 2048.
// Each scoring moves the progress, so its changes show when frames ran;
// blocks of 4 samples (the decimation step at 48 kHz) pin the sample.
TEST(KeyDetect, ProgressStaysZeroUntilTheFirstFrame) {
    const float fs = 48000.0f;
    const int n = 4;
    Listener L(fs, 64);
    const int blocks = 2 * 14336;
    // An offset keeps every short block above the feeding threshold.
    sig::Buffer x = sig::harmonicTone(fs, 220.0f, blocks * n, 6, 0.1f);
    for (float& v : x) v += 0.2f;
    std::vector<int> scoredAt;   // first input sample of the block that scored
    const int restartAt = 14336; // block index
    int keyBefore = -1;
    float lastProgress = 0.0f;
    for (int b = 0; b < blocks; ++b) {
        if (b == restartAt) {
            keyBefore = L.kd().key.load();
            L.engine->keyRestart.store(true, std::memory_order_release);
            lastProgress = 0.0f;
        }
        L.step(x.data() + b * n, nullptr, n);
        ASSERT_EQ(L.kd().state.load(), kAnalysing) << b;
        const float p = L.kd().progress.load();
        if (p != lastProgress) scoredAt.push_back(b * n);
        lastProgress = p;
        if (p == 0.0f) {
            ASSERT_EQ(L.kd().confidence.load(), 0.0f) << b;
            ASSERT_EQ(L.kd().key.load(), b < restartAt ? -1 : keyBefore) << "the old key stays until the next scoring";
        }
    }
    // At 48 kHz every fourth sample is stored: the 8192nd is input sample
    // 32764, later frames follow every 8192 input samples.
    const int r = restartAt * n;
    const std::vector<int> expected = {32764, 40956, 49148, 57340, r + 32764, r + 40956, r + 49148, r + 57340};
    EXPECT_EQ(scoredAt, expected);
    EXPECT_GE(keyBefore, 0);
}

// Quiet blocks do not feed the detector, but the host's chords still count;
// chord evidence alone never scores or locks.
TEST(KeyDetect, QuietBlocksKeepListeningAndCollectChords) {
    const float fs = 48000.0f;
    Listener L(fs, 4096);
    const sig::Buffer quiet = sig::sine(fs, 220.0f, 4096, 0.0029f);
    L.engine->hostChordRoot = 7;
    L.engine->hostChordMask = kMajorTriad;
    const int blocks = static_cast<int>(60.0f * fs / 4096);
    for (int b = 0; b < blocks; ++b) L.step(quiet.data(), nullptr, 4096);
    EXPECT_EQ(L.kd().state.load(), kListening);
    EXPECT_EQ(L.kd().seconds, 0.0);
    EXPECT_NEAR(L.kd().chordSeconds, blocks * 4096.0 / fs, 1e-6);
    EXPECT_EQ(L.kd().progress.load(), 0.0f);
    EXPECT_EQ(L.kd().resultSeq.load(), 0);
    EXPECT_EQ(L.kd().key.load(), -1);
}

// Keys from the side-chain, from the voice, and from the host's chord track:
// each detected, each locking no sooner than its evidence allows and on
// confidence rather than on the 45 s fallback.
TEST(KeyDetect, DetectsKeysWithinTheirLockTimes) {
    const float fs = 48000.0f;
    const int padFrames = static_cast<int>(20.0f * fs);
    struct Case {
        const char* what;
        int tonic, scale;
        bool voice; // the mono input sings a melody in the key
        float vibratoCents;
        bool pad;       // the side-chain plays the chord progression
        bool chords;    // the host's chord track follows the progression
        double minLock; // seconds of fed input before a lock may happen
        bool sidechain, chordTrack, tuned;
    };
    const Case cases[] = {
        {"side-chain pad alone, C major", 0, 0, false, 0, true, false, 10, true, false, false},
        {"side-chain pad with the voice, G major", 7, 0, true, 25, true, false, 10, true, false, false},
        {"in-tune melody, A minor", 9, 1, true, 0, false, false, 15, false, false, true},
        {"in-tune melody, D minor", 2, 1, true, 0, false, false, 15, false, false, true},
        {"melody with vibrato, A minor", 9, 1, true, 25, false, false, 25, false, false, false},
        {"melody with vibrato and the chord track, A minor", 9, 1, true, 25, false, true, 10, false, true, false},
    };
    double plainLock = 0, chordLock = 0;
    for (const Case& c : cases) {
        Listener L(fs, 128);
        const sig::Buffer mono = c.voice ? sungMelody(fs, c.tonic, c.scale, c.vibratoCents) : sig::Buffer();
        const sig::Buffer pad = c.pad ? sig::chordPad(fs, c.tonic, c.scale, padFrames) : sig::Buffer();
        std::function<void(Engine&, double)> chord;
        if (c.chords)
            chord = [&](Engine& e, double at) {
                progressionChord(c.tonic, c.scale, at, e.hostChordRoot, e.hostChordMask);
            };
        ASSERT_TRUE(L.runUntilLocked(mono, c.pad ? &pad : nullptr, chord))
            << c.what << ": fed " << L.kd().seconds << " s, key " << L.kd().key.load() << " scale "
            << L.kd().scale.load() << " confidence " << L.kd().confidence.load();
        const KeyDetect& kd = L.kd();
        EXPECT_EQ(kd.key.load(), c.tonic) << c.what;
        EXPECT_EQ(kd.scale.load(), c.scale) << c.what;
        EXPECT_EQ(kd.resultSeq.load(), 1) << c.what;
        EXPECT_GE(kd.seconds, c.minLock) << c.what;
        EXPECT_LT(kd.seconds, 45.0) << c.what;
        EXPECT_GE(kd.confidence.load(), 0.8f) << c.what;
        const double divisor = c.pad || c.chords ? 10.0 : 25.0;
        // Scored before the engine counted the locking block.
        const double scoredAt = kd.seconds - 128.0 / fs;
        EXPECT_NEAR(kd.progress.load(), std::min(scoredAt / divisor, 1.0), 1e-6) << c.what;
        EXPECT_EQ(kd.sidechainUsed.load(), c.sidechain) << c.what;
        EXPECT_EQ(kd.chordTrack.load(), c.chordTrack) << c.what;
        EXPECT_EQ(kd.tunedVocal.load(), c.tuned) << c.what;
        if (c.voice && !c.pad && c.vibratoCents > 0) (c.chords ? chordLock : plainLock) = kd.seconds;
    }
    EXPECT_LT(chordLock, plainLock - 5.0) << "the chord track shortens the lock";
}

// Noise never earns confidence; it locks on the 45 s rule with exactly one
// increment. At a low rate with large blocks one call holds two frames: the
// second must not lock again.
TEST(KeyDetect, LoudNoiseLocksAtFortyFiveSecondsOnce) {
    struct Case {
        float fs;
        int block;
    };
    for (const Case c : {Case{48000.0f, 128}, Case{11025.0f, 4096}}) {
        Listener L(c.fs, c.block);
        const sig::Buffer noise = sig::whiteNoise(static_cast<int>(48.0f * c.fs), 11, 0.4f);
        ASSERT_TRUE(L.runUntilLocked(noise, nullptr)) << c.fs;
        const KeyDetect& kd = L.kd();
        EXPECT_GE(kd.seconds, 45.0) << c.fs;
        // The first frame at or after 45 s of fed input (frames come every 2048
        // decimated samples); the engine counts the locking block after the feed.
        EXPECT_LT(kd.seconds, 45.0 + 2048.0 * kd.decim / c.fs + 2.0 * c.block / c.fs) << c.fs;
        EXPECT_EQ(kd.resultSeq.load(), 1) << c.fs;
        const int key = kd.key.load(), scale = kd.scale.load();
        const float conf = kd.confidence.load();
        for (int b = 0; b < 20; ++b) L.step(noise.data() + b * c.block, nullptr, c.block);
        EXPECT_EQ(kd.resultSeq.load(), 1) << c.fs;
        EXPECT_EQ(kd.key.load(), key);
        EXPECT_EQ(kd.scale.load(), scale);
        EXPECT_EQ(kd.confidence.load(), conf);
    }
}

// A restart returns to listening with the old key and scale still published
// and everything else cleared; a loud block feeds it at once.
TEST(KeyDetect, RestartKeepsTheKeyAndClearsTheRest) {
    const float fs = 48000.0f;
    Listener L(fs, 128);
    const sig::Buffer pad = sig::chordPad(fs, 0, 0, static_cast<int>(14.0f * fs));
    L.engine->hostChordRoot = 0;
    L.engine->hostChordMask = kMajorTriad;
    ASSERT_TRUE(L.runUntilLocked({}, &pad));
    KeyDetect& kd = L.kd();
    ASSERT_TRUE(kd.chordTrack.load());
    const int key = kd.key.load(), scale = kd.scale.load();

    L.engine->hostChordRoot = -1;
    L.engine->keyRestart.store(true, std::memory_order_release);
    L.step(nullptr, nullptr, 128); // quiet: restarted, not fed
    EXPECT_EQ(kd.state.load(), kListening);
    EXPECT_EQ(kd.key.load(), key);
    EXPECT_EQ(kd.scale.load(), scale);
    EXPECT_EQ(kd.resultSeq.load(), 1);
    EXPECT_EQ(kd.progress.load(), 0.0f);
    EXPECT_EQ(kd.confidence.load(), 0.0f);
    EXPECT_FALSE(kd.chordTrack.load());
    EXPECT_FALSE(kd.tunedVocal.load());
    EXPECT_EQ(kd.seconds, 0.0);
    EXPECT_EQ(kd.chordSeconds, 0.0);
    EXPECT_TRUE(kd.sidechainUsed.load()) << "the side-chain flag belongs to the last feed";

    L.engine->keyRestart.store(true, std::memory_order_release);
    L.step(pad.data(), nullptr, 128); // loud: restarted and fed in the same block
    EXPECT_EQ(kd.state.load(), kAnalysing);
    EXPECT_NEAR(kd.seconds, 128.0 / fs, 1e-12);
    EXPECT_FALSE(kd.sidechainUsed.load());
}

// With no evidence at all every key scores the same: C major wins the tie and
// the confidence is 0; the 45 s rule still locks it.
TEST(KeyDetect, EmptyEvidenceGivesCMajorWithNoConfidence) {
    KeyDetect kd;
    kd.init(48000.0f);
    kd.key.store(5);
    kd.scale.store(1);
    kd.seconds = 45.0;
    kd.score();
    EXPECT_EQ(kd.key.load(), 0);
    EXPECT_EQ(kd.scale.load(), 0);
    EXPECT_EQ(kd.confidence.load(), 0.0f);
    EXPECT_EQ(kd.state.load(), kLocked);
    EXPECT_EQ(kd.resultSeq.load(), 1);
}

// A reader on another thread that sees a new resultSeq (acquire) must see
// the key and scale of that result. The writer waits for each result to be
// read so that the key cannot have moved on in the meantime.
TEST(KeyDetect, ReaderThreadSeesKeyAndScaleOfEachResult) {
    // Host chord evidence of each key's tonic triad, and the result it gives.
    auto lockOn = [](KeyDetect& kd, int want) {
        kd.restart();
        kd.addChord(want % 12, want >= 12 ? kMinorTriad : kMajorTriad, 4.0);
        kd.seconds = 45.0;
        kd.score();
    };
    int expected[24];
    {
        KeyDetect scratch;
        scratch.init(48000.0f);
        for (int k = 0; k < 24; ++k) {
            lockOn(scratch, k);
            expected[k] = scratch.key.load() + 12 * scratch.scale.load();
        }
        EXPECT_EQ(expected[0], 0) << "C major chords give C major";
        EXPECT_EQ(expected[21], 21) << "A minor chords give A minor";
    }

    KeyDetect kd;
    kd.init(48000.0f);
    constexpr int kRounds = 3000;
    std::atomic<int> acked{0};
    std::atomic<int> mismatches{0};
    std::thread reader([&] {
        int seen = 0;
        while (seen < kRounds) {
            const int seq = kd.resultSeq.load(std::memory_order_acquire);
            if (seq == seen) continue;
            const int k = kd.key.load(std::memory_order_acquire);
            const int s = kd.scale.load(std::memory_order_acquire);
            if (k + 12 * s != expected[(seq * 7) % 24]) mismatches.fetch_add(1);
            seen = seq;
            acked.store(seq, std::memory_order_release);
        }
    });
    for (int round = 1; round <= kRounds; ++round) {
        lockOn(kd, (round * 7) % 24);
        while (acked.load(std::memory_order_acquire) != round) std::this_thread::yield();
    }
    reader.join();
    EXPECT_EQ(mismatches.load(), 0);
    EXPECT_EQ(kd.resultSeq.load(), kRounds);
}

// Listening, framing and scoring inside process allocate nothing.
TEST(KeyDetect, ListeningAllocatesNothing) {
    const float fs = 48000.0f;
    Listener L(fs, 128);
    const sig::Buffer x = sungMelody(fs, 4, 1, 25, 1);
    const sig::Buffer pad = sig::chordPad(fs, 4, 1, static_cast<int>(x.size()));
    L.engine->hostChordRoot = 4;
    L.engine->hostChordMask = kMinorTriad;
    alloc_hook::CountingScope scope;
    for (size_t i = 0; i + 128 <= x.size(); i += 128)
        L.step(x.data() + i, (i / 128) % 2 ? pad.data() + i : nullptr, 128);
    EXPECT_EQ(scope.allocations(), 0u);
    EXPECT_GT(L.kd().progress.load(), 0.0f);
}

// The evidence does not depend on how the input is cut into feed calls:
// blocks of 64, of 4096 and of random sizes gather identical statistics.
TEST(KeyDetect, EvidenceIndependentOfBlockSizes) {
    const float fs = 48000.0f;
    const sig::Buffer voice = sungMelody(fs, 2, 0, 25, 2);
    const sig::Buffer pad = sig::chordPad(fs, 2, 0, static_cast<int>(voice.size()));
    auto gather = [&](int mode) {
        auto kd = std::make_unique<KeyDetect>();
        kd->init(fs);
        Xorshift32 rng{12345};
        size_t pos = 0;
        while (pos < voice.size()) {
            int n = mode == 0 ? 64 : mode == 1 ? 4096 : 0;
            if (mode == 2) n = 1 + static_cast<int>(rng.next() % 4096u);
            // The second half comes with the side-chain; every cutting switches at the same sample.
            const size_t half = voice.size() / 2;
            n = std::min(n, static_cast<int>((pos < half ? half : voice.size()) - pos));
            const bool sc = pos >= half;
            kd->feed(voice.data() + pos, sc ? pad.data() + pos : nullptr, n);
            pos += static_cast<size_t>(n);
        }
        return kd;
    };
    const auto a = gather(0), b = gather(1), c = gather(2);
    EXPECT_GT(a->voicedCount, 500.0);
    for (const auto* other : {b.get(), c.get()}) {
        for (int j = 0; j < 12; ++j) {
            EXPECT_EQ(other->chroma[j], a->chroma[j]) << j;
            EXPECT_EQ(other->bassChroma[j], a->bassChroma[j]) << j;
            EXPECT_EQ(other->vocalChroma[j], a->vocalChroma[j]) << j;
            EXPECT_EQ(other->heldNotes[j], a->heldNotes[j]) << j;
        }
        EXPECT_EQ(other->voicedCount, a->voicedCount);
        EXPECT_EQ(other->inTuneCount, a->inTuneCount);
        EXPECT_EQ(other->key.load(), a->key.load());
        EXPECT_EQ(other->scale.load(), a->scale.load());
    }
}

// Sung notes: each voiced estimate counts by pitch class, and a note held for
// at least 36 estimates counts as phrase-final only when a pitchless
// analysis ends it, not when the voice steps straight to the next note.
TEST(KeyDetect, HeldNotesCountOnlyWhenThePhraseEnds) {
    const float fs = 48000.0f;
    struct Case {
        std::vector<sig::Note> melody;
        int heldA, heldBb; // expected phrase-final counts of A and B flat
    };
    const Case cases[] = {
        {{{57, 0.5f}, {-1, 0.3f}}, 1, 0},
        {{{57, 0.05f}, {-1, 0.3f}}, 0, 0},
        {{{57, 0.5f}, {58, 0.5f}, {-1, 0.3f}}, 0, 1},
        {{{57, 0.5f}, {-1, 0.3f}, {57, 0.5f}, {-1, 0.3f}}, 2, 0},
    };
    for (const Case& c : cases) {
        sig::VoiceOptions opt;
        opt.vibratoCents = 0.0f;
        const sig::Buffer x = sig::voice(fs, c.melody, opt);
        KeyDetect kd;
        kd.init(fs);
        kd.feed(x.data(), nullptr, static_cast<int>(x.size()));
        double total = 0;
        for (double h : kd.heldNotes) total += h;
        EXPECT_EQ(kd.heldNotes[9], c.heldA) << c.melody.size();
        EXPECT_EQ(kd.heldNotes[10], c.heldBb) << c.melody.size();
        EXPECT_EQ(total, c.heldA + c.heldBb) << c.melody.size();
        EXPECT_GT(kd.vocalChroma[9], 0.0);
        EXPECT_GT(kd.inTuneCount, 0.75 * kd.voicedCount) << "a voice without vibrato sits on its notes";
    }
}

// The frame's spectrum against an independent double-precision FFT of the
// same windowed ring contents, newest 8192 samples oldest first; the ring is
// read from a point that is not its start.
TEST(KeyDetect, FrameSpectrumMatchesAReferenceFft) {
    const float fs = 48000.0f;
    const sig::Buffer pad = sig::chordPad(fs, 5, 0, static_cast<int>(1.2f * fs));
    KeyDetect kd;
    kd.init(fs);
    kd.feed(pad.data(), nullptr, static_cast<int>(pad.size()));
    ASSERT_NE(kd.ringWritten % KeyDetect::kFftSize, 0);
    kd.analyseFrame();
    const int N = KeyDetect::kFftSize;
    std::vector<std::complex<double>> ref(static_cast<size_t>(N));
    for (int i = 0; i < N; ++i) {
        const double w = 0.5 - 0.5 * std::cos(2.0 * M_PI * i / N);
        ref[static_cast<size_t>(i)] = kd.fftRing[static_cast<size_t>((kd.ringWritten + i) % N)] * w;
    }
    meas::fft(ref);
    double top = 0.0;
    for (int k = 1; k < N / 2; ++k) top = std::max(top, std::abs(ref[static_cast<size_t>(k)]));
    ASSERT_GT(top, 1.0);
    double worst = 0.0;
    for (int k = 1; k < N / 2; ++k)
        worst =
            std::max(worst, std::fabs(kd.magnitude[static_cast<size_t>(k)] - std::abs(ref[static_cast<size_t>(k)])));
    EXPECT_LT(worst, 1e-4 * top);
    EXPECT_EQ(kd.magnitude[0], 0.0f);
}

// The spectrum path decimates by 4 at 44.1 kHz and by 9 at 96 kHz: the
// side-chain pad locks on its key at either rate.
TEST(KeyDetect, SideChainKeyAtOtherRates) {
    for (float fs : {44100.0f, 96000.0f}) {
        Listener L(fs, 256);
        const sig::Buffer pad = sig::chordPad(fs, 10, 0, static_cast<int>(12.0f * fs));
        ASSERT_TRUE(L.runUntilLocked({}, &pad)) << fs;
        EXPECT_EQ(L.kd().decim, fs < 50000.0f ? 4 : 9);
        EXPECT_EQ(L.kd().key.load(), 10) << fs;
        EXPECT_EQ(L.kd().scale.load(), 0) << fs;
        EXPECT_LT(L.kd().seconds, 11.0) << fs;
    }
}
