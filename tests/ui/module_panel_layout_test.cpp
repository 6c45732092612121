// The layout's rows for the backdrop, logo, effects label, MASTER panel with
// its knobs and meters, the module panel header, the twelve module panels and
// the corner grip: rectangles, bindings, groups and drawing order, and which
// of the overlapping master knobs a click reaches.
#include <string>
#include <vector>

#include "FXBackground.h"
#include "FXKnob.h"
#include "FXLabel.h"
#include "FXLogo.h"
#include "FXMeter.h"
#include "FXPanel.h"
#include "FXPanelHeader.h"
#include "FXPills.h"
#include "FXResizer.h"
#include "Layout.h"
#include "Palette.h"
#include "ParamIds.h"
#include "Tables.h"
#include "UiFixture.h"

namespace uitest {
namespace {

class ModulePanelLayoutTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        fxui::BuildLayout(*plug, g.get());
    }
    // The tests index the result by position (pills at 0, knobs at 1 to 4, HARMONY's extras at 5
    // to 7), so they depend on the order in which ForControlInGroup visits a group's members.
    std::vector<IControl*> Group(const std::string& name) {
        std::vector<IControl*> out;
        g->ForControlInGroup(name.c_str(), [&](IControl* c) { out.push_back(c); });
        return out;
    }
    // Position in drawing order, -1 when absent.
    int IndexOf(const IControl* c) const {
        // A linear scan over the attached controls. A larger index means the control comes later
        // and is drawn over those before it, which the ordering checks below compare.
        for (int i = 0; i < g->NControls(); ++i)
            if (g->GetControl(i) == c) return i;
        return -1;
    }
    // Keeps every control whose dynamic type is T or derives from it, in control order, so element
    // 0 is the first such control attached.
    template <class T>
    std::vector<T*> All() const {
        std::vector<T*> out;
        for (int i = 0; i < g->NControls(); ++i)
            if (auto* c = dynamic_cast<T*>(g->GetControl(i))) out.push_back(c);
        return out;
    }
};

// Each module's style pills are 250 wide and grow 30 per extra row of two. Most modules have two
// rows (24 + 6 + 24 = 54, so 176 to 230). DRIVE's five styles need three rows (3*24 + 2*6 = 84, so
// 176 to 260). HARMONY's seven need four (4*24 + 3*6 = 114, so 176 to 290). The default knobs are
// 114 by 110, with columns 124 apart and rows 116 apart. HARMONY's knobs are 92 high with rows 98
// apart, which leaves room for its key rows.
TEST_F(ModulePanelLayoutTest, ModulePanelRectangles) {
    struct Row {
        int module;
        IRECT pills;
        IRECT knob[4];
    };
    const IRECT other[4] = {{836, 312, 950, 422}, {960, 312, 1074, 422}, {836, 428, 950, 538}, {960, 428, 1074, 538}};
    std::vector<Row> rows;
    for (int m = 0; m < fxp::kNumModules; ++m) {
        Row r{m, {830, 176, 1080, 230}, {other[0], other[1], other[2], other[3]}};
        if (m == 1) r.pills = {830, 176, 1080, 260};  // DRIVE: five styles, three rows
        if (m == 5) {                                  // HARMONY: seven styles, shorter knobs
            r.pills = {830, 176, 1080, 290};
            const IRECT h[4] = {{836, 298, 950, 390}, {960, 298, 1074, 390}, {836, 396, 950, 488}, {960, 396, 1074, 488}};
            for (int k = 0; k < 4; ++k) r.knob[k] = h[k];
        }
        rows.push_back(r);
    }
    for (const Row& row : rows) {
        const int m = row.module;
        const fxp::ModuleInfo& info = fxp::Mods().m[m];
        const auto group = Group("m" + std::to_string(m));
        // Every module group holds its pills and four knobs; HARMONY adds a label and two more
        // pill rows, making eight.
        ASSERT_EQ(group.size(), m == 5 ? 8u : 5u) << m;

        auto* pills = dynamic_cast<fxui::FXPills*>(group[0]);
        ASSERT_NE(pills, nullptr) << m;
        EXPECT_EQ(pills->GetRECT(), row.pills) << m;
        EXPECT_EQ(pills->GetParamIdx(), styleParam(m));
        EXPECT_EQ(pills->pillCount, info.styleCount);
        ASSERT_EQ(pills->pillLabels.size(), static_cast<size_t>(info.styleCount));
        for (int i = 0; i < info.styleCount; ++i) EXPECT_EQ(pills->pillLabels[static_cast<size_t>(i)], info.styleName[i]);
        EXPECT_EQ(pills->columns, 2);
        EXPECT_EQ(pills->colour, fxui::moduleColour[m]);
        // Every style pill is 24 high, rows 6 apart.
        EXPECT_FLOAT_EQ(pills->PillRect(0).H(), 24) << m;

        for (int k = 0; k < 4; ++k) {
            auto* knob = dynamic_cast<fxui::FXKnob*>(group[static_cast<size_t>(1 + k)]);
            ASSERT_NE(knob, nullptr) << m << "/" << k;
            EXPECT_EQ(knob->GetRECT(), row.knob[k]) << m << "/" << k;
            EXPECT_EQ(knob->GetParamIdx(), moduleParam(m, k));
            EXPECT_EQ(knob->label, info.knobLabel[k]);
            EXPECT_EQ(knob->colour, fxui::moduleColour[m]);
            EXPECT_TRUE(knob->large);
        }
    }
}

