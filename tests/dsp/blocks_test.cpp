/*
 * Checks the float DSP building blocks against independent double math and known behaviour. Each
 * Biquad design is compared with textbook coefficients in two ways: the stored coefficients'
 * analytic response at fixed probe frequencies, and the gain measured by running a sine through
 * the section. The other tests pin down the delay line's buffer sizing and interpolated reads, the
 * allpass's delay and flat gain, the random generator's first value and range, pade's clamp and
 * oddness, and the one-pole timing of the smoother and envelope.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>

#include "Blocks.h"

using namespace fxp;

namespace {

constexpr double kTwoPi = 6.283185307179586;

// The textbook designs evaluated in double, independent of the float code.
struct Coefs {
    // a0 is kept rather than divided out, so magnitudeDb divides the full numerator by the full
    // denominator.
    double b0, b1, b2, a0, a1, a2;
};

enum class Design { Low, High, Peak, Band, Shelf };

// Applies the same clamp expected of the float code, limiting f to [10, 0.45 fs]. For example,
// 30000 Hz at 48 kHz becomes 21600 Hz.
Coefs reference(Design d, double fs, double f, double q, double dB) {
    f = std::min(std::max(f, 10.0), 0.45 * fs);
    const double w = kTwoPi * f / fs, c = std::cos(w), s = std::sin(w);
    // A is the square root of the linear gain, so dB 6 gives A of about 1.41.
    const double A = std::pow(10.0, dB / 40.0);
    double al = s / (2 * q);
    switch (d) {
        case Design::Low: return {(1 - c) / 2, 1 - c, (1 - c) / 2, 1 + al, -2 * c, 1 - al};
        case Design::High: return {(1 + c) / 2, -(1 + c), (1 + c) / 2, 1 + al, -2 * c, 1 - al};
        case Design::Peak: return {1 + al * A, -2 * c, 1 - al * A, 1 + al / A, -2 * c, 1 - al / A};
        case Design::Band: return {al, 0, -al, 1 + al, -2 * c, 1 - al};
        case Design::Shelf: {
            // The shelf ignores q and uses a fixed slope through the sqrt(2) factor.
            al = s / 2 * std::sqrt(2.0);
            const double k = 2 * std::sqrt(A) * al;
            return {A * ((A + 1) + (A - 1) * c + k), -2 * A * ((A - 1) + (A + 1) * c), A * ((A + 1) + (A - 1) * c - k),
                    (A + 1) - (A - 1) * c + k, 2 * ((A - 1) - (A + 1) * c), (A + 1) - (A - 1) * c - k};
        }
    }
    return {};
}

double magnitudeDb(const Coefs& k, double fs, double f) {
    // z stands for z^-1 = e^{-jw}, so the b1 z and b2 z z terms are the one- and two-sample
    // delays.
    const std::complex<double> z = std::polar(1.0, -kTwoPi * f / fs);
    const auto num = k.b0 + k.b1 * z + k.b2 * z * z;
    const auto den = k.a0 + k.a1 * z + k.a2 * z * z;
    return 20 * std::log10(std::abs(num / den));
}

// Measured gain of a float section on a steady sine (after its transient).
double measuredDb(Biquad bq, double fs, double f) {
    // The first half second is discarded as transient and the next full second is summed; at 48
    // kHz that is 24000 then 48000 samples.
    const int settle = static_cast<int>(fs * 0.5), len = static_cast<int>(fs);
    double sumIn = 0, sumOut = 0;
    for (int i = 0; i < settle + len; ++i) {
        const float x = static_cast<float>(std::sin(kTwoPi * f * i / fs));
        const float y = bq.process(x);
        if (i >= settle) {
            sumIn += static_cast<double>(x) * x;
            sumOut += static_cast<double>(y) * y;
        }
    }
    // Both sums span the same samples, so the energy ratio is the power gain and 10 log10 turns it
    // into dB.
    return 10 * std::log10(sumOut / sumIn);
}

} // namespace

TEST(Biquad, DesignsMatchTheTextbookResponse) {
    struct Case {
        Design d;
        double fs, f, q, dB;
    } cases[] = {
        {Design::Low, 48000, 1000, 0.707, 0}, {Design::High, 44100, 300, 1.2, 0},
        {Design::Peak, 48000, 3000, 2.0, -9}, {Design::Peak, 96000, 500, 0.7, 6},
        {Design::Band, 48000, 2000, 4.0, 0},  {Design::Shelf, 48000, 8000, 0, 6},
        {Design::Shelf, 44100, 4000, 0, -4},  {Design::Low, 48000, 30000, 0.707, 0},
        {Design::High, 48000, 60, 0.707, 0},
    };
    for (const Case& c : cases) {
        Biquad bq;
        switch (c.d) {
            case Design::Low: bq.lowpass(c.fs, c.f, c.q); break;
            case Design::High: bq.highpass(c.fs, c.f, c.q); break;
            case Design::Peak: bq.peaking(c.fs, c.f, c.q, c.dB); break;
            case Design::Band: bq.bandpass(c.fs, c.f, c.q); break;
            case Design::Shelf: bq.highShelf(c.fs, c.f, c.dB); break;
        }
        const Coefs ref = reference(c.d, c.fs, c.f, c.q, c.dB);
        // The section really runs with that response (one mid-band probe on a sine).
        if (c.f >= 100 && c.f <= 10000 && magnitudeDb(ref, c.fs, 1500.0) > -40) {
            EXPECT_NEAR(measuredDb(bq, c.fs, 1500.0), magnitudeDb(ref, c.fs, 1500.0), 0.02);
        }
        for (double probe : {100.0, 700.0, 1500.0, 4000.0, 9000.0, 15000.0}) {
            const double want = magnitudeDb(ref, c.fs, probe);
            if (want < -60) continue; // deep stop band: float round-off dominates
            // a0 is set to 1, so this passes only if the stored coefficients are already divided
            // by a0.
            const Coefs stored = {bq.b0, bq.b1, bq.b2, 1.0, bq.a1, bq.a2};
            EXPECT_NEAR(magnitudeDb(stored, c.fs, probe), want, 0.01)
                << "design " << static_cast<int>(c.d) << " f " << c.f << " probe " << probe;
        }
    }
}

// 5 Hz and 10 Hz both clamp to 10 Hz, and 30000 Hz and 21600 Hz both clamp to 0.45 x 48000, so the
// coefficients must match bit for bit.
TEST(Biquad, FrequencyIsClampedToTheDesignBand) {
    Biquad a, b, c, d;
    a.lowpass(48000, 5, 0.707);
    b.lowpass(48000, 10, 0.707);
    c.lowpass(48000, 30000, 0.707);
    d.lowpass(48000, 21600, 0.707);
    EXPECT_EQ(a.b0, b.b0);
    EXPECT_EQ(a.a1, b.a1);
    EXPECT_EQ(c.b0, d.b0);
    EXPECT_EQ(c.a2, d.a2);
}

TEST(Biquad, DecayReachesExactZero) {
    // (Sections with real or nearly real poles can instead settle into a
    // ~1e-19 cycle kept alive by flushing one state at a time: far above the
    // denormal range, so it costs nothing and is inaudible.)
    Biquad bq;
    bq.lowpass(48000, 1000, 0.707f);
    // Excites the section with 0.1 s of a ±0.9 square wave whose period is 48 samples before
    // letting it decay.
    for (int i = 0; i < 4800; ++i) bq.process(i % 48 < 24 ? 0.9f : -0.9f);
    int i = 0;
    // Feeds zeros until both states are exactly zero, capped at ten seconds; the final check shows
    // the cap was not reached.
    for (; i < 48000 * 10 && (bq.z1 != 0.0f || bq.z2 != 0.0f); ++i) bq.process(0.0f);
    EXPECT_EQ(bq.z1, 0.0f);
    EXPECT_EQ(bq.z2, 0.0f);
    EXPECT_LT(i, 48000 * 10);
}

TEST(Biquad, FourthOrderPairIsButterworth) {
    // -3 dB at the corner, -24 dB per octave well beyond it.
    LP4 lp;
    lp.design(48000, 1000);
    HP4 hp;
    hp.design(48000, 1000);
    // Adding the two sections' dB gives the cascade's gain. -3.01 dB is half power at the corner,
    // and 4000 Hz is two octaves up, so -24 dB per octave gives about -48.
    EXPECT_NEAR(measuredDb(lp.s1, 48000, 1000) + measuredDb(lp.s2, 48000, 1000), -3.01, 0.05);
    EXPECT_NEAR(measuredDb(hp.s1, 48000, 1000) + measuredDb(hp.s2, 48000, 1000), -3.01, 0.05);
    EXPECT_NEAR(measuredDb(lp.s1, 48000, 4000) + measuredDb(lp.s2, 48000, 4000), -48.2, 1.0);
}

TEST(DelayLine, TapsAndCubicReads) {
    DelayLine d;
    d.resize(5);
    // A requested length of 5 becomes an 8-slot buffer whose mask 7 wraps the index.
    EXPECT_EQ(d.buffer.size(), 8u);
    EXPECT_EQ(d.mask, 7);
    for (int v = 0; v <= 4; ++v) d.push(static_cast<float>(v));
    // After pushing 0..4, read(0) is the newest value, 4. read(1.5) falls between tap(1) = 3 and
    // tap(2) = 2, giving 2.5.
    EXPECT_EQ(d.read(0.0f), 4.0f);
    EXPECT_FLOAT_EQ(d.read(1.5f), 2.5f);
    for (int k = 0; k <= 4; ++k) {
        EXPECT_EQ(d.tap(k), static_cast<float>(4 - k));
        EXPECT_EQ(d.read(static_cast<float>(k)), d.tap(k));
    }
    // The cubic reproduces a line exactly between samples (for D >= 1; below 1
    // the newest point of the four is the unwritten slot ahead of the write
    // index, which is why owners that read before pushing keep D >= 1).
    for (float D : {1.25f, 1.75f, 2.5f}) EXPECT_NEAR(d.read(D), 4.0f - D, 1e-5f);
    d.clear();
    // clear resets the write index as well as the stored samples.
    EXPECT_EQ(d.write, 0);
    EXPECT_EQ(d.tap(0), 0.0f);
}

TEST(Allpass, ZeroCoefficientIsAPureDelay) {
    Allpass ap;
    // The impulse comes back at sample 7, so the first argument is the delay; with g at 0 there is
    // no feedback or feedforward.
    ap.resize(7, 16);
    ap.g = 0.0f;
    float out[20];
    for (int i = 0; i < 20; ++i) out[i] = ap.process(i == 0 ? 1.0f : 0.0f);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(out[i], i == 7 ? 1.0f : 0.0f) << i;
}

TEST(Allpass, FlatMagnitude) {
    Allpass ap;
    ap.resize(13, 32);
    ap.g = 0.6f;
    double eIn = 0, eOut = 0;
    for (int i = 0; i < 48000; ++i) {
        // The first 1000 samples are skipped as transient; after that, output energy must equal
        // input energy within 1 %.
        const float x = std::sin(0.37f * i) * 0.5f;
        const float y = ap.process(x);
        if (i > 1000) {
            eIn += x * x;
            eOut += y * y;
        }
    }
    EXPECT_NEAR(eOut / eIn, 1.0, 0.01);
}

TEST(Xorshift32, KnownSequenceAndRange) {
    Xorshift32 r;
    r.state = 1;
    // Seeded with 1, the first output must equal this fixed value.
    EXPECT_EQ(r.next(), 270369u);
    Xorshift32 u;
    u.state = 1;
    const float first = u.uniform();
    // uniform keeps the top 24 bits and divides by 2^24, which keeps every value in [0, 1).
    EXPECT_FLOAT_EQ(first, static_cast<float>(270369u >> 8) / 16777216.0f);
    for (int i = 0; i < 100000; ++i) {
        const float v = u.uniform();
        ASSERT_GE(v, 0.0f);
        ASSERT_LT(v, 1.0f);
    }
}

TEST(Pade, ClampOddnessAndKnownValues) {
    EXPECT_EQ(pade(0.0f), 0.0f);
    // Inputs beyond ±4.5 give the same result as ±4.5.
    EXPECT_EQ(pade(10.0f), pade(4.5f));
    EXPECT_EQ(pade(-10.0f), pade(-4.5f));
    EXPECT_NEAR(pade(3.0f), 1.0f, 1e-6f);
    EXPECT_NEAR(pade(4.5f), 1.0161f, 1e-4f);
    for (float x = 0.1f; x < 6.0f; x += 0.37f) EXPECT_EQ(pade(-x), -pade(x));
}

TEST(Smoother, ReachesSixtyThreePercentInItsTime) {
    Smoother s;
    // 10 ms at 48 kHz is 480 samples, one time constant, after which a one-pole has covered 1 -
    // 1/e of the step.
    s.setTime(48000, 10);
    s.target = 1.0f;
    for (int i = 0; i < 480; ++i) s.next();
    EXPECT_NEAR(s.cur, 1.0 - std::exp(-1.0), 1e-3);
}

TEST(Envelope, AttackAndReleaseTimes) {
    Envelope e;
    // The 1 ms attack is 48 samples and the 100 ms release is 4800 samples, each one time constant
    // of its phase.
    e.setTimes(48000, 1, 100);
    for (int i = 0; i < 48; ++i) e.process(1.0f);
    EXPECT_NEAR(e.env, 1.0 - std::exp(-1.0), 1e-3);
    const float top = e.env;
    for (int i = 0; i < 4800; ++i) e.process(0.0f);
    EXPECT_NEAR(e.env, top * std::exp(-1.0), 1e-3);
}
