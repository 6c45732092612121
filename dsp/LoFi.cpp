#include "LoFi.h"

namespace fxp {

void LoFi::init(float fs) { sampleRate = fs; }

void LoFi::update(const ModCtl&) {}

void LoFi::process(float*, float*, int) {}

void engineClear(LoFi&) {}

} // namespace fxp
