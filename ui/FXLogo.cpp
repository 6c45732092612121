#include "FXLogo.h"

#include "Palette.h"
#include "igraphics/IGraphics.h"

namespace fxui {

using namespace iplug::igraphics;

namespace {

constexpr int kPhone = 0;
constexpr int kHarmony = 5;
constexpr IColor kMakerInk{255, 255, 222, 244};

// The halo behind the first two letters, from the word's top left corner.
constexpr float kHaloX = 40, kHaloY = 26, kHaloRadius = 52;

// The control's rect: the word's box and the whole halo, which the rect
// would otherwise cut square on the backdrop. One unit more, so that taking
// the clip to whole pixels at any scale leaves the faint rim alone.
IRECT withHalo(const IRECT& word) {
    const float x = word.L + kHaloX, y = word.T + kHaloY, r = kHaloRadius + 1;
    return word.Union(IRECT(x - r, y - r, x + r, y + r));
}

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

FXLogo::FXLogo(const IRECT& word) : IControl(withHalo(word)), mWord(word) {}

FXLogo::~FXLogo() = default;

void FXLogo::Draw(IGraphics& g) {
    const float L = mWord.L, T = mWord.T;
    const IColor phone = moduleColour[kPhone];
    const IColor harmony = moduleColour[kHarmony];

    const float hx = L + kHaloX, hy = T + kHaloY;
    g.PathCircle(hx, hy, kHaloRadius);
    g.PathFill(
        IPattern::CreateRadialGradient(hx, hy, kHaloRadius, {{harmony.WithAlpha(60), 0.f}, {phone.WithAlpha(0), 1.f}}));

    // Each piece starts at the advance of all the text before it, measured
    // whole so that it keeps the spacing the font gives between those
    // letters: the three pieces read as one word.
    const IText style(44, kTextBright, "Poppins-SemiBold", EAlign::Near, EVAlign::Middle);
    const float a = L + g.MeasureText(style, "Z"), rest = L + g.MeasureText(style, "Za");
    glowingPiece(g, "Z", IRECT(L, T, L + 40, T + 52), phone);
    glowingPiece(g, "a", IRECT(a, T, a + 40, T + 52), harmony);
    g.DrawText(style, "rvelo", IRECT(rest, T, L + 200, T + 52));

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
