/*
 * Runs an IGraphics with no window: the drawing context draws into its own Cairo renderer, whose
 * image is resized to the design size times the total scale before each frame or full render.
 * Teardown cancels popups and removes the controls before the renderer is detached.
 */
#include "IGraphicsHeadless.h"

#include <cmath>

namespace iplug::igraphics {

IGraphicsHeadless::IGraphicsHeadless(IEditorDelegate* delegate, int width, int height, int fps, float scale)
    : IGraphics(delegate, width, height, fps, scale) {
    SetBackend(&mRenderer);
    fitImage();
}

IGraphicsHeadless::~IGraphicsHeadless() {
    // The controls go while the renderer they were drawn with still exists.
    CancelPopups();
    RemoveAllControls();
    SetBackend(nullptr);
}

void IGraphicsHeadless::fitImage() {
    const float s = GetTotalScale();
    const int w = static_cast<int>(std::lround(static_cast<float>(Width()) * s));
    const int h = static_cast<int>(std::lround(static_cast<float>(Height()) * s));
    // For example, 400×300 at total scale 1.5 asks for a 600×450 image; when the size is
    // unchanged, the image and its pixels are kept.
    if (w == mRenderer.SurfaceWidth() && h == mRenderer.SurfaceHeight()) return;
    mRenderer.SetSurfaceSize(w, h);
    SetAllControlsDirty();
}

IRECT IGraphicsHeadless::Frame() {
    fitImage();
    return OnFrame();
}

void IGraphicsHeadless::Render() {
    fitImage();
    DrawAll();
}

} // namespace iplug::igraphics
