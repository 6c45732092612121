/*
 * Draws its copied text in one font, size, colour and horizontal alignment, centred vertically in
 * its rect, and lets the mouse through.
 */
#include "FXLabel.h"

#include "igraphics/IGraphics.h"

namespace fxui {

using namespace iplug::igraphics;

FXLabel::FXLabel(const IRECT& bounds, const char* text, IColor colour, float size, EAlign align)
    : IControl(bounds), text(text ? text : ""), colour(colour), size(size), align(align) {
    SetIgnoreMouse(true);
}

FXLabel::~FXLabel() = default;

void FXLabel::Draw(IGraphics& g) {
    g.DrawText(IText(size, colour, "Poppins-SemiBold", align, EVAlign::Middle), text.c_str(), mRECT);
}

} // namespace fxui
