#include "Glyphs.h"

namespace fxui {

// Placeholder until the glyphs are drawn.
void DrawGlyph(iplug::igraphics::IGraphics&, int, float, float, float, const iplug::igraphics::IColor&) {}

} // namespace fxui
