#include "Water.h"

namespace fxp {

void Water::init(float fs) { sampleRate = fs; }

void Water::update(const ModCtl&) {}

void Water::process(float*, float*, int) {}

void engineClear(Water&) {}

} // namespace fxp
