// The window backdrop: a dark gradient with three soft glows in the focused
// module's colour, eased from colour to colour, and the hairline under the
// header row.
#pragma once

#include "Ctx.h"
#include "igraphics/IControl.h"

namespace fxui {

class FXBackground : public iplug::igraphics::IControl {
public:
    // tint is the colour the backdrop starts from (its alpha is not used).
    FXBackground(const iplug::igraphics::IRECT& bounds, Ctx& ctx, iplug::igraphics::IColor tint);
    ~FXBackground() override;

    // Each drawn frame moves the tint 12 % of the way to the target.
    void Draw(iplug::igraphics::IGraphics& g) override;
    // True while the tint is still on its way to the focused module's colour.
    bool IsDirty() override;

    // The focused module's colour, or kAccent when no module is focused.
    iplug::igraphics::IColor Target() const;

    Ctx& ctx;
    // R, G, B of the eased colour; drawn opaque.
    float tint[3];

private:
    float distance(const iplug::igraphics::IColor& t) const;
};

} // namespace fxui
