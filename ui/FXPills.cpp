/*
 * Draws a grid of capsule buttons, each standing for one plain value of the control's parameter,
 * and sets that value when a pill is clicked. PillRect is the single layout rule: it splits the
 * area into rows of `columns` pills and stretches a short last row across the full width. Both
 * PillAt and Draw use it, so hit-testing and drawing agree. SelectedPill reads the parameter back
 * to decide which pill is highlighted. hoverPill, kept by the mouse handlers, picks the hover
 * fill.
 */
#include "FXPills.h"

#include <algorithm>
#include <cmath>

#include "Palette.h"
#include "igraphics/IGraphics.h"
#include "iplug/IParam.h"

namespace fxui {

using namespace iplug::igraphics;

namespace {
constexpr float kGap = 6.f;
constexpr IColor kHoverFill{255, 30, 33, 56};
constexpr IColor kIdleFill{255, 18, 20, 36};
} // namespace

FXPills::FXPills(const IRECT& bounds, int paramIdx, std::vector<std::string> labels, IColor colour, int columns)
    : IControl(bounds, paramIdx), pillCount(static_cast<int>(labels.size())), pillLabels(std::move(labels)),
      colour(colour), columns(columns) {}

FXPills::~FXPills() = default;

IRECT FXPills::PillRect(int i) const {
    const int n = pillCount, c = columns;
    // No pills or no columns: nothing to divide the area among.
    if (n <= 0 || c <= 0 || i < 0 || i >= n) return {};
    // The row count is the ceiling of n / c, so 5 pills in 3 columns give 2 rows.
    const int rows = (n + c - 1) / c;
    const float h = (mRECT.H() - kGap * static_cast<float>(rows - 1)) / static_cast<float>(rows);
    const int row = i / c, column = i % c;
    // k is the number of pills in this row. With n = 5 and c = 3, row 1 holds min(5 - 3, 3) = 2
    // pills, and those two share the full width.
    const int k = std::min(n - c * row, c);
    // Each row's gaps are taken out before dividing the width: a width of 200 with k = 2 gives
    // (200 - 6) / 2 = 97 per pill.
    const float pw = (mRECT.W() - kGap * static_cast<float>(k - 1)) / static_cast<float>(k);
    const float left = mRECT.L + static_cast<float>(column) * (pw + kGap);
    const float top = mRECT.T + static_cast<float>(row) * (h + kGap);
    return {left, top, left + pw, top + h};
}

int FXPills::PillAt(float x, float y) const {
    // The gaps between pills belong to no pill, so a point in a gap falls through to -1.
    for (int i = 0; i < pillCount; ++i)
        if (PillRect(i).Contains(x, y)) return i;
    return -1;
}

int FXPills::SelectedPill() const {
    const iplug::IParam* p = GetParam();
    if (!p) return -1;
    const double v = p->Value();
    // Halves away from zero, so 2.5 selects pill 3. The range test comes
    // first so that no value is too large to convert.
    if (!std::isfinite(v) || v < -1.0 || v > static_cast<double>(pillCount) + 1.0) return -1;
    // Only reached with v inside -1..pillCount + 1, so the rounded value always fits an int.
    const int i = static_cast<int>(std::round(v));
    return i >= 0 && i < pillCount ? i : -1;
}

void FXPills::OnMouseDown(float x, float y, const IMouseMod&) {
    const int i = PillAt(x, y);
    const iplug::IParam* p = GetParam();
    if (i < 0 || !p) return;
    // SetValue takes a normalised value, so the pill index is first constrained to the parameter's
    // range and then normalised.
    SetValue(p->ToNormalized(p->Constrain(static_cast<double>(i))), 0);
    // Passing true also triggers the control's action, so the new value goes on to the parameter
    // and not only to the drawing.
    SetDirty(true, kNoValIdx);
}

void FXPills::OnMouseOver(float x, float y, const IMouseMod& mod) {
    IControl::OnMouseOver(x, y, mod);
    hoverPill = PillAt(x, y);
    // Passing false redraws the hover highlight without sending a value.
    SetDirty(false);
}

void FXPills::OnMouseOut() {
    IControl::OnMouseOut();
    hoverPill = -1;
    SetDirty(false);
}

void FXPills::Draw(IGraphics& g) {
    // Matches PillRect's empty case, so no zero-sized pills are drawn.
    if (pillCount <= 0 || columns <= 0) return;
    const int selected = SelectedPill();
    for (int i = 0; i < pillCount; ++i) {
        const IRECT r = PillRect(i);
        const float h = r.H();
        const bool isSelected = i == selected;
        const bool hovered = i == hoverPill;

        g.PathRoundRect(r, h / 2.f);
        // Selected takes precedence over hovered, and hovered over idle.
        g.PathFill(isSelected ? colour.WithAlpha(56) : (hovered ? kHoverFill : kIdleFill));

        // The rim is inset by half a pixel so that the 1-pixel stroke lies inside the pill.
        const IRECT rim = r.GetPadded(-0.5f);
        g.PathRoundRect(rim, rim.H() / 2.f);
        g.PathStroke(isSelected ? colour : kWhite.WithAlpha(hovered ? 90 : 40), 1.f);

        // Pills 22 high or less get slightly smaller text.
        g.DrawText(IText(h > 22.f ? 10.f : 9.5f, isSelected ? kTextBright : kTextMid, "Poppins-SemiBold",
                         EAlign::Center, EVAlign::Middle),
                   pillLabels[static_cast<size_t>(i)].c_str(), r);
    }
}

} // namespace fxui
