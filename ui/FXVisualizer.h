// The large display in the middle of the editor: the newest output samples
// drawn as one scene per focused module, inside a glass frame whose glow
// follows the output level, with the module's name and a line saying whether
// the module is heard. It reads the engine's published values only, never
// locks and never writes the engine.
#pragma once

#include <cstdint>

#include "Ctx.h"
#include "igraphics/IControl.h"
#include "igraphics/IGraphics.h"

namespace fxp {
class Engine;
}

namespace fxui {

class FXVisualizer final : public iplug::igraphics::IControl {
public:
    using IGraphics = iplug::igraphics::IGraphics;
    using IRECT = iplug::igraphics::IRECT;
    using IColor = iplug::igraphics::IColor;

    static constexpr int kScopeLength = 1024;
    static constexpr int kNumParticles = 48;

    // Fractions of the scene area (0 = left or top); y < 0 is inactive.
    struct Particle {
        float x = 0, y = -1;
    };

    // engine is not owned and must outlive the control.
    FXVisualizer(const IRECT& bounds, Ctx& ctx, fxp::Engine* engine);

    void Draw(IGraphics& g) override;
    bool IsDirty() override;

    Ctx& ctx;
    fxp::Engine* engine;
    // The newest output samples, oldest first.
    float scope[kScopeLength] = {};
    // Smoothed output activity, 0..1.
    float level = 0;
    // Display gain on the samples, 1..14.
    float scopeGain = 1;
    // Frames drawn / 60. Double, and reduced by each scene's period before
    // it becomes a float, so the animation keeps its speed however long the
    // window stays open (a float phase stops moving after a few days).
    double animPhase = 0;
    // IsDirty calls so far; unsigned so that it wraps instead of
    // overflowing, and 2^32 keeps every fourth poll a multiple of 4.
    std::uint32_t pollCount = 0;
    // The focused id the last Draw saw; -2 matches no id, not even -1.
    int lastFocus = -2;
    // Bubbles of UNDERWATER and sparkles of AIR: one array for both.
    Particle particles[kNumParticles];

    // The scenes, each given the scene area and the colour.
    void DrawPhone(IGraphics& g, const IRECT& r, const IColor& col);
    void DrawSpikes(IGraphics& g, const IRECT& r, const IColor& col);
    void DrawCircleScope(IGraphics& g, const IRECT& r, const IColor& col);
    void DrawStack(IGraphics& g, const IRECT& r, const IColor& col);
    void DrawDouble(IGraphics& g, const IRECT& r, const IColor& col);
    void DrawLine(IGraphics& g, const IRECT& r, const IColor& col);
    void DrawWater(IGraphics& g, const IRECT& r, const IColor& col);
    void DrawAir(IGraphics& g, const IRECT& r, const IColor& col);
    void DrawCone(IGraphics& g, const IRECT& r, const IColor& col);
    void DrawPixels(IGraphics& g, const IRECT& r, const IColor& col);
    void DrawSpace(IGraphics& g, const IRECT& r, const IColor& col);
    void DrawClarity(IGraphics& g, const IRECT& r, const IColor& col);
    void DrawRider(IGraphics& g, const IRECT& r, const IColor& col);

    // What the scenes read of the samples, each scaled by scopeGain and
    // limited to -1..1 (the peak to 0..1):
    // sample i;
    float Sample(int i) const;
    // the mean of the 2h + 1 samples around n, indices clamped into the scope;
    float Smoothed(int n, int h) const;
    // the largest magnitude of samples s..s + m - 1.
    float BlockPeak(int s, int m) const;
    // rate x animPhase reduced to 0..2 pi (for sines), or to its fractional
    // part after adding offset (for positions that restart every turn).
    float PhaseAngle(double rate) const;
    float PhaseFrac(double rate, double offset) const;

private:
    void copyScope();
};

// An alpha from a float: truncated into 0..255 (NaN gives 0), so that no
// conversion of an out-of-range value to int can occur.
inline int AlphaOf(float v) { return v >= 255.f ? 255 : v > 0.f ? static_cast<int>(v) : 0; }

// The scenes' two strokes of the current path: round caps and joins, or the
// kit's defaults; both consume the path.
inline void RoundStroke(iplug::igraphics::IGraphics& g, const iplug::igraphics::IColor& c, float width) {
    g.PathStroke(iplug::igraphics::IPattern(c), width, iplug::igraphics::IStrokeOptions::Rounded());
}
inline void PlainStroke(iplug::igraphics::IGraphics& g, const iplug::igraphics::IColor& c, float width) {
    g.PathStroke(iplug::igraphics::IPattern(c), width);
}

} // namespace fxui
