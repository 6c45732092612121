// The editor hooks: the resize rules on their own, then what the plug-in
// does to an open editor (a stand-in that records it).
#include <gtest/gtest.h>

#include "EditorHooks.h"
#include "PlugFixture.h"

namespace {

using namespace plugtest;

// Returns true only when the size already fits. Otherwise the width is clamped to 720..2240 and
// the height becomes width × 720 / 1120, rounded: 1000 gives 642.86, so 643; 500 clamps to 720 and
// gives 463; 3000 clamps to 2240 and gives 1440.
TEST(EditorSize, KeepsTheDesignProportionWithinTheWidthLimits) {
    struct Case {
        int w, h, wantW, wantH;
        bool unchanged;
    };
    // 1120 x 721 is off by a single pixel in height and is still rewritten, returning false; 0 and
    // -5 widths fall to the minimum.
    const Case cases[] = {
        {1120, 720, 1120, 720, true},
        {1000, 1000, 1000, 643, false},
        {500, 300, 720, 463, false},
        {3000, 2000, 2240, 1440, false},
        {720, 463, 720, 463, true},
        {2240, 1440, 2240, 1440, true},
        {1120, 721, 1120, 720, false},
        {0, 0, 720, 463, false},
        {-5, 9999, 720, 463, false},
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
        // Indices below 60 with i % 5 == 4, the last of each module's five, plus slots 60 to 67
        // and index 74.
        const bool expected = (i < 60 && i % 5 == 4) || (i >= 60 && i <= 67) || i == 74;
        EXPECT_EQ(fxplug::ShownByUnboundControls(i), expected) << i;
    }
    // Indices outside the parameter range never count.
    EXPECT_FALSE(fxplug::ShownByUnboundControls(-1));
    EXPECT_FALSE(fxplug::ShownByUnboundControls(75));
}

TEST_F(PlugTest, OnlyStyleSlotAndSoloChangesMarkAllControlsDirty) {
    OpenEditor();
    for (int i = 0; i < kNumParams; ++i) {
        const bool expected = (i < 60 && i % 5 == 4) || (i >= 60 && i <= 67) || i == 74;
        // The source of the change makes no difference.
        for (iplug::EParamSource source : {iplug::kHost, iplug::kUI, iplug::kPresetRecall}) {
            ui.allDirty = 0;
            plug->OnParamChangeUI(i, source);
            EXPECT_EQ(ui.allDirty, expected ? 1 : 0) << "parameter " << i << " source " << source;
        }
    }
    // The host's own edits arrive the same way.
    ui.allDirty = 0;
    plug->setParamNormalized(kInput, 0.75);
    plug->setParamNormalized(kFxBypass, 1.0);
    // Input and FX Bypass leave the controls clean; the DRIVE style parameter below dirties them
    // once.
    EXPECT_EQ(ui.allDirty, 0);
    plug->setParamNormalized(styleParam(fxp::kDrive), 1.0);
    EXPECT_EQ(ui.allDirty, 1);
}

TEST_F(PlugTest, ResizeProposalsKeepTheDesignProportion) {
    int w = 1000, h = 1000;
    // A rejected proposal comes back rewritten to 1000 x 643.
    EXPECT_FALSE(plug->ConstrainEditorResize(w, h));
    EXPECT_EQ(w, 1000);
    EXPECT_EQ(h, 643);
    w = 1120, h = 720;
    EXPECT_TRUE(plug->ConstrainEditorResize(w, h));
}

TEST_F(PlugTest, ParentWindowResizeChangesOnlyTheDrawingScale) {
    struct Case {
        float backing;
        int width, height;
        float scale;
    };
    // The scale is the smaller of width / 1120 and height / 720, divided by the backing scale:
    // 2240 x 1440 gives 2, so 1 at backing 2 and 2 at backing 1; with backing 0 taken as 0.1, 224
    // x 144 gives 0.2 / 0.1 = 2.
    const Case cases[] = {
        {2.0f, 2240, 1440, 1.0f},
        {1.0f, 2240, 1440, 2.0f},
        // The tighter side decides.
        {1.0f, 1120, 1440, 1.0f},
        {1.0f, 3000, 720, 1.0f},
        // No backing scale reported yet: taken as 0.1.
        {0.0f, 224, 144, 2.0f},
    };
    OpenEditor();
    for (const Case& c : cases) {
        ui.resizes.clear();
        ui.backingScale = c.backing;
        plug->OnParentWindowResize(c.width, c.height);
        ASSERT_EQ(ui.resizes.size(), 1u);
        // The requested size stays 1120 x 720 and is not a platform resize; only the scale
        // changes.
        EXPECT_EQ(ui.resizes[0].w, 1120);
        EXPECT_EQ(ui.resizes[0].h, 720);
        EXPECT_NEAR(ui.resizes[0].scale, c.scale, 1e-5) << c.width << "x" << c.height << " at " << c.backing;
        EXPECT_FALSE(ui.resizes[0].platform);
    }
    // Without a UI a parent resize records nothing, so the count stays at the last case's one.
    plug->SetUI(nullptr);
    plug->OnParentWindowResize(2240, 1440);
    EXPECT_EQ(ui.resizes.size(), 1u);
}

} // namespace
