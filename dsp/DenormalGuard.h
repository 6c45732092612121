// Scoped flush-to-zero / denormals-are-zero for the audio thread: saves the
// SSE control word, sets FTZ and DAZ, restores the saved word on every exit.
#pragma once

#include <xmmintrin.h>

namespace fxp {

inline constexpr unsigned kMxcsrFtz = 0x8000;
inline constexpr unsigned kMxcsrDaz = 0x0040;

class DenormalGuard {
public:
    DenormalGuard() : saved(_mm_getcsr()) { _mm_setcsr(saved | kMxcsrFtz | kMxcsrDaz); }
    ~DenormalGuard() { _mm_setcsr(saved); }
    DenormalGuard(const DenormalGuard&) = delete;
    DenormalGuard& operator=(const DenormalGuard&) = delete;

private:
    unsigned saved;
};

inline bool flushToZeroOn() { return (_mm_getcsr() & kMxcsrFtz) != 0; }

} // namespace fxp
