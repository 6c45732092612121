// Biquad sections side by side in the lanes of a four-float vector, each
// lane with its own coefficients and states: StereoSection for a channel
// pair (left, right, two idle lanes), QuadSection for four filters. The lane
// arithmetic and the state flushing are exactly those of Biquad::process, so
// loading the filters, running them and storing them back gives the same
// samples as running each Biquad.
#pragma once

#include "Blocks.h"
#include "Vec4.h"

namespace fxp::simd {

// Biquad::process in every lane: transposed direct form II, states flushed.
inline __attribute__((always_inline)) V4 biquadLanes(V4 x, V4 b0, V4 b1, V4 b2, V4 a1, V4 a2, V4& z1, V4& z2) {
    const V4 y = b0 * x + z1;
    const V4 n1 = b1 * x - a1 * y + z2;
    const V4 n2 = b2 * x - a2 * y;
    z1 = vflush(n1);
    z2 = vflush(n2);
    return y;
}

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
    inline __attribute__((always_inline)) V4 process(V4 x) { return biquadLanes(x, b0, b1, b2, a1, a2, z1, z2); }
};

struct QuadSection {
    V4 b0, b1, b2, a1, a2, z1, z2;

    void load(const Biquad (&q)[4]) {
        b0 = V4{q[0].b0, q[1].b0, q[2].b0, q[3].b0};
        b1 = V4{q[0].b1, q[1].b1, q[2].b1, q[3].b1};
        b2 = V4{q[0].b2, q[1].b2, q[2].b2, q[3].b2};
        a1 = V4{q[0].a1, q[1].a1, q[2].a1, q[3].a1};
        a2 = V4{q[0].a2, q[1].a2, q[2].a2, q[3].a2};
        z1 = V4{q[0].z1, q[1].z1, q[2].z1, q[3].z1};
        z2 = V4{q[0].z2, q[1].z2, q[2].z2, q[3].z2};
    }
    void store(Biquad (&q)[4]) const {
        for (int k = 0; k < 4; ++k) {
            q[k].z1 = z1[k];
            q[k].z2 = z2[k];
        }
    }
    inline __attribute__((always_inline)) V4 process(V4 x) { return biquadLanes(x, b0, b1, b2, a1, a2, z1, z2); }
};

} // namespace fxp::simd
