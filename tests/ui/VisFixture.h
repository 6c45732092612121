// The visualiser over a real fxp::Engine whose published values the test
// sets (or that the test runs), an editor context whose focus, solo and
// chain the test chooses, and a drawing context recording what is drawn.
// Helpers cut the recording into painted paths.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Ctx.h"
#include "Engine.h"
#include "FXVisualizer.h"
#include "Palette.h"
#include "igraphics/IGraphics.h"
#include "igraphics/RecordingBackend.h"

namespace vistest {

using namespace iplug::igraphics;
using Op = RecordingBackend::Op;
using Call = RecordingBackend::Call;
using fxui::FXVisualizer;

// Row 9 of the layout, and its scene area (inset by 24).
inline constexpr IRECT kVisRect(330, 98, 800, 440);
inline constexpr IRECT kArea(354, 122, 776, 416);

struct Pt {
    float x, y;
};

// One painted path: its points (from the move on), whether it was closed,
// and the stroke or fill that consumed it.
struct Painted {
    std::vector<Pt> pts;
    bool closed = false;
    Call paint;
};

// The paths consumed by PathStroke or PathFill, in order. Shapes other than
// moves and lines (arcs, ellipses, rectangles) are kept in paint's place by
// the caller reading rec.calls; here they only end up in no point list.
inline std::vector<Painted> PaintedPaths(const std::vector<Call>& calls) {
    std::vector<Painted> out;
    Painted cur;
    for (const Call& c : calls) {
        if (c.op == Op::PathMoveTo || c.op == Op::PathLineTo) cur.pts.push_back({c.a[0], c.a[1]});
        if (c.op == Op::PathClose) cur.closed = true;
        if (c.op == Op::PathStroke || c.op == Op::PathFill) {
            cur.paint = c;
            out.push_back(cur);
            cur = Painted();
        }
    }
    return out;
}

inline bool IsRoundStroke(const Call& c) {
    return c.op == Op::PathStroke && c.stroke.mCapOption == ELineCap::Round &&
           c.stroke.mJoinOption == ELineJoin::Round && c.stroke.mMiterLimit == 10 && c.stroke.mDash.mCount == 0;
}
inline bool IsPlainStroke(const Call& c) {
    return c.op == Op::PathStroke && c.stroke.mCapOption == ELineCap::Butt &&
           c.stroke.mJoinOption == ELineJoin::Miter && c.stroke.mMiterLimit == 10 && c.stroke.mDash.mCount == 0;
}

inline std::vector<std::string> Texts(const std::vector<Call>& calls) {
    std::vector<std::string> out;
    for (const Call& c : calls)
        if (c.op == Op::DrawText) out.push_back(c.str);
    return out;
}

// The twelve module ids and one that is no module.
inline constexpr int kNoModule = -1;

class VisTest : public ::testing::Test {
protected:
    VisTest() : engine(std::make_unique<fxp::Engine>()), g(nullptr, 1120, 720, 45) {
        g.SetBackend(&rec);
        ctx.focused = [this] { return focus; };
        ctx.soloModule = [this] {
            ++soloCalls;
            return solo;
        };
        ctx.inChain = [this](int m) {
            askedInChain.push_back(m);
            return m == chained;
        };
        vis = std::make_unique<FXVisualizer>(kVisRect, ctx, engine.get());
    }

    // Writes samples into the engine's ring so that they are the newest
    // ones (the last is the newest), as a block of the engine would, with the
    // write position ending at `end`.
    void Publish(const std::vector<float>& newest, int end = 0) {
        const int n = static_cast<int>(newest.size());
        for (int i = 0; i < n; ++i)
            engine->scopeRing[(end - n + i + 2 * fxp::kScopeSize) % fxp::kScopeSize].store(newest[i],
                                                                                         std::memory_order_relaxed);
        engine->scopeWrite.store(end, std::memory_order_release);
    }
    void SetRms(float v) { engine->outRms.store(v, std::memory_order_release); }

    // The visualiser's own copy, for drawing a scene directly.
    void FillScope(const std::function<float(int)>& f) {
        for (int i = 0; i < FXVisualizer::kScopeLength; ++i) vis->scope[i] = f(i);
    }

    // One whole frame into a fresh recording.
    const std::vector<Call>& Frame() {
        rec.Reset();
        vis->Draw(g);
        return rec.calls;
    }

    // One scene (by module id; any other id the default scene) drawn alone
    // over kArea in colour col.
    const std::vector<Call>& Scene(int m, const IColor& col) {
        rec.Reset();
        using Fn = void (FXVisualizer::*)(IGraphics&, const IRECT&, const IColor&);
        static const Fn scenes[12] = {
            &FXVisualizer::DrawPhone,  &FXVisualizer::DrawSpikes,  &FXVisualizer::DrawWater,
            &FXVisualizer::DrawAir,    &FXVisualizer::DrawCircleScope, &FXVisualizer::DrawStack,
            &FXVisualizer::DrawCone,   &FXVisualizer::DrawPixels,  &FXVisualizer::DrawDouble,
            &FXVisualizer::DrawSpace,  &FXVisualizer::DrawClarity, &FXVisualizer::DrawRider,
        };
        const Fn fn = m >= 0 && m < 12 ? scenes[m] : &FXVisualizer::DrawLine;
        (vis.get()->*fn)(g, kArea, col);
        return rec.calls;
    }
    const std::vector<Call>& Scene(int m) { return Scene(m, fxui::ModuleColourOrAccent(m)); }

    std::unique_ptr<fxp::Engine> engine;
    fxui::Ctx ctx;
    int focus = 0;
    int solo = -1;
    int chained = -100;
    int soloCalls = 0;
    std::vector<int> askedInChain;
    RecordingBackend rec;
    IGraphics g;
    std::unique_ptr<FXVisualizer> vis;
};

} // namespace vistest
