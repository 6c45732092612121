// Rules of the editor hooks that need no window.
#pragma once

#include <algorithm>
#include <cmath>

#include "ParamIds.h"

namespace fxplug {

// The editor's design size (the layout's units), its frame rate, how far the
// drawing scales, and the window widths the host may propose.
inline constexpr int kEditorDesignWidth = 1120;
inline constexpr int kEditorDesignHeight = 720;
inline constexpr int kEditorFps = 45;
// The smallest window is 720 wide; the drawing scales down exactly as far,
// so that the grip, the host and an off-screen picture all stop at one size.
inline constexpr int kEditorMinWidth = 720;
inline constexpr float kEditorMinScale = static_cast<float>(kEditorMinWidth) / kEditorDesignWidth;
inline constexpr float kEditorMaxScale = 2.0f;
inline constexpr int kEditorMaxWidth = static_cast<int>(kEditorDesignWidth * kEditorMaxScale);

// Keeps a proposed editor size at the design's 1120:720 proportion within
// the width limits; true when the proposal already was such a size.
// The height that keeps the design's proportion at width w.
constexpr int EditorHeightFor(int w) {
    return static_cast<int>((static_cast<long long>(w) * kEditorDesignHeight * 2 + kEditorDesignWidth) /
                            (2 * kEditorDesignWidth));
}

inline bool ConstrainEditorSize(int& width, int& height) {
    const int w = std::clamp(width, kEditorMinWidth, kEditorMaxWidth);
    const int h = static_cast<int>(std::round(static_cast<double>(w) * kEditorDesignHeight / kEditorDesignWidth));
    const bool unchanged = w == width && h == height;
    width = w;
    height = h;
    return unchanged;
}

// Parameters whose values the chain strip, the effect grid and the style
// pills show in controls not bound to them, so a change must redraw all.
inline bool ShownByUnboundControls(int index) {
    const bool style = index >= 0 && index < kChainSlot1 && index % kParamsPerModule == 4;
    const bool slot = index >= kChainSlot1 && index <= kChainSlot8;
    return style || slot || index == kSoloEffect;
}

} // namespace fxplug
