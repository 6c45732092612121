// The short text a knob shows for its parameter's value, in the unit the
// effect behind the knob really uses.
#pragma once

#include <string>

#include "Ctx.h"

namespace fxui {

// param 0..74, value its plain value; other parameters (the module's style,
// UNDERWATER's MUFFLE) are read through pv.
std::string FormatValue(int param, double value, const ParamValue& pv);

} // namespace fxui
