// What the drawing context hands its drawing to: the Cairo renderer (window
// and off-screen image alike) or the recording back end of the tests. Every
// coordinate is in design units; the context sets the scale once per frame.
//
// The path calls build one current path; PathFill and PathStroke consume it
// unless their options say to preserve it. The composite calls (DrawLine and
// the rest) have default forms built from path calls; the recording back end
// overrides them to record them as one call each.
#pragma once

#include "IGraphicsStructs.h"

namespace iplug::igraphics {

class IDrawBackend {
public:
    virtual ~IDrawBackend() = default;

    // Frame housekeeping, called by the drawing context.
    // The physical pixels per design unit (draw scale times backing scale).
    virtual void SetScale(float scale) = 0;
    // Restricts everything drawn until ResetClip to r (design units).
    virtual void SetClip(const IRECT& r) = 0;
    // Restricts drawing to the union of n rectangles; by default to the
    // rectangle that holds them all.
    virtual void SetClipRects(const IRECT* rects, int n) {
        IRECT all;
        for (int i = 0; i < n; ++i) all = all.Union(rects[i]);
        SetClip(all);
    }
    virtual void ResetClip() = 0;
    // Clears r to fully transparent black.
    virtual void Clear(const IRECT& r) = 0;

    // Fonts: id names the face for IText::mFont; false when the file does
    // not load.
    virtual bool LoadFont(const char* id, const char* path) = 0;
    // The advance width of str in the style's font and size, in design units.
    virtual float MeasureText(const IText& text, const char* str) = 0;

    // Paths.
    virtual void PathClear() = 0;
    virtual void PathMoveTo(float x, float y) = 0;
    virtual void PathLineTo(float x, float y) = 0;
    virtual void PathCubicBezierTo(float c1x, float c1y, float c2x, float c2y, float x2, float y2) = 0;
    virtual void PathClose() = 0;
    virtual void PathRect(const IRECT& r) = 0;
    virtual void PathRoundRect(const IRECT& r, float radius) = 0;
    // Angles in degrees, 0 at twelve o'clock, growing clockwise.
    virtual void PathArc(float cx, float cy, float r, float a1, float a2, EWinding winding) = 0;
    virtual void PathCircle(float cx, float cy, float r) = 0;
    // angle in degrees, clockwise.
    virtual void PathEllipse(float cx, float cy, float r1, float r2, float angle) = 0;
    virtual void PathFill(const IPattern& pattern, const IFillOptions& options, const IBlend* blend) = 0;
    virtual void PathStroke(const IPattern& pattern, float thickness, const IStrokeOptions& options,
                            const IBlend* blend) = 0;

    // Text: aligned horizontally by the style in r, centred vertically on the
    // font's ascender-to-descender box, rotated by the style's angle about
    // the centre of r.
    virtual void DrawText(const IText& text, const char* str, const IRECT& r, const IBlend* blend) = 0;

    // Composite shapes.
    virtual void DrawLine(const IColor& color, float x1, float y1, float x2, float y2, const IBlend* blend,
                          float thickness) {
        PathClear();
        PathMoveTo(x1, y1);
        PathLineTo(x2, y2);
        PathStroke(color, thickness, IStrokeOptions(), blend);
    }
    virtual void DrawCircle(const IColor& color, float cx, float cy, float r, const IBlend* blend, float thickness) {
        PathClear();
        PathCircle(cx, cy, r);
        PathStroke(color, thickness, IStrokeOptions(), blend);
    }
    virtual void FillCircle(const IColor& color, float cx, float cy, float r, const IBlend* blend) {
        PathClear();
        PathCircle(cx, cy, r);
        PathFill(color, IFillOptions(), blend);
    }
    virtual void FillRect(const IColor& color, const IRECT& r, const IBlend* blend) {
        PathClear();
        PathRect(r);
        PathFill(color, IFillOptions(), blend);
    }
    virtual void DrawRect(const IColor& color, const IRECT& r, const IBlend* blend, float thickness) {
        PathClear();
        PathRect(r);
        PathStroke(color, thickness, IStrokeOptions(), blend);
    }
    virtual void FillRoundRect(const IColor& color, const IRECT& r, float radius, const IBlend* blend) {
        PathClear();
        PathRoundRect(r, radius);
        PathFill(color, IFillOptions(), blend);
    }
};

} // namespace iplug::igraphics
