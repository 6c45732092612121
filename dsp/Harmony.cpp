/*
 * Builds up to three harmony voices from the input by pitch-synchronous overlap-add. process
 * averages each stereo sample into monoRing, feeds the pitch tracker and lets placeMarks lay pitch
 * marks about one period apart. For each sounding voice, synth copies Hann-windowed grains around
 * those marks into the voice's outRing, spaced closer or wider by the pitch ratio, then reads the
 * slot for an output time latency samples behind the input. The voices then pass through
 * high-pass, shelf, optional delay and pan before being added onto the dry signal. update
 * redesigns filters, pans and intervals only when the controls change, and refreshOffsets and
 * target turn key, scale and style into per-degree semitone offsets.
 */
#include "Harmony.h"

#include <algorithm>
#include <cmath>

#include "StereoSection.h"
#include "Tables.h"

namespace fxp {

using simd::QuadSection;
using simd::V4;

namespace {

// At 48 kHz this is 1248 samples, which init turns into a maxPeriod of 1248 / 2.4 = 520 samples,
// so pitches below about 92 Hz count as unvoiced.
constexpr float kLatencySeconds = 0.026f;
// The voices are built this far behind the input; a period must leave room
// for a grain and its mark search inside that window.
constexpr float kMaxPeriodDivisor = 2.4f;
// Sizes each voice's delay line; the guard adds a few samples so that the largest baseDelay, 10 ms
// at full humanize, reads well inside it.
constexpr float kVoiceDelaySeconds = 0.04f;
constexpr int kVoiceDelayGuard = 4;
// The held note moves only when the pitch strays more than this many semitones from it: with note
// 60, a pitch of 60.6 keeps 60 while 60.7 rounds to 61.
constexpr float kNoteHysteresis = 0.62f;
constexpr float kMinPitchHz = 0.001f;
// Unvoiced sound still gets marks, on this grid, so that the mark stream
// never stalls; they carry no grains.
constexpr float kUnvoicedGridSeconds = 0.006f;
// The mark search looks this share of the period either side of the expected position, plus one
// sample: a 200-sample period gives a radius of 13.
constexpr float kSearchRadiusShare = 0.06f;
// synth stays silent until this many marks exist.
constexpr int kMinMarks = 4;
// Marks older than this are about to be overwritten in the mark ring.
constexpr int kTrustedMarks = 4032;
// Bounds the grain loop in synth for one output sample when the hop is short.
constexpr int kMaxGrainsPerSample = 32;
// Floor on a mark's period in synth, so that grain length and hop never shrink to a few samples.
constexpr float kMinGrainPeriod = 24.0f;
// Blends at or below this leave every voice unread.
constexpr float kBlendFloor = 0.0005f;
// The drift LFOs advance once every this many input samples; each finished cycle draws a new rate
// between 0.1 and 0.35 Hz, and the drift peaks at 0.12 semitones times humanize.
constexpr int kLfoTick = 32;
constexpr float kLfoBaseHz = 0.1f;
constexpr float kLfoRangeHz = 0.25f;
constexpr float kDriftSemitones = 0.12f;
// The tone knob maps to a shelf gain of plus or minus half this range: k0 = 0.75 gives +5 dB.
constexpr float kToneRangeDb = 20.0f;
constexpr float kShelfHz = 3000.0f;
constexpr float kHighPassHz = 110.0f;
constexpr float kHighPassQ = 0.707f;
constexpr float kVoiceDelayMs[Harmony::kVoices] = {2.0f, 6.0f, 10.0f};
constexpr float kLfoStartPhase[Harmony::kVoices] = {0.0f, 0.31f, 0.62f};
constexpr float kLfoStartRate[Harmony::kVoices] = {0.13f, 0.2f, 0.27f};
// cos(pi/4): a single voice sits in the centre at equal power, the same law used to pan several
// voices.
constexpr float kCentrePan = 0.70710678f;
constexpr float kOutputScale = 1.41f;
// Indexed by voiceCount, so with more voices each plays quieter; no voices gives zero gain.
constexpr float kVoiceGain[Harmony::kVoices + 1] = {0.0f, 0.9f, 0.75f, 0.62f};
// Limit on how far target walks looking for scale steps.
constexpr int kMaxStepSemitones = 14;

// llround rounds halves away from zero.
inline int64_t roundHalfAway64(double x) { return static_cast<int64_t>(std::llround(x)); }

} // namespace

// Sizes every buffer for the sample rate, then reset clears them; each voice delay holds 40 ms
// plus the guard.
void Harmony::init(float fs) {
    sampleRate = fs;
    latency = roundHalfAway(kLatencySeconds * fs);
    maxPeriod = static_cast<float>(latency) / kMaxPeriodDivisor;
    monoRing.assign(kRingSize, 0.0f);
    markPos.assign(kMarkRingSize, 0);
    markPeriod.assign(kMarkRingSize, 0.0f);
    markNote.assign(kMarkRingSize, 0.0f);
    markVoiced.assign(kMarkRingSize, 0);
    for (Voice& voice : voices) {
        voice.outRing.assign(kRingSize, 0.0f);
        voice.voiceDelay.resize(static_cast<int>(kVoiceDelaySeconds * fs) + kVoiceDelayGuard);
    }
    tracker.init(fs);
    reset();
}

void Harmony::reset() {
    std::fill(monoRing.begin(), monoRing.end(), 0.0f);
    // Re-initialising the tracker refills its buffers in place.
    tracker.init(sampleRate);
    count = 0;
    markCount = 0;
    lastMark = -1;
    lastMarkVoiced = false;
    period = 0;
    voiced = false;
    note = -1;
    for (int v = 0; v < kVoices; ++v) {
        Voice& voice = voices[v];
        std::fill(voice.outRing.begin(), voice.outRing.end(), 0.0f);
        voice.synthTime = 0;
        voice.markCursor = 0;
        voice.voiceDelay.clear();
        voice.shelf.clear();
        voice.highPass.clear();
        voice.lfoPhase = kLfoStartPhase[v];
        voice.lfoRate = kLfoStartRate[v];
        voice.live = false;
        voice.ratioMark = -1; // mark indices start again from 0
    }
    cachedStyle = -1;
}

// Takes the snapshot's controls and the detected key each block. The style row picks the
// intervals; unused lanes keep interval 0, which target maps back to the sung note.
void Harmony::update(const ModCtl& ctl, int newKey, int newScale) {
    struct Row {
        int count;
        int intervals[kVoices];
        bool chromatic[kVoices];
    };
    // Diatonic intervals are scale steps, chromatic ones semitones.
    static constexpr Row vs[7] = {
        {1, {2, 0, 0}, {false, false, false}},    // 3RD UP
        {2, {2, 4, 0}, {false, false, false}},    // 3RD + 5TH
        {2, {2, -12, 0}, {false, true, false}},   // 3RD + OCT DN
        {1, {4, 0, 0}, {false, false, false}},    // 5TH UP
        {1, {-2, 0, 0}, {false, false, false}},   // 3RD DOWN
        {2, {12, -12, 0}, {true, true, false}},   // OCTAVES
        {3, {2, 4, -12}, {false, false, true}},   // CHOIR
    };

    key = newKey;
    scale = newScale;
    // Key and scale may change while the knobs stay put, so even the early return refreshes the
    // per-degree offsets.
    if (sameSettings(ctl, cachedStyle, cachedK)) {
        refreshOffsets();
        return;
    }
    cachedStyle = ctl.style;
    cachedK[0] = ctl.k0;
    cachedK[1] = ctl.k1;
    cachedK[2] = ctl.k2;

    // Out-of-range styles clamp to the first or last row.
    const Row& row = vs[std::clamp(ctl.style, 0, 6)];
    voiceCount = row.count;
    for (int v = 0; v < kVoices; ++v) {
        intervals[v] = row.intervals[v];
        chromatic[v] = row.chromatic[v];
    }
    spread = ctl.k1;
    humanize = ctl.k2;
    toneDb = (ctl.k0 - 0.5f) * kToneRangeDb;

    for (int v = 0; v < kVoices; ++v) {
        Voice& voice = voices[v];
        voice.shelf.highShelf(sampleRate, kShelfHz, toneDb);
        voice.highPass.highpass(sampleRate, kHighPassHz, kHighPassQ);
        // With two or three voices, voice 0 swings left and voice 1 right as spread grows, on an
        // equal-power cos/sin law, while voice 2 stays centred; at spread 1 voice 0's angle is 0
        // (fully left) and voice 1's is pi/2 (fully right).
        if (voiceCount == 1) {
            voice.panL = voice.panR = kCentrePan;
        } else {
            const float quarter = kPi / 4.0f;
            const float a = v == 0 ? (1.0f - spread) * quarter : v == 1 ? (1.0f + spread) * quarter : quarter;
            voice.panL = std::cos(a);
            voice.panR = std::sin(a);
        }
        // Delay in samples: voice 2 at humanize 1 and 48 kHz gets 10 ms, 480 samples; humanize 0
        // switches every delay off.
        voice.baseDelay = kVoiceDelayMs[v] * humanize * 0.001f * sampleRate;
    }
    // Forces refreshOffsets to rebuild even when the style, key and scale it last saw still match.
    offsetStyle = -1;
    refreshOffsets();
}

// Rebuilds the offset table only when key, scale or style moved since the last build.
void Harmony::refreshOffsets() {
    if (key == offsetKey && scale == offsetScale && cachedStyle == offsetStyle) return;
    offsetKey = key;
    offsetScale = scale;
    offsetStyle = cachedStyle;
    for (int v = 0; v < kVoices; ++v)
        for (int d = 0; d < 12; ++d) offsetByDegree[v][d] = target(key + d, v) - (key + d);
    // A stale cached ratio would otherwise survive until the next mark; clearing ratioMark makes
    // synth recompute it.
    for (Voice& voice : voices) voice.ratioMark = -1;
}

// Adds the voices onto left and right in place; voices are read only while blend is above the
// floor and only up to voiceCount.
void Harmony::process(float* left, float* right, int n, float blend) {
    if (n < 1) return;

    const bool reading = blend > kBlendFloor;
    for (int v = 0; v < kVoices; ++v) {
        Voice& voice = voices[v];
        const bool read = reading && v < voiceCount;
        if (!read && voice.live) {
            // The voice falls silent: drop what it wrote ahead, so that it
            // starts from silence when it sounds again.
            std::fill(voice.outRing.begin(), voice.outRing.end(), 0.0f);
            voice.voiceDelay.clear();
            voice.shelf.clear();
            voice.highPass.clear();
        }
        voice.live = read;
    }
    // For example two voices at full blend: 1.41 * 0.75 = 1.0575 on the summed, panned voices.
    const float mixGain = kOutputScale * blend * kVoiceGain[voiceCount];
    // The voices' tone filters side by side, voice v in lane v (each voice's
    // grains are made first, in voice order, as before); lanes of voices
    // that are not sounding carry zeros and are never stored back.
    static_assert(kVoices <= 4);
    const Biquad idle;
    QuadSection highPass, shelf;
    highPass.load(voices[0].highPass, voices[1].highPass, voices[2].highPass, idle);
    shelf.load(voices[0].shelf, voices[1].shelf, voices[2].shelf, idle);

    for (int i = 0; i < n; ++i) {
        // Voices are built from the mono average; monoRing holds the last 65536 of them, indexed
        // by input count.
        const float m = (left[i] + right[i]) / 2.0f;
        monoRing[static_cast<size_t>(count & kRingMask)] = m;

        // On each new estimate a non-positive period, or one at or above maxPeriod, means
        // unvoiced; otherwise period, fractional MIDI pitch and held note update. A period of 218
        // samples at 48 kHz is about 220 Hz, pitch 57.
        if (tracker.push(m, count)) {
            const float d = tracker.period;
            if (d > 0.0f) {
                voiced = d < maxPeriod;
                if (voiced) {
                    period = d;
                    pitch = 69.0f + 12.0f * std::log2(std::max(sampleRate / d, kMinPitchHz) / 440.0f);
                    if (note < 0 || std::fabs(pitch - static_cast<float>(note)) > kNoteHysteresis)
                        note = roundHalfAway(pitch);
                }
            } else {
                voiced = false;
            }
        }

        // Called every sample after the current sample is in the ring, so the mark search can
        // already use it.
        placeMarks();

        // Output time runs latency samples behind the input; until it passes 0, or while no voice
        // is read, every voice's synthTime is pinned to it so that grains start from the current
        // output time.
        const int64_t t = count - latency;
        if (reading && t > 0) {
            float sumL = 0.0f, sumR = 0.0f;
            // The tick follows the input count, so the drift updates every 32 samples whatever the
            // block size.
            const bool lfoTick = (count % kLfoTick) == 0;
            float grain[4] = {0.0f, 0.0f, 0.0f, 0.0f};
            for (int v = 0; v < voiceCount; ++v) {
                Voice& voice = voices[v];
                if (lfoTick) {
                    // The phase moves by the rate times the 32 elapsed samples.
                    voice.lfoPhase += voice.lfoRate * static_cast<float>(kLfoTick) / sampleRate;
                    if (voice.lfoPhase >= 1.0f) {
                        voice.lfoPhase -= 1.0f;
                        voice.lfoRate = kLfoBaseHz + kLfoRangeHz * rng.uniform();
                    }
                    voice.drift = humanize * kDriftSemitones * std::sin(2.0f * kPi * voice.lfoPhase);
                }
                // grain holds each sounding voice's raw overlap-add output for this sample; unused
                // lanes stay 0.
                grain[v] = synth(voice, v, t);
            }
            const V4 toned = shelf.process(highPass.process(V4{grain[0], grain[1], grain[2], 0.0f}));
            for (int v = 0; v < voiceCount; ++v) {
                Voice& voice = voices[v];
                float s = toned[v];
                // Delays under one sample are skipped, and the delay line is then not fed.
                if (voice.baseDelay > 1.0f) {
                    voice.voiceDelay.push(s);
                    s = voice.voiceDelay.read(voice.baseDelay);
                }
                sumL += s * voice.panL;
                sumR += s * voice.panR;
            }
            left[i] += mixGain * sumL;
            right[i] += mixGain * sumR;
        } else {
            for (Voice& voice : voices) voice.synthTime = static_cast<double>(t);
        }
        ++count;
    }
    for (int v = 0; v < voiceCount; ++v) {
        highPass.store(v, voices[v].highPass);
        shelf.store(v, voices[v].shelf);
    }
}

// Lays pitch marks into the mark ring. Each mark goes one period after the last and, when this and
// the previous mark are both voiced, moves within the search radius to where the window around it
// best matches the window around the last mark. Unvoiced stretches get marks on a fixed grid, 288
// samples at 48 kHz.
void Harmony::placeMarks() {
    const float P = voiced ? period : kUnvoicedGridSeconds * sampleRate;
    // The first call only seeds lastMark at the current sample.
    if (lastMark < 0) {
        lastMark = count;
        return;
    }
    // E is the half-width of the correlation window, step the rounded period.
    const int64_t E = static_cast<int64_t>(P / 2.0f);
    const int64_t step = static_cast<int64_t>(P + 0.5f);
    const int64_t r0 = static_cast<int64_t>(kSearchRadiusShare * P) + 1;
    const float* ring = monoRing.data();

    for (;;) {
        const int64_t radius = (voiced && lastMarkVoiced) ? r0 : 0;
        const int64_t next = lastMark + step;
        // A candidate's window reaches next + radius + E, so the mark waits until those samples
        // are in the ring; the loop may lay several marks in one call when the period shortens.
        if (next + radius + E + 2 > count) return;

        int64_t chosen = next;
        if (radius >= 1) {
            // Four candidates at a time, each lane summing its own products in
            // order of i; lanes past the last candidate are dropped.
            float best = 0.0f;
            for (int64_t p0 = next - radius; p0 <= next + radius; p0 += 4) {
                V4 acc = {};
                // True when the four lanes' whole span does not wrap past the ring end, so each
                // four-sample load can be copied straight from the ring.
                const bool contiguous = ((p0 - E) & kRingMask) < ((p0 + 3 + E) & kRingMask);
                // The correlation uses every other sample of the window.
                for (int64_t i = -E; i <= E; i += 2) {
                    const float* at = ring + ((p0 + i) & kRingMask);
                    V4 y;
                    if (contiguous) __builtin_memcpy(&y, at, sizeof(y));
                    else
                        y = V4{ring[(p0 + i) & kRingMask], ring[(p0 + 1 + i) & kRingMask],
                               ring[(p0 + 2 + i) & kRingMask], ring[(p0 + 3 + i) & kRingMask]};
                    acc += ring[(lastMark + i) & kRingMask] * y;
                }
                for (int k = 0; k < 4 && p0 + k <= next + radius; ++k) {
                    const int64_t p = p0 + k;
                    // The first candidate seeds best; later ones must beat it strictly, so ties
                    // keep the earliest position.
                    if (p == next - radius || acc[k] > best) {
                        best = acc[k];
                        chosen = p;
                    }
                }
            }
        }

        // The mark ring holds 4096 marks; synth uses only the newest 4032, leaving a margin before
        // slots are overwritten.
        const size_t k = static_cast<size_t>(markCount & kMarkRingMask);
        markPos[k] = chosen;
        // Voiced marks store their real spacing from the previous mark, unvoiced ones the grid
        // period.
        markPeriod[k] = voiced ? static_cast<float>(chosen - lastMark) : P;
        markNote[k] = static_cast<float>(note);
        markVoiced[k] = voiced ? 1 : 0;
        ++markCount;
        lastMark = chosen;
        lastMarkVoiced = voiced;
    }
}

// Produces voice v's output for output time t: places every grain whose window begins at or before
// t, each centred at synthTime and taken from the mark nearest to it, then returns and clears the
// accumulated sample at t.
float Harmony::synth(Voice& voice, int v, int64_t t) {
    if (markCount < kMinMarks) return 0.0f;
    // A voice that has fallen more than latency samples behind jumps to the current output time.
    if (voice.synthTime < static_cast<double>(t - latency)) voice.synthTime = static_cast<double>(t);
    const int64_t oldest = std::max<int64_t>(markCount - kTrustedMarks, 0);
    auto at = [](int64_t k) { return static_cast<size_t>(k & kMarkRingMask); };
    float* out = voice.outRing.data();
    const float* in = monoRing.data();

    for (int iter = 0; iter < kMaxGrainsPerSample; ++iter) {
        // Marks older than the trusted range may already be overwritten, so the cursor never
        // points below oldest.
        voice.markCursor = std::max(voice.markCursor, oldest);
        while (voice.markCursor + 1 < markCount &&
               static_cast<double>(markPos[at(voice.markCursor + 1)]) <= voice.synthTime)
            ++voice.markCursor;
        // Of the mark at or before synthTime and the one after it, the nearer supplies the grain.
        int64_t e = voice.markCursor;
        if (e + 1 < markCount) {
            const double before = std::fabs(static_cast<double>(markPos[at(e)]) - voice.synthTime);
            const double after = std::fabs(static_cast<double>(markPos[at(e + 1)]) - voice.synthTime);
            if (after < before) e += 1;
        }

        const float P = std::max(markPeriod[at(e)], kMinGrainPeriod);
        const bool markIsVoiced = markVoiced[at(e)] != 0;
        float ratio = 1.0f;
        // Only voiced marks are re-pitched; unvoiced ones keep ratio 1 and write no grain, but
        // still advance synthTime by a period.
        if (markIsVoiced) {
            if (e != voice.ratioMark || voice.drift != voice.ratioDrift) {
                const int ns = roundHalfAway(markNote[at(e)]);
                const int degree = ((ns - key) % 12 + 12) % 12;
                voice.ratioMark = e;
                voice.ratioDrift = voice.drift;
                // For example an offset of +4 semitones and no drift gives 2^(4/12), about 1.26,
                // so grains follow each other at P / 1.26 and the pitch rises.
                voice.ratio = std::exp2((voice.drift + static_cast<float>(offsetByDegree[v][degree])) / 12.0f);
            }
            ratio = voice.ratio;
        }
        const float hop = P / ratio;
        // One source period either side of the mark: a longer grain would
        // carry the neighbouring pitch pulses along and, an octave down,
        // rebuild the sung pitch instead of the lower one.
        const int64_t L = static_cast<int64_t>(P);
        // Stops once the next grain would start after t; it is placed on a later sample, still
        // before its first slot is read.
        if (voice.synthTime - static_cast<double>(L) > static_cast<double>(t)) break;

        if (markIsVoiced) {
            int64_t g = e;
            while (markPos[at(g)] + L > count && g > oldest) --g;
            const int64_t src = markPos[at(g)];
            // If even that mark lacks them no grain is written, though synthTime still advances.
            if (src + L <= count) {
                const int64_t dst0 = roundHalfAway64(voice.synthTime) - L;
                const int64_t src0 = src - L;
                // The window 1 - cos peaks at 2, and windows 2L wide at spacing hop overlap to
                // about 2L / hop, so 0.5 * hop / L keeps the summed gain near 1: at ratio 1 hop
                // equals L and gain is 0.5.
                const float gain = 0.5f * (hop / static_cast<float>(L));
                // A grain that starts before the read position (a voice that
                // starts or restarts at the current output time) must leave
                // the slots already read alone: they would be heard only when
                // the ring comes round again, as a stray fragment.
                const int64_t k0 = std::max<int64_t>(0, t - dst0);
                // Hann window 1 - cos(pi k / L), from a rotating unit vector.
                const double dw = kPi / static_cast<double>(L);
                const double cr = std::cos(dw), sr = std::sin(dw);
                double c = 1.0, s = 0.0;
                // When the start is skipped, the rotation begins at the angle of sample k0 instead
                // of 0.
                if (k0 > 0) {
                    c = std::cos(dw * static_cast<double>(k0));
                    s = std::sin(dw * static_cast<double>(k0));
                }
                // 2L + 1 samples, from src0 to src + L, land from dst0 onwards.
                for (int64_t k = k0; k <= 2 * L; ++k) {
                    out[(dst0 + k) & kRingMask] += gain * static_cast<float>(1.0 - c) * in[(src0 + k) & kRingMask];
                    // One rotation by dw per sample gives the next cos and sin without calling
                    // them.
                    const double c2 = c * cr - s * sr;
                    s = s * cr + c * sr;
                    c = c2;
                }
            }
        }
        voice.synthTime += static_cast<double>(hop);
    }

    // Clearing the slot after reading leaves it empty for the grains written there one ring length
    // later.
    const size_t slot = static_cast<size_t>(t & kRingMask);
    const float y = out[slot];
    out[slot] = 0.0f;
    return y;
}

// Returns the note voice v sings over the sung note. Chromatic intervals add semitones; diatonic
// ones count scale steps from the sung note or, if it is off the scale, from its nearest in-scale
// neighbour (below first at equal distance), and the counted distance is added to the sung note.
// If the scale holds E, F and G but not F sharp, E with interval 2 counts F and G and returns G.
int Harmony::target(int sung, int v) const {
    if (chromatic[v]) return sung + intervals[v];
    const unsigned mask = scale == 1 ? kMinorMask : kMajorMask;
    auto inScale = [&](int x) {
        const int degree = ((x - key) % 12 + 12) % 12;
        return ((mask >> degree) & 1u) != 0;
    };
    int anchor = sung;
    if (!inScale(sung)) {
        for (int off : {-1, 1, -2, 2}) {
            if (inScale(sung + off)) {
                anchor = sung + off;
                break;
            }
        }
    }
    const int iv = intervals[v];
    // Interval 0 fills the unused lanes of a row and leaves the note unchanged.
    if (iv == 0) return sung;
    const int dir = iv > 0 ? 1 : -1;
    const int wanted = iv > 0 ? iv : -iv;
    int counted = 0, sum = 0;
    // The walk stops after 14 semitones whether or not enough steps were found.
    while (counted < wanted && sum * dir < kMaxStepSemitones) {
        sum += dir;
        if (inScale(anchor + sum)) ++counted;
    }
    return sung + sum;
}

} // namespace fxp
