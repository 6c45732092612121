// A static line of text.
#pragma once

#include <string>

#include "igraphics/IControl.h"

namespace fxui {

class FXLabel : public iplug::igraphics::IControl {
public:
    // Copies the text; the label lets the mouse through.
    FXLabel(const iplug::igraphics::IRECT& bounds, const char* text, iplug::igraphics::IColor colour, float size,
            iplug::igraphics::EAlign align);
    ~FXLabel() override;

    void Draw(iplug::igraphics::IGraphics& g) override;

    std::string text;
    iplug::igraphics::IColor colour;
    float size;
    iplug::igraphics::EAlign align;
};

} // namespace fxui
