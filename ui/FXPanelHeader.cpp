/*
 * Draws the module panel's header for the module that ctx.focused reports, or for -1 when no focus
 * callback is set. The glass is tinted with ModuleColourOrAccent of that id. For a module id the
 * header adds the glyph, the name and description from the module table, and the STYLE caption.
 * IsDirty compares the focus with lastFocus, so a focus change redraws once even without a
 * SetDirty.
 */
#include "FXPanelHeader.h"

#include "Glass.h"
#include "Glyphs.h"
#include "Palette.h"
#include "Tables.h"
#include "igraphics/IGraphics.h"

namespace fxui {

using namespace iplug::igraphics;

FXPanelHeader::FXPanelHeader(const IRECT& bounds, Ctx& ctx) : IControl(bounds), ctx(ctx) {}

FXPanelHeader::~FXPanelHeader() = default;

void FXPanelHeader::Draw(IGraphics& g) {
    const IRECT& r = mRECT;
    // An unset callback counts as no focus.
    const int m = ctx.focused ? ctx.focused() : -1;
    const IColor k = ModuleColourOrAccent(m);
    DrawGlass(g, r, 18, &k, 1);
    // Anything but a module id (negative or past the table) shows only the glass.
    if (!IsModule(m)) return;
    const fxp::ModuleInfo& info = fxp::Mods().m[m];
    DrawGlyph(g, m, r.L + 28, r.T + 30, 10, k);
    g.DrawText(IText(17, k, "Poppins-SemiBold", EAlign::Near, EVAlign::Middle), info.name,
               IRECT(r.L + 48, r.T + 14, r.R - 10, r.T + 36));
    g.DrawText(IText(9.5f, kTextMid, "Poppins-Medium", EAlign::Near, EVAlign::Middle), info.description,
               IRECT(r.L + 48, r.T + 34, r.R - 10, r.T + 50));
    g.DrawText(IText(8.5f, kTextMid, "Poppins-SemiBold", EAlign::Near, EVAlign::Middle), "STYLE",
               IRECT(r.L + 18, r.T + 60, r.R, r.T + 72));
}

bool FXPanelHeader::IsDirty() {
    const int m = ctx.focused ? ctx.focused() : -1;
    // The redraw comes from polling, so whatever changes the focus needs no handle to this
    // control.
    if (m != lastFocus) {
        lastFocus = m;
        return true;
    }
    return IControl::IsDirty();
}

} // namespace fxui
