#include "FormatValue.h"

namespace fxui {

// Placeholder until the formatting is written.
std::string FormatValue(int, double, const ParamValue&) { return {}; }

} // namespace fxui
