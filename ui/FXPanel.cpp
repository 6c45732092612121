/*
 * Draws glass over the whole rect and, when the copied title is not empty, the title in a strip 12
 * to 26 units below the top and 18 units in from the left.
 */
#include "FXPanel.h"

#include "Glass.h"
#include "Palette.h"

namespace fxui {

using namespace iplug::igraphics;

FXPanel::FXPanel(const IRECT& bounds, const char* title) : IControl(bounds), title(title ? title : "") {
    SetIgnoreMouse(true);
}

FXPanel::~FXPanel() = default;

void FXPanel::Draw(IGraphics& g) {
    DrawGlass(g, mRECT, 18, nullptr, 0);
    if (title.empty()) return;
    g.DrawText(IText(10, kTextBright, "Poppins-SemiBold", EAlign::Near, EVAlign::Middle), title.c_str(),
               IRECT(mRECT.L + 18, mRECT.T + 12, mRECT.R, mRECT.T + 26));
}

} // namespace fxui
