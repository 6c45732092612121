// A drawing context with no window: it draws with the Cairo renderer, the
// same code as the window's, into an image of its design size times its
// total scale, and writes that image as PNG. Snapshots, benchmarks and the
// comparison with a grabbed window use it.
#pragma once

#include "CairoBackend.h"
#include "IGraphics.h"

namespace iplug::igraphics {

class IGraphicsHeadless final : public IGraphics {
public:
    IGraphicsHeadless(IEditorDelegate* delegate, int width, int height, int fps, float scale = 1.0f);
    ~IGraphicsHeadless() override;

    // One frame as the window runs it (only what is dirty is redrawn).
    IRECT Frame();
    // Everything, now.
    void Render();
    bool WritePNG(const char* path) { return mRenderer.WritePNG(path); }
    CairoBackend& Renderer() { return mRenderer; }

private:
    // Keeps the image at the design size times the total scale; a new
    // image starts blank, so everything is redrawn into it.
    void fitImage();

    CairoBackend mRenderer;
};

} // namespace iplug::igraphics
