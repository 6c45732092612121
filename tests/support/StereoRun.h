// Runs an effect module over a stereo signal the way the engine does: one
// update before every block, then process in place. Block patterns: a fixed
// size, or random sizes 1..maxBlock drawn from a fixed seed.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "ModCtl.h"

namespace stereo_run {

struct Stereo {
    std::vector<float> l, r;
    Stereo() = default;
    explicit Stereo(int n) : l(static_cast<size_t>(n), 0.0f), r(static_cast<size_t>(n), 0.0f) {}
    Stereo(std::vector<float> left, std::vector<float> right) : l(std::move(left)), r(std::move(right)) {}
    int size() const { return static_cast<int>(l.size()); }
};

inline Stereo mono(const std::vector<float>& x) { return Stereo(x, x); }

// blockSize > 0: fixed blocks; blockSize = 0: random sizes 1..4096 from seed.
// emptyCalls adds an update and a zero-length process after every block,
// which must change nothing.
template <class Module>
Stereo run(Module& m, const fxp::ModCtl& ctl, Stereo s, int blockSize, uint32_t seed = 12345,
           bool emptyCalls = false) {
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> pick(1, 4096);
    int pos = 0;
    const int n = s.size();
    while (pos < n) {
        int len = blockSize > 0 ? blockSize : pick(rng);
        if (len > n - pos) len = n - pos;
        m.update(ctl);
        m.process(s.l.data() + pos, s.r.data() + pos, len);
        pos += len;
        if (emptyCalls) {
            m.update(ctl);
            m.process(s.l.data(), s.r.data(), 0);
        }
    }
    return s;
}

inline fxp::ModCtl ctl(float k0, float k1, float k2, int style) {
    fxp::ModCtl c;
    c.k0 = k0;
    c.k1 = k1;
    c.k2 = k2;
    c.style = style;
    return c;
}

inline std::vector<float> slice(const std::vector<float>& x, int from, int count) {
    return std::vector<float>(x.begin() + from, x.begin() + from + count);
}

} // namespace stereo_run
