/*
 * Each Draw first copies the newest kScopeLength output samples from the engine's ring into scope
 * and eases level and scopeGain toward new targets. It then draws the glass frame, the glow, the
 * module name and the status line, advances animPhase and hands the scene area to the focused
 * module's scene. The scenes read samples only through Sample, Smoothed and BlockPeak, so all of
 * them see the same gain and limits. IsDirty sets the frame rate: every poll while there is sound
 * or the display is fading, otherwise every fourth poll or when the focus changes.
 */
#include "FXVisualizer.h"

#include <algorithm>
#include <atomic>
#include <cmath>

#include "Engine.h"
#include "Glass.h"
#include "Palette.h"
#include "Tables.h"

namespace fxui {

using namespace iplug::igraphics;

namespace {

constexpr double kFrameStep = 1.0 / 60.0;
constexpr double kTwoPi = 6.283185307179586;
constexpr float kSceneInset = 24;
constexpr float kCorner = 18;

// Above this the engine is producing sound; below the level threshold the
// display has faded out and only animates on every fourth poll.
constexpr float kSoundRms = 1e-5f;
constexpr float kFadedLevel = 0.002f;

} // namespace

FXVisualizer::FXVisualizer(const IRECT& bounds, Ctx& c, fxp::Engine* e) : IControl(bounds), ctx(c), engine(e) {
    SetIgnoreMouse(true);
}

// i must lie in 0..kScopeLength - 1; it is not checked.
float FXVisualizer::Sample(int i) const { return std::clamp(scope[i] * scopeGain, -1.f, 1.f); }

float FXVisualizer::Smoothed(int n, int h) const {
    float sum = 0;
    // Indices are clamped, so the edges repeat the end samples: n = 0 with h = 2 counts scope[0]
    // three times, plus scope[1] and scope[2].
    for (int k = -h; k <= h; ++k) sum += scope[std::clamp(n + k, 0, kScopeLength - 1)];
    return std::clamp(sum / static_cast<float>(2 * h + 1) * scopeGain, -1.f, 1.f);
}

float FXVisualizer::BlockPeak(int s, int m) const {
    float peak = 0;
    // s..s + m - 1 must lie inside scope. Each magnitude is capped at 1 before the maximum is
    // taken.
    for (int k = 0; k < m; ++k) peak = std::max(peak, std::min(std::fabs(scope[s + k] * scopeGain), 1.f));
    return peak;
}

// fmod keeps the value small before it becomes a float.
float FXVisualizer::PhaseAngle(double rate) const { return static_cast<float>(std::fmod(rate * animPhase, kTwoPi)); }

float FXVisualizer::PhaseFrac(double rate, double offset) const {
    const double x = rate * animPhase + offset;
    // x - floor(x) stays in 0..1 for negative x as well: -0.25 gives 0.75.
    return static_cast<float>(x - std::floor(x));
}

void FXVisualizer::copyScope() {
    // The acquire load pairs with the engine's release store after a block:
    // every sample before w is complete. A block written while we copy may
    // replace some of the oldest samples, which the display accepts.
    const int w = engine->scopeWrite.load(std::memory_order_acquire) & (fxp::kScopeSize - 1);
    // Flipping the kScopeLength bit of w picks the start, and each read index is masked back into
    // the ring; the masks need kScopeSize to be a power of two.
    const int start = w ^ kScopeLength;
    float peak = 0;
    for (int i = 0; i < kScopeLength; ++i) {
        const float s = engine->scopeRing[(start + i) & (fxp::kScopeSize - 1)].load(std::memory_order_relaxed);
        scope[i] = s;
        peak = std::max(peak, std::fabs(s));
    }
    const float rms = engine->outRms.load(std::memory_order_acquire);
    // level moves 20% of the way toward 5 x rms, capped at 1: with rms 0.1, the target is 0.5 and
    // a silent level becomes 0.1.
    level += (std::min(5.f * rms, 1.f) - level) * 0.2f;
    // The gain aims to bring the peak to 0.42. A peak of 0.1 gives 4.2. The 0.02 floor and the
    // clamp cap quiet signals: a peak of 0.01 gives 21, clamped to 14. The gain moves 8% per frame
    // toward the target.
    const float target = std::clamp(0.42f / std::max(peak, 0.02f), 1.f, 14.f);
    scopeGain += (target - scopeGain) * 0.08f;
}

void FXVisualizer::Draw(IGraphics& g) {
    copyScope();

    const int m = ctx.focused();
    // Recorded so that IsDirty can notice a change of focus.
    lastFocus = m;
    const bool isModule = IsModule(m);
    const IColor col = ModuleColourOrAccent(m);
    const IRECT& b = mRECT;

    DrawGlass(g, b, kCorner, &col, 1.0f);

    // The glow alpha runs from 30 in silence to 80 at full level.
    const int glowAlpha = AlphaOf(30.f + 50.f * level);
    g.PathRoundRect(b.GetPadded(-1), kCorner);
    g.PathFill(IPattern::CreateRadialGradient(b.MW(), b.MH(), 0.6f * b.W(),
                                              {{col.WithAlpha(glowAlpha), 0.f}, {col.WithAlpha(0), 1.f}}));

    const char* name = isModule ? fxp::Mods().m[m].name : "";
    // A large, faint watermark: the module's name, or a fixed word when no module is focused.
    g.DrawText(IText(64, col.WithAlpha(16), "Poppins-SemiBold"), isModule ? name : "Zarvelo", b);
    g.DrawText(IText(10, col.WithAlpha(200), "Poppins-SemiBold", EAlign::Near), name,
               IRECT(b.L + 18, b.T + 12, b.L + 300, b.T + 28));

    // No module is never the soloed one, and is in no chain.
    const char* status = "NOT IN CHAIN - CLICK TO SOLO, DRAG TO ADD";
    const int solo = ctx.soloModule();
    // Checked in order: this module soloed, another one soloed, this one in the chain; anything
    // else keeps the default text.
    if (isModule && solo == m)
        status = "SOLO - ONLY THIS EFFECT PLAYS";
    else if (ctx.soloModule() >= 0)
        status = "NOT PLAYING (SOLO ON ANOTHER)";
    else if (isModule && ctx.inChain(m))
        status = "LIVE IN CHAIN";
    g.DrawText(IText(9.5f, kTextMid, "DMMono", EAlign::Far), status, IRECT(b.R - 300, b.T + 12, b.R - 18, b.T + 28));

    // Advances by one sixtieth per drawn frame, so the animation speed follows the redraw rate.
    animPhase += kFrameStep;

    const IRECT area = b.GetPadded(-kSceneInset);
    // Module ids 0..11 select their scenes, and any focus that is not a module draws the plain
    // line.
    switch (isModule ? m : -1) {
        case 0: DrawPhone(g, area, col); break;
        case 1: DrawSpikes(g, area, col); break;
        case 2: DrawWater(g, area, col); break;
        case 3: DrawAir(g, area, col); break;
        case 4: DrawCircleScope(g, area, col); break;
        case 5: DrawStack(g, area, col); break;
        case 6: DrawCone(g, area, col); break;
        case 7: DrawPixels(g, area, col); break;
        case 8: DrawDouble(g, area, col); break;
        case 9: DrawSpace(g, area, col); break;
        case 10: DrawClarity(g, area, col); break;
        case 11: DrawRider(g, area, col); break;
        default: DrawLine(g, area, col); break;
    }
}

bool FXVisualizer::IsDirty() {
    ++pollCount;
    // Sound is playing: redraw on every poll.
    if (engine->outRms.load(std::memory_order_acquire) > kSoundRms) return true;
    // Still fading after the sound stops.
    if (level > kFadedLevel) return true;
    // Once faded, only polls whose count is a multiple of 4 redraw.
    if ((pollCount & 3u) == 0) return true;
    if (ctx.focused() != lastFocus) return true;
    return IControl::IsDirty();
}

} // namespace fxui
