#include "Width.h"

namespace fxp {

void Width::init(float fs) { sampleRate = fs; }

void Width::reset() {}

void Width::update(const ModCtl&) {}

void Width::process(float*, float*, int) {}

} // namespace fxp
