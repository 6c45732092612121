// The signal-chain strip along the bottom of the editor: eight positions
// between an IN and an OUT dot, filled ones as module cards with a remove
// button, empty ones as placeholders, and the CLEAR ALL and AUTO ORDER
// buttons. A press on a card selects its module; dragging it sideways by more
// than 8 pixels moves it. The strip never edits the chain itself: every edit
// goes through its callbacks, and it draws whatever the context reports.
#pragma once

#include <functional>

#include "Ctx.h"
#include "igraphics/IControl.h"

namespace fxui {

class FXChain final : public iplug::igraphics::IControl {
public:
    FXChain(const iplug::igraphics::IRECT& bounds, Ctx& ctx, std::function<void(int)> onRemove,
            std::function<void(int, int)> onMove, std::function<void()> onClear, std::function<void()> onAutoOrder,
            std::function<void(int)> onSelect);
    ~FXChain() override;

    void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseDrag(float x, float y, float dX, float dY, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseOver(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseOut() override;
    void Draw(iplug::igraphics::IGraphics& g) override;
    bool IsDirty() override;

    // Geometry of the strip, positions 0..7.
    iplug::igraphics::IRECT SlotRect(int k) const;
    iplug::igraphics::IRECT RemoveRect(int k) const;
    iplug::igraphics::IRECT ClearRect() const;
    iplug::igraphics::IRECT AutoRect() const;
    float LineY() const;
    // Where a card dragged from position from and released at x lands.
    int TargetFor(float x, int from) const;

    Ctx& ctx;
    std::function<void(int)> onRemove;
    std::function<void(int, int)> onMove;
    std::function<void()> onClear;
    std::function<void()> onAutoOrder;
    std::function<void(int)> onSelect;
    bool hoverAuto = false;
    int dragSlot = -1;
    float dragX = 0;
    float pressX = 0;
    int hoverRemove = -1;
    bool hoverClear = false;
};

} // namespace fxui
