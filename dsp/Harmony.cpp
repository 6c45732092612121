#include "Harmony.h"

namespace fxp {

void Harmony::init(float fs) { sampleRate = fs; }

void Harmony::reset() {}

void Harmony::update(const ModCtl&, int, int) {}

void Harmony::process(float*, float*, int, float) {}

} // namespace fxp
