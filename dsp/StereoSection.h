// One biquad section for both channels side by side in the lanes of a
// four-float vector (left, right, two idle lanes), each lane with its own
// coefficients and states. The lane arithmetic and the state flushing are
// exactly those of Biquad::process, so loading a channel pair, running it
// and storing it back gives the same samples as running each Biquad.
#pragma once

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
// Zero each lane whose magnitude is below the flush level.
inline V4 vflush(V4 x) { return bitsToFloat(floatToBits(x) & (vabs(x) >= splat(kFlushBelow))); }

struct StereoSection {
    V4 b0, b1, b2, a1, a2, z1, z2;

    void load(const Biquad& l, const Biquad& r) {
        b0 = V4{l.b0, r.b0, 0, 0};
        b1 = V4{l.b1, r.b1, 0, 0};
        b2 = V4{l.b2, r.b2, 0, 0};
        a1 = V4{l.a1, r.a1, 0, 0};
        a2 = V4{l.a2, r.a2, 0, 0};
        z1 = V4{l.z1, r.z1, 0, 0};
        z2 = V4{l.z2, r.z2, 0, 0};
    }
    void store(Biquad& l, Biquad& r) const {
        l.z1 = z1[0];
        r.z1 = z1[1];
        l.z2 = z2[0];
        r.z2 = z2[1];
    }
    inline __attribute__((always_inline)) V4 process(V4 x) {
        const V4 y = b0 * x + z1;
        const V4 n1 = b1 * x - a1 * y + z2;
        const V4 n2 = b2 * x - a2 * y;
        z1 = vflush(n1);
        z2 = vflush(n2);
        return y;
    }
};

} // namespace fxp::simd
