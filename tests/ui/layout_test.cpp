// The editor layout and its per-editor context: set-up of the drawing
// context, the context's callbacks over the plug-in's parameters, panel
// switching by exact group name, editors of two instances kept apart, a
// close and reopen, and the rows' rectangles, bindings and groups. The tests
// of a row whose controls are not attached yet are skipped until they are.
#include "Layout.h"

#include <climits>
#include <memory>
#include <string>
#include <vector>

#include "Ctx.h"
#include "FXAB.h"
#include "EditorHooks.h"
#include "FXKeyPanel.h"
#include "ParamIds.h"
#include "Tables.h"
#include "UiFixture.h"

namespace uitest {
namespace {

// A plain control standing in a group, counting the presses it gets.
class Probe final : public IControl {
public:
    explicit Probe(const IRECT& r) : IControl(r) {}
    void Draw(IGraphics&) override {}
    void OnMouseDown(float, float, const IMouseMod&) override { ++presses; }
    int presses = 0;
};

const IRECT kProbeRect(840, 110, 860, 130);
const IRECT kOtherProbeRect(870, 110, 890, 130);

std::string GroupName(int m) { return "m" + std::to_string(m); }

// One open editor of an instance, as the plug-in's hooks build it.
struct Editor {
    Editor(Zarvelo& plug, RecordingBackend& rec) : plug(plug) {
        g = std::make_unique<IGraphics>(&plug, kEditorWidth, kEditorHeight, kEditorFps);
        g->SetBackend(&rec);
        plug.SetUI(g.get());
        plug.mLayoutFunc(g.get());
    }
    ~Editor() { Close(); }
    void Close() {
        if (!g) return;
        plug.SetUI(nullptr);
        g.reset();
    }
    fxui::Ctx& ctx() { return *fxui::EditorContext(*g); }
    std::vector<IControl*> Group(const std::string& name) const {
        std::vector<IControl*> out;
        g->ForControlInGroup(name.c_str(), [&](IControl* c) { out.push_back(c); });
        return out;
    }
    // Probes in every module group, and in groups only similar to them.
    std::vector<Probe*> AddProbes(const std::vector<std::string>& groups, const IRECT& r = kProbeRect) {
        std::vector<Probe*> out;
        for (const std::string& name : groups) {
            auto* p = new Probe(r);
            g->AttachControl(p, -1, name.c_str());
            out.push_back(p);
        }
        return out;
    }
    int IndexOf(const IControl* c) const {
        for (int i = 0; i < g->NControls(); ++i)
            if (g->GetControl(i) == c) return i;
        return -1;
    }
    // The controls bound to a parameter, in attachment order.
    std::vector<IControl*> BoundTo(int param) const {
        std::vector<IControl*> out;
        for (int i = 0; i < g->NControls(); ++i)
            if (g->GetControl(i)->GetParamIdx() == param) out.push_back(g->GetControl(i));
        return out;
    }
    template <class T>
    T* Find() const {
        for (int i = 0; i < g->NControls(); ++i)
            if (auto* c = dynamic_cast<T*>(g->GetControl(i))) return c;
        return nullptr;
    }

    Zarvelo& plug;
    std::unique_ptr<IGraphics> g;
};

std::vector<std::string> ModuleGroups() {
    std::vector<std::string> out;
    for (int m = 0; m < fxp::kNumModules; ++m) out.push_back(GroupName(m));
    return out;
}

bool ModulePanelsAttached(const Editor& e) {
    for (int m = 0; m < fxp::kNumModules; ++m)
        if (!e.Group(GroupName(m)).empty()) return true;
    return false;
}

class LayoutTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        g.reset();  // the editors below are built as the plug-in builds them
        editor = std::make_unique<Editor>(*plug, rec);
    }
    void TearDown() override {
        editor.reset();
        UiTest::TearDown();
    }
    void SetParam(int idx, double v) { plug->GetParam(idx)->Set(v); }
    fxui::Ctx& ctx() { return editor->ctx(); }

    std::unique_ptr<Editor> editor;
};

