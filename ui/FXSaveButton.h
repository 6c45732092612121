// The small "SAVE" pill beside the preset bar: any press opens the bar's
// name entry.
#pragma once

#include "igraphics/IControl.h"

namespace fxui {

class FXPresetBar;

class FXSaveButton final : public iplug::igraphics::IControl {
public:
    // bar is not owned; both live as long as the editor.
    FXSaveButton(const iplug::igraphics::IRECT& bounds, FXPresetBar* bar);
    ~FXSaveButton() override;

    void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseOver(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseOut() override;
    void Draw(iplug::igraphics::IGraphics& g) override;

    FXPresetBar* bar;
};

} // namespace fxui