// The key pills form two rows of six in a 38-high rectangle, which two 16-high rows with a 6 gap
// fill exactly. The scale pills are a single 18-high row of two.
TEST_F(ModulePanelLayoutTest, HarmonyHasItsKeyLabelAndKeyAndScalePills) {
    const auto group = Group("m5");
    ASSERT_EQ(group.size(), 8u);
    auto* label = dynamic_cast<fxui::FXLabel*>(group[5]);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->GetRECT(), IRECT(832, 478, 1096, 490));
    EXPECT_EQ(label->text, "KEY  (auto from DETECT)");
    EXPECT_EQ(label->colour, fxui::kTextMid);
    EXPECT_FLOAT_EQ(label->size, 8.5f);
    EXPECT_EQ(label->align, EAlign::Near);

    auto* keys = dynamic_cast<fxui::FXPills*>(group[6]);
    ASSERT_NE(keys, nullptr);
    EXPECT_EQ(keys->GetRECT(), IRECT(830, 494, 1080, 532));
    EXPECT_EQ(keys->GetParamIdx(), kKey);
    EXPECT_EQ(keys->columns, 6);
    ASSERT_EQ(keys->pillCount, 12);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(keys->pillLabels[static_cast<size_t>(i)], fxp::KeyNames().n[i]);
    EXPECT_FLOAT_EQ(keys->PillRect(0).H(), 16);
    EXPECT_EQ(keys->colour, fxui::moduleColour[5]);

    auto* scale = dynamic_cast<fxui::FXPills*>(group[7]);
    ASSERT_NE(scale, nullptr);
    EXPECT_EQ(scale->GetRECT(), IRECT(830, 538, 1080, 556));
    EXPECT_EQ(scale->GetParamIdx(), kScale);
    EXPECT_EQ(scale->pillLabels, (std::vector<std::string>{"MAJOR", "MINOR"}));
    EXPECT_EQ(scale->columns, 2);
    // The label lies over the bottom of knobs 2 and 3.
    EXPECT_GT(IndexOf(label), IndexOf(group[4]));
}

// After the build, every module group other than the one at plug->focusedModule is hidden.
TEST_F(ModulePanelLayoutTest, OnlyTheFocusedModulesPanelIsShown) {
    for (int m = 0; m < fxp::kNumModules; ++m)
        for (IControl* c : Group("m" + std::to_string(m))) EXPECT_EQ(c->IsHidden(), m != plug->focusedModule) << m;
}