TEST_F(LayoutTest, SetsUpTheDrawingContext) {
    IGraphics fresh(plug, kEditorWidth, kEditorHeight, kEditorFps);
    RecordingBackend fonts;
    fresh.SetBackend(&fonts);
    ASSERT_FALSE(fresh.MouseOverEnabled());
    fxui::BuildLayout(*plug, &fresh);
    EXPECT_TRUE(fresh.MouseOverEnabled());
    // The drawing scales exactly as far as the host may size the window.
    int w = 1, h = 1;
    fxplug::ConstrainEditorSize(w, h);
    EXPECT_FLOAT_EQ(fresh.GetMinScale() * kEditorWidth, static_cast<float>(w));
    EXPECT_FLOAT_EQ(fresh.GetMinScale(), 720.f / 1120.f);
    EXPECT_FLOAT_EQ(fresh.GetMaxScale(), 2.0f);
    w = 100000, h = 1;
    fxplug::ConstrainEditorSize(w, h);
    EXPECT_FLOAT_EQ(fresh.GetMaxScale() * kEditorWidth, static_cast<float>(w));
    const auto loads = fonts.Of(Op::LoadFont);
    ASSERT_EQ(loads.size(), 4u);
    const char* ids[] = {"Poppins-Medium", "Poppins-SemiBold", "DMMono", "Pacifico"};
    const char* files[] = {"Poppins-Medium.ttf", "Poppins-SemiBold.ttf", "DMMono-Medium.ttf", "Pacifico-Regular.ttf"};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(loads[i].str, ids[i]);
        EXPECT_STREQ(loads[i].text.mFont, files[i]);
    }
    // A layout into nothing does nothing.
    fxui::BuildLayout(*plug, nullptr);
}

TEST_F(LayoutTest, ContextStartsWithoutADragAndWithTheChainArea) {
    fxui::Ctx& c = ctx();
    EXPECT_EQ(c.dragModule, -1);
    EXPECT_EQ(c.dragPos.x, 0);
    EXPECT_EQ(c.dragPos.y, 0);
    EXPECT_EQ(c.chainRect, IRECT(24, 580, 1096, 704));
    ASSERT_TRUE(c.focused && c.showModule && c.inChain && c.slotModule && c.chainCount && c.soloModule);
    plug->focusedModule = 6;
    EXPECT_EQ(c.focused(), 6);
}

TEST_F(LayoutTest, ChainCallbacksAnswerFromTheParameters) {
    fxui::Ctx& c = ctx();
    // Slots 0 and 2 filled (UNDERWATER, STEREO), slot 1 empty.
    SetParam(kChainSlot1, 3);
    SetParam(kChainSlot1 + 2, 5);
    const struct {
        int slot, module;
    } slots[] = {{0, 2}, {1, -1}, {2, 4}, {3, -1}, {7, -1}, {8, -1}, {-1, -1}, {100, -1}, {INT_MIN, -1}, {INT_MAX, -1}};
    for (const auto& s : slots) EXPECT_EQ(c.slotModule(s.slot), s.module) << s.slot;
    EXPECT_EQ(c.chainCount(), 2);
    EXPECT_TRUE(c.inChain(2));
    EXPECT_TRUE(c.inChain(4));
    EXPECT_FALSE(c.inChain(3));
    EXPECT_FALSE(c.inChain(0));
    // The last slot counts too.
    SetParam(kChainSlot8, 12);
    EXPECT_EQ(c.slotModule(7), 11);
    EXPECT_TRUE(c.inChain(11));
    EXPECT_EQ(c.chainCount(), 3);

    EXPECT_EQ(c.soloModule(), -1);
    SetParam(kSoloEffect, 12);
    EXPECT_EQ(c.soloModule(), 11);
    SetParam(kSoloEffect, 1);
    EXPECT_EQ(c.soloModule(), 0);
}

