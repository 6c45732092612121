// Building the chain with real pointer drags in the editor's window.
#include "EditorFixture.h"
#include "FXEffectGrid.h"
#include "ParamIds.h"

namespace editortest {
namespace {

using Kind = zvhost::RecordingHandler::Kind;
constexpr int kDrive = 1;

TEST_F(EditorTest, DraggingDriveFromTheGridIntoTheChainFillsSlotOneInOneGesture) {
    OpenEditor();
    auto twin = MakeTwin();
    fxui::FXEffectGrid* grid = nullptr;
    for (int i = 0; i < twin->g->NControls() && !grid; ++i)
        grid = dynamic_cast<fxui::FXEffectGrid*>(twin->g->GetControl(i));
    ASSERT_NE(grid, nullptr);
    const IRECT card = grid->CardRect(kDrive);
    const IRECT chain(24, 580, 1096, 704);
    twin.reset();

    Drag(card.MW(), card.MH(), chain.MW(), chain.MH(), 12);
    host.run(kFramesMs);

    std::vector<HostEvent> slot;
    for (const HostEvent& e : HostEvents()) {
        if (e.id >= static_cast<vst::ParamID>(kChainSlot1) && e.id <= static_cast<vst::ParamID>(kChainSlot8))
            slot.push_back(e);
    }
    const double drive = plugin.controller->plainParamToNormalized(kChainSlot1, kDrive + 1);
    ASSERT_EQ(slot.size(), 3u);
    EXPECT_EQ(slot[0].kind, Kind::kBegin);
    EXPECT_EQ(slot[1].kind, Kind::kPerform);
    EXPECT_DOUBLE_EQ(slot[1].value, drive);
    EXPECT_EQ(slot[2].kind, Kind::kEnd);
    for (const HostEvent& e : slot) EXPECT_EQ(e.id, static_cast<vst::ParamID>(kChainSlot1));
    EXPECT_EQ(plugin.getPlain(kChainSlot1), kDrive + 1);
    // DRIVE's panel is shown now.
    PointerAway();
    ExpectWindowMatchesHeadless("editor-drive-in-chain", 1, kDrive);
}

} // namespace
} // namespace editortest
