/*
 * A pill button that passes every press to the preset bar's AskSaveName, so the name entry and
 * saving stay in the bar. It only draws itself: a rounded outline with a small save icon and a
 * label, tinted with the LO-FI colour while hovered.
 */
#include "FXSaveButton.h"

#include "FXPresetBar.h"
#include "Palette.h"
#include "Tables.h"
#include "igraphics/IGraphics.h"

namespace fxui {

using namespace iplug::igraphics;

FXSaveButton::FXSaveButton(const IRECT& bounds, FXPresetBar* bar) : IControl(bounds), bar(bar) {}

FXSaveButton::~FXSaveButton() = default;

void FXSaveButton::OnMouseDown(float, float, const IMouseMod&) {
    // With a null bar, a press does nothing.
    if (bar) bar->AskSaveName();
}

void FXSaveButton::OnMouseOver(float x, float y, const IMouseMod& mod) {
    IControl::OnMouseOver(x, y, mod);
    // Redraws on hover changes without sending a value.
    SetDirty(false);
}

void FXSaveButton::OnMouseOut() {
    IControl::OnMouseOut();
    SetDirty(false);
}

void FXSaveButton::Draw(IGraphics& g) {
    const IRECT& r = mRECT;
    const bool hovered = GetMouseIsOver();
    const IColor green = moduleColour[fxp::kLoFi];
    g.PathRoundRect(r, r.H() / 2);
    g.PathFill(hovered ? green.WithAlpha(60) : IColor(255, 18, 20, 36));
    const IRECT rim = r.GetPadded(-0.5f);
    g.PathRoundRect(rim, rim.H() / 2);
    g.PathStroke(hovered ? green : kWhite.WithAlpha(80), 1.2f);

    // The icon is a 12 px rounded square centred 15 px below the top, with a filled strip along
    // its top edge; the label sits in the bottom 16 px.
    const float cx = r.MW(), cy = r.T + 15;
    const IColor icon = hovered ? green : kTextBright;
    g.PathRoundRect(IRECT(cx - 6, cy - 6, cx + 6, cy + 6), 1.5f);
    g.PathStroke(icon, 1.3f);
    g.FillRect(icon, IRECT(cx - 3, cy - 6, cx + 3, cy - 2));
    g.DrawText(IText(8.5f, hovered ? kTextBright : kTextMid, "Poppins-SemiBold"), "SAVE",
               IRECT(r.L, r.B - 16, r.R, r.B - 4));
}

} // namespace fxui
