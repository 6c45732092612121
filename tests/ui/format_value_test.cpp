// The knob texts: every module's three character knobs at both ends and the
// middle in the styles that change them, the edge cases of the formulas, and
// values no knob can send (non-finite, far out of range) that must still give
// a defined, bounded text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "FormatValue.h"
#include "ParamIds.h"

namespace {

using fxui::FormatValue;
using fxui::ParamValue;

// An accessor over a plain array of plain values, counting its reads.
struct Params {
    // Indexed by parameter id and zero-initialised, so any parameter not set reads 0.
    double v[kNumParams] = {};
    // It is mutable so that the const Accessor can count its reads.
    mutable int reads = 0;
    ParamValue Accessor() const {
        // The lambda captures this, so the Params has to outlive every call made through the
        // accessor.
        return ParamValue{[this](int i) {
            ++reads;
            return v[i];
        }};
    }
};

// style is the style of param's module; the parameters after the modules
// (and the ids out of range the edge cases try) have none to set.
std::string Format(int param, double value, double style, double muffle = 50) {
    Params p;
    // param / kParamsPerModule gives the module. The range check keeps ids such as -1 and 90, or
    // those from kChainSlot1 onward, from writing a style.
    if (param >= 0 && param < kChainSlot1) p.v[styleParam(param / kParamsPerModule)] = style;
    // MUFFLE, module 2's knob 1, is set on every call. Only module 2's DEPTH reads it, and 50 is
    // the value the reference table assumes.
    p.v[moduleParam(2, 1)] = muffle;
    return FormatValue(param, value, p.Accessor());
}

// Reference texts worked out from the formulas independently of this code.
struct KnobRow {
    int module, knob, style;
    const char* text[3];  // at 0, 50, 100
};

// Each row is one knob under one style. For example, module 2 knob 0 in style 0 at 50, with MUFFLE
// at 50, reads "900 Hz".
const KnobRow kKnobRows[] = {
    {0, 0, 0, {"-0.7 oct", "+0.0 oct", "+0.7 oct"}},
    {0, 1, 0, {"1.5:1", "5.0:1", "8.5:1"}},
    {0, 2, 0, {"+4 dB", "+15 dB", "+26 dB"}},
    {1, 0, 0, {"3.5 kHz", "8.0 kHz", "18.5 kHz"}},
    {1, 1, 0, {"+2 dB", "+14 dB", "+26 dB"}},
    {1, 1, 1, {"+2 dB", "+17 dB", "+32 dB"}},
    {1, 1, 2, {"+2 dB", "+20 dB", "+38 dB"}},
    {1, 1, 3, {"+2 dB", "+24 dB", "+46 dB"}},
    {1, 1, 4, {"+2 dB", "+21 dB", "+40 dB"}},
    {1, 2, 0, {"+0.0 dB", "+3.0 dB", "+6.0 dB"}},
    {1, 2, 1, {"+0.0 dB", "+5.0 dB", "+10.0 dB"}},
    {1, 2, 2, {"+0.0 dB", "+5.0 dB", "+10.0 dB"}},
    {1, 2, 3, {"+0.0 dB", "+5.0 dB", "+10.0 dB"}},
    {1, 2, 4, {"+0.0 dB", "+5.0 dB", "+10.0 dB"}},
    {2, 0, 0, {"1.9 kHz", "900 Hz", "420 Hz"}},
    {2, 0, 1, {"1.0 kHz", "480 Hz", "224 Hz"}},
    {2, 0, 2, {"1.4 kHz", "650 Hz", "303 Hz"}},
    {2, 1, 0, {"Q 0.8", "Q 1.9", "Q 3.1"}},
    {2, 1, 1, {"Q 0.8", "Q 1.9", "Q 3.1"}},
    {2, 1, 2, {"Q 0.8", "Q 1.1", "Q 1.6"}},
    {2, 2, 0, {"0.0 ms", "0.6 ms", "1.2 ms"}},
    {2, 2, 1, {"0.0 ms", "1.1 ms", "2.2 ms"}},
    {2, 2, 2, {"room 25%", "room 50%", "room 75%"}},
    {3, 0, 0, {"7.0 kHz", "11.0 kHz", "17.3 kHz"}},
    {3, 0, 1, {"8.0 kHz", "12.5 kHz", "19.6 kHz"}},
    {3, 0, 2, {"5.1 kHz", "8.0 kHz", "12.6 kHz"}},
    {3, 1, 0, {"+0.0 dB", "+7.5 dB", "+15.0 dB"}},
    {3, 1, 1, {"+0.0 dB", "+9.0 dB", "+18.0 dB"}},
    {3, 1, 2, {"+0.0 dB", "+7.5 dB", "+15.0 dB"}},
    {3, 2, 0, {"0%", "50%", "100%"}},
    {4, 0, 0, {"-6.0 dB", "+0.0 dB", "+6.0 dB"}},
    {4, 1, 0, {"0% wide", "100% wide", "200% wide"}},
    {4, 2, 0, {"40 Hz", "110 Hz", "300 Hz"}},
    {5, 0, 0, {"-10.0 dB", "+0.0 dB", "+10.0 dB"}},
    {5, 1, 0, {"0%", "50%", "100%"}},
    {5, 2, 0, {"+-0 cents", "+-6 cents", "+-12 cents"}},
    {6, 0, 0, {"-0.6 oct", "+0.0 oct", "+0.6 oct"}},
    {6, 1, 0, {"+3 dB", "+16 dB", "+29 dB"}},
    {6, 1, 1, {"+3 dB", "+10 dB", "+17 dB"}},
    {6, 1, 2, {"+3 dB", "+16 dB", "+29 dB"}},
    {6, 2, 0, {"+6.0 dB", "+9.0 dB", "+12.0 dB"}},
    {6, 2, 1, {"+3.0 dB", "+6.0 dB", "+9.0 dB"}},
    {6, 2, 2, {"+6.0 dB", "+9.0 dB", "+12.0 dB"}},
    {7, 0, 0, {"5.5 kHz", "11.0 kHz", "22.0 kHz"}},
    {7, 0, 1, {"3.5 kHz", "7.0 kHz", "14.0 kHz"}},
    {7, 0, 2, {"4.5 kHz", "9.0 kHz", "18.0 kHz"}},
    {7, 0, 3, {"3.0 kHz", "6.0 kHz", "12.0 kHz"}},
    {7, 1, 0, {"0.0 ms", "1.2 ms", "2.4 ms"}},
    {7, 1, 1, {"0.0 ms", "1.2 ms", "2.4 ms"}},
    {7, 1, 2, {"0.0 ms", "0.2 ms", "0.4 ms"}},
    {7, 1, 3, {"0.0 ms", "2.2 ms", "4.4 ms"}},
    {7, 2, 0, {"+3 dB", "+9 dB", "+15 dB"}},
    {7, 2, 1, {"0.5 clicks/s", "3.5 clicks/s", "6.5 clicks/s"}},
    {7, 2, 2, {"10 bit", "7 bit", "4 bit"}},
    {7, 2, 3, {"+3 dB", "+9 dB", "+15 dB"}},
    {8, 0, 0, {"4.7 / 11.8 ms", "9.4 / 23.7 ms", "18.8 / 47.4 ms"}},
    {8, 1, 0, {"+-0.0 cents", "+-12.0 cents", "+-24.0 cents"}},
    {8, 2, 0, {"0%", "50%", "100%"}},
    {9, 0, 0, {"-4.0 dB", "+0.0 dB", "+4.0 dB"}},
    {9, 1, 0, {"0.3 s", "0.8 s", "1.4 s"}},
    {9, 1, 1, {"0.8 s", "2.2 s", "3.5 s"}},
    {9, 1, 2, {"1.4 s", "3.7 s", "6.0 s"}},
    {9, 1, 3, {"0.8 s", "1.9 s", "3.0 s"}},
    {9, 2, 0, {"0%", "50%", "100%"}},
    {10, 0, 0, {"low 100%", "even", "high 100%"}},
    {10, 1, 0, {"max -1 dB", "max -6 dB", "max -12 dB"}},
    {10, 2, 0, {"spike > 6.0 dB", "spike > 3.8 dB", "spike > 1.5 dB"}},
    {11, 0, 0, {"-6.0 dB", "+0.0 dB", "+6.0 dB"}},
    {11, 1, 0, {"620 ms", "370 ms", "120 ms"}},
    {11, 1, 1, {"540 ms", "290 ms", "40 ms"}},
    {11, 1, 2, {"620 ms", "370 ms", "120 ms"}},
    {11, 2, 0, {"+-3 dB", "+-9 dB", "+-15 dB"}},
};

TEST(FormatValue, EveryModuleKnobAtZeroHalfAndFull) {
    const double values[3] = {0, 50, 100};
    // Every row is checked at the three knob positions, and a failure names the row and the value.
    for (const KnobRow& r : kKnobRows)
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Format(moduleParam(r.module, r.knob), values[i], r.style), r.text[i])
                << "module " << r.module << " knob " << r.knob << " style " << r.style << " at " << values[i];
}

