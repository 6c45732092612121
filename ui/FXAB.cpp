#include "FXAB.h"

#include "Palette.h"
#include "igraphics/IGraphics.h"

namespace fxui {

using namespace iplug::igraphics;

namespace {
constexpr IColor kOffBody{255, 24, 22, 36};
const IColor& Green() { return moduleColour[7]; }  // LO-FI's
} // namespace

FXAB::FXAB(const IRECT& bounds, int paramIdx) : IControl(bounds, paramIdx) {}

// The kit brackets the press with the host gesture; a right press never
// gets here (it opens the host's menu for the parameter), and the second
// press of a double click resets the parameter to effects on instead.
void FXAB::OnMouseDown(float, float, const IMouseMod&) {
    SetValue(GetValue() > 0.5 ? 0.0 : 1.0);
    SetDirty(true);
}

void FXAB::OnMouseOver(float x, float y, const IMouseMod& mod) {
    IControl::OnMouseOver(x, y, mod);
    SetDirty(false);
}

void FXAB::OnMouseOut() {
    IControl::OnMouseOut();
    SetDirty(false);
}

void FXAB::Draw(IGraphics& g) {
    const IRECT& r = mRECT;
    const float cy = r.MH();
    const float h = r.H() / 2;
    const bool off = GetValue() > 0.5;
    const IColor& green = Green();

    g.PathRoundRect(r, h);
    g.PathFill(off ? kOffBody : green.WithAlpha(40));

    g.PathRoundRect(r.GetPadded(-0.5f), h);
    g.PathStroke(off ? kWhite.WithAlpha(GetMouseIsOver() ? 160 : 90) : green, 1.4f);

    const float lx = r.L + 22;
    if (off) {
        g.FillCircle(kTextDim, lx, cy, 5);
    } else {
        g.PathCircle(lx, cy, 12);
        g.PathFill(IPattern::CreateRadialGradient(lx, cy, 12, {{green.WithAlpha(140), 0.f}, {green.WithAlpha(0), 1.f}}));
        g.FillCircle(green, lx, cy, 5);
    }

    g.DrawText(IText(11, kTextBright, "Poppins-SemiBold", EAlign::Near), off ? "FX OFF" : "FX ON",
               IRECT(r.L + 36, r.T, r.R - 6, cy + 2));
    g.DrawText(IText(8, kTextMid, "Poppins-Medium", EAlign::Near), off ? "hearing: original" : "hearing: Zarvelo",
               IRECT(r.L + 36, cy, r.R - 4, r.B - 6));
}

} // namespace fxui
