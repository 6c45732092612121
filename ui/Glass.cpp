/*
 * Paints the glass in three passes over one rounded rectangle. First comes a vertical navy
 * gradient body. Then an optional radial tint glow centred near the top-left edge. Last, a white
 * rim that fades downwards.
 */
#include "Glass.h"

#include <algorithm>
#include <cmath>

#include "Palette.h"

namespace fxui {

using namespace iplug::igraphics;

void DrawGlass(IGraphics& g, const IRECT& r, float radius, const IColor* tint, float amount) {
    const float w = r.W();
    const float cx = r.MW();

    g.PathRoundRect(r, radius);
    g.PathFill(IPattern::CreateLinearGradient(cx, r.T, cx, r.B, {{kNavy2.WithAlpha(225), 0.f}, {kNavy3.WithAlpha(235), 1.f}}));

    if (tint && amount > 0) {
        // Large amounts saturate; the product is taken in float before the
        // clamp so no conversion can overflow.
        const float a = std::clamp(std::trunc(44.f * amount), 0.f, 255.f);
        g.PathRoundRect(r, radius);
        g.PathFill(IPattern::CreateRadialGradient(r.L + 0.2f * w, r.T, 0.9f * w,
                                                  {{tint->WithAlpha(static_cast<int>(a)), 0.f}, {tint->WithAlpha(0), 1.f}}));
    }

    // Inset by half a pixel so the 1-pixel stroke, which is centred on the path, stays within r.
    g.PathRoundRect(r.GetPadded(-0.5f), radius);
    g.PathStroke(IPattern::CreateLinearGradient(cx, r.T, cx, r.B,
                                                {{kWhite.WithAlpha(66), 0.f}, {kWhite.WithAlpha(14), 0.35f}, {kWhite.WithAlpha(8), 1.f}}),
                 1.f);
}

} // namespace fxui
