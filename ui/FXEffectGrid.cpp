/*
 * Shows each module as a card in a two-column grid and sorts presses into clicks and drags. A
 * press remembers its card. Travel beyond 6 pixels turns the press into a drag by writing
 * ctx.dragModule and ctx.dragPos, which the overlay draws. On release, the drag either drops onto
 * the chain strip or the press counts as a click. A card's look depends on chain membership,
 * focus, solo and hover, all read from the context while drawing.
 */
#include "FXEffectGrid.h"

#include <algorithm>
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
constexpr int kCards = fxp::kNumModules;
// A press must travel further than this before it becomes a drag.
constexpr float kDragThreshold = 6.f;
} // namespace

FXEffectGrid::FXEffectGrid(const IRECT& bounds, Ctx& ctx, std::function<void(int)> onClick,
                           std::function<void(int)> onDrop)
    : IControl(bounds), ctx(ctx), onClick(std::move(onClick)), onDrop(std::move(onDrop)) {}

FXEffectGrid::~FXEffectGrid() = default;

// Rows are (height - 40) / 6 tall with 8-pixel gaps, so six rows fill the height exactly; card 5
// sits in column 1, row 2. An index outside the modules gives an empty rect.
IRECT FXEffectGrid::CardRect(int i) const {
    if (i < 0 || i >= kCards) return {};
    const IRECT& b = mRECT;
    const float w = (b.W() - 10) * 0.5f;
    const float h = (b.H() - 40) / 6;
    const float left = b.L + static_cast<float>(i % 2) * (w + 10);
    const float top = b.T + static_cast<float>(i / 2) * (h + 8);
    return {left, top, left + w, top + h};
}

int FXEffectGrid::CardAt(float x, float y) const {
    for (int i = 0; i < kCards; ++i)
        if (CardRect(i).Contains(x, y)) return i;
    return -1;
}

void FXEffectGrid::OnMouseDown(float x, float y, const IMouseMod&) {
    pressedCell = CardAt(x, y);
    if (pressedCell >= 0) pressPos = {x, y};
}

void FXEffectGrid::OnMouseDrag(float x, float y, float, float, const IMouseMod&) {
    if (pressedCell < 0) return;
    if (ctx.dragModule < 0) {
        // Measured as straight-line distance from the press point, so the threshold is the same in
        // every direction.
        if (std::hypot(x - pressPos.x, y - pressPos.y) <= kDragThreshold) return;
        // From here on the drag lives in the shared context, and later moves only update its
        // position.
        ctx.dragModule = pressedCell;
    }
    ctx.dragPos = {x, y};
}

void FXEffectGrid::OnMouseUp(float x, float y, const IMouseMod&) {
    if (ctx.dragModule >= 0) {
        const int m = ctx.dragModule;
        // The drop callback redraws the editor, which must see no drag.
        ctx.dragModule = -1;
        // A drop anywhere outside the chain strip ends the drag without a call.
        if (ctx.chainRect.Contains(x, y)) onDrop(m);
    } else if (pressedCell >= 0 && CardRect(pressedCell).Contains(x, y)) {
        onClick(pressedCell);
    }
    pressedCell = -1;
}

void FXEffectGrid::OnMouseOver(float x, float y, const IMouseMod& mod) {
    IControl::OnMouseOver(x, y, mod);
    hoverCell = CardAt(x, y);
}

void FXEffectGrid::OnMouseOut() {
    IControl::OnMouseOut();
    hoverCell = -1;
}

bool FXEffectGrid::IsDirty() {
    using u32 = std::uint32_t;
    // Chain contents, solo, focus and hover are not part of the control's value. They are folded
    // into one 32-bit number that wraps as unsigned, with -1 entering as its unsigned value, and
    // any change since the last check asks for a redraw.
    const int n = ctx.chainCount();
    u32 h = static_cast<u32>(n) + 17u * static_cast<u32>(ctx.soloModule()) + 31u * static_cast<u32>(ctx.focused()) +
            7u * static_cast<u32>(hoverCell);
    for (int j = 0; j < n; ++j) h = 13u * h + static_cast<u32>(ctx.slotModule(j));
    if (h != stateHash) {
        stateHash = h;
        return true;
    }
    return IControl::IsDirty();
}

void FXEffectGrid::Draw(IGraphics& g) {
    const int f = ctx.focused();
    for (int i = 0; i < kCards; ++i) {
        const IRECT r = CardRect(i);
        const bool c = ctx.inChain(i);
        const bool hovered = i == hoverCell;
        const bool focus = i == f;
        const IColor C = moduleColour[i];
        const float midY = r.MH();

        if (focus) {
            g.PathRoundRect(r.GetPadded(4), 16);
            g.PathFill(IPattern::CreateRadialGradient(r.MW(), midY, 0.75f * r.W(),
                                                      {{C.WithAlpha(60), 0}, {C.WithAlpha(0), 1}}));
        }
        // Glass strength shows the card's state: full when the module is in the chain, 0.6 on
        // hover, 0.25 otherwise.
        DrawGlass(g, r, 12, &C, c ? 1.f : hovered ? 0.6f : 0.25f);
        if (focus || c) {
            g.PathRoundRect(r.GetPadded(-0.5f), 12);
            g.PathStroke(focus ? C : C.WithAlpha(130), focus ? 1.8f : 1.2f);
        }
        g.FillCircle(C.WithAlpha(c ? 46 : 22), r.L + 26, midY, 17);
        DrawGlyph(g, i, r.L + 26, midY, 9.5f, hovered || focus || c ? C : C.WithAlpha(170));
        const fxp::ModuleInfo& info = fxp::Mods().m[i];
        g.DrawText(IText(12.5f, kTextBright, "Poppins-SemiBold", EAlign::Near), info.name,
                   IRECT(r.L + 50, r.T + 10, r.R - 6, midY + 2));
        // A description may run to just inside the card's rim (DRIVE's does);
        // only one that would reach it is shortened.
        g.DrawText(IText(9, kTextMid, "Poppins-Medium", EAlign::Near).WithEllipsis(), info.description,
                   IRECT(r.L + 50, midY + 2, r.R - 2, r.B - 8));

        const int s = ctx.soloModule();
        // A solo badge takes the place of the position number.
        if (i == s) {
            const IRECT badge(r.R - 44, r.T + 6, r.R - 6, r.T + 20);
            g.PathRoundRect(badge, 7);
            g.PathFill(C);
            g.DrawText(IText(8, kNearBlack, "Poppins-SemiBold"), "SOLO", badge);
        } else if (c) {
            int p = 0;
            // At most eight slots: the number always fits the buffer.
            const int n = std::min(ctx.chainCount(), 8);
            for (int j = 0; j < n; ++j)
                if (ctx.slotModule(j) == i) p = j + 1;
            char buf[8];
            std::snprintf(buf, sizeof buf, "%d", std::clamp(p, 0, 8));
            g.FillCircle(C, r.R - 14, r.T + 14, 8);
            g.DrawText(IText(9.5f, kNearBlack, "Poppins-SemiBold"), buf, IRECT(r.R - 22, r.T + 6, r.R - 6, r.T + 22));
        } else if (hovered) {
            g.DrawText(IText(14, C, "Poppins-SemiBold"), "+", IRECT(r.R - 22, r.T + 4, r.R - 6, r.T + 22));
        }
    }
}

} // namespace fxui
