#include "Drive.h"

namespace fxp {

void Drive::init(float fs) { sampleRate = fs; }

void Drive::reset() {}

void Drive::update(const ModCtl&) {}

void Drive::process(float*, float*, int) {}

} // namespace fxp
