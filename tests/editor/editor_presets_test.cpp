// Presets and key detection from the editor's window: a factory preset
// picked from the preset menu with the keyboard, and DETECT pressed.
#include "EditorFixture.h"
#include "FXEffectGrid.h"
#include "FXKeyPanel.h"
#include "ParamIds.h"

namespace editortest {
namespace {

// The middle of the preset bar, which opens the menu.
constexpr float kBarX = 384, kBarY = 43;

TEST_F(EditorTest, AFactoryPresetPickedFromTheMenuIsLoadedAsTheSameMenuLoadsItHeadless) {
    OpenEditor();
    // The keys a user presses: past SAVED PRESETS and the first category,
    // into the second category, its second preset.
    const int keys[] = {kVK_DOWN, kVK_DOWN, kVK_DOWN, kVK_RIGHT, kVK_DOWN, kVK_RETURN};
    const unsigned long syms[] = {XK_Down, XK_Down, XK_Down, XK_Right, XK_Down, XK_Return};

    // What they load, replayed on the twin's editor through the same routing.
    auto twin = MakeTwin();
    twin->g->OnMouseDown(kBarX, kBarY, IMouseMod{true}, 1);
    twin->g->OnMouseUp(kBarX, kBarY, IMouseMod{true});
    ASSERT_TRUE(twin->g->IsPopupMenuOpen());
    for (int vk : keys) {
        IKeyPress k;
        k.VK = vk;
        twin->g->OnKeyDown(kBarX, kBarY, k);
    }
    const int picked = twin->plug->presetIndex.load();
    ASSERT_GT(picked, 0);
    ASSERT_LT(picked, 42);

    Click(kBarX, kBarY);
    host.run(kFramesMs);
    for (unsigned long s : syms) Key(s);
    host.run(kFramesMs);
    // Every parameter a preset sets came through the host as in the twin.
    for (int i = 0; i < kFxBypass; ++i)
        EXPECT_NEAR(plugin.getPlain(static_cast<vst::ParamID>(i)), twin->plug->GetParam(i)->Value(), 1e-9) << i;
    EXPECT_NE(plugin.getPlain(kChainSlot1), 0);
    PointerAway();
}

// A key picked by hand on HARMONY's panel marks Key and Scale as the
// user's; DETECT clears the mark (it travels in the state, which a twin
// restored from it shows) and writes no parameter.
TEST_F(EditorTest, DetectClearsTheKeyChosenByHand) {
    constexpr int kHarmony = 5;
    OpenEditor();
    // HARMONY's card in the grid shows HARMONY's panel.
    {
        auto twin = MakeTwin();
        auto* grid = twin->find<fxui::FXEffectGrid>();
        ASSERT_NE(grid, nullptr);
        const IRECT card = grid->CardRect(kHarmony);
        twin.reset();
        Click(card.MW(), card.MH());
        host.run(kFramesMs);
    }
    IRECT detect;
    {
        auto twin = MakeTwin(1, kHarmony);
        IControl* keys = twin->controlFor(kKey);
        ASSERT_NE(keys, nullptr);
        auto* panel = twin->find<fxui::FXKeyPanel>();
        ASSERT_NE(panel, nullptr);
        detect = panel->DetectRect();
        const IRECT r = keys->GetRECT();
        twin.reset();
        // The third key pill of the first row: D.
        Click(r.L + r.W() * 2.5f / 6.f, r.T + 4);
        host.run(kFramesMs);
    }
    EXPECT_EQ(plugin.getPlain(kKey), 2);
    EXPECT_TRUE(MakeTwin()->plug->keySetByHand);

    const size_t events = HostEvents().size();
    Click(detect.MW(), detect.MH());
    host.run(kFramesMs);
    EXPECT_FALSE(MakeTwin()->plug->keySetByHand);
    EXPECT_EQ(HostEvents().size(), events);  // no parameter written
    EXPECT_EQ(plugin.getPlain(kKey), 2);
    PointerAway();
}

} // namespace
} // namespace editortest
