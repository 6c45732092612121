// Drawn over the whole editor while a module is dragged out of the effect
// grid: a ghost card under the pointer, the chain strip's drop highlight when
// the pointer is over it, and a one-line hint. It takes no mouse events.
#pragma once

#include "Ctx.h"
#include "igraphics/IControl.h"

namespace fxui {

class FXDragOverlay final : public iplug::igraphics::IControl {
public:
    FXDragOverlay(const iplug::igraphics::IRECT& bounds, Ctx& ctx);

    void Draw(iplug::igraphics::IGraphics& g) override;
    // Dirty on every frame of a drag and on one more after it, which repaints
    // the window without the ghost.
    bool IsDirty() override;

    Ctx& ctx;
    bool wasDragging = false;
};

} // namespace fxui
