// Sample-level building blocks shared by the engine and every module.
// Small value types, inlined into the per-sample loops; none of them
// allocates except DelayLine/Allpass when their owner sizes them in init.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace fxp {

inline constexpr float kPi = 3.14159265358979323846f;

// Recursive states below this are zeroed so that a decaying filter never
// lands in the denormal range, even where flush-to-zero is off.
inline constexpr float kFlushBelow = 1e-20f;

// Every design clamps its corner to this band of the rate it is designed for.
inline constexpr float kMinDesignHz = 10.0f;
inline constexpr float kMaxDesignRatio = 0.45f;

inline float clampDesignFreq(float fs, float f) {
    if (f < kMinDesignHz) f = kMinDesignHz;
    if (f > kMaxDesignRatio * fs) f = kMaxDesignRatio * fs;
    return f;
}

// Rounds to the nearest integer with halves away from zero (std::lround
// semantics, kept in int).
inline int roundHalfAway(float x) { return static_cast<int>(std::lround(x)); }
inline int roundHalfAway(double x) { return static_cast<int>(std::lround(x)); }

inline float clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

// One-pole coefficient reaching 1 - 1/e of a step in ms milliseconds.
inline float onePoleCoef(float fs, float ms) { return 1.0f - std::exp(-1000.0f / (fs * ms)); }

struct Biquad {
    float b0 = 1, b1 = 0, b2 = 0;
    float a1 = 0, a2 = 0;
    float z1 = 0, z2 = 0;

    // Transposed direct form II.
    float process(float x) {
        const float y = b0 * x + z1;
        z1 = b1 * x - a1 * y + z2;
        z2 = b2 * x - a2 * y;
        if (std::fabs(z1) < kFlushBelow) z1 = 0.0f;
        if (std::fabs(z2) < kFlushBelow) z2 = 0.0f;
        return y;
    }
    void clear() { z1 = z2 = 0.0f; }

    void lowpass(float fs, float f, float q) {
        float c, s;
        angle(fs, f, c, s);
        const float alpha = s / (2.0f * q);
        set((1 - c) / 2, 1 - c, (1 - c) / 2, 1 + alpha, -2 * c, 1 - alpha);
    }
    void highpass(float fs, float f, float q) {
        float c, s;
        angle(fs, f, c, s);
        const float alpha = s / (2.0f * q);
        set((1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + alpha, -2 * c, 1 - alpha);
    }
    void peaking(float fs, float f, float q, float dB) {
        float c, s;
        angle(fs, f, c, s);
        const float alpha = s / (2.0f * q);
        const float A = std::pow(10.0f, dB / 40.0f);
        set(1 + alpha * A, -2 * c, 1 - alpha * A, 1 + alpha / A, -2 * c, 1 - alpha / A);
    }
    // Constant 0 dB peak gain.
    void bandpass(float fs, float f, float q) {
        float c, s;
        angle(fs, f, c, s);
        const float alpha = s / (2.0f * q);
        set(alpha, 0, -alpha, 1 + alpha, -2 * c, 1 - alpha);
    }
    // High shelf with slope 1.
    void highShelf(float fs, float f, float dB) {
        float c, s;
        angle(fs, f, c, s);
        const float A = std::pow(10.0f, dB / 40.0f);
        const float alpha = (s / 2.0f) * std::sqrt(2.0f);
        const float k = 2.0f * std::sqrt(A) * alpha;
        set(A * ((A + 1) + (A - 1) * c + k), -2 * A * ((A - 1) + (A + 1) * c), A * ((A + 1) + (A - 1) * c - k),
            (A + 1) - (A - 1) * c + k, 2 * ((A - 1) - (A + 1) * c), (A + 1) - (A - 1) * c - k);
    }

private:
    static void angle(float fs, float f, float& c, float& s) {
        const float w = 2.0f * kPi * clampDesignFreq(fs, f) / fs;
        c = std::cos(w);
        s = std::sin(w);
    }
    void set(float nb0, float nb1, float nb2, float na0, float na1, float na2) {
        b0 = nb0 / na0;
        b1 = nb1 / na0;
        b2 = nb2 / na0;
        a1 = na1 / na0;
        a2 = na2 / na0;
    }
};

// Two sections at one corner; the default Q pair makes a 4th-order Butterworth.
inline constexpr float kButterQ1 = 0.5412f;
inline constexpr float kButterQ2 = 1.3066f;

// Two sections in series; LP4 and HP4 differ only in their design.
struct BiquadPair {
    Biquad s1, s2;
    float process(float x) { return s2.process(s1.process(x)); }
    void clear() {
        s1.clear();
        s2.clear();
    }
};

struct LP4 : BiquadPair {
    void design(float fs, float f, float q1 = kButterQ1, float q2 = kButterQ2) {
        s1.lowpass(fs, f, q1);
        s2.lowpass(fs, f, q2);
    }
};

struct HP4 : BiquadPair {
    void design(float fs, float f, float q1 = kButterQ1, float q2 = kButterQ2) {
        s1.highpass(fs, f, q1);
        s2.highpass(fs, f, q2);
    }
};

struct Envelope {
    float env = 0, attack = 0, release = 0;
    void setTimes(float fs, float attackMs, float releaseMs) {
        attack = onePoleCoef(fs, attackMs);
        release = onePoleCoef(fs, releaseMs);
    }
    // v is a magnitude (>= 0).
    float process(float v) {
        env += (v - env) * (v > env ? attack : release);
        return env;
    }
};

struct Smoother {
    float cur = 0, target = 0, coef = 0.01f;
    void setTime(float fs, float ms) { coef = onePoleCoef(fs, ms); }
    float next() {
        cur += (target - cur) * coef;
        return cur;
    }
};

inline int nextPow2(int n) {
    int len = 1;
    while (len < n) len <<= 1;
    return len;
}

// Cubic Hermite interpolation between y1 (t = 0) and y2 (t = 1) from four
// successive samples; T is a float or a vector of lanes, each lane computed
// exactly as a float.
template <class T>
inline T hermite(T y0, T y1, T y2, T y3, T t) {
    const T c1 = 0.5f * (y2 - y0);
    const T c2 = y0 - 2.5f * y1 + 2.0f * y2 - 0.5f * y3;
    const T c3 = 0.5f * (y3 - y0) + 1.5f * (y1 - y2);
    return ((c3 * t + c2) * t + c1) * t + y1;
}

struct DelayLine {
    std::vector<float> buffer;
    int mask = 0;
    int write = 0;

