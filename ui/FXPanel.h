// A glass panel with an optional title (the MASTER panel).
#pragma once

#include <string>

#include "igraphics/IControl.h"

namespace fxui {

class FXPanel : public iplug::igraphics::IControl {
public:
    // Copies the title; an empty one draws no text. The panel lets the mouse
    // through to the controls on it.
    FXPanel(const iplug::igraphics::IRECT& bounds, const char* title);
    ~FXPanel() override;

    void Draw(iplug::igraphics::IGraphics& g) override;

    std::string title;
};

} // namespace fxui
