#include "Mega.h"

namespace fxp {

void Mega::init(float fs) { sampleRate = fs; }

void Mega::update(const ModCtl&) {}

void Mega::process(float*, float*, int) {}

void engineClear(Mega&) {}

} // namespace fxp
