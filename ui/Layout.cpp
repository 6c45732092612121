#include "Layout.h"

#include <memory>
#include <string>

#include "Ctx.h"
#include "FXVisualizer.h"
#include "Palette.h"
#include "Tables.h"
#include "Zarvelo.h"
#include "igraphics/IGraphics.h"

namespace fxui {

using namespace iplug::igraphics;

namespace {

// The context and accessor live as long as the controls that use them: the
// holder is attached as an invisible control first, so the drawing context
// destroys it together with (after) every other control.
class EditorState final : public IControl {
public:
    EditorState() : IControl(IRECT()) {
        SetIgnoreMouse(true);
        Hide(true);
    }
    void Draw(IGraphics&) override {}
    bool IsDirty() override { return false; }

    Ctx ctx;
    ParamValue paramValue;
};

} // namespace

void BuildLayout(Zarvelo& plugin, IGraphics* g) {
    if (!g) return;
    const float W = static_cast<float>(g->Width());
    const float H = static_cast<float>(g->Height());

    // 1. Hover, scale limits, fonts.
    g->EnableMouseOver(true);
    g->SetScaleConstraints(0.6f, 2.0f);
    g->LoadFont("Poppins-Medium", "Poppins-Medium.ttf");
    g->LoadFont("Poppins-SemiBold", "Poppins-SemiBold.ttf");
    g->LoadFont("DMMono", "DMMono-Medium.ttf");
    g->LoadFont("Pacifico", "Pacifico-Regular.ttf");

    // 2. The editor's context and accessor, bound to this instance.
    auto* state = new EditorState();
    g->AttachControl(state, -1, "");
    Ctx& ctx = state->ctx;
    Zarvelo* plug = &plugin;
    state->paramValue.fn = [plug](int i) { return plug->GetParam(i)->Value(); };
    ctx.focused = [plug] { return plug->focusedModule; };
    ctx.inChain = [plug](int m) { return plug->InChain(m); };
    ctx.slotModule = [plug](int s) { return s >= 0 && s < kNumChainSlots ? plug->ChainAt(s) : -1; };
    ctx.chainCount = [plug] { return plug->ChainCount(); };
    ctx.soloModule = [plug] { return plug->Solo(); };
    ctx.dragModule = -1;
    ctx.chainRect = IRECT(24, 580, 1096, 704);
    ctx.showModule = [plug, g](int m) {
        if (m < 0) return;
        plug->focusedModule = m;
        for (int i = 0; i < fxp::kNumModules; ++i) {
            const std::string group = "m" + std::to_string(i);
            g->ForControlInGroup(group.c_str(), [hide = i != m](IControl* c) { c->Hide(hide); });
        }
        g->SetAllControlsDirty();
    };
    const ParamValue& pv = state->paramValue;
    (void)pv;
    (void)W;
    (void)H;

    // 3. The controls, in drawing order (later ones on top, taking the mouse first).

    // row 1: background

    // row 2: logo

    // rows 3-4: preset bar and save button

    // row 5: key panel

    // row 6: A/B switch

    // row 7: effects label

    // row 8: effect grid

    // row 9: visualiser
    g->AttachControl(new FXVisualizer(IRECT(330, 98, 800, 440), ctx, &plugin.engine), -1, "");

    // rows 10-16: MASTER panel, hint label, master knobs, meters

    // row 17: module panel header

    // row 18: the twelve module panels

    // row 19: chain strip

    // row 20: drag overlay

    // row 21: corner grip

    // 4. Only the focused module's panel is shown.
    ctx.showModule(plugin.focusedModule);
}

} // namespace fxui