TEST(FormatValue, EdgeCases) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        int param;
        double value, style, muffle;
        const char* text;
    };
    // Ids that are not module knobs have no formula of their own: kInput and kOutput print as dB,
    // and the others, including an id like 90 past the named ones, print as a plain percent. The
    // id -1 gives an empty text.
    const Case cases[] = {
        {kInput, 0, 0, 50, "+0.0 dB"},
        {kOutput, -24, 0, 50, "-24.0 dB"},
        {kMix, 100, 0, 50, "100%"},
        {kFxBypass, 1, 0, 50, "1%"},
        {kChainSlot1, 3, 0, 50, "3%"},
        {kSoloEffect, 12, 0, 50, "12%"},
        {90, 7, 0, 50, "7%"},
        {moduleParam(0, 0), 50, 0, 50, "+0.0 oct"},
        {moduleParam(0, 1), 100, 0, 50, "8.5:1"},
        {moduleParam(1, 1), 100, 3, 50, "+46 dB"},
        {moduleParam(1, 0), 0, 0, 50, "3.5 kHz"},
        {moduleParam(1, 0), 100, 0, 50, "18.5 kHz"},
        {moduleParam(2, 0), 50, 0, 50, "900 Hz"},
        {moduleParam(2, 0), 50, 0, 100, "594 Hz"},
        // Beyond the style table: the last entry, and the factor of every
        // style but the first.
        {moduleParam(1, 1), 100, 7, 50, "+40 dB"},
        {moduleParam(1, 2), 100, 7, 50, "+10.0 dB"},
        {moduleParam(1, 1), 100, -3, 50, "+26 dB"},
        {moduleParam(10, 0), 45, 0, 50, "even"},
        {moduleParam(10, 0), 55, 0, 50, "even"},
        {moduleParam(10, 0), 44, 0, 50, "low 12%"},
        {moduleParam(10, 0), 0, 0, 50, "low 100%"},
        {moduleParam(10, 0), 100, 0, 50, "high 100%"},
        {moduleParam(7, 2), 50, 0, 50, "+9 dB"},
        {moduleParam(7, 2), 50, 1, 50, "3.5 clicks/s"},
        {moduleParam(7, 2), 50, 2, 50, "7 bit"},
        {moduleParam(8, 0), 50, 0, 50, "9.4 / 23.7 ms"},
        {moduleParam(9, 1), 50, 0, 50, "0.8 s"},
        {moduleParam(11, 1), 50, 0, 50, "370 ms"},
        // Styles are read rounded half away from zero.
        {moduleParam(11, 1), 50, 0.5, 50, "290 ms"},
        {moduleParam(11, 1), 50, 1.49, 50, "290 ms"},
        {moduleParam(11, 1), 50, -0.5, 50, "370 ms"},
        // The style parameter formats its own value as a style name.
        {styleParam(5), 6, 0, 50, "CHOIR"},
        {styleParam(5), 9, 0, 50, "CHOIR"},
        {styleParam(5), -1, 0, 50, "3RD UP"},
        {styleParam(5), 1.5, 0, 50, "3RD + OCT DN"},
        {styleParam(9), 1, 0, 50, "PLATE"},
        {moduleParam(5, 3), 45, 0, 50, "45%"},
        // Values no knob sends: defined texts, never an undefined conversion.
        {styleParam(5), nan, 0, 50, "3RD UP"},
        {styleParam(5), inf, 0, 50, "CHOIR"},
        {styleParam(5), -inf, 0, 50, "3RD UP"},
        {styleParam(5), 1e300, 0, 50, "CHOIR"},
        {moduleParam(1, 1), 100, nan, 50, "+26 dB"},
        {moduleParam(1, 1), 100, inf, 50, "+40 dB"},
        {moduleParam(1, 1), 100, -inf, 50, "+26 dB"},
        {moduleParam(1, 1), 100, 3e9, 50, "+40 dB"},
        {moduleParam(1, 2), 100, nan, 50, "+6.0 dB"},
        {kInput, inf, 0, 50, "+inf dB"},
        {moduleParam(4, 1), nan, 0, 50, "nan% wide"},
        {-1, 50, 0, 50, ""},
    };
    // Each case builds a fresh Params, so styles and MUFFLE never carry over from the case before.
    for (const Case& c : cases)
        EXPECT_EQ(Format(c.param, c.value, c.style, c.muffle), c.text) << c.param << " at " << c.value;
}

