// Four-float vectors (GCC vector extensions, plain SSE2) and the lane-wise
// helpers the side-by-side filters and shapers are built from. Every helper
// does in each lane exactly what its scalar counterpart does to one float,
// so a module that runs its channels in the lanes of one vector produces the
// samples it would produce one channel at a time.
#pragma once

#include <bit>

#include "Blocks.h"

namespace fxp::simd {

typedef float V4 __attribute__((vector_size(16)));
typedef int V4i __attribute__((vector_size(16)));

inline V4 splat(float x) { return V4{x, x, x, x}; }
inline V4i splati(int x) { return V4i{x, x, x, x}; }
inline V4 bitsToFloat(V4i x) { return reinterpret_cast<V4>(x); }
inline V4i floatToBits(V4 x) { return reinterpret_cast<V4i>(x); }
inline V4 select(V4i mask, V4 a, V4 b) { return bitsToFloat((mask & floatToBits(a)) | (~mask & floatToBits(b))); }
inline V4 vabs(V4 x) { return bitsToFloat(floatToBits(x) & splati(0x7fffffff)); }
// Lanes picked from x (0..3) and y (4..7).
template <int A, int B, int C, int D>
inline V4 shuffle(V4 x, V4 y) { return __builtin_shufflevector(x, y, A, B, C, D); }
template <int A, int B, int C, int D>
inline V4 shuffle(V4 x) { return __builtin_shufflevector(x, x, A, B, C, D); }
inline V4 vsqrt(V4 x) { return __builtin_ia32_sqrtps(x); }
inline V4 vclamp(V4 x, float lo, float hi) {
    x = select(x < splat(lo), splat(lo), x);
    return select(x > splat(hi), splat(hi), x);
}

// All ones in each lane whose magnitude is not below the flush level: the
// lanes that the scalar flush `if (std::fabs(z) < kFlushBelow) z = 0` keeps.
// The magnitudes are compared as integers (for non-negative floats the bit
// patterns are ordered as the values, and a NaN, which never compares below
// the level, lies above it), which is quicker than a float compare.
inline constexpr int kFlushBelowBits = std::bit_cast<int>(kFlushBelow);
inline V4i keepMask(V4 x) { return (floatToBits(x) & splati(0x7fffffff)) > splati(kFlushBelowBits - 1); }
// Zero each lane whose magnitude is below the flush level.
inline V4 vflush(V4 x) { return bitsToFloat(floatToBits(x) & keepMask(x)); }

// Rational soft clipper, lane-wise pade().
inline V4 vpade(V4 x) {
    x = vclamp(x, -4.5f, 4.5f);
    const V4 x2 = x * x;
    return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}

// The elementary functions below are accurate to a few units in the last
// place (not bit-equal to the library's), so that whole vectors are shaped
// at once instead of calling the scalar library per sample.

// 2^k for whole k in -126..127.
inline V4 pow2i(V4i k) { return bitsToFloat((k + 127) << 23); }

// 2^x - 1 without cancellation near 0: x = k + f with |f| <= 1/2 and
// 2^f - 1 = q(f) from the series of e^(f ln 2), then (2^k - 1) + 2^k q.
inline V4 vexp2m1(V4 x) {
    x = vclamp(x, -126.0f, 126.0f);
    const V4 half = select(x < splat(0.0f), splat(-0.5f), splat(0.5f));
    const V4i k = __builtin_convertvector(x + half, V4i);
    const V4 f = (x - __builtin_convertvector(k, V4)) * 0.69314718055994531f;
    V4 q = splat(1.0f / 5040.0f);
    q = q * f + 1.0f / 720.0f;
    q = q * f + 1.0f / 120.0f;
    q = q * f + 1.0f / 24.0f;
    q = q * f + 1.0f / 6.0f;
    q = q * f + 0.5f;
    q = q * f + 1.0f;
    q = q * f;
    const V4 scale = pow2i(k);
    return (scale - 1.0f) + scale * q;
}

inline V4 vexp2(V4 x) { return vexp2m1(x) + 1.0f; }

// log2 of x > 0 (normal numbers): x = m 2^e with m in [0.707, 1.414), then
// ln m = 2 atanh(s), s = (m - 1)/(m + 1), |s| < 0.172.
inline V4 vlog2(V4 x) {
    const V4i bits = floatToBits(x);
    V4i e = ((bits >> 23) & 0xff) - 127;
    V4 m = bitsToFloat((bits & 0x007fffff) | 0x3f800000);
    const V4i big = m > splat(1.41421356f);
    m = select(big, m * 0.5f, m);
    e = e - big;  // big is -1 where true
    const V4 s = (m - 1.0f) / (m + 1.0f);
    const V4 s2 = s * s;
    V4 p = splat(1.0f / 9.0f);
    p = p * s2 + 1.0f / 7.0f;
    p = p * s2 + 1.0f / 5.0f;
    p = p * s2 + 1.0f / 3.0f;
    p = p * s2 + 1.0f;
    return __builtin_convertvector(e, V4) + (2.0f * 1.44269504088896341f) * s * p;
}

} // namespace fxp::simd
