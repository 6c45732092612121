// A drawing back end that draws nothing and records every call with its
// arguments, so that a control's drawing can be checked exactly (colours,
// alphas, rectangles, order) without comparing pixels.
#pragma once

#include <string>
#include <vector>

#include "IDrawBackend.h"

namespace iplug::igraphics {

class RecordingBackend final : public IDrawBackend {
public:
    enum class Op {
        SetScale,
        SetClip,
        ResetClip,
        Clear,
        LoadFont,
        PathClear,
        PathMoveTo,
        PathLineTo,
        PathCubicBezierTo,
        PathClose,
        PathRect,
        PathRoundRect,
        PathArc,
        PathCircle,
        PathEllipse,
        PathFill,
        PathStroke,
        DrawText,
        DrawLine,
        DrawCircle,
        FillCircle,
        FillRect,
        DrawRect,
        FillRoundRect,
    };

    // One call. a holds the scalar arguments in the order of the call's
    // signature (for example x1, y1, x2, y2 of DrawLine, or cx, cy, r of
    // PathCircle); rect the rectangle argument; color the colour argument of
    // the composite calls; pattern, fill, stroke, thickness and text those of
    // the fills, strokes and texts.
    struct Call {
        Op op;
        float a[6] = {};
        int n = 0;
        IRECT rect;
        IColor color;
        IPattern pattern;
        IFillOptions fill;
        IStrokeOptions stroke;
        float thickness = 0;
        EWinding winding = EWinding::CW;
        IText text;
        std::string str;
        bool hasBlend = false;
        IBlend blend;
    };

    // Every call since the last Reset, in order.
    std::vector<Call> calls;
    // Calls of SetScale, SetClip, ResetClip and Clear are kept only when true.
    bool recordHousekeeping = false;
    // Advance width per character, as a fraction of the text size, used
    // while no metrics back end is set.
    float charWidth = 0.6f;
    // A real renderer to measure text with (fonts loaded here are loaded
    // there too), so that layouts that depend on measured widths record what
    // the window would draw. Not owned.
    IDrawBackend* metrics = nullptr;

    void Reset() { calls.clear(); }
    // The calls of one kind, in order.
    std::vector<Call> Of(Op op) const;
    // The number of calls of one kind.
    int Count(Op op) const;

    void SetScale(float scale) override;
    void SetClip(const IRECT& r) override;
    void ResetClip() override;
    void Clear(const IRECT& r) override;
    bool LoadFont(const char* id, const char* path) override;
    float MeasureText(const IText& text, const char* str) override;

    void PathClear() override;
    void PathMoveTo(float x, float y) override;
    void PathLineTo(float x, float y) override;
    void PathCubicBezierTo(float c1x, float c1y, float c2x, float c2y, float x2, float y2) override;
    void PathClose() override;
    void PathRect(const IRECT& r) override;
    void PathRoundRect(const IRECT& r, float radius) override;
    void PathArc(float cx, float cy, float r, float a1, float a2, EWinding winding) override;
    void PathCircle(float cx, float cy, float r) override;
    void PathEllipse(float cx, float cy, float r1, float r2, float angle) override;
    void PathFill(const IPattern& pattern, const IFillOptions& options, const IBlend* blend) override;
    void PathStroke(const IPattern& pattern, float thickness, const IStrokeOptions& options,
                    const IBlend* blend) override;
    void DrawText(const IText& text, const char* str, const IRECT& r, const IBlend* blend) override;

    void DrawLine(const IColor& color, float x1, float y1, float x2, float y2, const IBlend* blend,
                  float thickness) override;
    void DrawCircle(const IColor& color, float cx, float cy, float r, const IBlend* blend, float thickness) override;
    void FillCircle(const IColor& color, float cx, float cy, float r, const IBlend* blend) override;
    void FillRect(const IColor& color, const IRECT& r, const IBlend* blend) override;
    void DrawRect(const IColor& color, const IRECT& r, const IBlend* blend, float thickness) override;
    void FillRoundRect(const IColor& color, const IRECT& r, float radius, const IBlend* blend) override;

private:
    Call& add(Op op, std::initializer_list<float> args = {});
    static void setBlend(Call& c, const IBlend* blend);
};

} // namespace iplug::igraphics
