/*
 * Moves every parameter away from its default, then calls WriteFactoryPresetValues. An index
 * outside the table must return no chain and write nothing. A table index must return its chain in
 * table order and reset all 60 module parameters. It must then write each entry's five parameters,
 * and finally Mix, FX Bypass and Solo. Input, output, key, scale and slots 60-67 must stay
 * untouched. A last test checks that preset names are found only by exact, case-sensitive match.
 */
#include <gtest/gtest.h>

#include "ChainRules.h"
#include "FactoryPresetValues.h"
#include "FakeParams.h"

namespace {

using namespace plugtest;
using namespace fxp;

// Every parameter moved away from its default, so that a load has to
// restore what it claims to.
FakeParams Disturbed() {
    FakeParams p;
    for (int i = 0; i < kNumParams; ++i) {
        const ParamRange r = RangeOf(i);
        // Takes whichever end of the range is not the default. A parameter can then only match its
        // default if its min equals its max.
        p.v[i] = r.def == r.max ? r.min : r.max;
    }
    return p;
}

TEST(FactoryPresetValues, IndicesOutsideTheTableWriteNothing) {
    // 42 is one past 41, the highest index found by name below.
    for (int index : {42, -1, 1000, -42}) {
        FakeParams p = Disturbed();
        // Comparing the whole array proves that no value changed, not only that no write was
        // recorded.
        const auto before = p.v;
        EXPECT_FALSE(fxplug::WriteFactoryPresetValues(p, index).has_value()) << index;
        EXPECT_TRUE(p.writes.empty()) << index;
        EXPECT_EQ(p.v, before) << index;
    }
}

struct PresetCase {
    int index;
    std::vector<int> chain;
    // Module parameters that differ from the module defaults after loading.
    std::vector<std::pair<int, double>> set;
};

// Makes gtest print a failing parameter as its preset number instead of raw bytes.
void PrintTo(const PresetCase& c, std::ostream* os) { *os << "preset " << c.index; }

class FactoryPresetLoad : public ::testing::TestWithParam<PresetCase> {};

TEST_P(FactoryPresetLoad, WritesDefaultsThenEntriesThenMaster) {
    const PresetCase& c = GetParam();
    FakeParams p = Disturbed();
    const auto before = p.v;
    const auto chain = fxplug::WriteFactoryPresetValues(p, c.index);
    ASSERT_TRUE(chain.has_value());
    EXPECT_EQ(*chain, c.chain);

    FakeParams defaults;
    for (int i = 0; i < kChainSlot1; ++i) {
        double expected = defaults.v[i];
        // The expected value is the FakeParams default unless the case lists the index. If an
        // index is listed twice, the last listing wins.
        for (const auto& [index, value] : c.set) {
            if (index == i) {
                expected = value;
            }
        }
        EXPECT_DOUBLE_EQ(p.v[i], expected) << "parameter " << i;
    }
    // These master values are fixed whatever the parameters held before.
    EXPECT_EQ(p.v[kMix], 100);
    EXPECT_EQ(p.v[kFxBypass], 0);
    EXPECT_EQ(p.v[kSoloEffect], 0);
    // Slots are not written here; the function only returns the chain for the caller to apply.
    for (int untouched : {int(kInput), int(kOutput), int(kKey), int(kScale), 60, 61, 62, 63, 64, 65, 66, 67}) {
        EXPECT_EQ(p.v[untouched], before[untouched]) << "parameter " << untouched;
    }

    // Order: all 60 module parameters, then each entry's five, then the
    // three master writes; every module parameter of an entry is written
    // twice, the defaults first.
    const size_t entryWrites = 5 * c.chain.size();
    // For preset 3, two entries give 60 + 10 + 3 = 73 writes.
    ASSERT_EQ(p.writes.size(), 60 + entryWrites + 3);
    for (int i = 0; i < 60; ++i) {
        EXPECT_EQ(p.writes[i].first, i);
        EXPECT_DOUBLE_EQ(p.writes[i].second, defaults.v[i]);
    }
    for (size_t e = 0; e < c.chain.size(); ++e) {
        for (int k = 0; k < 5; ++k) {
            // Module m owns parameters 5m through 5m+4, and the entries' writes follow the
            // returned chain order.
            EXPECT_EQ(p.writes[60 + 5 * e + k].first, 5 * c.chain[e] + k);
        }
    }
    EXPECT_EQ(p.writes[60 + entryWrites].first, kMix);
    EXPECT_EQ(p.writes[61 + entryWrites].first, kFxBypass);
    EXPECT_EQ(p.writes[62 + entryWrites].first, kSoloEffect);
}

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

TEST(FactoryPresetValues, NamesFindTheirIndex) {
    EXPECT_EQ(fxplug::FindFactoryPreset("Init - Clean Slate"), 0);
    EXPECT_EQ(fxplug::FindFactoryPreset("Walkie Talkie"), 3);
    EXPECT_EQ(fxplug::FindFactoryPreset("Boxy Room Rescue"), 41);
    // The lookup is case-sensitive, and an empty name matches nothing.
    EXPECT_EQ(fxplug::FindFactoryPreset("walkie talkie"), -1);
    EXPECT_EQ(fxplug::FindFactoryPreset(""), -1);
}

} // namespace
