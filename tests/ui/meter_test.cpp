// The level meter: the bar's length for levels from silence to full scale,
// the fast-rise, slow-fall smoothing per drawn frame, and the redraws that
// stop once the smoothed level has arrived.
#include <atomic>
#include <cmath>

#include "FXMeter.h"
#include "Palette.h"
#include "UiFixture.h"

namespace uitest {
namespace {

class MeterTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The IN meter's rectangle: the track runs from 520 to 622 around y 533.
        meter = static_cast<fxui::FXMeter*>(g->AttachControl(new fxui::FXMeter(IRECT(490, 526, 622, 540), &level, "IN")));
    }
    std::atomic<float> level{0.f};
    fxui::FXMeter* meter = nullptr;
};

TEST_F(MeterTest, FillTable) {
    struct Case {
        float level;
        float fill;  // of the 102-unit track; 0 draws no bar
    };
    const Case cases[] = {
        {0.f, 0.f},                                   // silence reads as -180 dB
        {0.0039811f, 0.f},                            // -48 dB
        {0.5f, (20.f * std::log10(0.5f) + 48) / 48},  // about -6 dB: 0.875
        {1.f, 1.f},
        {4.f, 1.f},
    };
    for (const Case& c : cases) {
        level = c.level;
        meter->shown = c.level;  // already arrived: the draw keeps it
        DrawOnly(*meter);
        EXPECT_FLOAT_EQ(meter->shown, c.level);
        EXPECT_NEAR(fxui::FXMeter::Fill(c.level), c.fill, 1e-4) << c.level;
        const auto rects = rec.Of(Op::PathRoundRect);
        const auto fills = rec.Of(Op::PathFill);
        ASSERT_EQ(rects.size(), c.fill > 0.01f ? 2u : 1u) << c.level;
        ASSERT_EQ(fills.size(), rects.size());
        EXPECT_EQ(rects[0].rect, IRECT(520, 530.5f, 622, 535.5f));
        EXPECT_FLOAT_EQ(rects[0].a[0], 2.5f);
        EXPECT_EQ(fills[0].pattern.GetColor(), IColor(255, 30, 34, 58));
        if (rects.size() == 2) {
            EXPECT_NEAR(rects[1].rect.R, 520 + 102 * c.fill, 1e-3) << c.level;
            EXPECT_EQ(rects[1].rect.L, 520);
            const IPattern& bar = fills[1].pattern;
            EXPECT_EQ(bar.mType, EPatternType::Linear);
            EXPECT_FLOAT_EQ(bar.x1, 520);
            EXPECT_FLOAT_EQ(bar.x2, 622);  // the whole track, whatever the bar's length
            ASSERT_EQ(bar.NStops(), 3);
            EXPECT_EQ(bar.GetStop(0).mColor, fxui::moduleColour[7]);
            EXPECT_EQ(bar.GetStop(1).mColor, fxui::moduleColour[6]);
            EXPECT_FLOAT_EQ(bar.GetStop(1).mOffset, 0.75f);
            EXPECT_EQ(bar.GetStop(2).mColor, fxui::moduleColour[1]);
        }
        const auto texts = rec.Of(Op::DrawText);
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].str, "IN");
        EXPECT_EQ(texts[0].rect, IRECT(490, 526, 520, 540));
        EXPECT_FLOAT_EQ(texts[0].text.mSize, 8.5f);
        EXPECT_EQ(texts[0].text.mFGColor, fxui::kTextMid);
        EXPECT_EQ(texts[0].text.mAlign, EAlign::Near);
    }
}

TEST_F(MeterTest, RisesFastAndFallsSlowly) {
    struct Case {
        float from, to;
        float first, second;
    };
    const Case cases[] = {{0, 1, 0.6f, 0.84f}, {1, 0, 0.88f, 0.7744f}};
    for (const Case& c : cases) {
        meter->shown = c.from;
        level = c.to;
        DrawOnly(*meter);
        EXPECT_FLOAT_EQ(meter->shown, c.first);
        DrawOnly(*meter);
        EXPECT_FLOAT_EQ(meter->shown, c.second);
    }
}

TEST_F(MeterTest, RedrawsUntilWithinTwoThousandthsThenRests) {
    for (float target : {1.f, 0.f}) {
        level = target;
        int frames = 0;
        float before = meter->shown;
        while (!g->OnFrame().Empty() && frames < 200) {
            ++frames;
            // Every drawn frame was asked for: the level had not arrived.
            EXPECT_GT(std::fabs(target - before), 0.002f) << target << " frame " << frames;
            before = meter->shown;
        }
        EXPECT_LT(frames, 200);
        EXPECT_LE(std::fabs(target - meter->shown), 0.002f) << target;
        EXPECT_TRUE(g->OnFrame().Empty());
    }
    // Just over and just under the threshold.
    level = 1.f;
    meter->shown = 1.f - 0.0025f;
    EXPECT_TRUE(meter->IsDirty());
    meter->shown = 1.f - 0.0015f;
    EXPECT_FALSE(meter->IsDirty());
}

TEST_F(MeterTest, NonFiniteLevelsReadAsSilence) {
    for (float bad : {std::nanf(""), INFINITY}) {
        meter->shown = 0.5f;
        level = bad;
        DrawOnly(*meter);
        EXPECT_FLOAT_EQ(meter->shown, 0.5f * 0.88f);
        level = 1.f;
        DrawOnly(*meter);
        EXPECT_TRUE(std::isfinite(meter->shown));
    }
}

} // namespace
} // namespace uitest
