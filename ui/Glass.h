// The translucent glass look shared by every panel, card and bar.
#pragma once

#include "igraphics/IGraphics.h"

namespace fxui {

// Paints the glass into the rounded rectangle r: a dark vertical body, a
// glow of tint from the upper left when tint is given and amount > 0, and
// a light rim. Leaves no path behind.
void DrawGlass(iplug::igraphics::IGraphics& g, const iplug::igraphics::IRECT& r, float radius,
               const iplug::igraphics::IColor* tint, float amount);

} // namespace fxui
