// The visualiser's scenes that add moving shapes or module meters to the
// sound: UNDERWATER's waves and bubbles, AIR's difference line and sparkles,
// MEGAPHONE's arcs, LO-FI's pixel columns, SPACE's rings, CLARITY's zone
// cards and RIDER's fader. UNDERWATER and AIR keep their bubbles and
// sparkles in the visualiser's one particle array; the rest keep nothing.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "Engine.h"
#include "FXVisualizer.h"
#include "Palette.h"

namespace fxui {

using namespace iplug::igraphics;

namespace {

constexpr IColor kFaderTrack{255, 0x1E, 0x22, 0x3A};

} // namespace

void FXVisualizer::DrawWater(IGraphics& g, const IRECT& r, const IColor& col) {
    const float W = r.W(), H = r.H(), cy = r.MH();
    for (int k = 0; k < 3; ++k) {
        const float kf = static_cast<float>(k);
        const float drift = PhaseAngle(0.8 + 0.3 * k) + kf;
        const float swell = 0.05f + 0.25f * level;
        g.PathMoveTo(r.L, cy);
        for (int j = 0; j <= 160; ++j) {
            const float u = static_cast<float>(j) / 160.f;
            const float t = swell * std::sin(6.28f * u * (1.2f + 0.4f * kf) + drift) + 0.6f * Smoothed(6 * j, 12);
            g.PathLineTo(r.L + W * u, cy + (0.5f - 0.1f * kf) * H * t + 18.f * (kf - 1.f));
        }
        RoundStroke(g, col.WithAlpha(230 - 70 * k), 2.4f - 0.5f * kf);
    }

    const float sway = PhaseAngle(3.0);
    const int spawnBelow = static_cast<int>(30.f * level);
    for (int i = 0; i < kNumParticles; ++i) {
        Particle& p = particles[i];
        if (p.y < 0) {
            // A quiet voice makes no bubbles and leaves the random sequence alone.
            if (level > 0.05f && std::rand() % 100 < spawnBelow) {
                p.x = static_cast<float>(std::rand() % 1000) / 1000.f;
                p.y = 1;
            }
            continue;
        }
        p.y -= 0.006f + 0.004f * static_cast<float>(i % 3);
        p.x += 0.002f * std::sin(sway + static_cast<float>(i));
        if (p.y < 0.02f) {
            p.y = -1;
            continue;
        }
        g.DrawCircle(col.WithAlpha(170), r.L + W * p.x, r.T + H * p.y, 2.f + 1.5f * static_cast<float>(i % 4), nullptr,
                     1.2f);
    }
}

void FXVisualizer::DrawAir(IGraphics& g, const IRECT& r, const IColor& col) {
    const float W = r.W(), H = r.H(), cy = r.MH();
    // Neighbouring samples' difference: mostly the high frequencies AIR adds.
    g.PathMoveTo(r.L, cy);
    for (int j = 0; j <= 300; ++j)
        g.PathLineTo(r.L + W * static_cast<float>(j) / 300.f, cy + 0.35f * H * (Sample(3 * j) - Sample(3 * j + 1)));
    RoundStroke(g, col.WithAlpha(210), 1);

    const float sway = PhaseAngle(2.0);
    const int spawnBelow = static_cast<int>(5.f + 60.f * level);
    const float rise = 0.004f + 0.006f * level;
    for (int i = 0; i < kNumParticles; ++i) {
        Particle& p = particles[i];
        if (p.y < 0) {
            if (std::rand() % 100 < spawnBelow) {
                p.x = static_cast<float>(std::rand() % 1000) / 1000.f;
                p.y = 0.5f;
            }
            continue;
        }
        p.y -= rise;
        p.x += 0.0015f * std::sin(sway + 1.3f * static_cast<float>(i));
        if (p.y < 0) {
            p.y = -1;
            continue;
        }
        // Fades out as it rises to the top.
        g.FillCircle(col.WithAlpha(AlphaOf(510.f * p.y)), r.L + W * p.x, r.T + H * p.y,
                     1.f + 0.8f * static_cast<float>(i % 3));
    }
}

void FXVisualizer::DrawCone(IGraphics& g, const IRECT& r, const IColor& col) {
    const float W = r.W(), cy = r.MH();
    for (int i = 0; i < 9; ++i) {
        // Each arc travels outwards and restarts at the horn; its width follows
        // the sound at its own point in the scope.
        const float f = PhaseFrac(0.6, i / 9.0);
        const int n = std::min(static_cast<int>(1023.f * f), 1023);
        const float q = std::fabs(Smoothed(n, 6));
        g.PathArc(r.L + 40, cy, 40.f + f * (W - 60.f), 62.f - 10.f * q, 118.f + 10.f * q, EWinding::CW);
        RoundStroke(g, col.WithAlpha(AlphaOf((1.f - f) * 255.f * (q + 0.3f))), 2.f + 5.f * q);
    }
    auto horn = [&] {
        g.PathMoveTo(r.L + 10, cy - 12);
        g.PathLineTo(r.L + 46, cy - 30);
        g.PathLineTo(r.L + 46, cy + 30);
        g.PathLineTo(r.L + 10, cy + 12);
        g.PathClose();
    };
    horn();
    g.PathFill(IPattern(col.WithAlpha(70)));
    horn();
    RoundStroke(g, col, 1.6f);
}

void FXVisualizer::DrawPixels(IGraphics& g, const IRECT& r, const IColor& col) {
    const float H = r.H(), cy = r.MH();
    const float cw = r.W() / 40.f;
    // On a 9-unit grid from the centre line; samples 1000..1023 stay unshown.
    for (int c = 0; c < 40; ++c) {
        const int rows = static_cast<int>(0.45f * H * BlockPeak(25 * c, 25) / 9.f);
        const float x0 = r.L + static_cast<float>(c) * cw + 1, x1 = r.L + static_cast<float>(c + 1) * cw - 2;
        for (int j = 0; j <= rows; ++j) {
            const float jf = static_cast<float>(j);
            g.FillRect(col.WithAlpha(std::clamp(255 - 12 * j, 0, 255)), IRECT(x0, cy - 9 * (jf + 1) + 1, x1, cy - 9 * jf - 1));
            g.FillRect(col.WithAlpha(90), IRECT(x0, cy + 9 * jf + 1, x1, cy + 9 * (jf + 1) - 1));
        }
    }
}

void FXVisualizer::DrawSpace(IGraphics& g, const IRECT& r, const IColor& col) {
    const float W = r.W(), H = r.H(), cx = r.MW(), cy = r.MH();
    for (int i = 0; i < 7; ++i) {
        const float f = PhaseFrac(0.25, i / 7.0);
        const float ry = 20.f + 0.75f * f * H;
        g.PathEllipse(cx, cy, 1.5f * ry, ry, 0);
        PlainStroke(g, col.WithAlpha(AlphaOf(200.f * (1.f - f) * (level + 0.25f))), 1.f + 3.f * level * (1.f - f));
    }
    // A half-sine window: the line starts and ends on the centre line.
    const float x0 = cx - 0.2f * W;
    g.PathMoveTo(x0, cy);
    for (int i = 0; i <= 120; ++i) {
        const float u = static_cast<float>(i) / 120.f;
        g.PathLineTo(x0 + 0.4f * W * u, cy + 0.3f * H * Smoothed(8 * i, 2) * std::sin(3.14159f * u));
    }
    RoundStroke(g, col, 2);
}

void FXVisualizer::DrawClarity(IGraphics& g, const IRECT& r, const IColor& col) {
    const float W = r.W(), H = r.H(), cy = r.MH();
    g.PathMoveTo(r.L, cy);
    for (int i = 0; i <= 200; ++i)
        g.PathLineTo(r.L + W * static_cast<float>(i) / 200.f, cy + 0.25f * H * Smoothed(5 * i, 2));
    RoundStroke(g, col.WithAlpha(120), 1.4f);

    static const char* const zn[4] = {"BOXY", "NASAL", "HARSH", "SIBILANT"};
    for (int b = 0; b < 4; ++b) {
        const float d = engine->clarity.bandCutDb[b].load(std::memory_order_relaxed);
        const float bf = static_cast<float>(b);
        const IRECT card(r.L + bf * W / 4 + 10, r.T + 22, r.L + (bf + 1) * W / 4 - 10, r.B - 4);
        // Integer parts taken in float and clamped, so that no cut converts
        // out of range; the lower limits lie below 0 and clamp to it.
        g.PathRoundRect(card, 10);
        g.PathFill(IPattern(col.WithAlpha(AlphaOf(14.f + std::max(std::trunc(14.f * d), -14.f)))));
        g.PathRoundRect(card.GetPadded(-0.5f), 10);
        PlainStroke(g, col.WithAlpha(AlphaOf(60.f + std::max(std::trunc(16.f * d), -60.f))), 1);
        // Grows downwards, full at a 12 dB cut.
        const float fill = std::clamp(d / 12.f, 0.f, 1.f);
        g.PathRoundRect(IRECT(card.L + 14, card.T + 30, card.R - 14, card.T + 30 + fill * (card.H() - 40)), 5);
        g.PathFill(IPattern(col));
        g.DrawText(IText(10, kTextBright, "Poppins-SemiBold"), zn[b], IRECT(card.L, card.T + 6, card.R, card.T + 22));
        const IRECT valueRect(card.L, card.B - 22, card.R, card.B - 6);
        if (d > 0.2f) {
            char text[16];
            std::snprintf(text, sizeof text, "-%.1f dB", static_cast<double>(d));
            g.DrawText(IText(10, col, "DMMono"), text, valueRect);
        } else {
            g.DrawText(IText(10, kTextMid, "DMMono"), "clean", valueRect);
        }
    }
}

void FXVisualizer::DrawRider(IGraphics& g, const IRECT& r, const IColor& col) {
    const float W = r.W(), H = r.H(), cy = r.MH();
    g.PathMoveTo(r.L, cy);
    for (int i = 0; i <= 240; ++i)
        g.PathLineTo(r.L + 0.78f * W * static_cast<float>(i) / 240.f, cy + 0.4f * H * Smoothed(4 * i, 2));
    RoundStroke(g, col, 1.8f);

    const float xa = r.R - 0.14f * W, xb = r.R - 0.06f * W, xm = 0.5f * (xa + xb);
    g.PathRoundRect(IRECT(xm - 2, r.T + 10, xm + 2, r.B - 10), 2);
    g.PathFill(IPattern(kFaderTrack));
    // The cap stops at the track's ends; the readout tells the true gain.
    const float gainDb = engine->rider.gainDb.load(std::memory_order_relaxed);
    const float yc = cy - 0.5f * std::clamp(gainDb / 15.f, -1.f, 1.f) * (H - 20);
    g.PathRoundRect(IRECT(xa, yc - 9, xb, yc + 9), 4);
    g.PathFill(IPattern(col));
    char text[24];
    std::snprintf(text, sizeof text, "%+.1f dB", static_cast<double>(gainDb));
    g.DrawText(IText(11, kTextBright, "DMMono"), text, IRECT(xa - 40, r.B - 14, xb + 40, r.B + 2));
}

} // namespace fxui
