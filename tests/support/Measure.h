// Signal measurements for the DSP tests, in double precision.
#pragma once

#include <complex>
#include <vector>

namespace meas {

double rms(const float* x, int n);
double peak(const float* x, int n);
double toDb(double v);
// Amplitude of the component at hz (Goertzel over n samples with a Hann
// window, corrected so that a sine of amplitude A reads A).
double toneAmplitude(const float* x, int n, double fs, double hz);
// Magnitude spectrum of n (power of two) samples with a Hann window, scaled
// so that a bin-centred sine of amplitude A reads A. Returns n/2 + 1 bins.
std::vector<double> magnitudeSpectrum(const float* x, int n);
// In-place radix-2 FFT (n a power of two).
void fft(std::vector<std::complex<double>>& a);
// Largest sample-to-sample step.
double maxStep(const float* x, int n);

} // namespace meas
