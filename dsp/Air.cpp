#include "Air.h"

namespace fxp {

void Air::update(const ModCtl&) {}

void Air::process(float*, float*, int) {}

void enginePrepare(Air& m, float fs) { m.sampleRate = fs; }

void engineClear(Air&) {}

} // namespace fxp
