#include "MakeGraphics.h"

#include "IGraphics.h"

namespace iplug::igraphics {

IGraphics* MakeGraphics(IEditorDelegate& delegate, int width, int height, int fps, float scale) {
    return new IGraphics(&delegate, width, height, fps, scale);
}

} // namespace iplug::igraphics
