// The kit's drawn menu and text field in the editor's palette: dark glass,
// bright and mid text, the accent as highlight.
#pragma once

#include "igraphics/IGraphics.h"

namespace fxui {

void ApplyPopupStyle(iplug::igraphics::IGraphics& g);

} // namespace fxui
