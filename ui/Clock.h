// The editor's time base for animations and the detection start: the steady
// clock in seconds, the same scale in which the plug-in records the start of
// a key detection.
#pragma once

#include <chrono>

namespace fxui {

inline double SteadySeconds() {
    const auto ns =
        std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch());
    return static_cast<double>(ns.count()) / 1e9;
}

} // namespace fxui
