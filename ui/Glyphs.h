// The small drawn icon of each effect module.
#pragma once

#include "igraphics/IGraphics.h"

namespace fxui {

// Draws module's glyph centred at cx, cy with size s; any id outside 0..11
// draws the default glyph. The animated glyphs (AIR, RIDER) take their pose
// from the steady clock.
void DrawGlyph(iplug::igraphics::IGraphics& g, int module, float cx, float cy, float s,
               const iplug::igraphics::IColor& colour);

// The same at a given time in seconds of the steady clock (SteadySeconds).
void DrawGlyph(iplug::igraphics::IGraphics& g, int module, float cx, float cy, float s,
               const iplug::igraphics::IColor& colour, double seconds);

} // namespace fxui
