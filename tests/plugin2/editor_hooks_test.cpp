/*
 * Checks ConstrainEditorSize, which rewrites a width and height in place and returns whether they
 * were already acceptable. Also checks ShownByUnboundControls for every parameter index and for
 * two indices outside the range.
 */
#include <gtest/gtest.h>

#include "EditorHooks.h"

namespace {

TEST(EditorSize, KeepsTheDesignProportionWithinTheWidthLimits) {
    struct Case {
        int w, h, wantW, wantH;
        bool unchanged;
    };
    // The width is clamped to 720..2240 and the height is derived from it in the 1120:720
    // proportion. For example, 1000 x 1000 gives 1000 x 720 / 1120 = 642.9, which becomes 643. A
    // width of 500, 0 or -5 becomes 720, with height 462.9, which becomes 463.
    const Case cases[] = {
        {1120, 720, 1120, 720, true},   {1000, 1000, 1000, 643, false}, {500, 300, 720, 463, false},
        {3000, 2000, 2240, 1440, false}, {720, 463, 720, 463, true},     {2240, 1440, 2240, 1440, true},
        {1120, 721, 1120, 720, false},  {0, 0, 720, 463, false},        {-5, 9999, 720, 463, false},
        // 1001 x 720 / 1120 = 643.5: halves round away from zero.
        {1001, 1, 1001, 644, false},
    };
    for (const Case& c : cases) {
        int w = c.w, h = c.h;
        EXPECT_EQ(fxplug::ConstrainEditorSize(w, h), c.unchanged) << c.w << "x" << c.h;
        EXPECT_EQ(w, c.wantW) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.wantH) << c.w << "x" << c.h;
    }
}

TEST(EditorRedraw, OnlyStylesSlotsAndSoloRedrawEverything) {
    for (int i = 0; i < kNumParams; ++i) {
        // Expected true set: every fifth parameter among the first 60 (4, 9, ... 59), then 60
        // through 67, then 74.
        const bool expected = (i < 60 && i % 5 == 4) || (i >= 60 && i <= 67) || i == 74;
        EXPECT_EQ(fxplug::ShownByUnboundControls(i), expected) << i;
    }
    EXPECT_FALSE(fxplug::ShownByUnboundControls(-1));
    EXPECT_FALSE(fxplug::ShownByUnboundControls(75));
}

} // namespace