// Below 1000 Hz a value prints as whole hertz, so 999.6 rounds to "1000 Hz" rather than switching
// to kHz. The switch to kHz depends on the unrounded value.
TEST(FormatValue, FrequencySwitchTestsTheValueBeforeRounding) {
    const struct {
        double hz;
        const char* text;
    } cases[] = {{999.4, "999 Hz"}, {999.6, "1000 Hz"}, {1000, "1.0 kHz"}, {1049.9, "1.0 kHz"},
                 {1050.1, "1.1 kHz"}, {40, "40 Hz"}, {18473.2, "18.5 kHz"}};
    for (const auto& c : cases) {
        // The buffer is exactly kFormatBufferSize long, as FormatFrequency expects.
        char buf[fxui::kFormatBufferSize];
        fxui::FormatFrequency(buf, c.hz);
        EXPECT_STREQ(buf, c.text) << c.hz;
    }
}

TEST(FormatValue, LongTextsAreCutToTheBuffer) {
    // As a percent, 1e300 prints far more digits than fit, and the text is cut to the buffer less
    // its terminator.
    const std::string text = Format(kMix, 1e300, 0);
    EXPECT_EQ(text.size(), fxui::kFormatBufferSize - 1);
    EXPECT_EQ(text.substr(0, 2), "10");
}

