// The renderer: Cairo with FreeType faces, drawing into an ARGB32 image of
// physical pixels. The X11 window copies that image to the screen; the
// off-screen surface writes it to PNG; both draw with this same code.
#pragma once

#include <string>

#include "IDrawBackend.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace iplug::igraphics {

class CairoBackend final : public IDrawBackend {
public:
    CairoBackend();
    ~CairoBackend() override;
    CairoBackend(const CairoBackend&) = delete;
    CairoBackend& operator=(const CairoBackend&) = delete;

    // (Re)allocates the image at width x height physical pixels, cleared to
    // transparent black. Keeps the loaded fonts.
    void SetSurfaceSize(int width, int height);
    int SurfaceWidth() const { return mWidth; }
    int SurfaceHeight() const { return mHeight; }
    // The pixels: premultiplied ARGB32 in native byte order, rows of Stride() bytes.
    const unsigned char* Data() const;
    int Stride() const;
    cairo_surface_t* Surface() const { return mSurface; }
    // Writes the whole image as a PNG file; false on failure.
    bool WritePNG(const char* path) const;

    void SetScale(float scale) override;
    void SetClip(const IRECT& r) override;
    void SetClipRects(const IRECT* rects, int n) override;
    void ResetClip() override;
    void Clear(const IRECT& r) override;
    bool LoadFont(const char* id, const char* path) override;
    float MeasureText(const IText& text, const char* str) override;
    // The box the ink of str covers when DrawText draws it in r (rotation
    // left out), in design units; empty when nothing would be drawn.
    IRECT TextInkBounds(const IText& text, const char* str, const IRECT& r);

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

private:
    struct Font;
    struct Fonts;
    void resetContext();
    void applyScale();
    // Makes r, taken to whole physical pixels, the current path.
    void devicePixels(const IRECT& r);
    const Font* selectFont(const IText& text);
    // Where DrawText puts the text's origin (left end of the baseline) in r.
    void textOrigin(const Font& e, const IText& text, const IRECT& r, double advance, double& x, double& y) const;
    void setSource(const IPattern& pattern, double weight);
    // Fills the current path with a radial gradient computed here, band by
    // band through mBand: several times faster than Cairo's general
    // two-circle gradients, which dominate the editor's drawing.
    // radialRamp fills mRamp for the pattern (false when it is no radial
    // gradient that can be drawn so), fillRadial draws with it.
    bool radialRamp(const IPattern& pattern, double weight);
    void fillRadial(const IPattern& pattern, bool preserve);

    static constexpr int kBandRows = 64;
    static constexpr int kRampSize = 512;
    // Strokes at least this many physical pixels wide are antialiased on
    // Cairo's coarser grid.
    static constexpr float kWideStroke = 5.f;
    // Straight segments in a path above which a stroke counts as a trace.
    static constexpr int kLongPolyline = 48;
    int mLineSegments = 0;
    cairo_surface_t* mSurface = nullptr;
    // Rows of kBandRows x the image's width, for gradients.
    cairo_surface_t* mBand = nullptr;
    unsigned int mRamp[kRampSize];
    cairo_t* mCr = nullptr;
    int mWidth = 0, mHeight = 0;
    float mScale = 1.f;
    Fonts* mFonts;
};

} // namespace iplug::igraphics