TEST_F(LayoutTest, AccessorReadsThisInstancesParameters) {
    const fxui::ParamValue* pv = fxui::EditorParamValue(*editor->g);
    ASSERT_NE(pv, nullptr);
    SetParam(kInput, -7.5);
    SetParam(styleParam(5), 6);
    EXPECT_EQ((*pv)(kInput), -7.5);
    EXPECT_EQ((*pv)(styleParam(5)), 6);
    EXPECT_EQ((*pv)(kSoloEffect), 0);
    // No editor, no context.
    IGraphics bare(plug, kEditorWidth, kEditorHeight, kEditorFps);
    EXPECT_EQ(fxui::EditorContext(bare), nullptr);
    EXPECT_EQ(fxui::EditorParamValue(bare), nullptr);
}

TEST_F(LayoutTest, ShowModuleHidesExactlyTheOtherElevenGroups) {
    std::vector<std::string> groups = ModuleGroups();
    auto probes = editor->AddProbes(groups);
    // Names that only look like a module's group, and the common group.
    const std::vector<std::string> others = {"", "m", "m01", "m1 ", "M1", "m12"};
    for (Probe* p : editor->AddProbes(others, kOtherProbeRect)) probes.push_back(p);
    groups.insert(groups.end(), others.begin(), others.end());
    for (int shown : {1, 10, 11, 0, 3}) {
        ctx().showModule(shown);
        EXPECT_EQ(plug->focusedModule, shown);
        for (size_t i = 0; i < probes.size(); ++i) {
            const bool module = i < 12;
            const bool visible = !module || static_cast<int>(i) == shown;
            EXPECT_EQ(probes[i]->IsHidden(), !visible) << "shown " << shown << ", group '" << groups[i] << "'";
        }
        // Every control of every group: only the shown module's are visible.
        for (int m = 0; m < fxp::kNumModules; ++m)
            for (IControl* c : editor->Group(GroupName(m))) EXPECT_EQ(c->IsHidden(), m != shown) << m;
    }
    // None of the hidden ones reacts to the mouse: the press reaches m3's.
    editor->g->OnMouseDown(850, 120, IMouseMod{true}, 1.0);
    editor->g->OnMouseUp(850, 120, IMouseMod{true});
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(probes[i]->presses, i == 3 ? 1 : 0) << i;
}

TEST_F(LayoutTest, ShowModuleRedrawsAllAndIgnoresNoModule) {
    const auto probes = editor->AddProbes(ModuleGroups());
    ctx().showModule(4);
    editor->g->OnFrame();
    for (Probe* p : probes) ASSERT_FALSE(p->IsDirty());
    ctx().showModule(4);
    for (Probe* p : probes) EXPECT_TRUE(p->IsDirty());  // SetAllControlsDirty
    editor->g->OnFrame();
    // Negative ids (an empty chain slot) and ids beyond the table change nothing.
    for (int m : {-1, -100, INT_MIN, 12, 99, INT_MAX}) {
        ctx().showModule(m);
        EXPECT_EQ(plug->focusedModule, 4) << m;
        for (size_t i = 0; i < probes.size(); ++i) EXPECT_EQ(probes[i]->IsHidden(), i != 4) << m;
    }
}

TEST_F(LayoutTest, OpeningShowsOnlyTheFocusedModulesPanel) {
    editor.reset();
    plug->focusedModule = 7;
    editor = std::make_unique<Editor>(*plug, rec);
    EXPECT_EQ(plug->focusedModule, 7);
    if (!ModulePanelsAttached(*editor)) GTEST_SKIP() << "the module panels (row 18) are not attached yet";
    for (int m = 0; m < fxp::kNumModules; ++m) {
        const auto group = editor->Group(GroupName(m));
        EXPECT_FALSE(group.empty()) << m;
        for (IControl* c : group) EXPECT_EQ(c->IsHidden(), m != 7) << m;
    }
}

