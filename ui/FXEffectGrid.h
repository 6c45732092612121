// The picker of the twelve effect modules: 2 x 6 glass cards, each showing
// its module's glyph, name, description and state (focus glow, chain
// outline, a SOLO, chain-position or "+" badge). A click solos the module
// and shows its panel; a drag of more than 6 pixels carries it to the chain
// strip, where the release adds it.
#pragma once

#include <cstdint>
#include <functional>

#include "Ctx.h"
#include "igraphics/IControl.h"

namespace fxui {

class FXEffectGrid final : public iplug::igraphics::IControl {
public:
    FXEffectGrid(const iplug::igraphics::IRECT& bounds, Ctx& ctx, std::function<void(int)> onClick,
                 std::function<void(int)> onDrop);
    ~FXEffectGrid() override;

    void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseDrag(float x, float y, float dX, float dY, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseOver(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseOut() override;
    void Draw(iplug::igraphics::IGraphics& g) override;
    bool IsDirty() override;

    // Card i shows module i.
    iplug::igraphics::IRECT CardRect(int i) const;
    // The card containing x, y; -1 in a gap or outside.
    int CardAt(float x, float y) const;

    Ctx& ctx;
    std::function<void(int)> onClick;
    std::function<void(int)> onDrop;
    int hoverCell = -1;
    int pressedCell = -1;
    // Of what the last redraw decision saw; wraps in 32 bits.
    std::uint32_t stateHash = static_cast<std::uint32_t>(-12345);
    struct {
        float x = 0, y = 0;
    } pressPos;
};

} // namespace fxui
