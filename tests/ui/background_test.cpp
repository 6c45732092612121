// The window backdrop: its gradient, glows and hairline in the eased tint,
// the easing toward the focused module's colour that snaps and rests, and
// the accent colour for anything that is not a module.
#include <cmath>

#include "Ctx.h"
#include "FXBackground.h"
#include "Palette.h"
#include "UiFixture.h"

namespace uitest {
namespace {

class BackgroundTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        ctx.focused = [this] { return focus; };
        bg = static_cast<fxui::FXBackground*>(
            g->AttachControl(new fxui::FXBackground(IRECT(0, 0, 1120, 720), ctx, fxui::kAccent)));
    }
    IColor Tint() const {
        return {255, static_cast<int>(bg->tint[0]), static_cast<int>(bg->tint[1]), static_cast<int>(bg->tint[2])};
    }
    // Frames until the backdrop rests.
    int FramesToRest() {
        int frames = 0;
        while (!g->OnFrame().Empty() && frames < 500) ++frames;
        return frames;
    }

    int focus = 0;
    fxui::Ctx ctx;
    fxui::FXBackground* bg = nullptr;
};

TEST_F(BackgroundTest, FromAccentToPhoneSnapsOnTheThirtyEighthFrame) {
    const IColor phone = fxui::moduleColour[0];
    for (int frame = 1; frame <= 37; ++frame) {
        ASSERT_TRUE(bg->IsDirty()) << frame;
        DrawOnly(*bg);
        EXPECT_NE(Tint(), phone) << frame;
    }
    EXPECT_TRUE(bg->IsDirty());
    DrawOnly(*bg);
    EXPECT_FLOAT_EQ(bg->tint[0], 40);
    EXPECT_FLOAT_EQ(bg->tint[1], 228);
    EXPECT_FLOAT_EQ(bg->tint[2], 210);
    bg->SetClean();
    EXPECT_FALSE(bg->IsDirty());
}

TEST_F(BackgroundTest, RedrawsEveryFrameUntilItRestsAfterEachFocusChange) {
    // Built dirty: 38 frames from the accent to PHONE, then nothing.
    EXPECT_EQ(FramesToRest(), 38);
    focus = 1;
    const int toDrive = FramesToRest();
    EXPECT_GT(toDrive, 1);
    EXPECT_LE(toDrive, 44);  // a change fades in under a second
    EXPECT_EQ(Tint(), fxui::moduleColour[1]);
    // No module, negative or past the table: the accent colour.
    for (int none : {-1, 12, 1000}) {
        focus = 1;
        FramesToRest();
        focus = none;
        EXPECT_EQ(bg->Target(), fxui::kAccent) << none;
        EXPECT_GT(FramesToRest(), 1);
        EXPECT_EQ(Tint(), fxui::kAccent) << none;
    }
}

TEST_F(BackgroundTest, DrawsGradientThreeGlowsAndHairlineInTheEasedTint) {
    DrawOnly(*bg);
    // One step from the accent (120, 110, 255) toward PHONE (40, 228, 210).
    const IColor c(255, 110, 124, 249);
    EXPECT_EQ(Tint(), c);
    const auto rects = rec.Of(Op::PathRect);
    const auto fills = rec.Of(Op::PathFill);
    ASSERT_EQ(rects.size(), 4u);
    ASSERT_EQ(fills.size(), 4u);
    for (const auto& r : rects) EXPECT_EQ(r.rect, IRECT(0, 0, 1120, 720));

    const IPattern& base = fills[0].pattern;
    EXPECT_EQ(base.mType, EPatternType::Linear);
    EXPECT_FLOAT_EQ(base.x1, 560);
    EXPECT_FLOAT_EQ(base.y1, 0);
    EXPECT_FLOAT_EQ(base.x2, 560);
    EXPECT_FLOAT_EQ(base.y2, 720);
    // kNavy1 (12, 14, 26) moved a tenth of the way, truncated.
    EXPECT_EQ(base.GetStop(0).mColor, IColor(255, 21, 25, 48));
    EXPECT_EQ(base.GetStop(1).mColor, fxui::kNearBlack);

    struct Glow {
        float cx, cy, r;
        int stops;
        int alpha0;
    };
    const Glow glows[] = {{560, 250, 640, 3, 70}, {0, 720, 520, 2, 26}, {1120, 0, 460, 2, 22}};
    for (int i = 0; i < 3; ++i) {
        const IPattern& p = fills[static_cast<size_t>(i + 1)].pattern;
        EXPECT_EQ(p.mType, EPatternType::Radial);
        EXPECT_FLOAT_EQ(p.x1, glows[i].cx);
        EXPECT_FLOAT_EQ(p.y1, glows[i].cy);
        EXPECT_FLOAT_EQ(p.r, glows[i].r);
        ASSERT_EQ(p.NStops(), glows[i].stops);
        EXPECT_EQ(p.GetStop(0).mColor, c.WithAlpha(glows[i].alpha0));
        EXPECT_EQ(p.GetStop(p.NStops() - 1).mColor, c.WithAlpha(0));
        EXPECT_FLOAT_EQ(p.GetStop(p.NStops() - 1).mOffset, 1);
    }
    EXPECT_EQ(fills[1].pattern.GetStop(1).mColor, c.WithAlpha(18));
    EXPECT_FLOAT_EQ(fills[1].pattern.GetStop(1).mOffset, 0.55f);

    const auto lines = rec.Of(Op::DrawLine);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].color, fxui::kWhite.WithAlpha(36));
    EXPECT_FLOAT_EQ(lines[0].a[0], 24);
    EXPECT_FLOAT_EQ(lines[0].a[1], 84);
    EXPECT_FLOAT_EQ(lines[0].a[2], 1096);
    EXPECT_FLOAT_EQ(lines[0].a[3], 84);
    EXPECT_FLOAT_EQ(lines[0].thickness, 1);
    for (const auto& call : rec.calls) EXPECT_FALSE(call.hasBlend);
}

} // namespace
} // namespace uitest
