// The product logo at the top left: the product word in three pieces, the
// first two glowing in module colours, a handwritten maker line and a swash.
#pragma once

#include "igraphics/IControl.h"

namespace fxui {

class FXLogo : public iplug::igraphics::IControl {
public:
    explicit FXLogo(const iplug::igraphics::IRECT& bounds);
    ~FXLogo() override;

    void Draw(iplug::igraphics::IGraphics& g) override;
};

} // namespace fxui
