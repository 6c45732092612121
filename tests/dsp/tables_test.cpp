/*
 * Checks the module, key-name and factory-preset tables reached through Mods(), KeyNames(),
 * Presets() and ChainRank(). Each test reads the tables directly, with no processing involved. The
 * module tests pin the automatic chain order, the style-name layout and the knob defaults. The
 * preset tests check row bounds per row, then fix a few rows by index.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <numeric>

#include "Presets.h"
#include "Tables.h"

using namespace fxp;

TEST(Tables, RanksGiveTheAutomaticOrder) {
    int ids[kNumModules];
    std::iota(ids, ids + kNumModules, 0);
    // std::sort is not stable, so equal ranks would leave the order unspecified. The
    // strict-increase check after the name check rules out ties.
    std::sort(ids, ids + kNumModules, [](int a, int b) { return ChainRank(a) < ChainRank(b); });
    const char* expected[kNumModules] = {"RIDER", "CLARITY", "HARMONY", "DOUBLER", "DRIVE", "PHONE",
                                         "MEGAPHONE", "UNDERWATER", "LO-FI", "AIR", "STEREO", "SPACE"};
    for (int i = 0; i < kNumModules; ++i) EXPECT_STREQ(Mods().m[ids[i]].name, expected[i]) << i;
    for (int i = 1; i < kNumModules; ++i) EXPECT_LT(ChainRank(ids[i - 1]), ChainRank(ids[i]));
}

TEST(Tables, StyleNamesEndAtStyleCount) {
    for (int m = 0; m < kNumModules; ++m) {
        const ModuleInfo& info = Mods().m[m];
        ASSERT_GE(info.styleCount, 3);
        ASSERT_LE(info.styleCount, kMaxStyles);
        // A style name is set exactly for slots below styleCount, and null from there up to
        // kMaxStyles. For example, with styleCount 3, slots 0 to 2 are named and the rest are
        // null.
        for (int s = 0; s < kMaxStyles; ++s) EXPECT_EQ(info.styleName[s] != nullptr, s < info.styleCount) << m;
        EXPECT_LT(info.defaultStyle, info.styleCount);
    }
}

TEST(Tables, DefaultsThatDiffer) {
    for (int m = 0; m < kNumModules; ++m) {
        const ModuleInfo& info = Mods().m[m];
        // Only SPACE defaults to style 1. Knob 3 is the wet control: SPACE 25, HARMONY 45 and
        // labelled BLEND, every other module 100.
        EXPECT_EQ(info.defaultStyle, m == kSpace ? 1.0f : 0.0f) << info.name;
        const float wet = m == kSpace ? 25.0f : m == kHarmony ? 45.0f : 100.0f;
        EXPECT_EQ(info.knobDefault[3], wet) << info.name;
        EXPECT_STREQ(info.knobLabel[3], m == kHarmony ? "BLEND" : "MIX");
    }
    EXPECT_EQ(Mods().m[kDoubler].knobDefault[2], 100.0f);
}

TEST(Tables, KeyNames) {
    const char* names[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
    for (int k = 0; k < 12; ++k) EXPECT_STREQ(KeyNames().n[k], names[k]);
}

TEST(FactoryPresets, EveryRowIsConsistent) {
    for (int i = 0; i < kNumPresets; ++i) {
        const PresetInfo& p = Presets().p[i];
        SCOPED_TRACE(p.name);
        EXPECT_GE(p.entryCount, 0);
        EXPECT_LE(p.entryCount, 5);
        EXPECT_EQ(p.mix, 100.0f);
        bool seen[kNumModules] = {};
        for (int e = 0; e < kMaxPresetEntries; ++e) {
            const PresetEntry& en = p.entry[e];
            // Entry slots past entryCount must be all zero, so unused slots carry no stray module,
            // style or knob values.
            if (e >= p.entryCount) {
                EXPECT_EQ(en.module, 0);
                EXPECT_EQ(en.style, 0.0f);
                for (float k : en.knob) EXPECT_EQ(k, 0.0f);
                continue;
            }
            ASSERT_GE(en.module, 0);
            ASSERT_LT(en.module, kNumModules);
            EXPECT_FALSE(seen[en.module]) << "module twice";
            seen[en.module] = true;
            // The style is stored as a float but must be whole: 2.0 survives the round trip
            // through int, while 2.5 becomes 2 and fails.
            EXPECT_EQ(en.style, static_cast<float>(static_cast<int>(en.style)));
            EXPECT_GE(en.style, 0.0f);
            EXPECT_LT(en.style, Mods().m[en.module].styleCount);
            for (float k : en.knob) {
                EXPECT_GE(k, 0.0f);
                EXPECT_LE(k, 100.0f);
            }
        }
    }
}

// These rows are pinned by index, so inserting or reordering presets breaks this test.
TEST(FactoryPresets, LandmarkRows) {
    EXPECT_STREQ(Presets().p[0].name, "Init - Clean Slate");
    EXPECT_EQ(Presets().p[0].entryCount, 0);
    const PresetInfo& lead = Presets().p[37];
    EXPECT_STREQ(lead.name, "Finished Lead");
    const int order[5] = {kRider, kClarity, kDoubler, kAir, kSpace};
    ASSERT_EQ(lead.entryCount, 5);
    for (int e = 0; e < 5; ++e) EXPECT_EQ(lead.entry[e].module, order[e]);
    // Two presets keep an order against the automatic ranks.
    EXPECT_GT(ChainRank(Presets().p[3].entry[0].module), ChainRank(Presets().p[3].entry[1].module));
    EXPECT_GT(ChainRank(Presets().p[15].entry[1].module), ChainRank(Presets().p[15].entry[2].module));
    EXPECT_STREQ(Presets().p[41].name, "Boxy Room Rescue");
    EXPECT_EQ(Presets().p[41].entry[0].knob[1], 60.0f);
}