    // Allocates; call from init only.
    void resize(int length) {
        const int len = nextPow2(length < 1 ? 1 : length);
        buffer.assign(static_cast<size_t>(len), 0.0f);
        mask = len - 1;
        write = 0;
    }
    void push(float x) {
        buffer[static_cast<size_t>(write)] = x;
        write = (write + 1) & mask;
    }
    // k = 0 is the sample pushed last.
    float tap(int k) const { return buffer[static_cast<size_t>((write - 1 - k) & mask)]; }
    // Cubic Hermite read at a fractional delay D >= 0 counted from the sample
    // pushed last.
    float read(float D) const {
        const int d = static_cast<int>(D);
        const float t = D - static_cast<float>(d);
        const int i = write - d;
        return hermite(at(i), at(i - 1), at(i - 2), at(i - 3), t);
    }
    // The sample at a write position (any integer, wrapped).
    float at(int i) const { return buffer[static_cast<size_t>(i & mask)]; }
    void clear() {
        std::fill(buffer.begin(), buffer.end(), 0.0f);
        write = 0;
    }
};

struct Allpass {
    std::vector<float> buffer;
    int mask = 0;
    int write = 0;
    int len = 1;
    float g = 0;

    // Allocates; call from init only. The buffer holds at least len + 1 samples.
    void resize(int delay, int capacity) {
        const int size = nextPow2(capacity < delay + 1 ? delay + 1 : capacity);
        buffer.assign(static_cast<size_t>(size), 0.0f);
        mask = size - 1;
        write = 0;
        len = delay;
    }
    float process(float x) {
        const float d = buffer[static_cast<size_t>((write - len) & mask)];
        const float v = x + g * d;
        buffer[static_cast<size_t>(write)] = std::fabs(v) < kFlushBelow ? 0.0f : v;
        write = (write + 1) & mask;
        return d - g * v;
    }
    void clear() {
        std::fill(buffer.begin(), buffer.end(), 0.0f);
        write = 0;
    }
};

struct Xorshift32 {
    uint32_t state = 1;
    uint32_t next() {
        uint32_t s = state;
        s ^= s << 13;
        s ^= s >> 17;
        s ^= s << 5;
        state = s;
        return s;
    }
    // [0, 1) from the top 24 bits of the new state.
    float uniform() { return static_cast<float>(next() >> 8) * (1.0f / 16777216.0f); }
};

// Rational soft clipper; 1 at x = 3, ~1.0161 at the +-4.5 clamp.
inline float pade(float x) {
    if (x < -4.5f) x = -4.5f;
    if (x > 4.5f) x = 4.5f;
    const float x2 = x * x;
    return x * (27.0f + x2) / (27.0f + 9.0f * x2);
}

} // namespace fxp
