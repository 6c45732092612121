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

    void load(const Biquad& p, const Biquad& q, const Biquad& r, const Biquad& s) {
        b0 = V4{p.b0, q.b0, r.b0, s.b0};
        b1 = V4{p.b1, q.b1, r.b1, s.b1};
        b2 = V4{p.b2, q.b2, r.b2, s.b2};
        a1 = V4{p.a1, q.a1, r.a1, s.a1};
        a2 = V4{p.a2, q.a2, r.a2, s.a2};
        z1 = V4{p.z1, q.z1, r.z1, s.z1};
        z2 = V4{p.z2, q.z2, r.z2, s.z2};
    }
    void load(const Biquad (&q)[4]) { load(q[0], q[1], q[2], q[3]); }
    // Lane k back into q.
    void store(int k, Biquad& q) const {
        q.z1 = z1[k];
        q.z2 = z2[k];
    }
    void store(Biquad (&q)[4]) const {
        for (int k = 0; k < 4; ++k) store(k, q[k]);
    }
    inline __attribute__((always_inline)) V4 process(V4 x) { return biquadLanes(x, b0, b1, b2, a1, a2, z1, z2); }
};

} // namespace fxp::simd
