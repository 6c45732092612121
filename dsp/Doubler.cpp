#include "Doubler.h"

namespace fxp {

void Doubler::init(float fs) { sampleRate = fs; }

void Doubler::update(const ModCtl&) {}

void Doubler::process(float*, float*, int) {}

void engineClear(Doubler&) {}

} // namespace fxp
