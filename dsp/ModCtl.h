// What a module's update receives: its first three knobs as 0..1 and its
// style index, rounded but not clamped (each module clamps where it indexes).
#pragma once

namespace fxp {

struct ModCtl {
    float k0 = 0;
    float k1 = 0;
    float k2 = 0;
    int style = 0;
};

} // namespace fxp