// INPUT spans 630 to 690, MIX 680 to 740 and OUTPUT 732 to 792, so neighbours overlap by 10 and 8
// units. At 680 both INPUT and MIX cover the point and MIX wins as the later control. At 731
// OUTPUT has not begun, so MIX still owns it. At 732 OUTPUT takes over.
TEST_F(ModulePanelLayoutTest, OverlappingMasterKnobsGiveTheMouseToTheLaterOne) {
    struct Case {
        float x;
        int param;
    };
    const Case cases[] = {{631, kInput}, {679, kInput}, {680, kMix}, {685, kMix}, {731, kMix}, {732, kOutput},
                          {735, kOutput}, {791, kOutput}};
    for (const Case& c : cases) {
        // y 500 lies inside all three knobs, which run from 460 to 560, so only x decides the hit.
        IControl* hit = g->GetMouseControl(c.x, 500);
        ASSERT_NE(dynamic_cast<fxui::FXKnob*>(hit), nullptr) << c.x;
        EXPECT_EQ(hit->GetParamIdx(), c.param) << c.x;
    }
    // A turn at 685 moves MIX and leaves INPUT alone; one at 735 moves OUTPUT.
    struct Turn {
        float x;
        int moved, still;
    };
    // A 40-unit downward drag must lower the hit knob's value, leave the other overlapping knob
    // unchanged, and send the host only the moved parameter's id.
    for (const Turn& t : {Turn{685, kMix, kInput}, Turn{735, kOutput, kMix}}) {
        const double before = Value(t.moved), other = Value(t.still);
        // Clears earlier host events so the check below sees only this drag's.
        handler.events.clear();
        Drag(t.x, 500, t.x, 540);
        EXPECT_LT(Value(t.moved), before) << t.x;
        EXPECT_EQ(Value(t.still), other) << t.x;
        const auto ev = HostEvents();
        ASSERT_FALSE(ev.empty());
        for (const auto& e : ev) EXPECT_EQ(e.id, static_cast<unsigned>(t.moved)) << t.x;
    }
}

// Module knobs all belong to "m" groups, so the knobs with an empty group are exactly the master
// ones. They borrow module colours 4, 5 and 0.
TEST_F(ModulePanelLayoutTest, MasterPanelRows) {
    const auto panels = All<fxui::FXPanel>();
    ASSERT_EQ(panels.size(), 1u);
    EXPECT_EQ(panels[0]->GetRECT(), IRECT(330, 452, 800, 566));
    EXPECT_EQ(panels[0]->title, "MASTER");

    struct Knob {
        IRECT rect;
        int param;
        const char* label;
        int colourOf;
    };
    const Knob knobs[] = {{{630, 460, 690, 560}, kInput, "INPUT", 4},
                          {{680, 460, 740, 560}, kMix, "MIX", 5},
                          {{732, 460, 792, 560}, kOutput, "OUTPUT", 0}};
    const auto master = [&] {
        std::vector<fxui::FXKnob*> out;
        for (auto* k : All<fxui::FXKnob>())
            if (k->GetGroup().empty()) out.push_back(k);
        return out;
    }();
    ASSERT_EQ(master.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(master[i]->GetRECT(), knobs[i].rect) << i;
        EXPECT_EQ(master[i]->GetParamIdx(), knobs[i].param);
        EXPECT_EQ(master[i]->label, knobs[i].label);
        EXPECT_EQ(master[i]->colour, fxui::moduleColour[knobs[i].colourOf]);
        EXPECT_FALSE(master[i]->large);
        // Each master knob must come after the panel so it is drawn over the glass rather than
        // under it.
        EXPECT_GT(IndexOf(master[i]), IndexOf(panels[0]));
    }

    const auto meters = All<fxui::FXMeter>();
    ASSERT_EQ(meters.size(), 2u);
    EXPECT_EQ(meters[0]->GetRECT(), IRECT(490, 526, 622, 540));
    // Each meter is compared by address with one of the engine's peak values, so it reads that
    // value directly when it draws.
    EXPECT_EQ(meters[0]->source, &plug->engine.inPeak);
    EXPECT_STREQ(meters[0]->caption, "IN");
    EXPECT_EQ(meters[1]->GetRECT(), IRECT(490, 544, 622, 558));
    EXPECT_EQ(meters[1]->source, &plug->engine.outPeak);
    EXPECT_STREQ(meters[1]->caption, "OUT");
    for (auto* m : meters) {
        EXPECT_TRUE(m->GetIgnoreMouse());
        // Both meters start at silence, so the first frames rise from 0.
        EXPECT_FLOAT_EQ(m->shown, 0);
        EXPECT_GT(IndexOf(m), IndexOf(master[2]));
    }
}

