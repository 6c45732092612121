/*
 * Reads a linear peak level that the audio thread writes to an atomic, smooths it into shown on
 * each drawn frame, and draws a caption and a bar whose length Fill maps from decibels. IsDirty
 * keeps asking for frames while shown lags the source by more than 0.002, so a fall completes even
 * after the input stops changing.
 */
#include "FXMeter.h"

#include <algorithm>
#include <cmath>

#include "Palette.h"
#include "igraphics/IGraphics.h"

namespace fxui {

using namespace iplug::igraphics;

namespace {
constexpr IColor kTrack{255, 30, 34, 58};
constexpr float kCaptionW = 30.f;
constexpr int kLoFi = 7, kMegaphone = 6, kDrive = 1;
} // namespace

FXMeter::FXMeter(const IRECT& bounds, const std::atomic<float>* source, const char* caption)
    : IControl(bounds), source(source), caption(caption) {}

FXMeter::~FXMeter() = default;

float FXMeter::level() const {
    const float x = source ? source->load(std::memory_order_acquire) : 0.f;
    // A non-finite level would stick in the smoothing for good.
    return std::isfinite(x) ? x : 0.f;
}

float FXMeter::Fill(float level) {
    // The 1e-9 floor keeps log10 away from zero. Level 1 is 0 dB and fills 1; level 0.1 is -20 dB
    // and fills 28 / 48, about 0.58.
    return std::clamp((20.f * std::log10(std::max(level, 1e-9f)) + 48.f) / 48.f, 0.f, 1.f);
}

void FXMeter::Draw(IGraphics& g) {
    const float x = level();
    // Moves 60% of the gap per frame when rising and 12% when falling: from shown 0 toward 1, one
    // frame gives 0.6.
    shown += (x - shown) * (shown < x ? 0.6f : 0.12f);
    const float fill = Fill(shown);

    const IRECT& r = mRECT;
    const float cy = r.MH();
    g.DrawText(IText(8.5f, kTextMid, "Poppins-SemiBold", EAlign::Near, EVAlign::Middle), caption,
               IRECT(r.L, r.T, r.L + kCaptionW, r.B));

    const float left = r.L + kCaptionW;
    g.PathRoundRect(IRECT(left, cy - 2.5f, r.R, cy + 2.5f), 2.5f);
    g.PathFill(kTrack);

    // Skips a bar under 1% of the track.
    if (fill > 0.01f) {
        // The gradient spans the whole track, so only a bar near full scale
        // reaches red.
        g.PathRoundRect(IRECT(left, cy - 2.5f, left + (r.R - left) * fill, cy + 2.5f), 2.5f);
        g.PathFill(IPattern::CreateLinearGradient(
            left, cy, r.R, cy, {{moduleColour[kLoFi], 0.f}, {moduleColour[kMegaphone], 0.75f}, {moduleColour[kDrive], 1.f}}));
    }
}

bool FXMeter::IsDirty() {
    if (std::fabs(level() - shown) > 0.002f) return true;
    return IControl::IsDirty();
}

} // namespace fxui
