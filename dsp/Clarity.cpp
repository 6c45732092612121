#include "Clarity.h"

namespace fxp {

void Clarity::init(float fs) { sampleRate = fs; }

void Clarity::reset() {}

void Clarity::update(const ModCtl&) {}

void Clarity::process(float*, float*, int) {}

} // namespace fxp
