#include "Rider.h"

namespace fxp {

void Rider::process(float*, float*, int) {}

void enginePrepare(Rider& m, float fs) { m.sampleRate = fs; }

void engineClear(Rider&) {}

} // namespace fxp
