// The visualiser's scenes that draw the recent output as a line: PHONE's
// band-limited staircase, DRIVE's spikes, STEREO's rotating loop, HARMONY's
// three voices, DOUBLER's late copy and the plain line when no module is
// focused. None keeps state of its own.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>

#include "Engine.h"
#include "FXVisualizer.h"
#include "Palette.h"

namespace fxui {

using namespace iplug::igraphics;

namespace {

// STEREO (module 4): its WIDTH knob, 0..100.
constexpr int kStereoWidth = moduleParam(4, 1);

// A stroke ends the path, so a line drawn as a wide faint glow and then as
// a thin line is built twice.
template <class Build>
void GlowAndLine(IGraphics& g, Build build, const IColor& glow, float glowWidth, const IColor& line, float width) {
    build();
    RoundStroke(g, glow, glowWidth);
    build();
    RoundStroke(g, line, width);
}

} // namespace

void FXVisualizer::DrawPhone(IGraphics& g, const IRECT& r, const IColor& col) {
    const float W = r.W(), H = r.H(), cy = r.MH();
    const float hb = 0.16f * H;
    g.DrawLine(col.WithAlpha(120), r.L, cy - hb, r.R, cy - hb, nullptr, 1);
    g.DrawLine(col.WithAlpha(120), r.L, cy + hb, r.R, cy + hb, nullptr, 1);
    g.FillRect(col.WithAlpha(14), IRECT(r.L, cy - hb, r.R, cy + hb));

    // Thirteen levels, sixths of the band, as a telephone's coarse line.
    auto staircase = [&] {
        g.PathMoveTo(r.L, cy);
        for (int k = 0; k < 96; ++k) {
            const float q = std::clamp(1.6f * scope[kScopeLength * k / 96] * scopeGain, -1.f, 1.f);
            const float y = cy - hb * std::round(6.f * q) / 6.f;
            g.PathLineTo(r.L + W * static_cast<float>(k) / 96.f, y);
            g.PathLineTo(r.L + W * static_cast<float>(k + 1) / 96.f, y);
        }
    };
    staircase();
    RoundStroke(g, col.WithAlpha(50), 6.4f);
    staircase();
    PlainStroke(g, col, 1.8f);
}

void FXVisualizer::DrawSpikes(IGraphics& g, const IRECT& r, const IColor& col) {
    const float W = r.W(), H = r.H(), cy = r.MH();
    // The square root lifts small peaks, so soft passages still bristle.
    auto spikes = [&] {
        g.PathMoveTo(r.L, cy);
        for (int i = 0; i < 140; ++i) {
            const float s = std::sqrt(BlockPeak(7 * i, 7));
            g.PathLineTo(r.L + (static_cast<float>(i) + 0.5f) * W / 140.f, cy - 0.45f * H * (i % 2 == 0 ? s : -s));
        }
        g.PathLineTo(r.R, cy);
    };
    GlowAndLine(g, spikes, col.WithAlpha(50), 7.2f, col, 1.6f);
    g.PathMoveTo(r.L, cy);
    g.PathLineTo(r.R, cy);
    PlainStroke(g, col.WithAlpha(60), 1);
}

void FXVisualizer::DrawCircleScope(IGraphics& g, const IRECT& r, const IColor& col) {
    const float H = r.H(), cx = r.MW(), cy = r.MH();
    const float r0 = 0.26f * H;
    const float w = engine->params[kStereoWidth].load(std::memory_order_relaxed) / 100.f;
    const float stretch = w < 0 ? 0.55f : 0.55f + 1.3f * std::min(w, 1.f);
    const float turn = PhaseAngle(0.2);
    auto loop = [&] {
        for (int i = 0; i <= 180; ++i) {
            const float angle = 6.283185f * static_cast<float>(i) / 180.f + turn;
            const float rad = r0 * (1.f + 0.35f * Smoothed(5 * i, 4));
            const float x = cx + std::cos(angle) * rad * stretch, y = cy + std::sin(angle) * rad;
            if (i == 0)
                g.PathMoveTo(x, y);
            else
                g.PathLineTo(x, y);
        }
        g.PathClose();
    };
    GlowAndLine(g, loop, col.WithAlpha(50), 8, col, 2);
    g.PathEllipse(cx, cy, 0.6f * r0 * stretch, 0.6f * r0, 0);
    PlainStroke(g, col.WithAlpha(70), 1);

    const fxp::Width& st = engine->width;
    const float sxy = st.sxy.load(std::memory_order_relaxed);
    const float sxx = st.sxx.load(std::memory_order_relaxed);
    const float syy = st.syy.load(std::memory_order_relaxed);
    char text[32];
    std::snprintf(text, sizeof text, "CORR %+.2f", static_cast<double>(sxy / std::sqrt(sxx * syy + 1e-12f)));
    g.DrawText(IText(10, kTextMid, "DMMono"), text, IRECT(cx - 80, r.B - 18, cx + 80, r.B));
}

void FXVisualizer::DrawStack(IGraphics& g, const IRECT& r, const IColor& col) {
    const float W = r.W(), H = r.H(), cx = r.MW(), cy = r.MH();
    for (int k = 0; k < 3; ++k) {
        const float yk = cy + 0.26f * H * static_cast<float>(k - 1);
        const int h = k + 2, s = 40 * k;
        // The lower voices start later in the scope and wrap to its start.
        auto voice = [&] {
            g.PathMoveTo(r.L, yk);
            for (int j = 0; j <= 200; ++j)
                g.PathLineTo(r.L + W * static_cast<float>(j) / 200.f,
                             yk + 0.16f * H * Smoothed((s + 5 * j) % kScopeLength, h));
        };
        GlowAndLine(g, voice, col.WithAlpha(50), 6.4f, col.WithAlpha(255 - 55 * k), 1.8f);
    }

    static const char* const nn[12] = {"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"};
    const float pitch = engine->harmonyPitch.load(std::memory_order_acquire);
    if (!(pitch > 1.f)) return;
    // The engine's pitch is a MIDI note; the bound only keeps the conversion
    // defined for a value no voice can reach.
    const int n = static_cast<int>(std::round(std::min(pitch, 1e6f)));
    char text[32];
    std::snprintf(text, sizeof text, "SINGING %s%d", nn[n % 12], n / 12 - 1);
    g.DrawText(IText(10, kTextMid, "DMMono"), text, IRECT(cx - 80, r.B - 18, cx + 80, r.B));
}

void FXVisualizer::DrawDouble(IGraphics& g, const IRECT& r, const IColor& col) {
    const float W = r.W(), H = r.H(), cy = r.MH();
    g.PathMoveTo(r.L, cy);
    for (int j = 0; j <= 220; ++j)
        g.PathLineTo(r.L + W * static_cast<float>(j) / 220.f, cy + 0.4f * H * Smoothed(std::max(4 * j - 30, 0), 3) + 6);
    RoundStroke(g, col.WithAlpha(110), 4);
    g.PathMoveTo(r.L, cy);
    for (int j = 0; j <= 220; ++j)
        g.PathLineTo(r.L + W * static_cast<float>(j) / 220.f, cy + 0.4f * H * Smoothed(4 * j, 3));
    RoundStroke(g, col, 2);
}

void FXVisualizer::DrawLine(IGraphics& g, const IRECT& r, const IColor& col) {
    const float W = r.W(), H = r.H(), cy = r.MH();
    auto line = [&] {
        g.PathMoveTo(r.L, cy);
        for (int j = 0; j <= 256; ++j)
            g.PathLineTo(r.L + W * static_cast<float>(j) / 256.f, cy + 0.12f * H * Smoothed((4 * j) % kScopeLength, 3));
    };
    GlowAndLine(g, line, col.WithAlpha(50), 8, col, 2);
}

} // namespace fxui
