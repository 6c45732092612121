/*
 * Runs each ChainCase from ChainCases through one chain operation on a FakeParams, then compares
 * the eight slots, the recorded writes and the operation's result with the case. A second test
 * fills slots with gaps and checks the read-only helpers. Slots and the solo value hold a module
 * index plus one, with zero meaning empty or none. The read helpers must record no writes.
 */
#include <gtest/gtest.h>

#include "ChainCases.h"
#include "ChainRules.h"
#include "FakeParams.h"

namespace {

using namespace plugtest;

class ChainRules : public ::testing::TestWithParam<ChainCase> {};

TEST_P(ChainRules, SlotsAndWritesFollowTheModel) {
    const ChainCase& c = GetParam();
    FakeParams p;
    for (size_t i = 0; i < c.before.size(); ++i) {
        // Only the leading slots come from the case. Slots past before.size() keep whatever
        // FakeParams starts with.
        p.v[kChainSlot1 + i] = c.before[i];
    }
    p.v[kSoloEffect] = c.soloBefore;
    // wrote starts true because the results of Sort, Set and Solo are not captured. Those cases
    // must therefore expect refresh to be true.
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
    // Cases list only the leading slots. Padding with zeros makes every trailing slot an explicit
    // empty one.
    after.resize(kNumChainSlots, 0);
    EXPECT_EQ(p.Slots(), after);
    EXPECT_EQ(p.writes, c.writes);
    EXPECT_EQ(wrote, c.refresh);
}

// Each case's what field becomes the test name, so the names must be unique and valid gtest
// identifiers.
INSTANTIATE_TEST_SUITE_P(Cases, ChainRules, ::testing::ValuesIn(ChainCases()),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(ChainRead, SkipsGapsWithoutCompacting) {
    FakeParams p;
    // ChainAt indexes raw slot positions: slot 0 is empty and gives -1, slot 1 holds 3 and gives
    // module 2, and 8 and -1 fall outside the slots. CurrentChain skips the gaps and gives {2, 4}.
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
    // The solo is stored plus one, so 10 reads as module 9 and the earlier 0 read as -1.
    p.v[kSoloEffect] = 10;
    EXPECT_EQ(fxplug::Solo(p), 9);
    EXPECT_TRUE(p.writes.empty());
}

} // namespace
