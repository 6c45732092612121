/*
 * Computes level, tone and spectrum measurements on float sample buffers, summing in double.
 * toneAmplitude and magnitudeSpectrum share the same Hann window, divide by its sum and double, so
 * a sine of amplitude A reads A. magnitudeSpectrum passes its windowed samples to fft, which works
 * in place and needs a power-of-two length.
 */
#include "Measure.h"

#include <algorithm>
#include <cmath>

namespace meas {

namespace {
constexpr double kTwoPi = 6.283185307179586;
}

double rms(const float* x, int n) {
    // A count of zero or less gives 0 instead of dividing by zero.
    if (n <= 0) return 0;
    double s = 0;
    for (int i = 0; i < n; ++i) s += static_cast<double>(x[i]) * x[i];
    return std::sqrt(s / n);
}

double peak(const float* x, int n) {
    double p = 0;
    for (int i = 0; i < n; ++i) p = std::max(p, std::fabs(static_cast<double>(x[i])));
    return p;
}

// The floor of 1e-30 turns silence into -600 dB instead of negative infinity.
double toDb(double v) { return 20.0 * std::log10(std::max(v, 1e-30)); }

double toneAmplitude(const float* x, int n, double fs, double hz) {
    double re = 0, im = 0, wsum = 0;
    for (int i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(kTwoPi * i / n);
        const double ph = kTwoPi * hz * i / fs;
        re += w * x[i] * std::cos(ph);
        im -= w * x[i] * std::sin(ph);
        wsum += w;
    }
    // The window sums to about n/2, and a sine of amplitude A correlates to about A/2 times wsum,
    // so doubling over wsum returns A.
    return 2.0 * std::sqrt(re * re + im * im) / wsum;
}

void fft(std::vector<std::complex<double>>& a) {
    const size_t n = a.size();
    // Bit-reversal permutation: j holds i with its bits reversed, and each pair is swapped once,
    // when i < j.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    // Butterfly stages of length 2, 4, ... n; wl is the len-th root of unity, so w steps through
    // the twiddles of each half.
    for (size_t len = 2; len <= n; len <<= 1) {
        const double ang = -kTwoPi / static_cast<double>(len);
        const std::complex<double> wl(std::cos(ang), std::sin(ang));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0);
            for (size_t k = 0; k < len / 2; ++k) {
                const auto u = a[i + k];
                const auto v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
}

std::vector<double> magnitudeSpectrum(const float* x, int n) {
    std::vector<std::complex<double>> a(static_cast<size_t>(n));
    double wsum = 0;
    for (int i = 0; i < n; ++i) {
        const double w = 0.5 - 0.5 * std::cos(kTwoPi * i / n);
        a[static_cast<size_t>(i)] = w * x[i];
        wsum += w;
    }
    fft(a);
    std::vector<double> mag(static_cast<size_t>(n / 2 + 1));
    for (int k = 0; k <= n / 2; ++k) mag[static_cast<size_t>(k)] = 2.0 * std::abs(a[static_cast<size_t>(k)]) / wsum;
    return mag;
}

double maxStep(const float* x, int n) {
    double m = 0;
    // Fewer than two samples give 0.
    for (int i = 1; i < n; ++i) m = std::max(m, std::fabs(static_cast<double>(x[i]) - x[i - 1]));
    return m;
}

} // namespace meas