TEST(FormatValue, UnboundAccessorReadsEveryStyleAsZero) {
    // A default-constructed ParamValue has no function bound to it.
    const ParamValue unbound;
    EXPECT_EQ(FormatValue(moduleParam(1, 2), 100, unbound), "+6.0 dB");
    EXPECT_EQ(FormatValue(moduleParam(7, 2), 50, unbound), "+9 dB");
    EXPECT_EQ(FormatValue(moduleParam(9, 1), 50, unbound), "0.8 s");
    // MUFFLE reads 0 too: DEPTH at 50 is 900 Hz raised by 0.6 octave.
    EXPECT_EQ(FormatValue(moduleParam(2, 0), 50, unbound), "1.4 kHz");
}

TEST(FormatValue, ReadsTheStyleOnceAndMuffleOnlyForDepth) {
    struct Case {
        int param;
        int reads;
    };
    // DEPTH (module 2, knob 0) is the one knob that reads two values, its style and MUFFLE. Every
    // other module parameter reads once, and ids outside the modules read nothing.
    const Case cases[] = {{moduleParam(2, 0), 2}, {moduleParam(2, 1), 1}, {moduleParam(2, 2), 1},
                          {moduleParam(0, 0), 1}, {styleParam(3), 1},      {moduleParam(8, 3), 1},
                          {kInput, 0},            {kMix, 0},               {kChainSlot1, 0}};
    for (const Case& c : cases) {
        Params p;
        FormatValue(c.param, 50, p.Accessor());
        EXPECT_EQ(p.reads, c.reads) << c.param;
    }
}

// Two accessors in turn give different texts for the same DEPTH value, so nothing about MUFFLE is
// cached between calls.
TEST(FormatValue, DepthFollowsTheMuffleOfItsOwnAccessor) {
    Params a, b;
    a.v[moduleParam(2, 1)] = 50;
    b.v[moduleParam(2, 1)] = 100;
    EXPECT_EQ(FormatValue(moduleParam(2, 0), 50, a.Accessor()), "900 Hz");
    EXPECT_EQ(FormatValue(moduleParam(2, 0), 50, b.Accessor()), "594 Hz");
}

} // namespace
