// The corner grip that scales the window: three diagonal lines that brighten
// under the pointer; dragging is the kit's.
#pragma once

#include "igraphics/IControl.h"

namespace fxui {

class FXResizer : public iplug::igraphics::ICornerResizerControl {
public:
    using ICornerResizerControl::ICornerResizerControl;

    void Draw(iplug::igraphics::IGraphics& g) override;
};

} // namespace fxui
