/*
 * Builds the editor in one pass. First it attaches a hidden EditorState holding the shared Ctx and
 * parameter accessor, and wires Ctx's callbacks to the plug-in instance. Then every control is
 * attached in drawing order, with lambdas that call back into the instance. Each module's pills,
 * knobs and labels are tagged with group "m<id>". showModule hides every group but one, so only
 * the focused module's panel shows. EditorContext and EditorParamValue find the state again by
 * scanning g's controls.
 */
#include "Layout.h"

#include <cmath>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "Ctx.h"
#include "FXAB.h"
#include "FXBackground.h"
#include "FXChain.h"
#include "FXDragOverlay.h"
#include "FXEffectGrid.h"
#include "FXKeyPanel.h"
#include "FXKnob.h"
#include "FXLabel.h"
#include "FXLogo.h"
#include "FXMeter.h"
#include "FXPanel.h"
#include "FXPanelHeader.h"
#include "FXPills.h"
#include "FXPresetBar.h"
#include "FXResizer.h"
#include "FXSaveButton.h"
#include "FXVisualizer.h"
#include "Palette.h"
#include "PopupStyle.h"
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
    // An empty rectangle that ignores the mouse and is hidden, so it neither draws nor takes
    // events.
    EditorState() : IControl(IRECT()) {
        SetIgnoreMouse(true);
        Hide(true);
    }
    void Draw(IGraphics&) override {}
    // Never dirty, so it never causes a redraw.
    bool IsDirty() override { return false; }

    // Its fields are filled in BuildLayout. Lambdas attached there capture ctx by reference, which
    // stays valid while this control exists.
    Ctx ctx;
    ParamValue paramValue;
};

// A linear scan with dynamic_cast. It returns the first EditorState found, or null when g holds
// none.
EditorState* FindState(IGraphics& g) {
    for (int i = 0; i < g.NControls(); ++i)
        if (auto* s = dynamic_cast<EditorState*>(g.GetControl(i))) return s;
    return nullptr;
}

} // namespace

Ctx* EditorContext(IGraphics& g) {
    EditorState* s = FindState(g);
    return s ? &s->ctx : nullptr;
}

const ParamValue* EditorParamValue(IGraphics& g) {
    EditorState* s = FindState(g);
    return s ? &s->paramValue : nullptr;
}

