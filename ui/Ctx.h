// What the controls of one open editor share: callbacks on the plug-in that
// owns the editor, the drag state of the effect grid and the chain drop area;
// and the parameter-value accessor that value formatting reads through.
#pragma once

#include <functional>

#include "igraphics/IGraphicsStructs.h"

namespace fxui {

struct Ctx {
    // The module whose panel is shown (negative: none).
    std::function<int()> focused;
    std::function<void(int m)> showModule;
    std::function<bool(int m)> inChain;
    // Module in chain slot s; -1 for an empty slot and for any s outside 0..7.
    std::function<int(int s)> slotModule;
    std::function<int()> chainCount;
    // -1 when the whole chain plays.
    std::function<int()> soloModule;
    // Module being dragged out of the effect grid, -1 for none.
    int dragModule = -1;
    struct {
        float x = 0, y = 0;
    } dragPos;
    iplug::igraphics::IRECT chainRect;
};

// A parameter's current plain value by index; an unbound accessor reads 0.
struct ParamValue {
    std::function<double(int)> fn;
    double operator()(int param) const { return fn ? fn(param) : 0.0; }
};

} // namespace fxui
