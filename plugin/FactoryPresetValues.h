// Turning one factory preset record into parameter writes. The plug-in's
// LoadFactoryPreset and zarvelo-render's --preset both go through here, so
// both write the same values in the same order.
#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "ParamPort.h"

namespace fxplug {

// For an index in 0..41: writes every module parameter back to its default,
// then each used entry's knobs and style, then Mix, FX Bypass off and the
// solo off, and returns the preset's modules in table order (the chain the
// caller writes next). Outside 0..41 nothing is written and nullopt returned.
std::optional<std::vector<int>> WriteFactoryPresetValues(ParamPort& params, int index);

// Index of the factory preset with exactly this name, or -1.
int FindFactoryPreset(std::string_view name);

} // namespace fxplug
