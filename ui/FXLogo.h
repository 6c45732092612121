// The product logo at the top left: the product word in three pieces, the
// first two glowing in module colours, a handwritten maker line and a swash.
#pragma once

#include "igraphics/IControl.h"

namespace fxui {

class FXLogo : public iplug::igraphics::IControl {
public:
    // word: the box of the word, maker line and swash. The control's rect
    // also holds the halo, so that the halo fades out with no edge.
    explicit FXLogo(const iplug::igraphics::IRECT& word);
    ~FXLogo() override;

    void Draw(iplug::igraphics::IGraphics& g) override;

private:
    iplug::igraphics::IRECT mWord;
};

} // namespace fxui
