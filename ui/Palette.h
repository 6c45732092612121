// The editor's colours: nine palette colours and one signature colour per
// effect module.
#pragma once

#include "igraphics/IGraphicsStructs.h"

namespace fxui {

using iplug::igraphics::IColor;

inline constexpr IColor kNearBlack{255, 5, 6, 12};
inline constexpr IColor kNavy1{255, 12, 14, 26};
inline constexpr IColor kNavy2{255, 22, 25, 44};
inline constexpr IColor kNavy3{255, 13, 15, 28};
inline constexpr IColor kNavy4{255, 9, 10, 20};
inline constexpr IColor kTextBright{255, 242, 244, 255};
inline constexpr IColor kTextMid{255, 150, 156, 192};
inline constexpr IColor kTextDim{255, 74, 80, 118};
inline constexpr IColor kAccent{255, 120, 110, 255};
inline constexpr IColor kWhite{255, 255, 255, 255};

inline constexpr int kNumModuleColours = 12;

// By module id.
inline constexpr IColor moduleColour[kNumModuleColours] = {
    {255, 40, 228, 210},  // PHONE
    {255, 255, 98, 64},   // DRIVE
    {255, 84, 192, 255},  // UNDERWATER
    {255, 238, 242, 255}, // AIR
    {255, 156, 96, 255},  // STEREO
    {255, 255, 72, 186},  // HARMONY
    {255, 255, 184, 40},  // MEGAPHONE
    {255, 52, 214, 92},   // LO-FI
    {255, 112, 132, 255}, // DOUBLER
    {255, 196, 255, 60},  // SPACE
    {255, 255, 128, 150}, // CLARITY
    {255, 110, 255, 190}, // RIDER
};

// True for a module id; every other number is no module.
constexpr bool IsModule(int m) { return m >= 0 && m < kNumModuleColours; }

// A module's colour, or kAccent for no module.
constexpr IColor ModuleColourOrAccent(int m) { return IsModule(m) ? moduleColour[m] : kAccent; }

// interp(a, b, t): every channel, alpha included, a + trunc(t * (b - a)).
inline IColor Interp(const IColor& a, const IColor& b, float t) {
    auto ch = [t](int x, int y) { return x + static_cast<int>(t * static_cast<float>(y - x)); };
    return {ch(a.A, b.A), ch(a.R, b.R), ch(a.G, b.G), ch(a.B, b.B)};
}

} // namespace fxui