TEST_F(LayoutTest, TwoInstancesWithOpenEditorsShareNothing) {
    zvhost::RecordingHandler handler2;
    Zarvelo* plug2 = new Zarvelo(iplug::InstanceInfo{});
    plug2->setComponentHandler(&handler2);
    RecordingBackend rec2;
    auto editor2 = std::make_unique<Editor>(*plug2, rec2);
    fxui::Ctx& a = ctx();
    fxui::Ctx& b = editor2->ctx();
    ASSERT_NE(&a, &b);
    ASSERT_NE(fxui::EditorParamValue(*editor->g), fxui::EditorParamValue(*editor2->g));
    const auto probesA = editor->AddProbes(ModuleGroups());
    const auto probesB = editor2->AddProbes(ModuleGroups());
    plug->focusedModule = 0;
    plug2->focusedModule = 0;
    b.showModule(0);

    // A click in the first editor's grid: solo and panel of its own instance.
    plug->SetSolo(4);
    a.showModule(4);
    EXPECT_EQ(plug->focusedModule, 4);
    EXPECT_EQ(plug2->focusedModule, 0);
    EXPECT_EQ(a.soloModule(), 4);
    EXPECT_EQ(b.soloModule(), -1);
    for (int m = 0; m < 12; ++m) {
        EXPECT_EQ(probesA[static_cast<size_t>(m)]->IsHidden(), m != 4);
        EXPECT_EQ(probesB[static_cast<size_t>(m)]->IsHidden(), m != 0);
    }
    // Chain, drag state and accessor: each its own instance's.
    plug2->AddModule(1);
    EXPECT_EQ(b.slotModule(0), 1);
    EXPECT_EQ(a.slotModule(0), -1);
    EXPECT_EQ(a.chainCount(), 0);
    a.dragModule = 3;
    a.dragPos = {400, 600};
    EXPECT_EQ(b.dragModule, -1);
    plug2->GetParam(kInput)->Set(6);
    EXPECT_EQ((*fxui::EditorParamValue(*editor->g))(kInput), 0);
    EXPECT_EQ((*fxui::EditorParamValue(*editor2->g))(kInput), 6);
    // Each host heard only its own instance: the solo here, the slot there.
    for (const auto& e : HostEvents()) EXPECT_EQ(e.id, static_cast<unsigned>(kSoloEffect));
    ASSERT_FALSE(handler2.events.empty());
    for (const auto& e : handler2.events) {
        if (e.kind != zvhost::RecordingHandler::kRestart) {
            EXPECT_EQ(e.id, static_cast<unsigned>(kChainSlot1));
        }
    }

    // Closing and destroying the other instance leaves this editor working.
    editor2.reset();
    plug2->setComponentHandler(nullptr);
    plug2->release();
    handler.events.clear();
    a.showModule(2);
    EXPECT_EQ(plug->focusedModule, 2);
    EXPECT_FALSE(probesA[2]->IsHidden());
    plug->AddModule(9);
    EXPECT_EQ(a.slotModule(0), 9);
    EXPECT_FALSE(editor->g->OnFrame().Empty());
    // The A/B switch of this editor still talks to this instance's host.
    editor->g->OnMouseDown(1000, 40, IMouseMod{true}, 10.0);
    editor->g->OnMouseUp(1000, 40, IMouseMod{true});
    EXPECT_EQ(plug->GetParam(kFxBypass)->Value(), 1);
    const auto events = HostEvents();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(events.back().kind, zvhost::RecordingHandler::kEnd);
    EXPECT_EQ(events.back().id, static_cast<unsigned>(kFxBypass));
}

TEST_F(LayoutTest, ReopeningKeepsTheFocusedModuleAndStartsWithNoDrag) {
    ctx().showModule(9);
    // A module dragged half way out of the grid when the window closes.
    ctx().dragModule = 9;
    ctx().dragPos = {600, 400};
    editor->Close();
    EXPECT_EQ(plug->GetUI(), nullptr);
    EXPECT_EQ(plug->focusedModule, 9);

    editor = std::make_unique<Editor>(*plug, rec);
    fxui::Ctx& c = ctx();
    EXPECT_EQ(c.dragModule, -1);
    EXPECT_EQ(c.dragPos.x, 0);
    EXPECT_EQ(c.dragPos.y, 0);
    EXPECT_EQ(c.focused(), 9);
    EXPECT_EQ(editor->g->GetCapturedControl(), nullptr);
    if (ModulePanelsAttached(*editor)) {
        for (int m = 0; m < fxp::kNumModules; ++m)
            for (IControl* ctl : editor->Group(GroupName(m))) EXPECT_EQ(ctl->IsHidden(), m != 9) << m;
    }
}

