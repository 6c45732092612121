// The arc knob of the module and MASTER panels: the kit's vertical drag plus
// reset gestures, a hover state and a value text in the effect's own units.
#pragma once

#include <string>

#include "Ctx.h"
#include "igraphics/IControl.h"

namespace fxui {

class FXKnob : public iplug::igraphics::IKnobControlBase {
public:
    // pv is the accessor of the editor the knob belongs to; it must outlive
    // the knob (the layout keeps it with the editor's context).
    FXKnob(const iplug::igraphics::IRECT& bounds, int paramIdx, const char* label, iplug::igraphics::IColor colour,
           bool large, const ParamValue& pv);
    ~FXKnob() override;

    void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseDblClick(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseOver(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseOut() override;
    void Draw(iplug::igraphics::IGraphics& g) override;

    // Hovered, or held from its own press until the release.
    bool IsActive() const { return GetMouseIsOver() || GetMouseDown(); }

    std::string label;
    iplug::igraphics::IColor colour;
    bool large;

private:
    const ParamValue& paramValue;
};

} // namespace fxui
