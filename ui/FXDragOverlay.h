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
    // Only where the ghost, its hint and the drop highlight were drawn last
    // frame and will be drawn now: a drag then repaints a few small areas
    // instead of the whole window, and looks the same.
    iplug::igraphics::IRECT DirtyArea() override;

    Ctx& ctx;
    bool wasDragging = false;
    // What the last frame's drawing covered.
    iplug::igraphics::IRECT lastArea;

private:
    iplug::igraphics::IRECT currentArea() const;
};

} // namespace fxui