void BuildLayout(Zarvelo& plugin, IGraphics* g) {
    // A null context gets no editor.
    if (!g) return;
    const float W = static_cast<float>(g->Width());
    const float H = static_cast<float>(g->Height());

    // 1. Hover, scale limits, fonts.
    g->EnableMouseOver(true);
    g->SetScaleConstraints(fxplug::kEditorMinScale, fxplug::kEditorMaxScale);
    // Registered by name; controls and visualiser scenes draw text by these names.
    g->LoadFont("Poppins-Medium", "Poppins-Medium.ttf");
    g->LoadFont("Poppins-SemiBold", "Poppins-SemiBold.ttf");
    g->LoadFont("DMMono", "DMMono-Medium.ttf");
    g->LoadFont("Pacifico", "Pacifico-Regular.ttf");

    // 2. The editor's context and accessor, bound to this instance.
    auto* state = new EditorState();
    // Tag -1 and empty group: showModule never hides or shows it.
    g->AttachControl(state, -1, "");
    Ctx& ctx = state->ctx;
    Zarvelo* plug = &plugin;
    // Reads a parameter's current value from this instance by index; the knobs receive it as pv.
    state->paramValue.fn = [plug](int i) { return plug->GetParam(i)->Value(); };
    ctx.focused = [plug] { return plug->focusedModule; };
    ctx.inChain = [plug](int m) { return plug->InChain(m); };
    // Only slots 0 to kNumChainSlots - 1 reach ChainAt; any other slot reports -1.
    ctx.slotModule = [plug](int s) { return s >= 0 && s < kNumChainSlots ? plug->ChainAt(s) : -1; };
    ctx.chainCount = [plug] { return plug->ChainCount(); };
    ctx.soloModule = [plug] { return plug->Solo(); };
    // -1 means no module is being dragged.
    ctx.dragModule = -1;
    // Must match the rectangle of the chain strip attached at row 19.
    ctx.chainRect = IRECT(24, 580, 1096, 704);
    ctx.showModule = [plug, g](int m) {
        // An id outside 0..11 is no module: it would leave every panel hidden.
        if (!IsModule(m)) return;
        plug->focusedModule = m;
        // Each group m0..m11 is hidden except m's; hide is worked out separately for each group.
        for (int i = 0; i < fxp::kNumModules; ++i) {
            const std::string group = "m" + std::to_string(i);
            g->ForControlInGroup(group.c_str(), [hide = i != m](IControl* c) { c->Hide(hide); });
        }
        // Every control is marked dirty, since the header, grid and others may show the focused
        // module.
        g->SetAllControlsDirty();
    };
    const ParamValue& pv = state->paramValue;

    // 3. The controls, in drawing order (later ones on top, taking the mouse first).

    // row 1: background
    {
        auto* backdrop = new FXBackground(IRECT(0, 0, W, H), ctx, kAccent);
        backdrop->SetIgnoreMouse(true);
        g->AttachControl(backdrop, -1, "");
    }

    // row 2: logo
    {
        auto* logo = new FXLogo(IRECT(28, 8, 240, 82));
        logo->SetIgnoreMouse(true);
        g->AttachControl(logo, -1, "");
    }

    // rows 3-4: preset bar and save button
    ApplyPopupStyle(*g);
    FXPresetBar::Fns presetFns;
    presetFns.current = [plug] { return plug->presetIndex.load(std::memory_order_acquire); };
    // Loading may change focusedModule. showModule is re-run with it so the visible panel follows
    // what the preset set.
    presetFns.loadFactory = [plug, &ctx](int i) {
        plug->LoadFactoryPreset(i);
        ctx.showModule(plug->focusedModule);
    };
    presetFns.currentName = [plug] { return plug->presetName; };
    presetFns.listUser = [plug] { return plug->ListUserPresets(); };
    presetFns.loadUser = [plug, &ctx](const std::string& name) {
        // The panels are re-shown only when the load reports success.
        if (plug->LoadUserPreset(name)) ctx.showModule(plug->focusedModule);
    };
    presetFns.saveUser = [plug](const std::string& name) { return plug->SaveUserPreset(name); };
    auto* presetBar = new FXPresetBar(IRECT(262, 22, 506, 64), presetFns);
    g->AttachControl(presetBar, -1, "");
    // The save button is given the preset bar, so the bar must be created first.
    g->AttachControl(new FXSaveButton(IRECT(512, 22, 556, 64), presetBar), -1, "");

    // row 5: key panel
    g->AttachControl(new FXKeyPanel(
                         IRECT(568, 12, 912, 76), &plugin.engine,
                         [plug] { return plug->hostTempo.load(std::memory_order_acquire); },
                         [plug] { return plug->listenStart; }, [plug] { plug->StartKeyDetect(); },
                         [plug] { return static_cast<int>(std::lround(plug->GetParam(kKey)->Value())); },
                         [plug] { return static_cast<int>(std::lround(plug->GetParam(kScale)->Value())); },
                         [plug] { return plug->keySetByHand; }),
                     -1, "");

    // row 6: A/B switch
    g->AttachControl(new FXAB(IRECT(930, 22, 1096, 64), kFxBypass), -1, "");

    // row 7: effects label
    g->AttachControl(new FXLabel(IRECT(30, 90, 300, 102), "EFFECTS  -  CLICK TO ADD", kTextMid, 10, EAlign::Near), -1, "");

    // row 8: effect grid
    g->AttachControl(new FXEffectGrid(
                         IRECT(24, 106, 316, 566), ctx,
                         [plug, &ctx](int m) {
                             // One callback solos m and shows its panel.
                             plug->SetSolo(m);
                             ctx.showModule(m);
                         },
                         [plug, &ctx](int m) {
                             // The other adds m to the chain, clears any solo with -1, then shows
                             // m.
                             plug->AddModule(m);
                             plug->SetSolo(-1);
                             ctx.showModule(m);
                         }),
                     -1, "");

    // row 9: visualiser
    g->AttachControl(new FXVisualizer(IRECT(330, 98, 800, 440), ctx, &plugin.engine), -1, "");

    // rows 10-16: MASTER panel, hint label, master knobs, meters
    {
        const IRECT M(330, 452, 800, 566);
        g->AttachControl(new FXPanel(M, "MASTER"), -1, "");
        g->AttachControl(new FXLabel(IRECT(M.L + 18, M.T + 30, M.L + 290, M.T + 44),
                                     "click = solo   -   drag to chain = stack", kTextMid, 9, EAlign::Near),
                         -1, "");
        // The knobs overlap a little; the later one is on top and takes the mouse.
        struct MasterKnob {
            float left;
            int param;
            const char* label;
            int colourOf;
        };
        // colourOf indexes moduleColour: STEREO's colour for INPUT, HARMONY's for MIX and PHONE's
        // for OUTPUT. At 60 px wide, the knobs overlap by 10 and 8 px.
        const MasterKnob knobs[] = {{300, kInput, "INPUT", 4}, {350, kMix, "MIX", 5}, {402, kOutput, "OUTPUT", 0}};
        for (const MasterKnob& k : knobs)
            g->AttachControl(new FXKnob(IRECT(M.L + k.left, M.T + 8, M.L + k.left + 60, M.B - 6), k.param, k.label,
                                        moduleColour[k.colourOf], false, pv),
                             -1, "");
        // Meters read the engine's peak values through pointers and ignore the mouse.
        auto* in = new FXMeter(IRECT(M.L + 160, M.T + 74, M.L + 292, M.T + 88), &plugin.engine.inPeak, "IN");
        auto* out = new FXMeter(IRECT(M.L + 160, M.T + 92, M.L + 292, M.T + 106), &plugin.engine.outPeak, "OUT");
        in->SetIgnoreMouse(true);
        out->SetIgnoreMouse(true);
        g->AttachControl(in, -1, "");
        g->AttachControl(out, -1, "");
    }

    // row 17: module panel header
    {
        // Ignores the mouse so clicks reach the module panel controls drawn over it.
        auto* header = new FXPanelHeader(IRECT(814, 98, 1096, 566), ctx);
        header->SetIgnoreMouse(true);
        g->AttachControl(header, -1, "");
    }

    // row 18: the twelve module panels
    // Laid out on the header's glass: P is its rectangle.
    for (int m = 0; m < fxp::kNumModules; ++m) {
        const fxp::ModuleInfo& info = fxp::Mods().m[m];
        // The same rectangle as the header attached at row 17.
        const IRECT P(814, 98, 1096, 566);
        const std::string group = "m" + std::to_string(m);
        const IColor colour = moduleColour[m];

        // Rounds styleCount / 2 up. For 5 styles, rows is 3 and the pills are 24*3 + 6*2 = 84
        // tall, ending at P.T + 162.
        const int rows = (info.styleCount + 1) / 2;
        const std::vector<std::string> styles(info.styleName, info.styleName + info.styleCount);
        g->AttachControl(new FXPills(IRECT(P.L + 16, P.T + 78, P.R - 16,
                                           P.T + 78 + 24.f * static_cast<float>(rows) + 6.f * static_cast<float>(rows - 1)),
                                     styleParam(m), styles, colour, 2),
                         -1, group.c_str());

        // HARMONY's knobs are shorter and sit higher, to leave room for its key.
        const bool harmony = m == 5;
        const float h = harmony ? 92.f : 110.f;
        const float base = harmony ? 200.f : 214.f;
        for (int k = 0; k < fxp::kKnobsPerModule; ++k) {
            // Two columns 124 apart. Rows step by h + 6: 116 normally, 98 for HARMONY. Normal k =
            // 3 gives x = P.L + 146 and y = P.T + 330.
            const float x = P.L + 22 + 124.f * static_cast<float>(k % 2);
            const float y = P.T + base + static_cast<float>(k / 2) * (h + 6);
            g->AttachControl(new FXKnob(IRECT(x, y, x + 114, y + h), moduleParam(m, k), info.knobLabel[k], colour, true, pv),
                             -1, group.c_str());
        }

        if (harmony) {
            g->AttachControl(new FXLabel(IRECT(P.L + 18, P.B - 88, P.R, P.B - 76), "KEY  (auto from DETECT)", kTextMid,
                                         8.5f, EAlign::Near),
                             -1, group.c_str());
            const auto& keyNames = fxp::KeyNames().n;
            // The key names array is copied into a vector of strings.
            g->AttachControl(new FXPills(IRECT(P.L + 16, P.B - 72, P.R - 16, P.B - 34), kKey,
                                         std::vector<std::string>(std::begin(keyNames), std::end(keyNames)), colour, 6),
                             -1, group.c_str());
            g->AttachControl(new FXPills(IRECT(P.L + 16, P.B - 28, P.R - 16, P.B - 10), kScale, {"MAJOR", "MINOR"}, colour, 2),
                             -1, group.c_str());
        }
    }

    // row 19: chain strip
    g->AttachControl(new FXChain(
                         IRECT(24, 580, 1096, 704), ctx, [plug](int k) { plug->RemoveSlot(k); },
                         [plug](int from, int to) { plug->MoveSlot(from, to); }, [plug] { plug->ClearChain(); },
                         [plug] { plug->SortChain(); },
                         [plug, &ctx](int m) {
                             plug->SetSolo(-1);
                             ctx.showModule(m);
                         }),
                     -1, "");

    // row 20: drag overlay
    g->AttachControl(new FXDragOverlay(IRECT(0, 0, W, H), ctx), -1, "");

    // row 21: corner grip
    g->AttachCornerResizer(new FXResizer(IRECT(0, 0, W, H), 22), EUIResizerMode::Scale, false);

    // 4. Only the focused module's panel is shown.
    ctx.showModule(plugin.focusedModule);
}

} // namespace fxui
