// Building the chain with real pointer drags in the editor's window.
#include "EditorFixture.h"
#include "FXChain.h"
#include "FXEffectGrid.h"
#include "ParamIds.h"

namespace editortest {
namespace {

using Kind = zvhost::RecordingHandler::Kind;
// DRIVE's index among the grid's cards. A slot stores that index plus one, and 0 means empty.
constexpr int kDrive = 1;

TEST_F(EditorTest, DraggingDriveFromTheGridIntoTheChainFillsSlotOneInOneGesture) {
    OpenEditor();
    // The twin only locates the card in design units. It is released before the window is driven.
    auto twin = MakeTwin();
    auto* grid = twin->find<fxui::FXEffectGrid>();
    ASSERT_NE(grid, nullptr);
    const IRECT card = grid->CardRect(kDrive);
    // The chain strip along the bottom of the editor, in design units.
    const IRECT chain(24, 580, 1096, 704);
    twin.reset();

    // Twelve steps, so the drag moves far enough to become a drag before it reaches the chain.
    Drag(card.MW(), card.MH(), chain.MW(), chain.MH(), 12);
    host.run(kFramesMs);

    std::vector<HostEvent> slot;
    for (const HostEvent& e : HostEvents()) {
        // Only chain-slot parameters count. A single gesture means exactly begin, perform, end.
        if (e.id >= static_cast<vst::ParamID>(kChainSlot1) && e.id <= static_cast<vst::ParamID>(kChainSlot8))
            slot.push_back(e);
    }
    // The normalized value of plain 2 (DRIVE's index plus one) in slot one.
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
    // The twin is focused on DRIVE, as the window is after the drop.
    ExpectWindowMatchesHeadless("editor-drive-in-chain", 1, kDrive);
}


TEST_F(EditorTest, CardsInTheChainAreReorderedByDragAndRemovedByTheirCross) {
    constexpr int kSpace = 9;
    OpenEditor();
    const IRECT chainArea(24, 580, 1096, 704);
    {
        auto twin = MakeTwin();
        auto* grid = twin->find<fxui::FXEffectGrid>();
        ASSERT_NE(grid, nullptr);
        const IRECT drive = grid->CardRect(kDrive), space = grid->CardRect(kSpace);
        twin.reset();
        // Both drops land on the chain's centre. The second fills the next free slot, and slot
        // three stays 0.
        Drag(drive.MW(), drive.MH(), chainArea.MW(), chainArea.MH(), 12);
        host.run(kFramesMs);
        Drag(space.MW(), space.MH(), chainArea.MW(), chainArea.MH(), 12);
        host.run(kFramesMs);
    }
    const double first = plugin.getPlain(kChainSlot1), second = plugin.getPlain(kChainSlot1 + 1);
    ASSERT_GT(first, 0);
    ASSERT_GT(second, 0);
    ASSERT_NE(first, second);
    EXPECT_EQ(plugin.getPlain(kChainSlot1 + 2), 0);

    // The second card dragged onto the left half of the first: the two swap.
    {
        auto twin = MakeTwin();
        auto* chain = twin->find<fxui::FXChain>();
        ASSERT_NE(chain, nullptr);
        const IRECT from = chain->SlotRect(1), to = chain->SlotRect(0);
        twin.reset();
        // The drop lands 10 units inside slot 0's left edge, on its left half, which swaps the two
        // cards.
        Drag(from.MW(), from.MH(), to.L + 10, to.MH(), 12);
        host.run(kFramesMs);
    }
    EXPECT_EQ(plugin.getPlain(kChainSlot1), second);
    EXPECT_EQ(plugin.getPlain(kChainSlot1 + 1), first);

    // The cross on the first card removes it; the other moves up.
    {
        auto twin = MakeTwin();
        auto* chain = twin->find<fxui::FXChain>();
        ASSERT_NE(chain, nullptr);
        const IRECT cross = chain->RemoveRect(0);
        twin.reset();
        Click(cross.MW(), cross.MH());
        host.run(kFramesMs);
    }
    // The remaining card moves up to slot one, and slot two empties to 0.
    EXPECT_EQ(plugin.getPlain(kChainSlot1), first);
    EXPECT_EQ(plugin.getPlain(kChainSlot1 + 1), 0);
    PointerAway();
}

} // namespace
} // namespace editortest
