// The key panel: the host tempo, the song's key and scale with its relative
// key (or an animation while detection runs), a status line, and the DETECT
// button that starts a new key detection.
#pragma once

#include <cstdint>
#include <functional>

#include "igraphics/IControl.h"

namespace fxp {
class Engine;
}

namespace fxui {

class FXKeyPanel final : public iplug::igraphics::IControl {
public:
    FXKeyPanel(const iplug::igraphics::IRECT& bounds, fxp::Engine* engine, std::function<double()> bpm,
               std::function<double()> listenStart, std::function<void()> startDetect, std::function<int()> key,
               std::function<int()> scale, std::function<bool()> setByHand);
    ~FXKeyPanel() override = default;

    void OnMouseDown(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseOver(float x, float y, const iplug::igraphics::IMouseMod& mod) override;
    void OnMouseOut() override;
    void Draw(iplug::igraphics::IGraphics& g) override;
    bool IsDirty() override;

    // The DETECT button's rectangle.
    iplug::igraphics::IRECT DetectRect() const;

    // Not owned: the key detector's state and results are read from it.
    fxp::Engine* engine;
    std::function<double()> bpm;
    // Steady-clock seconds of the last detection start.
    std::function<double()> listenStart;
    std::function<void()> startDetect;
    // The Key (0..11) and Scale (0 major, 1 minor) parameters, rounded.
    std::function<int()> key;
    std::function<int()> scale;
    std::function<bool()> setByHand;
    bool detectHover = false;
    // Fingerprint (0..2^32-1) of the last drawn still state; -1 before the
    // first and after an animated frame, so that the still state that follows
    // an animation is always drawn.
    int64_t lastHash = -1;
    // The steady clock in seconds; tests hold time still with their own.
    std::function<double()> now;

private:
    bool detecting() const;
};

} // namespace fxui