TEST_F(LayoutTest, KeyPanelAndABSwitchRows) {
    auto* keys = editor->Find<fxui::FXKeyPanel>();
    auto* ab = editor->Find<fxui::FXAB>();
    ASSERT_NE(keys, nullptr);
    ASSERT_NE(ab, nullptr);
    EXPECT_EQ(keys->GetRECT(), IRECT(568, 12, 912, 76));
    EXPECT_EQ(keys->GetParamIdx(), kNoParameter);
    EXPECT_EQ(keys->GetGroup(), "");
    EXPECT_EQ(keys->GetTag(), -1);
    EXPECT_EQ(keys->engine, &plug->engine);
    EXPECT_EQ(ab->GetRECT(), IRECT(930, 22, 1096, 64));
    EXPECT_EQ(ab->GetParamIdx(), kFxBypass);
    EXPECT_EQ(ab->GetGroup(), "");
    EXPECT_EQ(ab->GetTag(), -1);
    EXPECT_LT(editor->IndexOf(keys), editor->IndexOf(ab));
    // The context's holder comes first, so it outlives every control.
    EXPECT_EQ(editor->g->GetControl(0)->GetRECT(), IRECT());

    // The key panel's callbacks read this instance.
    plug->hostTempo.store(93.5);
    plug->listenStart = 42.0;
    SetParam(kKey, 9);
    SetParam(kScale, 1);
    plug->keySetByHand = true;
    EXPECT_EQ(keys->bpm(), 93.5);
    EXPECT_EQ(keys->listenStart(), 42.0);
    EXPECT_EQ(keys->key(), 9);
    EXPECT_EQ(keys->scale(), 1);
    EXPECT_TRUE(keys->setByHand());
    // DETECT, pressed through the editor, starts the plug-in's detection.
    plug->engine.keyRestart.store(false);
    editor->g->OnMouseDown(850, 40, IMouseMod{true}, 1.0);
    editor->g->OnMouseUp(850, 40, IMouseMod{true});
    EXPECT_FALSE(plug->keySetByHand);
    EXPECT_TRUE(plug->engine.keyRestart.load());
    EXPECT_GT(plug->listenStart, 42.0);
    EXPECT_TRUE(HostEvents().empty());
}

// Row 18, the twelve module panels on the header's glass.
TEST_F(LayoutTest, ModulePanelRectanglesBindingsAndGroups) {
    if (!ModulePanelsAttached(*editor)) GTEST_SKIP() << "the module panels (row 18) are not attached yet";
    const IRECT knobs[4] = {{836, 312, 950, 422}, {960, 312, 1074, 422}, {836, 428, 950, 538}, {960, 428, 1074, 538}};
    const IRECT harmonyKnobs[4] = {
        {836, 298, 950, 390}, {960, 298, 1074, 390}, {836, 396, 950, 488}, {960, 396, 1074, 488}};
    int lastIndex = -1;
    for (int m = 0; m < fxp::kNumModules; ++m) {
        const auto group = editor->Group(GroupName(m));
        const bool harmony = m == 5;
        ASSERT_EQ(group.size(), harmony ? 8u : 5u) << m;
        const IRECT pills = m == 1 ? IRECT(830, 176, 1080, 260)
                            : harmony ? IRECT(830, 176, 1080, 290)
                                      : IRECT(830, 176, 1080, 230);
        EXPECT_EQ(group[0]->GetRECT(), pills) << m;
        EXPECT_EQ(group[0]->GetParamIdx(), styleParam(m)) << m;
        for (int k = 0; k < 4; ++k) {
            const IControl* knob = group[static_cast<size_t>(1 + k)];
            EXPECT_EQ(knob->GetRECT(), harmony ? harmonyKnobs[k] : knobs[k]) << m << "/" << k;
            EXPECT_EQ(knob->GetParamIdx(), moduleParam(m, k)) << m << "/" << k;
        }
        if (harmony) {
            EXPECT_EQ(group[5]->GetRECT(), IRECT(832, 478, 1096, 490));
            EXPECT_EQ(group[5]->GetParamIdx(), kNoParameter);
            EXPECT_EQ(group[6]->GetRECT(), IRECT(830, 494, 1080, 532));
            EXPECT_EQ(group[6]->GetParamIdx(), kKey);
            EXPECT_EQ(group[7]->GetRECT(), IRECT(830, 538, 1080, 556));
            EXPECT_EQ(group[7]->GetParamIdx(), kScale);
        }
        // Module by module, in attachment order, each with tag -1.
        for (const IControl* c : group) {
            EXPECT_GT(editor->IndexOf(c), lastIndex) << m;
            lastIndex = editor->IndexOf(c);
            EXPECT_EQ(c->GetTag(), -1);
        }
    }
    // HARMONY's key label lies over its lower knobs and is drawn after them.
    const auto harmony = editor->Group("m5");
    EXPECT_GT(editor->IndexOf(harmony[5]), editor->IndexOf(harmony[4]));
    // Over the panel header (row 17), which is drawn first.
    for (int i = 0; i < editor->g->NControls(); ++i) {
        const IControl* c = editor->g->GetControl(i);
        if (c->GetRECT() == IRECT(814, 98, 1096, 566) && c->GetGroup().empty()) {
            EXPECT_LT(i, editor->IndexOf(editor->Group("m0")[0]));
        }
    }
    // Only the shown module's knob takes a press at a place all twelve share.
    for (int shown : {3, 5}) {
        ctx().showModule(shown);
        IControl* hit = editor->g->GetMouseControl(893, 370);
        ASSERT_NE(hit, nullptr);
        EXPECT_EQ(hit->GetGroup(), GroupName(shown));
        EXPECT_EQ(hit->GetParamIdx(), moduleParam(shown, 0));
    }
}

