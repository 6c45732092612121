// Helpers for the effect-module tests: running a module block by block the
// way the engine does (update, then process in place), block-size plans, and
// textbook biquad magnitude responses in double precision to measure the
// modules' filters against. Every runner here goes through forEachBlock, so
// fixed and random slicing mean the same in every test.
#pragma once

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "Blocks.h"
#include "ModCtl.h"

namespace modrun {

inline fxp::ModCtl ctl(float k0, float k1, float k2, int style) { return {k0, k1, k2, style}; }

// A stereo signal that the runners process in place.
struct Stereo {
    std::vector<float> l, r;
    Stereo() = default;
    explicit Stereo(int n) : l(static_cast<size_t>(n), 0.0f), r(static_cast<size_t>(n), 0.0f) {}
    Stereo(std::vector<float> left, std::vector<float> right) : l(std::move(left)), r(std::move(right)) {}
    int size() const { return static_cast<int>(l.size()); }
};

inline Stereo mono(const std::vector<float>& x) { return Stereo(x, x); }

inline std::vector<float> slice(const std::vector<float>& x, int from, int count) {
    return std::vector<float>(x.begin() + from, x.begin() + from + count);
}

// A block size of kRandomBlocks asks for random sizes 1..kMaxRandomBlock.
inline constexpr int kRandomBlocks = 0;
inline constexpr int kMaxRandomBlock = 4096;
inline constexpr uint32_t kBlockSeed = 0x9e3779b9u;

// Block sizes covering `total` frames: all `size` long (the last one shorter).
inline std::vector<int> fixedBlocks(int total, int size) {
    std::vector<int> b;
    for (int done = 0; done < total; done += size) b.push_back(std::min(size, total - done));
    return b;
}

// Random block sizes 1..maxSize from a fixed seed (the engine's generator);
// with align > 1 every size is a multiple of align (the last block may be
// shorter).
inline std::vector<int> randomBlocks(int total, uint32_t seed, int maxSize = kMaxRandomBlock, int align = 1) {
    std::vector<int> b;
    fxp::Xorshift32 rng{seed};
    int done = 0;
    while (done < total) {
        int n = 1 + static_cast<int>(rng.next() % static_cast<uint32_t>(maxSize));
        if (align > 1) n = std::max(align, n / align * align);
        n = std::min(n, total - done);
        b.push_back(n);
        done += n;
    }
    return b;
}

// fixedBlocks for a block size, randomBlocks from seed for kRandomBlocks (or
// any size below 1).
inline std::vector<int> blocksFor(int total, int blockSize, uint32_t seed = kBlockSeed) {
    return blockSize < 1 ? randomBlocks(total, seed) : fixedBlocks(total, blockSize);
}

// The one loop of every runner: proc(left, right, n) once per block, in order.
template <class Proc>
void forEachBlock(float* left, float* right, const std::vector<int>& blocks, Proc&& proc) {
    int pos = 0;
    for (int n : blocks) {
        proc(left + pos, right + pos, n);
        pos += n;
    }
}

// For processors that are not driven by a ModCtl alone (side-chains, meters
// read after every block): proc(left, right, n) over the shorter of the two
// buffers, in blocks of blockSize (or random ones).
template <class Proc>
void inPlace(std::vector<float>& left, std::vector<float>& right, int blockSize, Proc&& proc) {
    const int total = static_cast<int>(std::min(left.size(), right.size()));
    forEachBlock(left.data(), right.data(), blocksFor(total, blockSize), proc);
}

// Runs the module over the whole signal in place: update then process per
// block. emptyCalls adds an update and a zero-length process after every
// block, which must change nothing.
template <class M>
void run(M& m, const fxp::ModCtl& c, std::vector<float>& l, std::vector<float>& r, const std::vector<int>& blocks,
         bool emptyCalls = false) {
    forEachBlock(l.data(), r.data(), blocks, [&](float* a, float* b, int n) {
        m.update(c);
        m.process(a, b, n);
        if (emptyCalls) {
            m.update(c);
            m.process(l.data(), r.data(), 0);
        }
    });
}

template <class M>
void run(M& m, const fxp::ModCtl& c, std::vector<float>& l, std::vector<float>& r, int block = 128) {
    run(m, c, l, r, fixedBlocks(static_cast<int>(l.size()), block));
}

// The same on a copy of s, which is returned; blockSize kRandomBlocks draws
// the sizes from seed.
template <class M>
Stereo run(M& m, const fxp::ModCtl& c, Stereo s, int blockSize, uint32_t seed = 12345, bool emptyCalls = false) {
    run(m, c, s.l, s.r, blocksFor(s.size(), blockSize, seed), emptyCalls);
    return s;
}

// Runs a freshly prepared module with one control set per block and returns
// the first block whose output differs from a run that keeps perBlock[0]
// throughout, or -1 when none does: shows when the redesign gate lets a
// change through.
template <class M, class Prep>
int firstChangedBlock(Prep prep, const std::vector<fxp::ModCtl>& perBlock, const std::vector<float>& l,
                      const std::vector<float>& r, int block) {
    M a, b;
    prep(a);
    prep(b);
    std::vector<float> al = l, ar = r, bl = l, br = r;
    for (size_t j = 0; j < perBlock.size(); ++j) {
        const size_t at = j * static_cast<size_t>(block);
        a.update(perBlock[0]);
        a.process(al.data() + at, ar.data() + at, block);
        b.update(perBlock[j]);
        b.process(bl.data() + at, br.data() + at, block);
        for (size_t i = at; i < at + static_cast<size_t>(block); ++i)
            if (al[i] != bl[i] || ar[i] != br[i]) return static_cast<int>(j);
    }
    return -1;
}

// Control sequences for the gate: a knob nudged by less than 0.001, by more,
// creeping in steps that only add up to 0.001 over three blocks, and a style
// change. Each case names the block where the output must first change.
struct GateCase {
    const char* what;
    std::vector<fxp::ModCtl> perBlock;
    int firstChange;
};
inline std::vector<GateCase> gateCases(const fxp::ModCtl& base, int otherStyle, int blocks = 8) {
    std::vector<GateCase> cases;
    for (int k = 0; k < 3; ++k) {
        auto nudged = [&](int from, float step, bool creep) {
            std::vector<fxp::ModCtl> v(static_cast<size_t>(blocks), base);
            for (int j = from; j < blocks; ++j) {
                float* knob = k == 0 ? &v[j].k0 : (k == 1 ? &v[j].k1 : &v[j].k2);
                *knob += creep ? step * static_cast<float>(j - from + 1) : step;
            }
            return v;
        };
        cases.push_back({"below the gate", nudged(1, 0.0009f, false), -1});
        cases.push_back({"above the gate", nudged(2, 0.0011f, false), 2});
        cases.push_back({"creeping", nudged(1, 0.0004f, true), 3});
    }
    std::vector<fxp::ModCtl> v(static_cast<size_t>(blocks), base);
    for (int j = 4; j < blocks; ++j) v[j].style = otherStyle;
    cases.push_back({"style", v, 4});
    return cases;
}

// A biquad given by its unnormalised textbook coefficients.
struct Section {
    double b0, b1, b2, a0, a1, a2;
    double mag(double fs, double f) const {
        const std::complex<double> z1 = std::polar(1.0, -2.0 * M_PI * f / fs);
        const std::complex<double> z2 = z1 * z1;
        return std::abs((b0 + b1 * z1 + b2 * z2) / (a0 + a1 * z1 + a2 * z2));
    }
};

inline double clampCorner(double fs, double f) { return std::min(std::max(f, 10.0), 0.45 * fs); }

inline Section lowpass(double fs, double f, double q) {
    const double w = 2 * M_PI * clampCorner(fs, f) / fs, c = std::cos(w), al = std::sin(w) / (2 * q);
    return {(1 - c) / 2, 1 - c, (1 - c) / 2, 1 + al, -2 * c, 1 - al};
}
inline Section highpass(double fs, double f, double q) {
    const double w = 2 * M_PI * clampCorner(fs, f) / fs, c = std::cos(w), al = std::sin(w) / (2 * q);
    return {(1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + al, -2 * c, 1 - al};
}
inline Section bandpass(double fs, double f, double q) {
    const double w = 2 * M_PI * clampCorner(fs, f) / fs, c = std::cos(w), al = std::sin(w) / (2 * q);
    return {al, 0, -al, 1 + al, -2 * c, 1 - al};
}
inline Section peaking(double fs, double f, double q, double dB) {
    const double w = 2 * M_PI * clampCorner(fs, f) / fs, c = std::cos(w), al = std::sin(w) / (2 * q);
    const double A = std::pow(10.0, dB / 40.0);
    return {1 + al * A, -2 * c, 1 - al * A, 1 + al / A, -2 * c, 1 - al / A};
}
inline Section highShelf(double fs, double f, double dB) {
    const double w = 2 * M_PI * clampCorner(fs, f) / fs, c = std::cos(w), s = std::sin(w);
    const double A = std::pow(10.0, dB / 40.0), al = s / 2 * std::sqrt(2.0), k = 2 * std::sqrt(A) * al;
    return {A * ((A + 1) + (A - 1) * c + k), -2 * A * ((A - 1) + (A + 1) * c), A * ((A + 1) + (A - 1) * c - k),
            (A + 1) - (A - 1) * c + k,       2 * ((A - 1) - (A + 1) * c),      (A + 1) - (A - 1) * c - k};
}
// Fourth-order Butterworth pairs as two sections.
inline double lp4Mag(double fs, double fc, double f) {
    return lowpass(fs, fc, 0.5412).mag(fs, f) * lowpass(fs, fc, 1.3066).mag(fs, f);
}
inline double hp4Mag(double fs, double fc, double f) {
    return highpass(fs, fc, 0.5412).mag(fs, f) * highpass(fs, fc, 1.3066).mag(fs, f);
}

inline double db(double g) { return 20.0 * std::log10(g); }

} // namespace modrun
