// The glass of the module panel at the right, tinted by the focused module,
// with its glyph, name, description and the caption above its style pills.
#pragma once

#include "Ctx.h"
#include "igraphics/IControl.h"

namespace fxui {

class FXPanelHeader : public iplug::igraphics::IControl {
public:
    FXPanelHeader(const iplug::igraphics::IRECT& bounds, Ctx& ctx);
    ~FXPanelHeader() override;

    void Draw(iplug::igraphics::IGraphics& g) override;
    // True once for every change of the focused module.
    bool IsDirty() override;

    Ctx& ctx;
    // The focus the last poll saw; -2 so that the first poll draws.
    int lastFocus = -2;
};

} // namespace fxui
