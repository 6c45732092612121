#include "Layout.h"

#include "Zarvelo.h"
#include "igraphics/IGraphics.h"

namespace fxui {

// Placeholder until the layout is built.
void BuildLayout(Zarvelo&, iplug::igraphics::IGraphics*) {}

} // namespace fxui
