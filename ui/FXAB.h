// The A/B switch: compares the processed voice with the untouched input by
// flipping the FX Bypass parameter.
#pragma once

#include "igraphics/IControl.h"

namespace fxui {

class FXAB final : public iplug::igraphics::IControl {
public:
    // paramIdx: the FX Bypass parameter (value 0: effects on, 1: off).
    FXAB(const iplug::igraphics::IRECT& bounds, int paramIdx);
    ~FXAB() override = default;

    void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseOver(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseOut() override;
    void Draw(iplug::igraphics::IGraphics& g) override;
};

} // namespace fxui
