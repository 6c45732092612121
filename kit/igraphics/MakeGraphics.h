// Creates the drawing context of a new editor for a plug-in.
#pragma once

namespace iplug {
class IEditorDelegate;
}

namespace iplug::igraphics {

class IGraphics;

// A drawing context of width x height design units, redrawn at most fps
// times a second, at the given draw scale; the caller owns it.
IGraphics* MakeGraphics(IEditorDelegate& delegate, int width, int height, int fps, float scale);

} // namespace iplug::igraphics
