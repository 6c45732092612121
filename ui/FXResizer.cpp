/*
 * Draws the resize grip as three parallel diagonal strokes 6, 10 and 14 px from the bottom-right
 * corner, brighter under the pointer.
 */
#include "FXResizer.h"

#include "Palette.h"
#include "igraphics/IGraphics.h"

namespace fxui {

using namespace iplug::igraphics;

void FXResizer::Draw(IGraphics& g) {
    const IColor c = kWhite.WithAlpha(GetMouseIsOver() ? 160 : 70);
    const float R = mRECT.R, B = mRECT.B;
    for (float d : {6.f, 10.f, 14.f}) g.DrawLine(c, R - d, B - 3, R - 3, B - d, nullptr, 1);
}

} // namespace fxui
