#include "Doubler.h"

#include <cmath>
#include <cstring>

#include "LaneReads.h"
#include "StereoSection.h"

namespace fxp {

namespace {

enum DoublerStyle { kClassic = 0, kWide = 1, kThick = 2 };
constexpr int kLastStyle = kThick;

constexpr float kHistorySeconds = 0.1f;
constexpr int kHistoryGuard = 4;
// The splice crossfade and the stretch of waveform compared to choose the
// landing point are both this long.
constexpr float kSpliceSeconds = 0.012f;

constexpr float kDetuneCentsPerKnob = 24.0f;
constexpr float kWideDetuneFloorCents = 4.0f;
constexpr float kWindowShare = 0.75f;   // window length as a share of the delay
constexpr float kWindowCapSeconds = 0.0066f;
constexpr float kWideWindowCapSeconds = 0.011f;
constexpr float kMinWindowStart = 48.0f;
constexpr float kWidePlaceBase = 0.2f;
constexpr float kWidePlaceStep = 0.2f;
constexpr float kShelfHz = 1310.0f;
constexpr float kShelfDb = 4.1f;
constexpr float kWideShelfDb = 5.0f;
constexpr float kHpHz = 100.0f;
constexpr float kHpQ = 0.707f;
constexpr float kWideMid = 0.42f;
constexpr float kWideSide = 1.4f;
constexpr float kCentrePanBelow = 0.001f;
constexpr float kCentreGain = 0.707f;
// The closest a tap reads to the newest sample keeps the cubic read inside
// the written history.
constexpr float kMinReadDelay = 2.0f;

// Landing points lie between these multiples of the window length.
constexpr float kJumpMin = 0.6f;
constexpr float kJumpMax = 1.4f;
constexpr float kMinCandidateDelay = 4.0f;
constexpr int kCandidateEndGuard = 8;
constexpr float kCorrFloor = 1e-9f;

// Sum of a*b and of b*b over n samples, the inner loop of every splice
// search. Sixteen partial sums in a fixed lane order (lane = index mod 16)
// keep four independent 4-float chains in flight without reassociating, and
// make the result depend only on the data: two identical stretches give
// bit-identical sums, so exactly equal candidates really tie.
using Float4 = float __attribute__((vector_size(16)));
inline Float4 load4(const float* p) {
    Float4 v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
inline float lanesSum(Float4 v) { return (v[0] + v[2]) + (v[1] + v[3]); }

inline void dotAndEnergy(const float* a, const float* b, int n, float& ab, float& bb) {
    Float4 p0 = {}, p1 = {}, p2 = {}, p3 = {}, q0 = {}, q1 = {}, q2 = {}, q3 = {};
    int j = 0;
    for (; j + 16 <= n; j += 16) {
        const Float4 a0 = load4(a + j), a1 = load4(a + j + 4), a2 = load4(a + j + 8), a3 = load4(a + j + 12);
        const Float4 b0 = load4(b + j), b1 = load4(b + j + 4), b2 = load4(b + j + 8), b3 = load4(b + j + 12);
        p0 += a0 * b0;
        p1 += a1 * b1;
        p2 += a2 * b2;
        p3 += a3 * b3;
        q0 += b0 * b0;
        q1 += b1 * b1;
        q2 += b2 * b2;
        q3 += b3 * b3;
    }
    float tailAb = 0, tailBb = 0;
    for (; j < n; ++j) {
        tailAb += a[j] * b[j];
        tailBb += b[j] * b[j];
    }
    ab = lanesSum((p0 + p2) + (p1 + p3)) + tailAb;
    bb = lanesSum((q0 + q2) + (q1 + q3)) + tailBb;
}

void clearSignalState(Doubler& m) {
    for (DelayLine& line : m.inLine) line.clear();
    for (DoublerVoice& v : m.voice) {
        v.pos = 0.0f;
        v.fadeCount = 0;
        v.voiceShelf.clear();
        v.voiceHp.clear();
    }
    m.lastStyle = -1;
}

} // namespace

void Doubler::init(float fs) {
    sampleRate = fs;
    const int len = static_cast<int>(kHistorySeconds * fs) + kHistoryGuard;
    for (DelayLine& line : inLine) line.resize(len);
    fadeLen = static_cast<int>(kSpliceSeconds * fs);
    // A search never reads beyond the line, plus one compared stretch.
    searchBuf.assign(inLine[0].buffer.size() + static_cast<size_t>(fadeLen) + 1, 0.0f);
    clearSignalState(*this);
}

void Doubler::update(const ModCtl& ctl) {
    if (sameSettings(ctl, lastStyle, lastK)) return;
    const int prev = lastStyle;
    const int s = std::clamp(ctl.style, 0, kLastStyle);
    lastStyle = s;
    lastK[0] = ctl.k0;
    lastK[1] = ctl.k1;
    lastK[2] = ctl.k2;
    const float fs = sampleRate;

    // Per style and voice: delay (ms), detune factor, level, pan.
    static constexpr float dms[3][4] = {{9.4f, 23.7f, 0, 0}, {11, 19, 27, 35}, {9.4f, 23.7f, 15, 31}};
    static constexpr float det[3][4] = {{1, -1, 0, 0}, {1.3f, -1.3f, -0.7f, 0.7f}, {1, -1, 0.5f, -0.5f}};
    static constexpr float lvl[3][4] = {{0.5f, 0.5f, 0, 0}, {0.72f, 0.72f, 0.58f, 0.58f}, {0.5f, 0.5f, 0.35f, 0.35f}};
    static constexpr float pan[3][4] = {{-1, 1, 0, 0}, {-1, 1, -1, 1}, {-1, 1, -0.6f, 0.6f}};

    const bool wide = ctl.style == kWide;
    const float f = std::exp2((ctl.k0 - 0.5f) * 2.0f);
    activeVoices = ctl.style < 1 ? 2 : 4;
    const float detuneCents = std::max(kDetuneCentsPerKnob * ctl.k1, wide ? kWideDetuneFloorCents : 0.0f);
    const float panScale = wide ? 1.0f : ctl.k2;
    const float windowCap = (wide ? kWideWindowCapSeconds : kWindowCapSeconds) * fs;

    Biquad shelf, hp;
    shelf.highShelf(fs, std::min(kMaxDesignRatio * fs, kShelfHz), wide ? kWideShelfDb : kShelfDb);
    hp.highpass(fs, kHpHz, kHpQ);
    msMid = wide ? kWideMid : 1.0f;
    msSide = wide ? kWideSide : 1.0f;

    for (int i = 0; i < activeVoices; ++i) {
        DoublerVoice& v = voice[i];
        const float M = fs * f * dms[s][i] * 0.001f;
        const float L = std::min(kWindowShare * M, windowCap);
        v.winLo = std::max(M - 0.5f * L, kMinWindowStart);
        v.winHi = v.winLo + L;
        if (prev < 0 || v.pos < v.winLo - 1.0f || v.pos > v.winHi + 1.0f)
            v.pos = wide ? v.winLo + L * (kWidePlaceBase + kWidePlaceStep * static_cast<float>(i))
                         : (v.winLo + v.winHi) / 2.0f;
        v.rate = std::exp2(detuneCents * det[s][i] / 1200.0f) - 1.0f;
        v.voiceLevel = lvl[s][i];
        const float p = std::clamp(panScale * pan[s][i], -1.0f, 1.0f);
        if (std::fabs(p) < kCentrePanBelow) {
            v.gainL = v.gainR = kCentreGain;
        } else {
            v.gainL = p > 0.0f ? std::cos(p * kPi / 2.0f) : 1.0f;
            v.gainR = p < 0.0f ? std::cos(-p * kPi / 2.0f) : 1.0f;
        }
        v.srcChan = i % 2;
        v.voiceShelf.b0 = shelf.b0;
        v.voiceShelf.b1 = shelf.b1;
        v.voiceShelf.b2 = shelf.b2;
        v.voiceShelf.a1 = shelf.a1;
        v.voiceShelf.a2 = shelf.a2;
        v.voiceHp.b0 = hp.b0;
        v.voiceHp.b1 = hp.b1;
        v.voiceHp.b2 = hp.b2;
        v.voiceHp.a1 = hp.a1;
        v.voiceHp.a2 = hp.a2;
    }
}

// The landing point is the candidate whose preceding stretch of history best
// matches the one behind the current tap (normalised cross-correlation), so
// that the waveform carries on in phase across the splice.
float Doubler::findSplice(const DoublerVoice& v, const DelayLine& line, float jump) {
    const int C = fadeLen;
    const float pos = v.pos;
    const float wFirst = std::min(kJumpMin * jump, kJumpMax * jump);
    const float wLast = std::max(kJumpMin * jump, kJumpMax * jump);
    const float maxEnd = static_cast<float>(static_cast<int>(line.buffer.size()) - kCandidateEndGuard);

    // Candidates run in steps of one sample; the valid ones form one stretch.
    int kFirst = -1, kLast = -1;
    for (int k = 0;; ++k) {
        const float w = wFirst + static_cast<float>(k);
        if (w > wLast) break;
        if (pos + w >= kMinCandidateDelay && pos + w + static_cast<float>(C) <= maxEnd) {
            if (kFirst < 0) kFirst = k;
            kLast = k;
        }
    }
    if (kFirst < 0 || C < 1) return jump;

    // Copy the history the search reads into delay order, once.
    const int dA = static_cast<int>(pos);
    const int dB0 = static_cast<int>(pos + wFirst + static_cast<float>(kFirst));
    const int dB1 = static_cast<int>(pos + wFirst + static_cast<float>(kLast));
    const int base = std::max(0, std::min(dA, dB0));
    const int top = std::max(dA, dB1) + C;
    if (top - base > static_cast<int>(searchBuf.size())) return jump;
    float* h = searchBuf.data();
    const float* buf = line.buffer.data();
    for (int d = base; d < top; ++d) h[d - base] = buf[(line.write - 1 - d) & line.mask];

    const float* a = h + (dA - base);
    float aDotA, aa;
    dotAndEnergy(a, a, C, aDotA, aa);
    float best = 0.0f, bestW = jump;
    bool found = false;
    for (int k = kFirst; k <= kLast; ++k) {
        const float w = wFirst + static_cast<float>(k);
        const int dB = static_cast<int>(pos + w);
        float ab, bb;
        dotAndEnergy(a, h + (dB - base), C, ab, bb);
        const float rho = ab / std::sqrt((kCorrFloor + aa) * (kCorrFloor + bb));
        // Only a strictly better match replaces the best: ties keep the lower candidate.
        if (!found || rho > best) {
            best = rho;
            bestW = w;
            found = true;
        }
    }
    return bestW;
}

void Doubler::process(float* left, float* right, int n) {
    using namespace simd;
    if (n < 1) return;
    const float fadeFrames = static_cast<float>(fadeLen);
    const bool midSide = msSide != 1.0f;
    // The voices' tone filters side by side, voice k in lane k; the lanes of
    // voices that are not running carry zeros and are never stored back.
    const DelayLine* lines[4];
    for (int k = 0; k < 4; ++k) lines[k] = &inLine[voice[k].srcChan];
    QuadSection shelf, hp;
    shelf.load(voice[0].voiceShelf, voice[1].voiceShelf, voice[2].voiceShelf, voice[3].voiceShelf);
    hp.load(voice[0].voiceHp, voice[1].voiceHp, voice[2].voiceHp, voice[3].voiceHp);
    for (int i = 0; i < n; ++i) {
        const float inL = left[i], inR = right[i];
        inLine[0].push(inL);
        inLine[1].push(inR);
        // The voices' taps are read side by side (lane k as DelayLine::read
        // reads voice k's tap); a voice in a crossfade blends in its old tap.
        int whole[4] = {0, 0, 0, 0};
        V4 frac = {};
        for (int k = 0; k < activeVoices; ++k) {
            DoublerVoice& v = voice[k];
            v.pos -= v.rate;
            if (v.fadeCount == 0) {
                const float span = v.winHi - v.winLo;
                float jump = 0.0f;
                if (v.pos < v.winLo) jump = span;
                else if (v.pos > v.winHi) jump = -span;
                if (jump != 0.0f) {
                    v.oldPos = v.pos;
                    v.pos += findSplice(v, inLine[v.srcChan], jump);
                    v.fadeCount = fadeLen;
                }
            }
            const float D = std::max(v.pos, kMinReadDelay);
            whole[k] = static_cast<int>(D);
            frac[k] = D - static_cast<float>(whole[k]);
        }
        const V4 taps = readLanes(lines, whole, frac, activeVoices);
        float tap[4] = {taps[0], taps[1], taps[2], taps[3]};
        for (int k = 0; k < activeVoices; ++k) {
            DoublerVoice& v = voice[k];
            if (v.fadeCount >= 1) {
                v.oldPos -= v.rate;
                const float c = 0.5f - 0.5f * std::cos(kPi * static_cast<float>(v.fadeCount) / fadeFrames);
                tap[k] = (1.0f - c) * tap[k] + c * inLine[v.srcChan].read(std::max(v.oldPos, kMinReadDelay));
                --v.fadeCount;
            }
        }
        const V4 y = hp.process(shelf.process(V4{tap[0], tap[1], tap[2], tap[3]}));
        float accL = 0.0f, accR = 0.0f;
        for (int k = 0; k < activeVoices; ++k) {
            const DoublerVoice& v = voice[k];
            accL += y[k] * v.voiceLevel * v.gainL;
            accR += y[k] * v.voiceLevel * v.gainR;
        }
        if (midSide) {
            const float mid = 0.5f * (accL + accR) * msMid;
            const float side = 0.5f * (accL - accR) * msSide;
            accL = mid + side;
            accR = mid - side;
        }
        left[i] = inL + accL;
        right[i] = inR + accR;
    }
    for (int k = 0; k < activeVoices; ++k) {
        shelf.store(k, voice[k].voiceShelf);
        hp.store(k, voice[k].voiceHp);
    }
}

void engineClear(Doubler& m) { clearSignalState(m); }

} // namespace fxp
