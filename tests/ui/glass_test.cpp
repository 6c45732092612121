// The glass painter: body, tint glow and rim, with the glow's alpha taken
// from the amount and never from the tint's own alpha.
#include "Glass.h"
#include "Palette.h"
#include "UiFixture.h"

namespace uitest {
namespace {

class GlassTest : public UiTest {};

TEST_F(GlassTest, TintAmountTable) {
    struct Case {
        bool tint;
        float amount;
        int fills;    // body, plus the glow when drawn
        int glowAlpha;
    };
    // The glow's alpha grows with the amount: 1 gives 44, 0.6 gives 26, 0.25 gives 11, 10 caps at
    // 255, and 0.01 still draws a glow, at alpha 0. Without a tint, or with an amount of zero or
    // less, only the body is filled.
    const Case cases[] = {
        {false, 1.f, 1, -1}, {true, 0.f, 1, -1}, {true, -1.f, 1, -1}, {true, 1.f, 2, 44},
        {true, 0.6f, 2, 26}, {true, 0.25f, 2, 11}, {true, 10.f, 2, 255}, {true, 0.01f, 2, 0},
    };
    const IRECT r(10, 20, 110, 70);
    // The tint's own alpha of 3 shows that the glow takes its alpha from the amount and not from
    // the tint.
    const IColor tint = fxui::moduleColour[1].WithAlpha(3);
    for (const Case& c : cases) {
        rec.Reset();
        fxui::DrawGlass(*g, r, 18, c.tint ? &tint : nullptr, c.amount);
        const auto fills = rec.Of(Op::PathFill);
        ASSERT_EQ(static_cast<int>(fills.size()), c.fills) << c.amount;
        EXPECT_EQ(rec.Count(Op::PathStroke), 1);
        EXPECT_EQ(fills[0].pattern.mType, EPatternType::Linear);
        EXPECT_EQ(fills[0].pattern.GetStop(0).mColor, fxui::kNavy2.WithAlpha(225));
        EXPECT_EQ(fills[0].pattern.GetStop(1).mColor, fxui::kNavy3.WithAlpha(235));
        if (c.fills == 2) {
            const IPattern& glow = fills[1].pattern;
            EXPECT_EQ(glow.mType, EPatternType::Radial);
            // For this 100-wide rect the glow's centre is 20 pixels in from the left, on the top
            // edge, with a radius of 90.
            EXPECT_FLOAT_EQ(glow.x1, 30.f);
            EXPECT_FLOAT_EQ(glow.y1, 20.f);
            EXPECT_FLOAT_EQ(glow.r, 90.f);
            EXPECT_EQ(glow.GetStop(0).mColor, fxui::moduleColour[1].WithAlpha(c.glowAlpha)) << c.amount;
            EXPECT_EQ(glow.GetStop(1).mColor.A, 0);
        }
        const auto rects = rec.Of(Op::PathRoundRect);
        ASSERT_EQ(static_cast<int>(rects.size()), c.fills + 1);
        // The rim's rect is inset by half a pixel, so its 1-pixel stroke stays inside the body's
        // bounds.
        EXPECT_EQ(rects.back().rect, IRECT(10.5f, 20.5f, 109.5f, 69.5f));
        const auto stroke = rec.Of(Op::PathStroke)[0];
        EXPECT_FLOAT_EQ(stroke.thickness, 1.f);
        EXPECT_EQ(stroke.pattern.NStops(), 3);
        EXPECT_EQ(stroke.pattern.GetStop(0).mColor, fxui::kWhite.WithAlpha(66));
        EXPECT_EQ(stroke.pattern.GetStop(2).mColor, fxui::kWhite.WithAlpha(8));
        // No call may carry a blend.
        for (const auto& call : rec.calls) EXPECT_FALSE(call.hasBlend);
    }
}

} // namespace
} // namespace uitest
