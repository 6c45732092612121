/*
 * Paints the editor backdrop and fades its tint toward the focused module's colour over several
 * frames. Draw both moves the tint and paints with the result, while IsDirty keeps asking for
 * frames until the tint is within the snap distance of Target. The tint therefore moves only on
 * frames that are actually drawn.
 */
#include "FXBackground.h"

#include <cmath>

#include "Palette.h"
#include "igraphics/IGraphics.h"

namespace fxui {

using namespace iplug::igraphics;

namespace {
// Summed over R, G, B: closer than this the tint snaps to its target and rests.
constexpr float kSnap = 2.f;
constexpr float kEase = 0.12f;
} // namespace

FXBackground::FXBackground(const IRECT& bounds, Ctx& ctx, IColor start)
    : IControl(bounds), ctx(ctx),
      tint{static_cast<float>(start.R), static_cast<float>(start.G), static_cast<float>(start.B)} {}

FXBackground::~FXBackground() = default;

IColor FXBackground::Target() const { return ModuleColourOrAccent(ctx.focused ? ctx.focused() : -1); }

float FXBackground::distance(const IColor& t) const {
    return std::fabs(tint[0] - static_cast<float>(t.R)) + std::fabs(tint[1] - static_cast<float>(t.G)) +
           std::fabs(tint[2] - static_cast<float>(t.B));
}

void FXBackground::Draw(IGraphics& g) {
    const IColor t = Target();
    const float target[3] = {static_cast<float>(t.R), static_cast<float>(t.G), static_cast<float>(t.B)};
    // Each frame moves a fixed share of the remaining gap, so the fade slows near the target: a
    // channel going from 0 toward 100 reads 12, then 22.56, then about 31.9.
    for (int i = 0; i < 3; ++i) tint[i] += kEase * (target[i] - tint[i]);
    // Without the snap the easing would only approach the target, and IsDirty would keep the
    // control redrawing.
    if (distance(t) <= kSnap)
        for (int i = 0; i < 3; ++i) tint[i] = target[i];
    const IColor c(255, static_cast<int>(tint[0]), static_cast<int>(tint[1]), static_cast<int>(tint[2]));

    const IRECT& r = mRECT;
    const float cx = r.MW();
    g.PathRect(r);
    g.PathFill(IPattern::CreateLinearGradient(cx, r.T, cx, r.B, {{Interp(kNavy1, c, 0.1f), 0.f}, {kNearBlack, 1.f}}));

    g.PathRect(r);
    g.PathFill(IPattern::CreateRadialGradient(cx, r.T + 250, 640,
                                              {{c.WithAlpha(70), 0.f}, {c.WithAlpha(18), 0.55f}, {c.WithAlpha(0), 1.f}}));
    g.PathRect(r);
    g.PathFill(IPattern::CreateRadialGradient(r.L, r.B, 520, {{c.WithAlpha(26), 0.f}, {c.WithAlpha(0), 1.f}}));
    g.PathRect(r);
    g.PathFill(IPattern::CreateRadialGradient(r.R, r.T, 460, {{c.WithAlpha(22), 0.f}, {c.WithAlpha(0), 1.f}}));

    g.DrawLine(kWhite.WithAlpha(36), r.L + 24, r.T + 84, r.R - 24, r.T + 84, nullptr, 1);
}

bool FXBackground::IsDirty() {
    if (distance(Target()) > kSnap) return true;
    return IControl::IsDirty();
}

} // namespace fxui