TEST_F(ModulePanelLayoutTest, BackdropLogoLabelsHeaderAndGrip) {
    const auto backdrops = All<fxui::FXBackground>();
    ASSERT_EQ(backdrops.size(), 1u);
    EXPECT_EQ(backdrops[0]->GetRECT(), IRECT(0, 0, 1120, 720));
    EXPECT_TRUE(backdrops[0]->GetIgnoreMouse());
    EXPECT_FLOAT_EQ(backdrops[0]->tint[0], fxui::kAccent.R);
    EXPECT_FLOAT_EQ(backdrops[0]->tint[1], fxui::kAccent.G);
    EXPECT_FLOAT_EQ(backdrops[0]->tint[2], fxui::kAccent.B);

    const auto logos = All<fxui::FXLogo>();
    ASSERT_EQ(logos.size(), 1u);
    EXPECT_EQ(logos[0]->GetRECT(), IRECT(15, -19, 240, 87));  // the word's box and its halo
    EXPECT_TRUE(logos[0]->GetIgnoreMouse());

    std::vector<fxui::FXLabel*> labels;
    // HARMONY's key label belongs to group m5, so filtering on an empty group leaves only the two
    // labels placed directly by the layout.
    for (auto* l : All<fxui::FXLabel>())
        if (l->GetGroup().empty()) labels.push_back(l);
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0]->GetRECT(), IRECT(30, 90, 300, 102));
    EXPECT_EQ(labels[0]->text, "EFFECTS  -  CLICK TO ADD");
    EXPECT_FLOAT_EQ(labels[0]->size, 10);
    EXPECT_EQ(labels[1]->GetRECT(), IRECT(348, 482, 620, 496));
    EXPECT_EQ(labels[1]->text, "click = solo   -   drag to chain = stack");
    EXPECT_FLOAT_EQ(labels[1]->size, 9);
    for (auto* l : labels) {
        EXPECT_EQ(l->colour, fxui::kTextMid);
        EXPECT_EQ(l->align, EAlign::Near);
    }

    const auto headers = All<fxui::FXPanelHeader>();
    ASSERT_EQ(headers.size(), 1u);
    EXPECT_EQ(headers[0]->GetRECT(), IRECT(814, 98, 1096, 566));
    EXPECT_TRUE(headers[0]->GetIgnoreMouse());
    EXPECT_EQ(headers[0]->lastFocus, -2);
    // The module panels lie on the header.
    EXPECT_GT(IndexOf(Group("m0")[0]), IndexOf(headers[0]));

    // Drawing order of these rows.
    const int order[] = {IndexOf(backdrops[0]), IndexOf(logos[0]), IndexOf(labels[0]), IndexOf(All<fxui::FXPanel>()[0]),
                         IndexOf(labels[1]), IndexOf(headers[0])};
    // Each row must have a strictly larger index than the one listed before it, fixing the
    // back-to-front stacking.
    for (size_t i = 1; i < std::size(order); ++i) EXPECT_LT(order[i - 1], order[i]) << i;

    // The grip is attached as the corner resizer rather than as an ordinary control. It lands in
    // the 20-by-20 square ending one unit inside the 1120 by 720 editor, and it must be the last
    // control so it is drawn over everything else.
    auto* grip = dynamic_cast<fxui::FXResizer*>(g->GetCornerResizer());
    ASSERT_NE(grip, nullptr);
    EXPECT_EQ(grip->GetRECT(), IRECT(1099, 699, 1119, 719));
    EXPECT_FLOAT_EQ(grip->GetSize(), 22);
    EXPECT_EQ(IndexOf(grip), g->NControls() - 1);
}

} // namespace
} // namespace uitest
