// The short text a knob shows for its parameter's value, in the unit the
// effect behind the knob really uses.
#pragma once

#include <cstddef>
#include <string>

#include "Ctx.h"

namespace fxui {

// Every text is cut to fit this buffer (at most 47 characters).
inline constexpr std::size_t kFormatBufferSize = 48;

// param 0..74, value its plain value; other parameters (the module's style,
// UNDERWATER's MUFFLE) are read through pv. A negative index gives "".
std::string FormatValue(int param, double value, const ParamValue& pv);

// A frequency in Hz as "%.0f Hz", or "%.1f kHz" from 1000 Hz up; the switch
// tests the value before it is rounded, so 999.6 Hz reads "1000 Hz".
void FormatFrequency(char (&buf)[kFormatBufferSize], double hz);

} // namespace fxui
