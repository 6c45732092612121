/*
 * Draws the floating card for a module dragged out of the grid, using the module and pointer
 * position that the grid writes into the shared context. Drawing, the dirty flag and the dirty
 * rectangle all come from ctx.dragModule and ctx.dragPos. A drag therefore needs no calls into
 * this control; the control only follows the shared state.
 */
#include "FXDragOverlay.h"

#include "Glyphs.h"
#include "Palette.h"
#include "Tables.h"
#include "igraphics/IGraphics.h"

namespace fxui {

using namespace iplug::igraphics;

// Ignoring the mouse lets presses and drags reach the controls underneath while the overlay covers
// them.
FXDragOverlay::FXDragOverlay(const IRECT& bounds, Ctx& ctx) : IControl(bounds), ctx(ctx) { SetIgnoreMouse(true); }

bool FXDragOverlay::IsDirty() {
    if (ctx.dragModule >= 0) {
        wasDragging = true;
        return true;
    }
    const bool was = wasDragging;
    wasDragging = false;
    return was;
}

IRECT FXDragOverlay::currentArea() const {
    const int m = ctx.dragModule;
    if (!IsModule(m)) return {};
    const float x = ctx.dragPos.x, y = ctx.dragPos.y;
    // The halo (the ghost grown by 6) and the hint line under it, with a
    // pixel to spare for antialiasing.
    IRECT area = IRECT(x - 60, y - 22, x + 60, y + 22).GetPadded(7);
    // The hint text spans x-100 to x+100 and y+26 to y+40; one extra pixel on each side gives
    // these bounds.
    area = area.Union(IRECT(x - 101, y + 25, x + 101, y + 41));
    // The highlight's outline is stroked 2 wide, 2 outside the chain strip.
    if (ctx.chainRect.Contains(x, y)) area = area.Union(ctx.chainRect.GetPadded(4));
    return area.Intersect(mRECT);
}

IRECT FXDragOverlay::DirtyArea() {
    const IRECT now = currentArea();
    // The union with the previous area erases the ghost where it was; on the frame after a drop,
    // it repaints what the last ghost covered.
    const IRECT area = lastArea.Union(now);
    lastArea = now;
    return area;
}

void FXDragOverlay::Draw(IGraphics& g) {
    const int m = ctx.dragModule;
    if (!IsModule(m)) return;
    const float x = ctx.dragPos.x, y = ctx.dragPos.y;
    const IColor C = moduleColour[m];

    const bool over = ctx.chainRect.Contains(x, y);
    if (over) {
        g.PathRoundRect(ctx.chainRect.GetPadded(2), 18);
        g.PathStroke(C, 2);
        g.PathRoundRect(ctx.chainRect, 16);
        g.PathFill(C.WithAlpha(26));
    }
    const IRECT ghost(x - 60, y - 22, x + 60, y + 22);
    g.PathRoundRect(ghost.GetPadded(6), 16);
    g.PathFill(IPattern::CreateRadialGradient(ghost.MW(), ghost.MH(), ghost.W(),
                                              {{C.WithAlpha(80), 0}, {C.WithAlpha(0), 1}}));
    g.PathRoundRect(ghost, 12);
    g.PathFill(Interp(kNavy2, C, 0.3f));
    g.PathRoundRect(ghost.GetPadded(-0.5f), 12);
    g.PathStroke(C, 1.5f);
    DrawGlyph(g, m, ghost.L + 18, ghost.MH(), 7.5f, C);
    g.DrawText(IText(10.5f, kTextBright, "Poppins-SemiBold", EAlign::Near), fxp::Mods().m[m].name,
               IRECT(ghost.L + 32, ghost.T, ghost.R, ghost.B));
    g.DrawText(IText(9, over ? C : kTextMid, "Poppins-SemiBold"), over ? "DROP TO ADD TO CHAIN" : "DRAG DOWN TO THE CHAIN",
               IRECT(ghost.L - 40, ghost.B + 4, ghost.R + 40, ghost.B + 18));
}

} // namespace fxui
