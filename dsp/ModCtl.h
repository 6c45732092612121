// What a module's update receives: its first three knobs as 0..1 and its
// style index, rounded but not clamped (each module clamps where it indexes).
#pragma once

#include <cmath>

namespace fxp {

struct ModCtl {
    float k0 = 0;
    float k1 = 0;
    float k2 = 0;
    int style = 0;
};

// A module redesigns only when its style changed or a knob moved by at least
// this much since its last redesign (lastStyle = -1 forces the next one).
inline constexpr float kRedesignStep = 0.001f;

// True when ctl asks for what the last redesign was made for.
inline bool sameSettings(const ModCtl& ctl, int lastStyle, const float (&lastK)[3]) {
    return ctl.style == lastStyle && std::fabs(ctl.k0 - lastK[0]) < kRedesignStep &&
           std::fabs(ctl.k1 - lastK[1]) < kRedesignStep && std::fabs(ctl.k2 - lastK[2]) < kRedesignStep;
}

} // namespace fxp
