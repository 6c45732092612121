#include "PitchTracker.h"

#include <algorithm>
#include <cmath>

#include "Vec4.h"

namespace fxp {

namespace {

constexpr float kTargetRate = 12000.0f;   // decimated rate aimed at
constexpr float kWindowSeconds = 0.018f;
constexpr float kMinLagDivisor = 1100.0f; // highest candidate pitch, Hz
constexpr float kMaxLagDivisor = 78.0f;   // lowest candidate pitch, Hz
constexpr int kMaxLagExtra = 2;
constexpr int kMinLagFloor = 2;
constexpr float kHopSeconds = 0.004f;
constexpr int kMinHop = 16;
constexpr float kAntiAliasRatio = 0.42f;  // corner as a share of the decimated rate
constexpr float kAntiAliasQ1 = 0.54f;
constexpr float kAntiAliasQ2 = 1.31f;

// Below this rms an analysis is a miss; a running track may fall further
// than a cold start may begin.
constexpr float kGateTracking = 0.0012f;
constexpr float kGateCold = 0.0025f;
constexpr float kThreshold = 0.14f;       // absolute threshold on the normalised difference
constexpr float kWindowLow = 0.86f;       // continuity window around the last period
constexpr float kWindowHigh = 1.16f;
constexpr float kContinuityMax = 0.3f;    // continuity minimum must be below this
constexpr float kJumpOctaves = 0.2f;      // candidate this close to the last period never contests
constexpr float kJumpMargin = 0.06f;      // a far candidate must be this much deeper
constexpr float kColdGlobalMax = 0.25f;   // global minimum accepted from cold
constexpr float kMedianOctaves = 0.4f;
constexpr int kHeldMisses = 3;            // misses m0 = 0..3 republish the held period
constexpr int kMissCap = 1 << 30;         // keeps the miss counter from overflowing in endless silence

// Lags evaluated together so that the inner sum runs lane-wise, in four-float
// vectors.
constexpr int kLanes = 16;

// Sizes a vector to n zeros, reusing its storage when the size is unchanged.
void zeroFill(std::vector<float>& v, int n) {
    if (v.size() == static_cast<size_t>(n)) std::fill(v.begin(), v.end(), 0.0f);
    else v.assign(static_cast<size_t>(n), 0.0f);
}

} // namespace

void PitchTracker::init(float sampleRate) {
    decim = std::max(1, roundHalfAway(sampleRate / kTargetRate));
    rate = sampleRate / static_cast<float>(decim);
    window = roundHalfAway(kWindowSeconds * rate);
    minLag = std::max(kMinLagFloor, static_cast<int>(rate / kMinLagDivisor));
    maxLag = static_cast<int>(rate / kMaxLagDivisor) + kMaxLagExtra;
    hop = std::max(kMinHop, roundHalfAway(kHopSeconds * rate));
    antiAlias.design(sampleRate, kAntiAliasRatio * rate, kAntiAliasQ1, kAntiAliasQ2);

    zeroFill(ring, kRingSize);
    zeroFill(cmnd, maxLag + 2);
    // The lag blocks of the difference function read up to kLanes - 1 samples
    // past the frame.
    zeroFill(frame, window + maxLag + kLanes);

    written = 0;
    hopCount = 0;
    lastPeriod = 0.0f;
    period = 0.0f;
    misses = 99;
}

bool PitchTracker::push(float x, int64_t t) {
    const float y = antiAlias.process(x);
    if (t % decim != 0) return false;
    ring[static_cast<size_t>(written & (kRingSize - 1))] = y;
    ++written;
    if (++hopCount < hop) return false;
    hopCount = 0;
    if (written < static_cast<int64_t>(window + maxLag + 1)) return false;
    analyse(t);
    return true;
}

namespace {

// Sums of squared differences for lags 1..maxLag into d[1..maxLag], kLanes
// lags at a time, each lane summing its own lag's squares in order of j; the
// vectors are independent sums, so the adds of one j do not wait for each
// other. The last block may reach past maxLag into the frame's zero
// padding; those lanes are dropped. The AVX build differs only in the width
// of its vectors: every lane's arithmetic is the same, so are the sums.
template <class V, int Width>
inline __attribute__((always_inline)) void squaredDifferences(const float* x, float* d, int W, int maxLag) {
    constexpr int kVectors = kLanes / Width;
    for (int tau = 1; tau <= maxLag; tau += kLanes) {
        V acc[kVectors] = {};
        const float* y = x + tau;
        for (int j = 0; j < W; ++j) {
            V xj;
            for (int k = 0; k < Width; ++k) xj[k] = x[j];
#pragma GCC unroll 4
            for (int v = 0; v < kVectors; ++v) {
                V yj;
                __builtin_memcpy(&yj, y + j + Width * v, sizeof(yj));
                const V diff = xj - yj;
                acc[v] += diff * diff;
            }
        }
        for (int k = 0; k < kLanes && tau + k <= maxLag; ++k) d[tau + k] = acc[k / Width][k % Width];
    }
}

typedef float V8 __attribute__((vector_size(32)));

void squaredDifferencesSse(const float* x, float* d, int W, int maxLag) {
    squaredDifferences<simd::V4, 4>(x, d, W, maxLag);
}

__attribute__((target("avx"))) void squaredDifferencesAvx(const float* x, float* d, int W, int maxLag) {
    squaredDifferences<V8, 8>(x, d, W, maxLag);
}

using SquaredDifferences = void (*)(const float*, float*, int, int);
const SquaredDifferences kSquaredDifferences =
    __builtin_cpu_supports("avx") ? squaredDifferencesAvx : squaredDifferencesSse;

} // namespace

void PitchTracker::differenceFunction() {
    float* d = cmnd.data();
    kSquaredDifferences(frame.data(), d, window, maxLag);
    // Cumulative-mean normalisation in place.
    d[0] = 1.0f;
    float sum = 0.0f;
    for (int tau = 1; tau <= maxLag; ++tau) {
        sum += d[tau];
        d[tau] = sum > 0.0f ? d[tau] * static_cast<float>(tau) / sum : 1.0f;
    }
}

void PitchTracker::analyse(int64_t) {
    const int U = window + maxLag;
    float* x = frame.data();
    for (int i = 0; i < U; ++i) x[i] = ring[static_cast<size_t>((written - U + i) & (kRingSize - 1))];

    const float P = lastPeriod;
    float energy = 0.0f;
    for (int i = 0; i < window; ++i) energy += x[i] * x[i];
    const float rms = std::sqrt(energy / static_cast<float>(window));
    if (rms < (P > 0.0f ? kGateTracking : kGateCold)) {
        miss();
        return;
    }

    differenceFunction();
    const float* d = cmnd.data();
    const int last = maxLag - 1; // largest candidate lag

    int b = -1;
    for (int tau = minLag; tau <= last; ++tau) {
        if (d[tau] < kThreshold) {
            while (tau + 1 <= last && d[tau + 1] < d[tau]) ++tau;
            b = tau;
            break;
        }
    }

    if (P > 0.0f) {
        const int lo = std::max(minLag, static_cast<int>(kWindowLow * P));
        const int hi = std::min(last, static_cast<int>(kWindowHigh * P) + 1);
        int c = lo;
        for (int tau = lo + 1; tau <= hi; ++tau)
            if (d[tau] < d[c]) c = tau;
        if (d[c] < kContinuityMax &&
            (b < 0 || std::fabs(std::log2(static_cast<float>(b) / P)) <= kJumpOctaves ||
             d[b] >= d[c] - kJumpMargin)) {
            accept(c);
        } else if (b >= 0) {
            accept(b);
        } else {
            miss();
        }
        return;
    }

    if (b >= 0) {
        accept(b);
        return;
    }
    int g = minLag;
    for (int tau = minLag + 1; tau <= last; ++tau)
        if (d[tau] < d[g]) g = tau;
    if (d[g] <= kColdGlobalMax) accept(g);
    else miss();
}

void PitchTracker::accept(int L) {
    const float* d = cmnd.data();
    float est = static_cast<float>(L);
    if (L >= 2 && L <= maxLag - 2) {
        const float a = d[L - 1], m = d[L], c = d[L + 1];
        const float den = a - 2.0f * m + c;
        if (std::fabs(den) > 1e-9f) est = static_cast<float>(L) + std::clamp(0.5f * (a - c) / den, -0.5f, 0.5f);
    }
    confidence = 1.0f - std::clamp(d[L], 0.0f, 1.0f);

    recent[2] = recent[1];
    recent[1] = recent[0];
    recent[0] = est;
    if (recent[1] > 0.0f && recent[2] > 0.0f && std::fabs(std::log2(recent[1] / est)) < kMedianOctaves &&
        std::fabs(std::log2(recent[2] / est)) < kMedianOctaves) {
        const float r0 = recent[0], r1 = recent[1], r2 = recent[2];
        est = std::max(std::min(r0, r1), std::min(std::max(r0, r1), r2));
    }
    lastPeriod = est;
    misses = 0;
    period = est * static_cast<float>(decim);
}

void PitchTracker::miss() {
    const int m0 = misses;
    if (misses < kMissCap) ++misses;
    if (lastPeriod > 0.0f && m0 <= kHeldMisses) {
        period = lastPeriod * static_cast<float>(decim);
        return;
    }
    period = 0.0f;
    confidence = 0.0f;
    lastPeriod = 0.0f;
    recent[0] = recent[1] = recent[2] = 0.0f;
}

} // namespace fxp
