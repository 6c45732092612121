// DelayLine::read for up to four lines side by side, line k in lane k, each
// at its own delay split into a whole part and a fraction as read() splits
// it. A line's four neighbouring samples are loaded as one vector where
// they do not wrap around the buffer's end, and the four lines' samples are
// then turned into lanes; the Hermite sum is DelayLine::read's in every
// lane, so the values are the same.
#pragma once

#include "Blocks.h"
#include "Vec4.h"

namespace fxp::simd {

// The four samples a read at whole delay d uses, newest last: y3 y2 y1 y0
// in lanes 0..3 (y0 is the sample d + 0 back from the last write).
inline V4 readWindow(const DelayLine& line, int d) {
    const int at = line.write - d;
    const int first = (at - 3) & line.mask;
    if (first + 3 <= line.mask) {
        V4 w;
        __builtin_memcpy(&w, line.buffer.data() + first, sizeof(w));
        return w;
    }
    return V4{line.at(at - 3), line.at(at - 2), line.at(at - 1), line.at(at)};
}

// Lanes k < count read lines[k] at whole[k] + frac[k]; the other lanes are 0.
inline V4 readLanes(const DelayLine* const* lines, const int* whole, V4 frac, int count) {
    V4 w[4] = {};
    for (int k = 0; k < count; ++k) w[k] = readWindow(*lines[k], whole[k]);
    // Transpose: row k (y3 y2 y1 y0 of line k) into column k.
    const V4 t0 = shuffle<0, 4, 1, 5>(w[0], w[1]);  // y3_0 y3_1 y2_0 y2_1
    const V4 t1 = shuffle<2, 6, 3, 7>(w[0], w[1]);  // y1_0 y1_1 y0_0 y0_1
    const V4 t2 = shuffle<0, 4, 1, 5>(w[2], w[3]);
    const V4 t3 = shuffle<2, 6, 3, 7>(w[2], w[3]);
    const V4 y3 = shuffle<0, 1, 4, 5>(t0, t2);
    const V4 y2 = shuffle<2, 3, 6, 7>(t0, t2);
    const V4 y1 = shuffle<0, 1, 4, 5>(t1, t3);
    const V4 y0 = shuffle<2, 3, 6, 7>(t1, t3);
    return hermite(y0, y1, y2, y3, frac);
}

} // namespace fxp::simd
