// Factory presets: the values a record writes, over a parameter store of the
// tests, then loading through the plug-in as host gestures.
#include <gtest/gtest.h>

#include "ChainRules.h"
#include "FactoryPresetValues.h"
#include "FakeParams.h"
#include "PlugFixture.h"

namespace {

using namespace plugtest;
using namespace fxp;

// Every parameter moved away from its default, so that a load has to
// restore what it claims to.
FakeParams Disturbed() {
    // Each parameter goes to its maximum, or to its minimum when the default is the maximum, so
    // none sits at its default unless its range is a single value.
    FakeParams p;
    for (int i = 0; i < kNumParams; ++i) {
        const ParamRange r = RangeOf(i);
        p.v[i] = r.def == r.max ? r.min : r.max;
    }
    return p;
}

TEST(FactoryPresetValues, IndicesOutsideTheTableWriteNothing) {
    // 42 lies past the table and negative indices before it; each returns no chain, writes nothing
    // and changes no value.
    for (int index : {42, -1, 1000, -42}) {
        FakeParams p = Disturbed();
        const auto before = p.v;
        EXPECT_FALSE(fxplug::WriteFactoryPresetValues(p, index).has_value()) << index;
        EXPECT_TRUE(p.writes.empty()) << index;
        EXPECT_EQ(p.v, before) << index;
    }
}

// One expected load: the chain the record returns, in table order, and the module parameters left
// off their defaults as index and value pairs.
struct PresetCase {
    int index;
    std::vector<int> chain;
    // Module parameters that differ from the module defaults after loading.
    std::vector<std::pair<int, double>> set;
};

void PrintTo(const PresetCase& c, std::ostream* os) { *os << "preset " << c.index; }

class FactoryPresetLoad : public ::testing::TestWithParam<PresetCase> {};

TEST_P(FactoryPresetLoad, WritesDefaultsThenEntriesThenMaster) {
    const PresetCase& c = GetParam();
    FakeParams p = Disturbed();
    const auto before = p.v;
    // The slots themselves are not written; the chain comes back for the caller to apply.
    const auto chain = fxplug::WriteFactoryPresetValues(p, c.index);
    ASSERT_TRUE(chain.has_value());
    EXPECT_EQ(*chain, c.chain);

    // A fresh FakeParams holds every default.
    FakeParams defaults;
    // Every module parameter ends at its default unless the case lists it, even though Disturbed
    // moved all of them.
    for (int i = 0; i < kChainSlot1; ++i) {
        double expected = defaults.v[i];
        for (const auto& [index, value] : c.set) {
            if (index == i) {
                expected = value;
            }
        }
        EXPECT_DOUBLE_EQ(p.v[i], expected) << "parameter " << i;
    }
    // Mix, FX Bypass and Solo are forced to 100, 0 and 0.
    EXPECT_EQ(p.v[kMix], 100);
    EXPECT_EQ(p.v[kFxBypass], 0);
    EXPECT_EQ(p.v[kSoloEffect], 0);
    // Input, Output, Key, Scale and the eight slots keep their disturbed values.
    for (int untouched : {int(kInput), int(kOutput), int(kKey), int(kScale), 60, 61, 62, 63, 64, 65, 66, 67}) {
        EXPECT_EQ(p.v[untouched], before[untouched]) << "parameter " << untouched;
    }

    // Order: all 60 module parameters, then each entry's five, then the
    // three master writes; every module parameter of an entry is written
    // twice, the defaults first.
    const size_t entryWrites = 5 * c.chain.size();
    // Preset 37 with five entries makes 60 + 25 + 3 = 88 writes; preset 0 with none makes 63.
    ASSERT_EQ(p.writes.size(), 60 + entryWrites + 3);
    for (int i = 0; i < 60; ++i) {
        EXPECT_EQ(p.writes[i].first, i);
        EXPECT_DOUBLE_EQ(p.writes[i].second, defaults.v[i]);
    }
    for (size_t e = 0; e < c.chain.size(); ++e) {
        for (int k = 0; k < 5; ++k) {
            // The entry for module m writes parameters 5m to 5m + 4 in order; only the indices are
            // checked here, since the final values were checked above.
            EXPECT_EQ(p.writes[60 + 5 * e + k].first, 5 * c.chain[e] + k);
        }
    }
    EXPECT_EQ(p.writes[60 + entryWrites].first, kMix);
    EXPECT_EQ(p.writes[61 + entryWrites].first, kFxBypass);
    EXPECT_EQ(p.writes[62 + entryWrites].first, kSoloEffect);
}

// clang-format off
INSTANTIATE_TEST_SUITE_P(
    Presets, FactoryPresetLoad,
    ::testing::Values(
        PresetCase{0, {}, {}},
        // Table order, although DRIVE ranks before PHONE.
        PresetCase{3,
                   {kPhone, kDrive},
                   {{0, 60}, {1, 70}, {2, 55}, {4, 2}, {5, 55}, {6, 30}, {7, 20}, {8, 50}, {9, 2}}},
        PresetCase{37,
                   {kRider, kClarity, kDoubler, kAir, kSpace},
                   {{56, 45}, {50, 50}, {51, 45}, {41, 20}, {42, 90}, {43, 60}, {16, 45}, {17, 30},
                    {45, 50}, {46, 55}, {47, 70}, {48, 22}, {49, 2}}}),
    [](const auto& info) { return "Preset" + std::to_string(info.param.index); });
// clang-format on

TEST(FactoryPresetValues, NamesFindTheirIndex) {
    // Matching is exact and case sensitive; an empty or unknown name gives -1.
    EXPECT_EQ(fxplug::FindFactoryPreset("Init - Clean Slate"), 0);
    EXPECT_EQ(fxplug::FindFactoryPreset("Walkie Talkie"), 3);
    EXPECT_EQ(fxplug::FindFactoryPreset("Boxy Room Rescue"), 41);
    EXPECT_EQ(fxplug::FindFactoryPreset("walkie talkie"), -1);
    EXPECT_EQ(fxplug::FindFactoryPreset(""), -1);
}

TEST_F(PlugTest, FactoryPresetOutsideTheTableChangesNothing) {
    OpenEditor();
    // Values, name and focus are set away from their starting state so that any change by the load
    // would show.
    plug->GetParam(0)->Set(12);
    plug->presetName = "Mine";
    plug->focusedModule = 4;
    const auto before = AllValues(*plug);
    for (int index : {42, -1}) {
        plug->LoadFactoryPreset(index);
        EXPECT_EQ(AllValues(*plug), before);
        EXPECT_TRUE(handler.events.empty());
        // presetIndex keeps its starting 0.
        EXPECT_EQ(plug->presetIndex.load(), 0);
        EXPECT_EQ(plug->presetName, "Mine");
        EXPECT_EQ(plug->focusedModule, 4);
        EXPECT_EQ(ui.refreshes(), 0);
    }
}

// Expected slot values are module plus one, as the slot parameters store them.
struct FactoryCase {
    int index;
    std::vector<int> slots;
    int focus; // focusedModule after loading, from 4
};

void PrintTo(const FactoryCase& c, std::ostream* os) { *os << "preset " << c.index; }

class FactoryPreset : public PlugTest, public ::testing::WithParamInterface<FactoryCase> {};

TEST_P(FactoryPreset, LoadsTheRecordAsGesturesAndLeavesTheKeyAlone) {
    const FactoryCase& c = GetParam();
    OpenEditor();
    // An empty slot between two modules and a nonzero bypass and solo give the load something to
    // change; key, scale, input and keySetByHand must survive it.
    SetSlots({fxp::kRider + 1, 0, fxp::kMega + 1});
    plug->GetParam(kFxBypass)->Set(1);
    plug->GetParam(kSoloEffect)->Set(3);
    plug->GetParam(kKey)->Set(5);
    plug->GetParam(kScale)->Set(1);
    plug->GetParam(kInput)->Set(-6);
    plug->keySetByHand = true;
    plug->presetName = "Mine";
    plug->presetIndex = -1;
    plug->focusedModule = 4;

    plug->LoadFactoryPreset(c.index);
    std::vector<int> slots = c.slots;
    slots.resize(8, 0);
    EXPECT_EQ(Slots(), slots);
    EXPECT_EQ(Value(kFxBypass), 0);
    EXPECT_EQ(Value(kSoloEffect), 0);
    EXPECT_EQ(Value(kMix), 100);
    EXPECT_EQ(Value(kKey), 5);
    EXPECT_EQ(Value(kScale), 1);
    EXPECT_EQ(Value(kInput), -6);
    EXPECT_TRUE(plug->keySetByHand);
    // The loaded index is recorded and the user's preset name cleared.
    EXPECT_EQ(plug->presetIndex.load(), c.index);
    EXPECT_EQ(plug->presetName, "");
    // Focus moves to the last module of the loaded chain, kDrive for preset 3 and kSpace for 37;
    // preset 0's empty chain leaves it at 4.
    EXPECT_EQ(plug->focusedModule, c.focus);
    // SetChain refreshes, then the load itself.
    EXPECT_EQ(ui.refreshes(), 2);

    // 60 defaults, five per entry, Mix, FX Bypass, Solo, then the slots that
    // changed: every one a complete gesture.
    const auto ids = GestureIds();
    // Counts the slots whose seeded value differs from the preset's; preset 0 empties slots 0 and
    // 2, giving two writes.
    size_t slotWrites = 0;
    for (int s = 0; s < 8; ++s) {
        const int before = s == 0 ? fxp::kRider + 1 : s == 2 ? fxp::kMega + 1 : 0;
        slotWrites += before != slots[s];
    }
    ASSERT_EQ(ids.size(), 60 + 5 * c.slots.size() + 3 + slotWrites);
    // Mix is the first master write, right after the entries.
    EXPECT_EQ(ids[60 + 5 * c.slots.size()], kMix);
    // The last slotWrites gestures all target slot parameters.
    for (size_t i = ids.size() - slotWrites; i < ids.size(); ++i) {
        EXPECT_GE(ids[i], kChainSlot1);
        EXPECT_LE(ids[i], kChainSlot8);
    }
}

INSTANTIATE_TEST_SUITE_P(Presets, FactoryPreset,
                         ::testing::Values(FactoryCase{0, {}, 4},
                                           FactoryCase{3, {fxp::kPhone + 1, fxp::kDrive + 1}, fxp::kDrive},
                                           FactoryCase{37,
                                                       {fxp::kRider + 1, fxp::kClarity + 1, fxp::kDoubler + 1,
                                                        fxp::kAir + 1, fxp::kSpace + 1},
                                                       fxp::kSpace}),
                         [](const auto& info) { return "Preset" + std::to_string(info.param.index); });

TEST_F(PlugTest, FactoryPresetWithTheCurrentChainWritesNoSlot) {
    // Loading the same preset twice leaves the chain equal, so the second load writes no slot and
    // sends exactly 60 + 25 + 3 gestures.
    plug->LoadFactoryPreset(37);
    handler.events.clear();
    plug->LoadFactoryPreset(37);
    for (int id : GestureIds()) {
        EXPECT_TRUE(id < kChainSlot1 || id > kChainSlot8) << id;
    }
    EXPECT_EQ(GestureIds().size(), 60u + 25u + 3u);
}

} // namespace
