#include "Phone.h"

namespace fxp {

void Phone::update(const ModCtl&) {}

void Phone::process(float*, float*, int) {}

void enginePrepare(Phone& m, float fs) { m.sampleRate = fs; }

void engineClear(Phone&) {}

} // namespace fxp
