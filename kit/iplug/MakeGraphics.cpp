#include "IGraphics.h"

namespace iplug::igraphics {

// No drawing layer is linked into this build, so the plug-in offers no view.
IGraphics* MakeGraphics(IPlugVST3&, int, int, int, float) { return nullptr; }

} // namespace iplug::igraphics
