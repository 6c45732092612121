// The chain model: the rules over a parameter store of the tests, then the
// same cases through the plug-in, as host gestures with an editor open.
#include <gtest/gtest.h>

#include "ChainCases.h"
#include "ChainRules.h"
#include "FakeParams.h"
#include "PlugFixture.h"

namespace {

using namespace plugtest;

// Runs each chain case against FakeParams and checks the slots, the recorded writes and the
// returned refresh flag.
class ChainRules : public ::testing::TestWithParam<ChainCase> {};

TEST_P(ChainRules, SlotsAndWritesFollowTheModel) {
    const ChainCase& c = GetParam();
    FakeParams p;
    // Only the listed slots are seeded; the rest keep the values FakeParams starts with.
    for (size_t i = 0; i < c.before.size(); ++i) {
        p.v[kChainSlot1 + i] = c.before[i];
    }
    p.v[kSoloEffect] = c.soloBefore;
    // Sort, Set and Solo return nothing, so for those cases wrote stays true and c.refresh must be
    // true for the last check to pass.
    bool wrote = true;
    switch (c.op) {
        case ChainOp::Add: wrote = fxplug::AddModule(p, c.a); break;
        case ChainOp::Move: wrote = fxplug::MoveSlot(p, c.a, c.b); break;
        case ChainOp::Remove: wrote = fxplug::RemoveSlot(p, c.a); break;
        case ChainOp::Sort: fxplug::SortChain(p); break;
        case ChainOp::Set: fxplug::SetChain(p, c.list); break;
        case ChainOp::Solo: fxplug::SetSolo(p, c.a); break;
    }
    std::vector<int> after = c.after;
    // Padding with zeros lets a case list only its leading slots.
    after.resize(kNumChainSlots, 0);
    EXPECT_EQ(p.Slots(), after);
    EXPECT_EQ(p.writes, c.writes);
    EXPECT_EQ(wrote, c.refresh);
}

INSTANTIATE_TEST_SUITE_P(Cases, ChainRules, ::testing::ValuesIn(ChainCases()),
                         [](const auto& info) { return std::string(info.param.what); });

// A slot holds its module plus one, with 0 meaning empty: {0, 3, 0, 5} reads as the chain {2, 4}.
// ChainAt indexes raw slots, so the empty slot 0 and the out-of-range 8 and -1 all give -1.
TEST(ChainRead, SkipsGapsWithoutCompacting) {
    FakeParams p;
    p.SetSlots({0, 3, 0, 5});
    EXPECT_EQ(fxplug::CurrentChain(p), (std::vector<int>{2, 4}));
    EXPECT_EQ(fxplug::ChainAt(p, 0), -1);
    EXPECT_EQ(fxplug::ChainAt(p, 1), 2);
    EXPECT_EQ(fxplug::ChainAt(p, 8), -1);
    EXPECT_EQ(fxplug::ChainAt(p, -1), -1);
    EXPECT_EQ(fxplug::ChainCount(p), 2);
    EXPECT_TRUE(fxplug::InChain(p, 4));
    EXPECT_FALSE(fxplug::InChain(p, 3));
    EXPECT_EQ(fxplug::Solo(p), -1);
    // Solo uses the same offset: 10 means module 9, and the unset solo above read as -1.
    p.v[kSoloEffect] = 10;
    EXPECT_EQ(fxplug::Solo(p), 9);
    EXPECT_TRUE(p.writes.empty());
}

// The same cases through the plug-in, where each write becomes a host gesture and a refresh
// reaches the open editor.
class ChainModel : public PlugTest, public ::testing::WithParamInterface<ChainCase> {};

TEST_P(ChainModel, WritesTheSlotsAsHostGesturesAndRefreshesTheEditor) {
    const ChainCase& c = GetParam();
    for (size_t i = 0; i < kNumChainSlots; ++i) {
        // Every slot is seeded, with zeros past the case's list.
        plug->GetParam(kChainSlot1 + int(i))->Set(i < c.before.size() ? c.before[i] : 0);
    }
    plug->GetParam(kSoloEffect)->Set(c.soloBefore);
    OpenEditor();
    switch (c.op) {
        case ChainOp::Add: plug->AddModule(c.a); break;
        case ChainOp::Move: plug->MoveSlot(c.a, c.b); break;
        case ChainOp::Remove: plug->RemoveSlot(c.a); break;
        case ChainOp::Sort: plug->SortChain(); break;
        case ChainOp::Set: plug->SetChain(c.list); break;
        case ChainOp::Solo: plug->SetSolo(c.a); break;
    }
    std::vector<int> after = c.after;
    after.resize(kNumChainSlots, 0);
    EXPECT_EQ(Slots(), after);
    std::vector<Gesture> expected;
    // Each model write becomes one expected gesture carrying its normalized value, in the same
    // order.
    for (const auto& [index, value] : c.writes) expected.push_back({index, Normalized(index, value)});
    EXPECT_EQ(Gestures(), expected);
    // A refreshing case must refresh exactly once and mark all controls dirty at least once; any
    // other case does neither.
    EXPECT_EQ(ui.refreshes(), c.refresh ? 1 : 0);
    EXPECT_GE(ui.allDirty, c.refresh ? 1 : 0);
    if (c.refresh) {
        // Every bound control got its parameter's value; the unbound and
        // the host-bypass ones got nothing.
        for (int i = 0; i < kNumParams; ++i) {
            // Exactly one value per bound control, equal to its parameter's normalized value, with
            // 0 as the second field.
            ASSERT_EQ(ui.controls[i].received.size(), 1u);
            EXPECT_DOUBLE_EQ(ui.controls[i].received[0].first, plug->GetParam(i)->GetNormalized()) << i;
            EXPECT_EQ(ui.controls[i].received[0].second, 0);
        }
        EXPECT_TRUE(ui.controls[kNumParams].received.empty());
        EXPECT_TRUE(ui.controls[kNumParams + 1].received.empty());
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ChainModel, ::testing::ValuesIn(ChainCases()),
                         [](const auto& info) { return std::string(info.param.what); });

TEST_F(PlugTest, ChainReadersRoundTheSlotsWithoutCompacting) {
    SetSlots({0, 3, 0, 5});
    plug->GetParam(kSoloEffect)->Set(12);
    EXPECT_EQ(plug->ChainAt(0), -1);
    EXPECT_EQ(plug->ChainAt(1), 2);
    EXPECT_EQ(plug->ChainAt(3), 4);
    EXPECT_EQ(plug->ChainAt(8), -1);
    EXPECT_EQ(plug->ChainCount(), 2);
    EXPECT_TRUE(plug->InChain(2));
    EXPECT_FALSE(plug->InChain(0));
    // Solo 12 reads as module 11 and slot 3's value 5 as module 4, as with the FakeParams readers;
    // reading sends no event.
    EXPECT_EQ(plug->Solo(), 11);
    EXPECT_TRUE(handler.events.empty());
}

TEST_F(PlugTest, ClearChainEmptiesEverySlot) {
    SetSlots({1, 2, 3});
    plug->ClearChain();
    // Only the slots that held a module are written: 60, 61 and 62.
    EXPECT_EQ(Slots(), std::vector<int>(8, 0));
    EXPECT_EQ(GestureIds(), (std::vector<int>{60, 61, 62}));
}

// With no editor open, neither the chain edits nor a preset load refreshes or dirties anything.
TEST_F(PlugTest, EditsWithTheEditorClosedTouchNoControls) {
    plug->AddModule(fxp::kSpace);
    plug->SetSolo(fxp::kSpace);
    plug->LoadFactoryPreset(3);
    EXPECT_EQ(ui.refreshes(), 0);
    EXPECT_EQ(ui.allDirty, 0);
}

TEST_F(PlugTest, SetParamFromUISendsWithoutTheSetStep) {
    // Snapped, clamped and normalised; the platform's send stores it.
    struct Case {
        int index;
        double value, stored;
    };
    // Index 9 rounds 2.5 up to 3 and clamps 7.2 to 4; index 68 clamps 30 and -30 to 24 and -24;
    // index 0 keeps 33.33.
    const Case cases[] = {{9, 2.5, 3}, {9, 7.2, 4}, {68, 30, 24}, {68, -30, -24}, {0, 33.33, 33.33}};
    for (const Case& c : cases) {
        handler.events.clear();
        plug->SetParamFromUI(c.index, c.value);
        EXPECT_DOUBLE_EQ(Value(c.index), c.stored) << c.index << " " << c.value;
        // Each call sends exactly one gesture, carrying the normalized stored value.
        EXPECT_EQ(Gestures(), (std::vector<Gesture>{{c.index, Normalized(c.index, c.stored)}}));
    }
}

} // namespace
