#include "FXLogo.h"

#include "Palette.h"
#include "igraphics/IGraphics.h"

namespace fxui {

using namespace iplug::igraphics;

namespace {

constexpr int kPhone = 0;
constexpr int kHarmony = 5;
constexpr IColor kMakerInk{255, 255, 222, 244};

// One letter with three faint, slightly larger copies shifted left behind it,
// which reads as a glow without any blur.
void glowingPiece(IGraphics& g, const char* piece, const IRECT& at, const IColor& colour) {
    const float shift[3] = {1.2f, 0.8f, 0.4f};
    const float size[3] = {47, 46, 45};
    for (int i = 0; i < 3; ++i)
        g.DrawText(IText(size[i], colour.WithAlpha(26), "Poppins-SemiBold", EAlign::Near, EVAlign::Middle), piece,
                   IRECT(at.L - shift[i], at.T, at.R - shift[i], at.B));
    g.DrawText(IText(44, colour, "Poppins-SemiBold", EAlign::Near, EVAlign::Middle), piece, at);
}

} // namespace

FXLogo::FXLogo(const IRECT& bounds) : IControl(bounds) {}

FXLogo::~FXLogo() = default;

void FXLogo::Draw(IGraphics& g) {
    const float L = mRECT.L, T = mRECT.T;
    const IColor phone = moduleColour[kPhone];
    const IColor harmony = moduleColour[kHarmony];

    g.PathCircle(L + 40, T + 26, 52);
    g.PathFill(IPattern::CreateRadialGradient(L + 40, T + 26, 52, {{harmony.WithAlpha(60), 0.f}, {phone.WithAlpha(0), 1.f}}));

    glowingPiece(g, "Z", IRECT(L, T, L + 40, T + 52), phone);
    glowingPiece(g, "a", IRECT(L + 20, T, L + 60, T + 52), harmony);
    g.DrawText(IText(44, kTextBright, "Poppins-SemiBold", EAlign::Near, EVAlign::Middle), "rvelo",
               IRECT(L + 50, T, L + 200, T + 52));

    const auto maker = [](const IColor& c) { return IText(17, c, "Pacifico", EAlign::Near, EVAlign::Middle, -4); };
    g.DrawText(maker(harmony.WithAlpha(90)), "by norvask", IRECT(L + 34.8f, T + 42.8f, L + 220.8f, T + 74.8f));
    g.DrawText(maker(kMakerInk), "by norvask", IRECT(L + 34, T + 42, L + 220, T + 74));

    g.PathMoveTo(L + 36, T + 70);
    g.PathCubicBezierTo(L + 80, T + 74, L + 140, T + 62, L + 188, T + 64);
    g.PathStroke(IPattern::CreateLinearGradient(L + 36, T + 67, L + 188, T + 67,
                                                {{phone.WithAlpha(0), 0.f}, {phone.WithAlpha(200), 0.35f},
                                                 {harmony.WithAlpha(200), 1.f}}),
                 1.4f, IStrokeOptions::Rounded());
}

} // namespace fxui
