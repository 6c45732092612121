/*
 * Lays out and draws the chain strip and turns presses on it into callbacks. Drawing and hit
 * testing use the same geometry helpers, so they share one layout. The chain's contents are read
 * from the context on every call and never stored here. A card press records dragSlot and the
 * press x, drags update dragX for drawing, and the release uses TargetFor to decide whether to
 * call onMove; the hover flags only change highlighting.
 */
#include "FXChain.h"

#include <cmath>
#include <cstdio>

#include "Glass.h"
#include "Glyphs.h"
#include "Palette.h"
#include "Tables.h"
#include "igraphics/IGraphics.h"

namespace fxui {

using namespace iplug::igraphics;

namespace {
constexpr int kPositions = 8;
// Horizontal travel a card needs before its release moves it.
constexpr float kMoveThreshold = 8.f;

// Shared look of the two pill buttons; only the hover fill differs between them.
void drawButton(IGraphics& g, const IRECT& r, const char* label, bool hover, const IColor& hoverFill) {
    const float radius = r.H() / 2;
    g.PathRoundRect(r, radius);
    g.PathFill(hover ? hoverFill : IColor(255, 18, 20, 36));
    g.PathRoundRect(r.GetPadded(-0.5f), radius);
    g.PathStroke(kWhite.WithAlpha(hover ? 160 : 60), 1);
    g.DrawText(IText(9.5f, hover ? kTextBright : kTextMid, "Poppins-SemiBold"), label, r);
}
} // namespace

FXChain::FXChain(const IRECT& bounds, Ctx& ctx, std::function<void(int)> onRemove, std::function<void(int, int)> onMove,
                 std::function<void()> onClear, std::function<void()> onAutoOrder, std::function<void(int)> onSelect)
    : IControl(bounds), ctx(ctx), onRemove(std::move(onRemove)), onMove(std::move(onMove)), onClear(std::move(onClear)),
      onAutoOrder(std::move(onAutoOrder)), onSelect(std::move(onSelect)) {}

FXChain::~FXChain() = default;

IRECT FXChain::SlotRect(int k) const {
    const IRECT& b = mRECT;
    // The 276 pixels left over hold the IN margin, the seven 8-pixel gaps and the right-hand area
    // with the OUT dot and the buttons: at a width of 1000 each position is 90.5 wide, and
    // position 7 ends 150 short of the right edge.
    const float w = (b.W() - 276) / 8;
    const float left = b.L + 70 + static_cast<float>(k) * (w + 8);
    return {left, b.T + 34, left + w, b.B - 14};
}

IRECT FXChain::RemoveRect(int k) const {
    const float right = SlotRect(k).R;
    return {right - 22, mRECT.T + 38, right - 4, mRECT.T + 56};
}

IRECT FXChain::ClearRect() const { return {mRECT.R - 104, mRECT.T + 46, mRECT.R - 20, mRECT.T + 72}; }
IRECT FXChain::AutoRect() const { return {mRECT.R - 104, mRECT.T + 78, mRECT.R - 20, mRECT.T + 104}; }
float FXChain::LineY() const { return (mRECT.T + 34 + mRECT.B - 14) / 2; }

// With four cards and from 2: a release between position 0's right edge and position 1's right
// edge lands at 1, one past position 2's centre but short of position 3's lands at 3, and any x
// past position 3's centre falls through to the last position, 3.
int FXChain::TargetFor(float x, int from) const {
    const int n = ctx.chainCount();
    for (int k = 0; k < n; ++k) {
        const IRECT r = SlotRect(k);
        // Positions before the dragged one are passed by their right edge,
        // the others by their centre.
        const float bound = k < from ? r.R : r.MW();
        if (x < bound) return k;
    }
    return n - 1;
}

void FXChain::OnMouseDown(float x, float y, const IMouseMod&) {
    if (ClearRect().Contains(x, y)) {
        onClear();
        return;
    }
    if (AutoRect().Contains(x, y)) {
        onAutoOrder();
        return;
    }
    const int n = ctx.chainCount();
    for (int k = 0; k < n; ++k) {
        // Checked before SlotRect because the remove button lies inside the card; in the other
        // order a press on the x would start a drag instead of removing the card.
        if (RemoveRect(k).Contains(x, y)) {
            onRemove(k);
            SetDirty(false, -1);
            return;
        }
        if (SlotRect(k).Contains(x, y)) {
            // Selecting happens on the press and the release only moves the card, so a click
            // without travel just selects it.
            dragSlot = k;
            pressX = dragX = x;
            onSelect(ctx.slotModule(k));
            return;
        }
    }
}

void FXChain::OnMouseDrag(float x, float, float, float, const IMouseMod&) {
    if (dragSlot < 0) return;
    dragX = x;
    SetDirty(false, -1);
}

void FXChain::OnMouseUp(float x, float, const IMouseMod&) {
    // A release within 8 pixels of the press leaves the card where it is; in both cases dragSlot
    // is cleared, so the card is drawn back in its slot.
    if (dragSlot >= 0 && std::abs(x - pressX) > kMoveThreshold) onMove(dragSlot, TargetFor(x, dragSlot));
    dragSlot = -1;
    SetDirty(false, -1);
}

void FXChain::OnMouseOver(float x, float y, const IMouseMod& mod) {
    IControl::OnMouseOver(x, y, mod);
    hoverClear = ClearRect().Contains(x, y);
    hoverAuto = AutoRect().Contains(x, y);
    hoverRemove = -1;
    // Scans all eight positions, empty ones included; Draw only shows the hover on filled cards.
    for (int k = 0; k < kPositions && hoverRemove < 0; ++k)
        if (RemoveRect(k).Contains(x, y)) hoverRemove = k;
    SetDirty(false, -1);
}

void FXChain::OnMouseOut() {
    IControl::OnMouseOut();
    hoverRemove = -1;
    hoverClear = hoverAuto = false;
    SetDirty(false, -1);
}

// A dragged card follows the pointer, so every frame of a drag is redrawn.
bool FXChain::IsDirty() { return dragSlot >= 0 || IControl::IsDirty(); }

void FXChain::Draw(IGraphics& g) {
    const IRECT& b = mRECT;
    const float lineY = LineY();
    DrawGlass(g, b, 16, nullptr, 0);
    g.DrawText(IText(11, kTextBright, "Poppins-SemiBold", EAlign::Near), "SIGNAL CHAIN",
               IRECT(b.L + 20, b.T + 10, b.L + 200, b.T + 26));

    const int s = ctx.soloModule();
    // soloed is true only when soloModule names a module; it switches the hint line and dims every
    // card.
    const bool soloed = IsModule(s);
    const IRECT hintRect(b.L + 130, b.T + 10, b.R - 160, b.T + 26);
    if (soloed) {
        char buf[96];
        // snprintf cuts the line to the 95 characters that buf can hold.
        std::snprintf(buf, sizeof buf, "SOLO: %s plays alone  -  click any effect below to hear the chain",
                      fxp::Mods().m[s].name);
        g.DrawText(IText(9.5f, moduleColour[s], "Poppins-SemiBold", EAlign::Near), buf, hintRect);
    } else {
        g.DrawText(IText(9.5f, kTextMid, "Poppins-Medium", EAlign::Near),
                   "CHAIN PLAYING  -  drag effects here  -  drag to reorder  -  click to edit  -  x to remove",
                   hintRect);
    }

    g.DrawLine(kWhite.WithAlpha(70), b.L + 44, lineY, b.R - 128, lineY, nullptr, 1.2f);
    const IText caption(9, kTextMid, "Poppins-SemiBold");
    g.FillCircle(kTextBright, b.L + 40, lineY, 5);
    g.DrawText(caption, "IN", IRECT(b.L + 20, lineY + 8, b.L + 60, lineY + 22));
    g.FillCircle(kTextBright, b.R - 128, lineY, 5);
    g.DrawText(caption, "OUT", IRECT(b.R - 148, lineY + 8, b.R - 108, lineY + 22));

    const int n = ctx.chainCount();
    // A soloed module silences the chain: no card is highlighted then.
    const int lit = soloed ? -1 : ctx.focused();

    IStrokeOptions dashed;
    dashed.mDash.SetDash({4, 4}, 0);
    // Empty positions come after the filled ones, so only the first of them, at n, carries the
    // DRAG HERE label.
    for (int k = n; k < kPositions; ++k) {
        const IRECT r = SlotRect(k);
        g.PathRoundRect(r, 12);
        g.PathFill(IColor(120, 10, 11, 22));
        g.PathRoundRect(r.GetPadded(-0.5f), 12);
        g.PathStroke(kWhite.WithAlpha(40), 1, dashed);
        if (k == n) g.DrawText(IText(9, kTextDim, "Poppins-SemiBold"), "DRAG HERE", r);
    }

    for (int j = 0; j < n && j < kPositions; ++j) {
        const int m = ctx.slotModule(j);
        if (!IsModule(m)) continue;
        const bool dragged = j == dragSlot;
        // The dragged card moves sideways by the pointer's travel since the press and rises 4
        // pixels; the other cards stay in place.
        const float dx = dragged ? dragX - pressX : 0.f, dy = dragged ? -4.f : 0.f;
        const IRECT card = SlotRect(j).GetTranslated(dx, dy);
        const IColor cc = soloed ? moduleColour[m].WithAlpha(110) : moduleColour[m];
        const bool strong = m == lit;

        g.PathRoundRect(card.GetPadded(3), 14);
        g.PathFill(IPattern::CreateRadialGradient(card.MW(), card.MH(), card.W(),
                                                  {{cc.WithAlpha(strong ? 70 : 34), 0}, {cc.WithAlpha(0), 1}}));
        g.PathRoundRect(card, 12);
        g.PathFill(IPattern::CreateLinearGradient(card.MW(), card.T, card.MW(), card.B,
                                                  {{Interp(kNavy2, cc, 0.22f), 0}, {Interp(kNavy3, cc, 0.1f), 1}}));
        g.PathRoundRect(card.GetPadded(-0.5f), 12);
        g.PathStroke(strong ? cc.WithAlpha(255) : cc.WithAlpha(150), strong ? 1.8f : 1.1f);
        DrawGlyph(g, m, card.L + 18, card.MH(), 7.5f, cc);
        g.DrawText(IText(10.5f, kTextBright, "Poppins-SemiBold", EAlign::Near), fxp::Mods().m[m].name,
                   IRECT(card.L + 32, card.T, card.R - 18, card.MH() + 6));
        char buf[8];
        std::snprintf(buf, sizeof buf, "%d", j + 1);
        g.DrawText(IText(9, cc.WithAlpha(220), "DMMono", EAlign::Near), buf,
                   IRECT(card.L + 32, card.MH() + 4, card.R, card.B - 6));

        // The circle's centre, 13 left of the slot's right edge and 47 below the strip's top, is
        // the centre of RemoveRect, shifted along with a dragged card; the hit area itself stays
        // at the slot.
        const float cx = SlotRect(j).R - 13 + dx, cy = b.T + 47 + dy;
        const bool hot = j == hoverRemove;
        g.FillCircle(hot ? cc.WithAlpha(200) : IColor(120, 0, 0, 0), cx, cy, 7.5f);
        const IColor cross = hot ? kNearBlack : kTextBright;
        g.DrawLine(cross, cx - 3, cy - 3, cx + 3, cy + 3, nullptr, 1.4f);
        g.DrawLine(cross, cx + 3, cy - 3, cx - 3, cy + 3, nullptr, 1.4f);
    }

    drawButton(g, ClearRect(), "CLEAR ALL", hoverClear, IColor(255, 40, 30, 44));
    drawButton(g, AutoRect(), "AUTO ORDER", hoverAuto, IColor(255, 30, 44, 50));
}

} // namespace fxui
