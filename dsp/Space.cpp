#include "Space.h"

namespace fxp {

void Space::init(float fs) { sampleRate = fs; }

void Space::reset() {}

void Space::update(const ModCtl&) {}

void Space::process(float*, float*, int) {}

} // namespace fxp
