#include "KeyDetect.h"

namespace fxp {

void KeyDetect::init(float fs) {
    sampleRate = fs;
    tracker.init(fs);
    restart();
}

void KeyDetect::restart() {
    seconds = 0;
    progress.store(0.0f, std::memory_order_release);
    confidence.store(0.0f, std::memory_order_release);
    chordTrack.store(false, std::memory_order_release);
    tunedVocal.store(false, std::memory_order_release);
    state.store(kListening, std::memory_order_release);
}

void KeyDetect::feed(const float*, const float*, int) {}

void KeyDetect::addChord(int, int, double) {}

} // namespace fxp