// Rows 12 to 14, the overlapping master knobs.
TEST_F(LayoutTest, MasterKnobOverlapsGoToTheLaterKnob) {
    const auto input = editor->BoundTo(kInput), mix = editor->BoundTo(kMix), output = editor->BoundTo(kOutput);
    if (input.empty() && mix.empty() && output.empty())
        GTEST_SKIP() << "the master knobs (rows 12-14) are not attached yet";
    ASSERT_EQ(input.size(), 1u);
    ASSERT_EQ(mix.size(), 1u);
    ASSERT_EQ(output.size(), 1u);
    EXPECT_EQ(input[0]->GetRECT(), IRECT(630, 460, 690, 560));
    EXPECT_EQ(mix[0]->GetRECT(), IRECT(680, 460, 740, 560));
    EXPECT_EQ(output[0]->GetRECT(), IRECT(732, 460, 792, 560));
    for (const IControl* k : {input[0], mix[0], output[0]}) EXPECT_EQ(k->GetGroup(), "");
    EXPECT_LT(editor->IndexOf(input[0]), editor->IndexOf(mix[0]));
    EXPECT_LT(editor->IndexOf(mix[0]), editor->IndexOf(output[0]));

    const struct {
        float x;
        int param;
    } cases[] = {{660, kInput}, {679.9f, kInput}, {680, kMix}, {685, kMix}, {689.9f, kMix}, {731.9f, kMix},
                 {732, kOutput}, {735, kOutput}, {739.9f, kOutput}, {791.9f, kOutput}};
    double time = 100;
    for (const auto& c : cases) {
        IControl* hit = editor->g->GetMouseControl(c.x, 500);
        ASSERT_NE(hit, nullptr) << c.x;
        EXPECT_EQ(hit->GetParamIdx(), c.param) << c.x;
        // The press itself: the host's gesture is the later knob's parameter.
        handler.events.clear();
        time += 1;
        editor->g->OnMouseDown(c.x, 500, IMouseMod{true}, time);
        editor->g->OnMouseUp(c.x, 500, IMouseMod{true});
        const auto events = HostEvents();
        ASSERT_FALSE(events.empty()) << c.x;
        EXPECT_EQ(events.front().kind, zvhost::RecordingHandler::kBegin);
        EXPECT_EQ(events.front().id, static_cast<unsigned>(c.param)) << c.x;
    }
}

} // namespace
} // namespace uitest
