/*
 * Turns a parameter's plain value into the text shown for it. Parameters from kChainSlot1 on are
 * global and read as dB or percent. Module parameters are split into a module m and a slot k: slot
 * 4 is the style name, slot 3 a percent, and the rest map their 0..100 value through
 * module-specific formulas. Those formulas often also depend on the module's current style,
 * fetched through pv. All text goes through snprintf into a buffer of kFormatBufferSize, so text
 * longer than the buffer is cut short, never overrun.
 */
#include "FormatValue.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "ParamIds.h"
#include "Tables.h"

namespace fxui {

namespace {

// Nearest whole number, halves away from zero. The host or a broken state
// can hand us any double: NaN reads as 0 and the rest is limited first so
// that the conversion to int is always defined (far beyond every table and
// every comparison made with the result).
int RoundIndex(double v) {
    if (std::isnan(v)) return 0;
    return static_cast<int>(std::lround(std::clamp(v, -1e6, 1e6)));
}

// Keeps a style index inside the per-module tables below.
int Clamp(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

} // namespace

// 1000 Hz and above reads in kHz with one decimal (2500 gives "2.5 kHz"); below that, whole hertz
// (440.4 gives "440 Hz").
void FormatFrequency(char (&buf)[kFormatBufferSize], double hz) {
    if (hz >= 1000.0)
        std::snprintf(buf, sizeof buf, "%.1f kHz", hz / 1000.0);
    else
        std::snprintf(buf, sizeof buf, "%.0f Hz", hz);
}

std::string FormatValue(int param, double value, const ParamValue& pv) {
    // The same figures as the modules' own tables; a copy of its own, so the
    // texts do not depend on the engine's internals.
    static constexpr double maxDb[] = {24, 30, 36, 44, 38};          // DRIVE
    static constexpr double waterBase[] = {900, 480, 650};           // UNDERWATER
    static constexpr double airBase[] = {11000, 12500, 8000};        // AIR
    static constexpr double cut[] = {11000, 7000, 9000, 6000};       // LO-FI
    static constexpr float rt[][2] = {{0.3f, 1.4f}, {0.8f, 3.5f}, {1.4f, 6.0f}, {0.8f, 3.0f}};  // SPACE

    char buf[kFormatBufferSize];
    buf[0] = '\0';
    // A negative id yields an empty text.
    if (param < 0) return {};

    // Among the global parameters, only kInput and kOutput are in dB; every other one reads as a
    // percent.
    if (param >= kChainSlot1) {
        if (param == kInput || param == kOutput)
            std::snprintf(buf, sizeof buf, "%+.1f dB", value);
        else
            std::snprintf(buf, sizeof buf, "%.0f%%", value);
        return buf;
    }

    // A module parameter's id is m x kParamsPerModule + k.
    const int m = param / kParamsPerModule;
    const int k = param % kParamsPerModule;
    const fxp::ModuleInfo& info = fxp::Mods().m[m];
    // The style comes from pv, so the texts follow the module's current style.
    const int s = RoundIndex(pv(styleParam(m)));

    if (k == 4) {
        // The style value is held to 0..styleCount - 1 before indexing the names.
        const int n = std::max(std::min(RoundIndex(value), info.styleCount - 1), 0);
        return info.styleName[n];
    }
    if (k == 3) {
        std::snprintf(buf, sizeof buf, "%.0f%%", value);
        return buf;
    }

    // p maps the 0..100 value to 0..1: 50 gives 0.5.
    const double p = value / 100.0;
    // Both helpers write into buf, which the function returns at its end.
    auto out = [&buf](const char* fmt, auto... args) { std::snprintf(buf, sizeof buf, fmt, args...); };
    auto hz = [&buf](double x) { FormatFrequency(buf, x); };

    switch (m) {
    case fxp::kPhone:
        // Centred at 50: a value of 100 gives "+0.7 oct".
        if (k == 0) out("%+.1f oct", (p - 0.5) * 1.4);
        else if (k == 1) out("%.1f:1", 1.5 + 7 * p);
        else out("+%.0f dB", 4 + 22 * p);
        break;
    case fxp::kDrive:
        // A value of 0 gives 3500 Hz, and 100 gives 3500 x 2^2.4, about "18.5 kHz".
        if (k == 0) hz(3500 * std::pow(2.0, 2.4 * p));
        else if (k == 1) out("+%.0f dB", 2 + maxDb[Clamp(s, 0, 4)] * p);
        else out("+%.1f dB", s == 0 ? p * 6 : p * 10);
        break;
    case fxp::kWater:
        if (k == 0) {
            const double muffle = pv(moduleParam(fxp::kWater, 1));
            // The frequency also reads the module's slot 1 (muffle): with both at 50 and style 0,
            // it is exactly 900 Hz.
            hz(waterBase[Clamp(s, 0, 2)] * std::pow(2.0, 2.2 * (0.5 - p)) *
               std::pow(2.0, -1.2 * (muffle / 100 - 0.5)));
        } else if (k == 1) {
            out("Q %.1f", s == 2 ? 0.75 + p * 0.8 : 0.75 + p * 2.4);
        } else if (s == 2) {
            out("room %.0f%%", 25 + 50 * p);
        } else {
            out("%.1f ms", s == 1 ? p * 2.2 : p * 1.2);
        }
        break;
    case fxp::kAir:
        // A value of 50 gives the style's base frequency exactly.
        if (k == 0) hz(airBase[Clamp(s, 0, 2)] * std::pow(2.0, 1.3 * (p - 0.5)));
        else if (k == 1) out("+%.1f dB", s == 1 ? p * 18 : p * 15);
        else out("%.0f%%", value);
        break;
    case fxp::kWidth:
        if (k == 0) out("%+.1f dB", (p - 0.5) * 12);
        else if (k == 1) out("%.0f%% wide", 2 * value);
        else hz(40 * std::pow(7.5, p));
        break;
    case fxp::kHarmony:
        if (k == 0) out("%+.1f dB", (p - 0.5) * 20);
        else if (k == 1) out("%.0f%%", value);
        else out("+-%.0f cents", 12 * p);
        break;
    case fxp::kMega:
        if (k == 0) out("%+.1f oct", (p - 0.5) * 1.2);
        else if (k == 1) out("+%.0f dB", s == 1 ? 3 + 14 * p : 3 + 26 * p);
        else out("+%.1f dB", s == 1 ? 3 + 6 * p : 6 + 6 * p);
        break;
    case fxp::kLoFi:
        if (k == 0) {
            hz(cut[Clamp(s, 0, 3)] * std::pow(2.0, 2 * (p - 0.5)));
        } else if (k == 1) {
            // The delay per unit of p depends on the style: 0.2, 2.2, or 1.2 for the others.
            const double f = s == 2 ? 0.2 : s == 3 ? 2.2 : 1.2;
            out("%.1f ms", 2 * p * f);
        } else if (s == 1) {
            out("%.1f clicks/s", 0.5 + 6 * p);
        } else if (s == 2) {
            // Bit depth falls from 10 at 0 to 4 at 100.
            out("%.0f bit", 10 - 6 * p);
        } else {
            out("+%.0f dB", 3 + 12 * p);
        }
        break;
    case fxp::kDoubler:
        if (k == 0) {
            const double f = std::pow(2.0, 2 * (p - 0.5));
            // Both delays share one factor: 9.4 / 23.7 ms at 50, doubled at 100, halved at 0.
            out("%.1f / %.1f ms", 9.4 * f, 23.7 * f);
        } else if (k == 1) {
            out("+-%.1f cents", 24 * p);
        } else {
            out("%.0f%%", value);
        }
        break;
    case fxp::kSpace:
        if (k == 0) {
            out("%+.1f dB", (p - 0.5) * 8);
        } else if (k == 1) {
            // Each style has its own low and high decay time: style 0 at 100 gives "1.4 s".
            const float* r = rt[Clamp(s, 0, 3)];
            const float span = r[1] - r[0];
            out("%.1f s", static_cast<double>(r[0]) + static_cast<double>(span) * p);
        } else {
            out("%.0f%%", value);
        }
        break;
    case fxp::kClarity:
        if (k == 0) {
            // The amount is the distance from the centre x 200: p = 0.2 gives "low 60%", and
            // 0.45..0.55 reads "even".
            const double amount = 200 * std::abs(p - 0.5);
            if (p < 0.45) out("low %.0f%%", amount);
            else if (p > 0.55) out("high %.0f%%", amount);
            else out("%s", "even");
        } else if (k == 1) {
            out("max -%.0f dB", 1 + 11 * p);
        } else {
            out("spike > %.1f dB", 6 - 4.5 * p);
        }
        break;
    case fxp::kRider:
        if (k == 0) out("%+.1f dB", (p - 0.5) * 12);
        else if (k == 1) out("%.0f ms", 1000 * (0.5 * (1 - p) + (s == 1 ? 0.04 : 0.12)));
        else out("+-%.0f dB", 3 + 12 * p);
        break;
    // A module without a case returns the empty text set at the start.
    default:
        break;
    }
    return buf;
}

} // namespace fxui
