// The parameters as the host sees them: 75 of the plug-in and the host
// bypass, with titles, units, steps, defaults and display texts.
#include "PlugFixture.h"

namespace {

using namespace plugtest;

// Module names in slot order. A chain-slot value of m + 1 selects module m and 0 is empty, so
// value 8 shows "LO-FI" and value 12 shows "RIDER".
const char* const kModules[12] = {"PHONE",     "DRIVE", "UNDERWATER", "AIR",   "STEREO",  "HARMONY",
                                  "MEGAPHONE", "LO-FI", "DOUBLER",    "SPACE", "CLARITY", "RIDER"};
// The number of Style values for each module. The Style step count is one less.
const int kStyles[12] = {4, 5, 3, 3, 3, 7, 3, 4, 3, 4, 4, 3};

struct Expect {
    int id;
    std::string title, units;
    int steps;
    double defaultPlain;
};

// Module m owns ids 5m to 5m + 4: four percent knobs followed by Style. SPACE is m = 9 (ids
// 45..49) and is the only module whose Style defaults to 1. Ids 60..67 follow as eight chain slots
// with 12 steps, meaning empty plus twelve modules, and then the global ids 68..74.
std::vector<Expect> expectedParams() {
    const char* const suffix[4] = {"Color", "Strength", "Character", "Mix"};
    const double knobDefaults[12][4] = {{50, 55, 30, 100},  {50, 45, 30, 100}, {45, 60, 40, 100}, {50, 55, 35, 100},
                                        {50, 50, 40, 100},  {50, 60, 35, 45},  {50, 50, 40, 100}, {45, 40, 25, 100},
                                        {50, 25, 100, 100}, {50, 50, 55, 25},  {50, 50, 50, 100}, {50, 45, 60, 100}};
    std::vector<Expect> e;
    for (int m = 0; m < 12; ++m) {
        for (int k = 0; k < 4; ++k)
            e.push_back({5 * m + k, std::string(kModules[m]) + " " + suffix[k], "%", 0, knobDefaults[m][k]});
        e.push_back({5 * m + 4, std::string(kModules[m]) + " Style", "", kStyles[m] - 1, m == 9 ? 1.0 : 0.0});
    }
    for (int s = 0; s < 8; ++s) e.push_back({60 + s, "Chain Slot " + std::to_string(s + 1), "", 12, 0});
    e.push_back({68, "Input", "dB", 0, 0});
    e.push_back({69, "Output", "dB", 0, 0});
    e.push_back({70, "Mix", "%", 0, 100});
    e.push_back({71, "FX Bypass", "", 1, 0});
    e.push_back({72, "Key", "", 11, 0});
    e.push_back({73, "Scale", "", 1, 0});
    e.push_back({74, "Solo Effect", "", 12, 0});
    return e;
}

// 75 plug-in parameters plus the host bypass at id 75 make 76. Every parameter must be
// automatable, and only id 75 carries the bypass flag. Each default is checked twice, as the
// info's default and as the value the fresh instance actually holds.
TEST(PluginParams, HostSeesSeventyFiveParametersAndTheBypass) {
    Instance in;
    ASSERT_TRUE(in.ok);
    vst::IEditController* c = in.plug.controller;
    ASSERT_EQ(c->getParameterCount(), 76);
    for (const Expect& x : expectedParams()) {
        vst::ParameterInfo pi{};
        ASSERT_EQ(c->getParameterInfo(x.id, pi), sb::kResultOk);
        EXPECT_EQ(pi.id, static_cast<vst::ParamID>(x.id));
        EXPECT_EQ(zvhost::toUtf8(pi.title), x.title) << x.id;
        EXPECT_EQ(zvhost::toUtf8(pi.units), x.units) << x.id;
        EXPECT_EQ(pi.stepCount, x.steps) << x.title;
        EXPECT_TRUE(pi.flags & vst::ParameterInfo::kCanAutomate) << x.title;
        EXPECT_FALSE(pi.flags & vst::ParameterInfo::kIsBypass) << x.title;
        EXPECT_DOUBLE_EQ(c->normalizedParamToPlain(pi.id, pi.defaultNormalizedValue), x.defaultPlain) << x.title;
        EXPECT_DOUBLE_EQ(in.plug.getPlain(pi.id), x.defaultPlain) << x.title;
    }
    vst::ParameterInfo bypass{};
    ASSERT_EQ(c->getParameterInfo(75, bypass), sb::kResultOk);
    EXPECT_EQ(bypass.id, 75u);
    EXPECT_EQ(bypass.stepCount, 1);
    EXPECT_EQ(bypass.defaultNormalizedValue, 0.0);
    EXPECT_TRUE(bypass.flags & vst::ParameterInfo::kIsBypass);
    // Id 76 is one past the end. -1 converts to the largest unsigned ParamID and must be refused
    // the same way.
    EXPECT_EQ(c->getParameterInfo(76, bypass), sb::kInvalidArgument);
    EXPECT_EQ(c->getParameterInfo(-1, bypass), sb::kInvalidArgument);
}

// Each case goes to text and back, and the parsed value must land within 1e-9 of the plain value.
// On Solo Effect (74), value 0 reads "Chain" and 1 reads the first module. Key names mix sharps
// and flats exactly as listed.
TEST(PluginParams, DisplayTexts) {
    Instance in;
    ASSERT_TRUE(in.ok);
    struct Case {
        int id;
        double plain;
        const char* text;
    } cases[] = {
        {62, 0, "-"},      {62, 8, "LO-FI"}, {60, 12, "RIDER"}, {74, 0, "Chain"}, {74, 1, "PHONE"},
        {72, 1, "C#"},     {72, 11, "B"},    {72, 3, "Eb"},     {73, 0, "Major"}, {73, 1, "Minor"},
        {71, 0, "off"},    {71, 1, "on"},    {49, 1, "PLATE"},  {29, 6, "CHOIR"}, {9, 4, "METAL"},
        {4, 3, "VINTAGE"}, {68, -6, "-6.0"}, {0, 33.3, "33.3"}, {75, 1, "on"},
    };
    for (const Case& k : cases) {
        vst::String128 s{};
        const double n = in.plug.controller->plainParamToNormalized(static_cast<vst::ParamID>(k.id), k.plain);
        ASSERT_EQ(in.plug.controller->getParamStringByValue(static_cast<vst::ParamID>(k.id), n, s), sb::kResultOk);
        EXPECT_EQ(zvhost::toUtf8(s), k.text) << k.id << " at " << k.plain;
        // And back: the text names the same value.
        double back = -1;
        ASSERT_EQ(in.plug.controller->getParamValueByString(static_cast<vst::ParamID>(k.id), s, back), sb::kResultOk)
            << k.text;
        EXPECT_NEAR(in.plug.controller->normalizedParamToPlain(static_cast<vst::ParamID>(k.id), back), k.plain, 1e-9);
    }
}

// setPlain goes through the host's conversion, so enums snap (Key 1.5 to 2, Scale 0.49 to 0) and
// Input clamps to ±24.
TEST(PluginParams, ValuesAreSnappedAndClampedAsStored) {
    Instance in;
    ASSERT_TRUE(in.ok);
    struct Case {
        int id;
        double plain, stored;
    } cases[] = {
        {9, 2.5, 3}, {9, 7.2, 4}, {68, 30, 24}, {68, -30, -24}, {0, 33.33, 33.33}, {72, 1.5, 2}, {73, 0.49, 0},
    };
    for (const Case& k : cases) {
        // Through the host's plain-to-normalised conversion (which snaps and
        // clamps) and back from the stored value.
        in.plug.setPlain(static_cast<vst::ParamID>(k.id), k.plain);
        EXPECT_NEAR(in.plug.getPlain(static_cast<vst::ParamID>(k.id)), k.stored, 1e-12) << k.id << " <- " << k.plain;
    }
}

// The linked instance records host calls. Key 2.4 is stored as 2 and sent as 2/11, and Input 30 is
// stored as 24 and sent as 1.0. Each write is exactly begin, perform, end.
TEST(PluginParams, ParameterWriteIsOneHostGestureWithTheStoredValue) {
    Instance in(true);
    ASSERT_TRUE(in.ok);
    in.z().WriteParam(kKey, 2.4);
    in.z().WriteParam(kInput, 30);
    using R = zvhost::RecordingHandler;
    const auto& ev = in.plug.handler.events;
    ASSERT_EQ(ev.size(), 6u);
    const R::Kind kinds[6] = {R::kBegin, R::kPerform, R::kEnd, R::kBegin, R::kPerform, R::kEnd};
    const vst::ParamID ids[6] = {72, 72, 72, 68, 68, 68};
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(ev[i].kind, kinds[i]) << i;
        EXPECT_EQ(ev[i].id, ids[i]) << i;
    }
    EXPECT_DOUBLE_EQ(ev[1].value, 2.0 / 11.0);
    EXPECT_DOUBLE_EQ(ev[4].value, 1.0);
    EXPECT_EQ(in.z().GetParam(kKey)->Value(), 2);
    EXPECT_EQ(in.z().GetParam(kInput)->Value(), 24);
}

} // namespace
