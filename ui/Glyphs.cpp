/*
 * Draws each effect module's small icon from strokes and fills. A Pen maps unit coordinates around
 * a centre, scaled by s, to pixels. DrawGlyph picks one drawing function by module id and passes
 * the Pen along. Most glyphs are static. AIR and RIDER take a time in seconds, which PoseTime
 * first folds into one period of their motion. Each function strokes or fills every path it builds
 * before returning.
 */
#include "Glyphs.h"

#include <cmath>
#include <numbers>

#include "Clock.h"

namespace fxui {

using namespace iplug::igraphics;

namespace {

constexpr double kTwoPi = 2.0 * std::numbers::pi;
// AIR's dots move with cos(0.51 t + ...) and sin(0.69 t + ...): both come
// back together after 17 and 23 of their turns, 200 pi / 3 seconds.
constexpr double kAirPeriod = kTwoPi * 17.0 / 0.51;
// RIDER's cap moves with sin(1.3 t).
constexpr double kRiderPeriod = kTwoPi / 1.3;

// The clock's seconds grow without bound; in float they would lose the
// fraction within hours and the animation would stutter, then stop. The
// pose repeats with its period, so the time is reduced by it first, in double.
float PoseTime(double seconds, double period) {
    double t = std::fmod(seconds, period);
    // fmod keeps the sign of seconds, so a negative time is moved into [0, period) here.
    if (t < 0) t += period;
    // An infinite or NaN time makes fmod return NaN; such a time is drawn as pose 0.
    if (!std::isfinite(t)) t = 0;
    return static_cast<float>(t);
}

// Maps glyph coordinates, which mostly lie in -1..1, to pixels as cx + a*s and cy + b*s. With cx
// 50 and s 10, X(-1) is 40 and X(1) is 60. It holds the graphics by reference, so it lives only
// for one DrawGlyph call.
struct Pen {
    IGraphics& g;
    float cx, cy, s;
    float X(float a) const { return cx + a * s; }
    float Y(float b) const { return cy + b * s; }
    void MoveTo(float a, float b) const { g.PathMoveTo(X(a), Y(b)); }
    void LineTo(float a, float b) const { g.PathLineTo(X(a), Y(b)); }
};

void Phone(const Pen& p, const IColor& c) {
    // The body is 2s wide and 0.7s tall; a corner radius of half that height rounds its ends
    // fully.
    p.g.PathRoundRect(IRECT(p.X(-1), p.Y(-0.35f), p.X(1), p.Y(0.35f)), 0.35f * p.s);
    p.g.PathStroke(c, 1.6f, IStrokeOptions());
    // Bars sit at -0.7, -0.35, 0, 0.35 and 0.7; even k are 0.5 tall and odd k are 0.3.
    for (int k = 0; k < 5; ++k) {
        const float x = p.X(-0.7f + 0.35f * static_cast<float>(k));
        const float h = k % 2 == 0 ? 0.25f : 0.15f;
        p.g.DrawLine(c, x, p.Y(-h), x, p.Y(h), nullptr, 1.6f);
    }
}

void Drive(const Pen& p, const IColor& c) {
    static constexpr float pts[][2] = {{-0.7f, -0.8f}, {-0.45f, 0.6f}, {-0.2f, -0.9f}, {0.05f, 0.7f},
                                       {0.3f, -0.6f},  {0.55f, 0.9f},  {1.f, 0.f}};
    // The zigzag starts on the centre line at the left edge and ends on it at the right edge.
    p.MoveTo(-1, 0);
    for (const auto& pt : pts) p.LineTo(pt[0], pt[1]);
    p.g.PathStroke(c, 1.8f, IStrokeOptions::Rounded());
}

void Underwater(const Pen& p, const IColor& c) {
    for (int k = 0; k < 2; ++k) {
        const float yk = -0.25f + 0.5f * static_cast<float>(k);
        p.MoveTo(-1, yk);
        // Each wave uses 20 segments spanning one sine period. The second wave is shifted 0.5 down
        // and 1 radian in phase.
        for (int i = 1; i <= 20; ++i) {
            const float u = static_cast<float>(i) / 20.f;
            p.LineTo(-1 + 2 * u, yk + 0.18f * std::sin(6.28f * u + static_cast<float>(k)));
        }
        p.g.PathStroke(c, 1.6f, IStrokeOptions::Rounded());
    }
    p.g.DrawCircle(c, p.X(0.6f), p.Y(-0.75f), 0.14f * p.s, nullptr, 1.2f);
}

void Air(const Pen& p, const IColor& c, double seconds) {
    const float t = PoseTime(seconds, kAirPeriod);
    for (int i = 0; i < 7; ++i) {
        // Expanded, x is cos(0.51 t + 1.53 i) and y is sin(0.69 t + 2.07 i). These are the rates
        // kAirPeriod is built from.
        const float a = 0.3f * t + 0.9f * static_cast<float>(i);
        // Radii are in pixels, not scaled by s: 1.2, 1.8 and 2.4 in turn. Alpha rises from 150 to
        // 240 at i = 6.
        const float r = 1.2f + 0.6f * static_cast<float>(i % 3);
        p.g.FillCircle(c.WithAlpha(150 + 15 * i), p.X(0.8f * std::cos(1.7f * a)), p.Y(0.7f * std::sin(2.3f * a)), r);
    }
}

void Stereo(const Pen& p, const IColor& c) {
    // The outer ellipse is 2s by 1.1s. A narrower, dimmer inner one shares its height.
    p.g.PathEllipse(p.cx, p.cy, p.s, 0.55f * p.s, 0);
    p.g.PathStroke(c, 1.6f, IStrokeOptions());
    p.g.PathEllipse(p.cx, p.cy, 0.45f * p.s, 0.55f * p.s, 0);
    p.g.PathStroke(c.WithAlpha(140), 1.2f, IStrokeOptions());
}

void Harmony(const Pen& p, const IColor& c) {
    // Indexed by k + 1, since k runs from -1 to 1.
    static constexpr int alpha[] = {255, 195, 135};
    for (int k = -1; k <= 1; ++k) {
        const float yk = 0.4f * static_cast<float>(k);
        p.MoveTo(-1, yk);
        for (int i = 1; i <= 16; ++i)
            p.LineTo(-1 + 2 * static_cast<float>(i) / 16.f,
                     yk + 0.12f * std::sin(static_cast<float>(k + 1) + 0.5625f * static_cast<float>(i)));
        p.g.PathStroke(c.WithAlpha(alpha[k + 1]), 1.5f, IStrokeOptions::Rounded());
    }
}

void Megaphone(const Pen& p, const IColor& c) {
    p.MoveTo(-1, -0.25f);
    p.LineTo(-0.3f, -0.6f);
    p.LineTo(-0.3f, 0.6f);
    // The trapezoid is closed so the rounded stroke also draws its left edge.
    p.LineTo(-1, 0.25f);
    p.g.PathClose();
    p.g.PathStroke(c, 1.6f, IStrokeOptions::Rounded());
    // Two 70-degree arcs, radius 0.45s and 0.8s, are centred just right of the horn on the centre
    // line.
    for (float r : {0.45f, 0.8f}) {
        p.g.PathArc(p.X(-0.1f), p.cy, r * p.s, 55, 125, EWinding::CW);
        p.g.PathStroke(c, 1.5f, IStrokeOptions::Rounded());
    }
}

void LoFi(const Pen& p, const IColor& c) {
    for (int k = 0; k < 6; ++k) {
        const float left = -1 + 0.36f * static_cast<float>(k);
        // Heights run 0.25 to 0.85 from |sin(1.7k)|, with every bar's bottom at 0.6. Bars are 0.24
        // wide on a 0.36 pitch.
        const float h = 0.25f + 0.6f * std::abs(std::sin(1.7f * static_cast<float>(k)));
        p.g.FillRect(c, IRECT(p.X(left), p.Y(0.6f - h), p.X(left + 0.24f), p.Y(0.6f)));
    }
}

void Doubler(const Pen& p, const IColor& c) {
    static constexpr struct {
        float phase;
        int alpha;
    } waves[] = {{0.f, 255}, {0.9f, 120}};
    for (const auto& w : waves) {
        p.MoveTo(-1, 0);
        for (int i = 1; i <= 16; ++i)
            p.LineTo(-1 + 2 * static_cast<float>(i) / 16.f, 0.45f * std::sin(w.phase + 0.4375f * static_cast<float>(i)));
        p.g.PathStroke(c.WithAlpha(w.alpha), 1.6f, IStrokeOptions::Rounded());
    }
}

void Space(const Pen& p, const IColor& c) {
    static constexpr struct {
        float r;
        int alpha;
    } rings[] = {{0.3f, 255}, {0.63f, 185}, {0.96f, 115}};
    // Alpha fades outwards over the three rings. The centre dot's radius is 2.2 pixels whatever s
    // is.
    for (const auto& ring : rings) p.g.DrawCircle(c.WithAlpha(ring.alpha), p.cx, p.cy, ring.r * p.s, nullptr, 1.5f);
    p.g.FillCircle(c, p.cx, p.cy, 2.2f);
}

void Clarity(const Pen& p, const IColor& c) {
    // A local, mutable array. Point 3 starts at -0.6, above centre because Y grows downward. It is
    // lowered to 0.05 for the second, brighter pass. The change lasts only for this call.
    float y[] = {0.3f, -0.1f, 0.35f, -0.6f, 0.2f, 0.3f};
    auto line = [&] {
        p.MoveTo(-1, y[0]);
        for (int k = 0; k < 6; ++k) p.LineTo(-1 + 0.4f * static_cast<float>(k), y[k]);
    };
    line();
    p.g.PathStroke(c.WithAlpha(110), 1.2f, IStrokeOptions::Rounded());
    y[3] = 0.05f;
    line();
    p.g.PathStroke(c, 1.7f, IStrokeOptions::Rounded());
}

void Rider(const Pen& p, const IColor& c, double seconds) {
    const float t = PoseTime(seconds, kRiderPeriod);
    p.g.DrawLine(c.WithAlpha(120), p.cx, p.Y(-1), p.cx, p.Y(1), nullptr, 1.4f);
    // The cap swings 0.5 above and below centre. It is 1.2 wide and 0.36 tall, over a dimmed
    // full-height track.
    const float y = 0.5f * std::sin(1.3f * t);
    p.g.FillRect(c, IRECT(p.X(-0.6f), p.Y(y - 0.18f), p.X(0.6f), p.Y(y + 0.18f)));
}

void Default(const Pen& p, const IColor& c) {
    p.g.DrawCircle(c, p.cx, p.cy, 0.45f * p.s, nullptr, 1.6f);
    for (int k = 0; k < 10; ++k) {
        // Ten spokes 0.628 radians apart, about one full turn, with lengths alternating between 1
        // and 0.8.
        const float a = 0.628f * static_cast<float>(k);
        const float outer = k % 2 == 0 ? 1.f : 0.8f;
        p.g.DrawLine(c, p.X(0.6f * std::cos(a)), p.Y(0.6f * std::sin(a)), p.X(outer * std::cos(a)),
                     p.Y(outer * std::sin(a)), nullptr, 1.5f);
    }
}

} // namespace

void DrawGlyph(IGraphics& g, int module, float cx, float cy, float s, const IColor& colour) {
    // Both overloads share one drawing path; this one only supplies the current steady-clock time.
    DrawGlyph(g, module, cx, cy, s, colour, SteadySeconds());
}

void DrawGlyph(IGraphics& g, int module, float cx, float cy, float s, const IColor& colour, double seconds) {
    const Pen p{g, cx, cy, s};
    // Ids follow the order of moduleColour; any other id, negative ones included, draws Default.
    switch (module) {
    case 0: Phone(p, colour); break;
    case 1: Drive(p, colour); break;
    case 2: Underwater(p, colour); break;
    case 3: Air(p, colour, seconds); break;
    case 4: Stereo(p, colour); break;
    case 5: Harmony(p, colour); break;
    case 6: Megaphone(p, colour); break;
    case 7: LoFi(p, colour); break;
    case 8: Doubler(p, colour); break;
    case 9: Space(p, colour); break;
    case 10: Clarity(p, colour); break;
    case 11: Rider(p, colour, seconds); break;
    default: Default(p, colour); break;
    }
}

} // namespace fxui
