// A horizontal level bar with a caption: the IN and OUT meters.
#pragma once

#include <atomic>

#include "igraphics/IControl.h"

namespace fxui {

class FXMeter : public iplug::igraphics::IControl {
public:
    // source is a linear peak level the audio thread publishes (not owned);
    // caption a literal.
    FXMeter(const iplug::igraphics::IRECT& bounds, const std::atomic<float>* source, const char* caption);
    ~FXMeter() override;

    // Smooths toward the source each drawn frame: fast rise, slow fall.
    void Draw(iplug::igraphics::IGraphics& g) override;
    // True while the smoothed level is still moving.
    bool IsDirty() override;

    // The bar's length as a fraction of the track: -48 dBFS empty, 0 full.
    static float Fill(float level);

    const std::atomic<float>* source;
    const char* caption;
    float shown = 0;

private:
    float level() const;
};

} // namespace fxui
