// The small drawn icon of each effect module.
#pragma once

#include "igraphics/IGraphics.h"

namespace fxui {

// Draws module's glyph centred at cx, cy with size s; any id outside 0..11
// draws the default glyph.
void DrawGlyph(iplug::igraphics::IGraphics& g, int module, float cx, float cy, float s,
               const iplug::igraphics::IColor& colour);

} // namespace fxui
