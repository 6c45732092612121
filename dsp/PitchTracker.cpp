#include "PitchTracker.h"

namespace fxp {

void PitchTracker::init(float fs) { sampleRate = fs; }

bool PitchTracker::push(float, int64_t) { return false; }

} // namespace fxp
