#include "CairoBackend.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <emmintrin.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <string>

namespace iplug::igraphics {

namespace {

constexpr double kPi = 3.14159265358979323846;

double Rad(float degrees) { return degrees * (kPi / 180.0); }
bool Finite(float v) { return std::isfinite(v); }
bool Finite(const IRECT& r) { return std::isfinite(r.L) && std::isfinite(r.T) && std::isfinite(r.R) && std::isfinite(r.B); }

double Channel(int c) { return std::clamp(c, 0, 255) / 255.0; }

// The opacity a blend asks for; a missing or broken weight draws at full opacity.
double Weight(const IBlend* blend) {
    if (!blend) return 1.0;
    if (!std::isfinite(blend->mWeight)) return 1.0;
    return std::clamp(static_cast<double>(blend->mWeight), 0.0, 1.0);
}

cairo_operator_t Operator(const IBlend* blend) {
    return blend && blend->mMethod == EBlend::Add ? CAIRO_OPERATOR_ADD : CAIRO_OPERATOR_OVER;
}

// A face shared by every editor of the process: FreeType faces are loaded
// once per file, so two editors that open at once (on hosts that run them
// on different threads) share them under one lock.
//
// The faces are never released, nor is the cache: Cairo keeps fonts in
// caches of its own, shared with a host that draws with Cairo too, and lets
// go of them when it likes, possibly after this module is unloaded; a
// FreeType face freed before that, or a clean-up call back into this
// module, would crash the host.
class FaceCache {
public:
    static FaceCache& Get() {
        static FaceCache* cache = new FaceCache;
        return *cache;
    }

    // A new reference to the face of the file at path, or null when it does
    // not load (it is tried again next time: the file may yet appear).
    cairo_font_face_t* FaceForFile(const char* path) {
        std::lock_guard<std::mutex> lock(mMutex);
        auto it = mFaces.find(path);
        if (it == mFaces.end()) {
            cairo_font_face_t* face = load(path);
            if (!face) return nullptr;
            it = mFaces.emplace(path, face).first;
        }
        return cairo_font_face_reference(it->second);
    }

    // A new reference to the system's sans-serif face (through fontconfig),
    // or null when the system has none that works.
    cairo_font_face_t* FallbackFace() {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mFallbackTried) {
            mFallbackTried = true;
            cairo_font_face_t* f =
                cairo_toy_font_face_create("sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
            if (cairo_font_face_status(f) == CAIRO_STATUS_SUCCESS) mFallback = f;
            else cairo_font_face_destroy(f);
        }
        return mFallback ? cairo_font_face_reference(mFallback) : nullptr;
    }

private:
    FaceCache() = default;

    cairo_font_face_t* load(const char* path) {
        if (!mLibrary && FT_Init_FreeType(&mLibrary) != 0) {
            mLibrary = nullptr;
            return nullptr;
        }
        FT_Face ft = nullptr;
        if (FT_New_Face(mLibrary, path, 0, &ft) != 0) return nullptr;
        if (!FT_IS_SCALABLE(ft) || ft->units_per_EM == 0 || ft->ascender - ft->descender <= 0) {
            FT_Done_Face(ft);
            return nullptr;
        }
        cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(ft, 0);
        if (cairo_font_face_status(face) != CAIRO_STATUS_SUCCESS) {
            cairo_font_face_destroy(face);
            FT_Done_Face(ft);
            return nullptr;
        }
        return face;
    }

    std::mutex mMutex;
    FT_Library mLibrary = nullptr;
    std::map<std::string, cairo_font_face_t*, std::less<>> mFaces;
    cairo_font_face_t* mFallback = nullptr;
    bool mFallbackTried = false;
};

cairo_font_options_t* MakeFontOptions() {
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    return o;
}

// Writes str to out as valid UTF-8 (every stray byte becomes '?'), cut at a
// character boundary to fit; Cairo refuses invalid UTF-8 by failing the
// whole context.
const char* ValidUtf8(const char* str, char* out, size_t outSize) {
    const auto* s = reinterpret_cast<const unsigned char*>(str);
    auto seqLen = [](const unsigned char* p) -> int {
        const unsigned char c = p[0];
        int n;
        if (c < 0x80) return 1;
        if (c >= 0xC2 && c <= 0xDF) n = 2;
        else if (c >= 0xE0 && c <= 0xEF) n = 3;
        else if (c >= 0xF0 && c <= 0xF4) n = 4;
        else return 0;
        for (int i = 1; i < n; ++i)
            if ((p[i] & 0xC0) != 0x80) return 0;
        // Overlong forms, surrogates and code points above U+10FFFF.
        if (c == 0xE0 && p[1] < 0xA0) return 0;
        if (c == 0xED && p[1] > 0x9F) return 0;
        if (c == 0xF0 && p[1] < 0x90) return 0;
        if (c == 0xF4 && p[1] > 0x8F) return 0;
        return n;
    };
    bool valid = true;
    for (const unsigned char* p = s; *p;) {
        const int n = seqLen(p);
        if (n == 0) {
            valid = false;
            break;
        }
        p += n;
    }
    if (valid) return str;
    size_t o = 0;
    for (const unsigned char* p = s; *p;) {
        const int n = seqLen(p);
        const size_t take = n == 0 ? 1 : static_cast<size_t>(n);
        if (o + take >= outSize) break;
        if (n == 0) out[o++] = '?';
        else
            for (int i = 0; i < n; ++i) out[o++] = static_cast<char>(p[i]);
        p += take;
    }
    out[o] = '\0';
    return out;
}

} // namespace

struct CairoBackend::Font {
    char id[IText::kMaxFontName] = {};
    cairo_font_face_t* face = nullptr;
    // Ascender and ascender-to-descender height at font size 1.
    double ascent = 0, height = 1;
};

// The faces this renderer knows by id, held in place so that looking one up
// while drawing allocates nothing.
struct CairoBackend::Fonts {
    static constexpr int kMaxFonts = 16;
    Font entries[kMaxFonts];
    int count = 0;
    Font fallback;
    bool fallbackTried = false;
    cairo_font_options_t* options = MakeFontOptions();

    ~Fonts() {
        for (int i = 0; i < count; ++i) cairo_font_face_destroy(entries[i].face);
        if (fallback.face) cairo_font_face_destroy(fallback.face);
        cairo_font_options_destroy(options);
    }

    // Fills in the vertical metrics of e.face; false when Cairo cannot use it.
    bool measure(Font& e) const {
        cairo_matrix_t unit, identity;
        cairo_matrix_init_identity(&unit);
        cairo_matrix_init_identity(&identity);
        cairo_scaled_font_t* sf = cairo_scaled_font_create(e.face, &unit, &identity, options);
        bool ok = cairo_scaled_font_status(sf) == CAIRO_STATUS_SUCCESS;
        if (ok) {
            cairo_font_extents_t fe;
            cairo_scaled_font_extents(sf, &fe);
            ok = fe.ascent + fe.descent > 0;
            if (ok) e.ascent = fe.ascent, e.height = fe.ascent + fe.descent;
        }
        cairo_scaled_font_destroy(sf);
        return ok;
    }

    const Font* find(const char* id) {
        if (id[0])
            for (int i = 0; i < count; ++i)
                if (std::strncmp(entries[i].id, id, IText::kMaxFontName) == 0) return &entries[i];
        if (!fallbackTried) {
            fallbackTried = true;
            fallback.face = FaceCache::Get().FallbackFace();
            if (fallback.face && !measure(fallback)) {
                cairo_font_face_destroy(fallback.face);
                fallback.face = nullptr;
            }
        }
        return fallback.face ? &fallback : nullptr;
    }
};

CairoBackend::CairoBackend() : mFonts(new Fonts) { SetSurfaceSize(0, 0); }

CairoBackend::~CairoBackend() {
    if (mCr) cairo_destroy(mCr);
    if (mSurface) cairo_surface_destroy(mSurface);
    if (mBand) cairo_surface_destroy(mBand);
    delete mFonts;
}

void CairoBackend::SetSurfaceSize(int width, int height) {
    width = std::max(width, 0);
    height = std::max(height, 0);
    if (mCr) cairo_destroy(mCr);
    if (mSurface) cairo_surface_destroy(mSurface);
    if (mBand) cairo_surface_destroy(mBand);
    mSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    if (cairo_surface_status(mSurface) != CAIRO_STATUS_SUCCESS) {
        // Too large to allocate: an empty image, drawn into harmlessly.
        cairo_surface_destroy(mSurface);
        width = height = 0;
        mSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 0, 0);
    }
    mBand = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, std::min(height, kBandRows));
    mWidth = width;
    mHeight = height;
    mCr = nullptr;
    resetContext();
}

void CairoBackend::resetContext() {
    if (mCr) cairo_destroy(mCr);
    mCr = cairo_create(mSurface);
    cairo_set_font_options(mCr, mFonts->options);
    applyScale();
}

void CairoBackend::applyScale() {
    cairo_identity_matrix(mCr);
    cairo_scale(mCr, mScale, mScale);
}

const unsigned char* CairoBackend::Data() const {
    cairo_surface_flush(mSurface);
    return cairo_image_surface_get_data(mSurface);
}

int CairoBackend::Stride() const { return cairo_image_surface_get_stride(mSurface); }

bool CairoBackend::WritePNG(const char* path) const {
    if (!path || mWidth == 0 || mHeight == 0) return false;
    cairo_surface_flush(mSurface);
    return cairo_surface_write_to_png(mSurface, path) == CAIRO_STATUS_SUCCESS;
}

void CairoBackend::SetScale(float scale) {
    // The frame starts here: a context that an earlier call broke is
    // replaced, so one bad frame never blanks the editor for good.
    if (cairo_status(mCr) != CAIRO_STATUS_SUCCESS) resetContext();
    mScale = std::isfinite(scale) && scale > 0 ? scale : 1.f;
    applyScale();
}

// Rectangles of the frame (clips and clears) are taken to whole physical
// pixels, rounded to the nearest: then neighbouring rectangles share no
// pixel, and a cleared area and the controls redrawn into it agree exactly.
void CairoBackend::devicePixels(const IRECT& r) {
    const double l = std::round(r.L * mScale), t = std::round(r.T * mScale);
    const double rr = std::round(r.R * mScale), b = std::round(r.B * mScale);
    cairo_identity_matrix(mCr);
    cairo_new_path(mCr);
    if (rr > l && b > t) cairo_rectangle(mCr, l, t, rr - l, b - t);
    applyScale();
}

void CairoBackend::SetClip(const IRECT& r) {
    cairo_reset_clip(mCr);
    if (!Finite(r)) return;
    devicePixels(r);
    cairo_clip(mCr);
}

void CairoBackend::SetClipRects(const IRECT* rects, int n) {
    cairo_reset_clip(mCr);
    cairo_identity_matrix(mCr);
    cairo_new_path(mCr);
    for (int i = 0; i < n; ++i) {
        if (!Finite(rects[i])) continue;
        const double l = std::round(rects[i].L * mScale), t = std::round(rects[i].T * mScale);
        const double r = std::round(rects[i].R * mScale), b = std::round(rects[i].B * mScale);
        if (r > l && b > t) cairo_rectangle(mCr, l, t, r - l, b - t);
    }
    applyScale();
    cairo_clip(mCr);
}

void CairoBackend::ResetClip() { cairo_reset_clip(mCr); }

void CairoBackend::Clear(const IRECT& r) {
    if (!Finite(r)) return;
    devicePixels(r);
    cairo_set_operator(mCr, CAIRO_OPERATOR_CLEAR);
    cairo_fill(mCr);
    cairo_set_operator(mCr, CAIRO_OPERATOR_OVER);
}

bool CairoBackend::LoadFont(const char* id, const char* path) {
    if (!id || !*id || !path) return false;
    cairo_font_face_t* face = FaceCache::Get().FaceForFile(path);
    if (!face) return false;
    Font e;
    std::strncpy(e.id, id, IText::kMaxFontName - 1);
    e.face = face;
    if (!mFonts->measure(e)) {
        cairo_font_face_destroy(face);
        return false;
    }
    for (int i = 0; i < mFonts->count; ++i)
        if (std::strncmp(mFonts->entries[i].id, e.id, IText::kMaxFontName) == 0) {
            cairo_font_face_destroy(mFonts->entries[i].face);
            mFonts->entries[i] = e;
            return true;
        }
    if (mFonts->count == Fonts::kMaxFonts) {
        cairo_font_face_destroy(face);
        return false;
    }
    mFonts->entries[mFonts->count++] = e;
    return true;
}

// Selects the style's face with the size that makes its ascender-to-
// descender height the style's size; returns the face's metrics, or null
// when no face can draw.
const CairoBackend::Font* CairoBackend::selectFont(const IText& text) {
    if (!(text.mSize > 0) || !(text.mSize < 10000)) return nullptr;
    const Font* e = mFonts->find(text.mFont);
    if (!e) return nullptr;
    cairo_set_font_face(mCr, e->face);
    cairo_set_font_size(mCr, text.mSize / e->height);
    return e;
}

float CairoBackend::MeasureText(const IText& text, const char* str) {
    if (!str || !*str || !selectFont(text)) return 0.f;
    char buf[512];
    cairo_text_extents_t te;
    cairo_text_extents(mCr, ValidUtf8(str, buf, sizeof buf), &te);
    return static_cast<float>(te.x_advance);
}

void CairoBackend::textOrigin(const Font& e, const IText& text, const IRECT& r, double advance, double& x,
                              double& y) const {
    const double size = text.mSize;
    switch (text.mAlign) {
    case EAlign::Near: x = r.L; break;
    case EAlign::Far: x = r.R - advance; break;
    default: x = r.MW() - 0.5 * advance; break;
    }
    double top;
    switch (text.mVAlign) {
    case EVAlign::Top: top = r.T; break;
    case EVAlign::Bottom: top = r.B - size; break;
    default: top = r.MH() - 0.5 * size; break;
    }
    y = top + e.ascent / e.height * size;
}

IRECT CairoBackend::TextInkBounds(const IText& text, const char* str, const IRECT& r) {
    if (!str || !*str || !Finite(r)) return IRECT();
    const Font* e = selectFont(text);
    if (!e) return IRECT();
    char buf[512];
    cairo_text_extents_t te;
    cairo_text_extents(mCr, ValidUtf8(str, buf, sizeof buf), &te);
    if (te.width <= 0 || te.height <= 0) return IRECT();
    double x, y;
    textOrigin(*e, text, r, te.x_advance, x, y);
    return IRECT(static_cast<float>(x + te.x_bearing), static_cast<float>(y + te.y_bearing),
                 static_cast<float>(x + te.x_bearing + te.width), static_cast<float>(y + te.y_bearing + te.height));
}

void CairoBackend::DrawText(const IText& text, const char* str, const IRECT& r, const IBlend* blend) {
    if (!str || !*str || !Finite(r) || !std::isfinite(text.mAngle)) return;
    const Font* e = selectFont(text);
    if (!e) return;
    char buf[512];
    const char* s = ValidUtf8(str, buf, sizeof buf);
    cairo_text_extents_t te;
    cairo_text_extents(mCr, s, &te);
    double x, baseline;
    textOrigin(*e, text, r, te.x_advance, x, baseline);

    cairo_matrix_t saved;
    cairo_get_matrix(mCr, &saved);
    if (text.mAngle != 0.f) {
        cairo_translate(mCr, r.MW(), r.MH());
        cairo_rotate(mCr, Rad(text.mAngle));
        cairo_translate(mCr, -r.MW(), -r.MH());
    }
    const IColor& c = text.mFGColor;
    cairo_set_source_rgba(mCr, Channel(c.R), Channel(c.G), Channel(c.B), Channel(c.A) * Weight(blend));
    cairo_set_operator(mCr, Operator(blend));
    cairo_new_path(mCr);
    cairo_move_to(mCr, x, baseline);
    cairo_show_text(mCr, s);
    cairo_new_path(mCr);
    cairo_set_operator(mCr, CAIRO_OPERATOR_OVER);
    cairo_set_matrix(mCr, &saved);
}

void CairoBackend::PathClear() {
    cairo_new_path(mCr);
    mLineSegments = 0;
}

void CairoBackend::PathMoveTo(float x, float y) {
    if (Finite(x) && Finite(y)) cairo_move_to(mCr, x, y);
}

void CairoBackend::PathLineTo(float x, float y) {
    if (Finite(x) && Finite(y)) cairo_line_to(mCr, x, y);
    ++mLineSegments;
}

void CairoBackend::PathCubicBezierTo(float c1x, float c1y, float c2x, float c2y, float x2, float y2) {
    if (Finite(c1x) && Finite(c1y) && Finite(c2x) && Finite(c2y) && Finite(x2) && Finite(y2))
        cairo_curve_to(mCr, c1x, c1y, c2x, c2y, x2, y2);
}

void CairoBackend::PathClose() { cairo_close_path(mCr); }

void CairoBackend::PathRect(const IRECT& r) {
    if (Finite(r)) cairo_rectangle(mCr, r.L, r.T, r.W(), r.H());
}

void CairoBackend::PathRoundRect(const IRECT& r, float radius) {
    if (!Finite(r) || !Finite(radius)) return;
    const double w = std::abs(r.W()), h = std::abs(r.H());
    const double rad = std::min(static_cast<double>(radius), 0.5 * std::min(w, h));
    if (rad <= 0) {
        PathRect(r);
        return;
    }
    const double l = std::min(r.L, r.R), t = std::min(r.T, r.B), rr = l + w, b = t + h;
    cairo_new_sub_path(mCr);
    cairo_arc(mCr, rr - rad, t + rad, rad, -0.5 * kPi, 0);
    cairo_arc(mCr, rr - rad, b - rad, rad, 0, 0.5 * kPi);
    cairo_arc(mCr, l + rad, b - rad, rad, 0.5 * kPi, kPi);
    cairo_arc(mCr, l + rad, t + rad, rad, kPi, 1.5 * kPi);
    cairo_close_path(mCr);
}

void CairoBackend::PathArc(float cx, float cy, float r, float a1, float a2, EWinding winding) {
    if (!Finite(cx) || !Finite(cy) || !Finite(r) || !Finite(a1) || !Finite(a2) || r <= 0) return;
    // More than one turn draws nothing more (and would cost Cairo a segment per half turn).
    if (a2 - a1 > 360.f) a2 = a1 + 360.f;
    if (a1 - a2 > 360.f) a2 = a1 - 360.f;
    // Twelve o'clock is -90 degrees in Cairo, whose angles also grow clockwise on screen.
    if (winding == EWinding::CW) cairo_arc(mCr, cx, cy, r, Rad(a1 - 90.f), Rad(a2 - 90.f));
    else cairo_arc_negative(mCr, cx, cy, r, Rad(a1 - 90.f), Rad(a2 - 90.f));
}

void CairoBackend::PathCircle(float cx, float cy, float r) {
    if (!Finite(cx) || !Finite(cy) || !Finite(r) || r <= 0) return;
    cairo_new_sub_path(mCr);
    cairo_arc(mCr, cx, cy, r, 0, 2 * kPi);
    cairo_close_path(mCr);
}

void CairoBackend::PathEllipse(float cx, float cy, float r1, float r2, float angle) {
    if (!Finite(cx) || !Finite(cy) || !Finite(r1) || !Finite(r2) || !Finite(angle) || r1 <= 0 || r2 <= 0) return;
    cairo_matrix_t saved;
    cairo_get_matrix(mCr, &saved);
    cairo_new_sub_path(mCr);
    cairo_translate(mCr, cx, cy);
    cairo_rotate(mCr, Rad(angle));
    cairo_scale(mCr, r1, r2);
    cairo_arc(mCr, 0, 0, 1, 0, 2 * kPi);
    cairo_close_path(mCr);
    cairo_set_matrix(mCr, &saved);
}

// Sets the pattern as the source, its opacity scaled by weight. Gradients
// hold their end colours beyond both ends; one with no extent is drawn in
// its last colour.
void CairoBackend::setSource(const IPattern& pattern, double weight) {
    const int n = std::clamp(pattern.NStops(), 0, IPattern::kMaxStops);
    auto solid = [&](const IColor& c) {
        cairo_set_source_rgba(mCr, Channel(c.R), Channel(c.G), Channel(c.B), Channel(c.A) * weight);
    };
    const bool linear = pattern.mType == EPatternType::Linear;
    const bool radial = pattern.mType == EPatternType::Radial;
    const bool finite = Finite(pattern.x1) && Finite(pattern.y1) && Finite(pattern.x2) && Finite(pattern.y2) &&
                        Finite(pattern.r);
    const bool extent = linear ? (pattern.x1 != pattern.x2 || pattern.y1 != pattern.y2) : pattern.r > 0;
    if ((!linear && !radial) || n < 2 || !finite || !extent) {
        solid(n > 0 ? pattern.GetStop(n - 1).mColor : pattern.GetColor());
        return;
    }
    cairo_pattern_t* p = linear ? cairo_pattern_create_linear(pattern.x1, pattern.y1, pattern.x2, pattern.y2)
                                : cairo_pattern_create_radial(pattern.x1, pattern.y1, 0, pattern.x1, pattern.y1,
                                                              pattern.r);
    for (int i = 0; i < n; ++i) {
        const IColorStop& s = pattern.GetStop(i);
        const double off = std::isfinite(s.mOffset) ? std::clamp(static_cast<double>(s.mOffset), 0.0, 1.0) : 0.0;
        const IColor& c = s.mColor;
        cairo_pattern_add_color_stop_rgba(p, off, Channel(c.R), Channel(c.G), Channel(c.B), Channel(c.A) * weight);
    }
    cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
    cairo_set_source(mCr, p);
    cairo_pattern_destroy(p);
}

namespace {

struct Rgba {
    double r, g, b, a;
};

Rgba Unpremultiplied(const IColor& c) { return {Channel(c.R), Channel(c.G), Channel(c.B), Channel(c.A)}; }

// The colour at offset t of stops sorted by offset, held beyond both ends.
Rgba ColourAt(const IColorStop* const* stops, int n, double t) {
    if (t <= stops[0]->mOffset) return Unpremultiplied(stops[0]->mColor);
    for (int i = 1; i < n; ++i) {
        const IColorStop& b = *stops[i];
        if (t <= b.mOffset) {
            const IColorStop& a = *stops[i - 1];
            const double span = b.mOffset - a.mOffset;
            const double f = span > 0 ? (t - a.mOffset) / span : 1.0;
            const Rgba ca = Unpremultiplied(a.mColor), cb = Unpremultiplied(b.mColor);
            return {ca.r + f * (cb.r - ca.r), ca.g + f * (cb.g - ca.g), ca.b + f * (cb.b - ca.b),
                    ca.a + f * (cb.a - ca.a)};
        }
    }
    return Unpremultiplied(stops[n - 1]->mColor);
}

} // namespace

bool CairoBackend::radialRamp(const IPattern& pattern, double weight) {
    const int n = std::clamp(pattern.NStops(), 0, IPattern::kMaxStops);
    if (pattern.mType != EPatternType::Radial || n < 2 || !(pattern.r > 0) || !Finite(pattern.r) ||
        !Finite(pattern.x1) || !Finite(pattern.y1))
        return false;
    const IColorStop* stops[IPattern::kMaxStops];
    for (int i = 0; i < n; ++i) {
        stops[i] = &pattern.GetStop(i);
        if (!std::isfinite(stops[i]->mOffset)) return false;
    }
    // Stable, as Cairo orders stops of equal offset.
    for (int i = 1; i < n; ++i)
        for (int j = i; j > 0 && stops[j]->mOffset < stops[j - 1]->mOffset; --j) std::swap(stops[j], stops[j - 1]);
    for (int i = 0; i < kRampSize; ++i) {
        const Rgba c = ColourAt(stops, n, static_cast<double>(i) / (kRampSize - 1));
        const double a = c.a * weight;
        auto byte = [](double v) { return static_cast<unsigned>(std::clamp(v, 0.0, 1.0) * 255.0 + 0.5); };
        mRamp[i] = byte(a) << 24 | byte(c.r * a) << 16 | byte(c.g * a) << 8 | byte(c.b * a);
    }
    return true;
}

void CairoBackend::fillRadial(const IPattern& pattern, bool preserve) {
    // The device pixels the fill can reach: the path's bounds within the clip and the image.
    double px1, py1, px2, py2, cx1, cy1, cx2, cy2;
    cairo_path_extents(mCr, &px1, &py1, &px2, &py2);
    cairo_clip_extents(mCr, &cx1, &cy1, &cx2, &cy2);
    // Beyond its radius a gradient that ends transparent changes nothing
    // (over or added), so only the circle's square is computed.
    if (mRamp[kRampSize - 1] == 0) {
        px1 = std::max(px1, static_cast<double>(pattern.x1 - pattern.r));
        py1 = std::max(py1, static_cast<double>(pattern.y1 - pattern.r));
        px2 = std::min(px2, static_cast<double>(pattern.x1 + pattern.r));
        py2 = std::min(py2, static_cast<double>(pattern.y1 + pattern.r));
    }
    const double s = mScale;
    const int x0 = std::clamp(static_cast<int>(std::floor(std::max(px1, cx1) * s)), 0, mWidth);
    const int x1 = std::clamp(static_cast<int>(std::ceil(std::min(px2, cx2) * s)), 0, mWidth);
    const int y0 = std::clamp(static_cast<int>(std::floor(std::max(py1, cy1) * s)), 0, mHeight);
    const int y1 = std::clamp(static_cast<int>(std::ceil(std::min(py2, cy2) * s)), 0, mHeight);
    if (x0 < x1 && y0 < y1) {
        const float cx = static_cast<float>(pattern.x1 * s), cy = static_cast<float>(pattern.y1 * s);
        const float toIndex = static_cast<float>((kRampSize - 1) / (pattern.r * s));
        unsigned char* band = cairo_image_surface_get_data(mBand);
        const int stride = cairo_image_surface_get_stride(mBand);
        const int bandRows = std::max(cairo_image_surface_get_height(mBand), 1);
        for (int by = y0; by < y1; by += bandRows) {
            const int rows = std::min(bandRows, y1 - by);
            cairo_surface_flush(mBand);
            for (int row = 0; row < rows; ++row) {
                auto* out = reinterpret_cast<std::uint32_t*>(band + row * stride);
                const float dy = static_cast<float>(by + row) + 0.5f - cy;
                // Four pixels at a time: distance, ramp index, colour.
                const __m128 dy2v = _mm_set1_ps(dy * dy);
                const __m128 scale = _mm_set1_ps(toIndex), half = _mm_set1_ps(0.5f);
                const __m128 last = _mm_set1_ps(static_cast<float>(kRampSize - 1));
                const __m128 step = _mm_set1_ps(4.f);
                __m128 dx = _mm_setr_ps(0.5f, 1.5f, 2.5f, 3.5f);
                dx = _mm_add_ps(dx, _mm_set1_ps(static_cast<float>(x0) - cx));
                int x = x0;
                alignas(16) std::int32_t idx[4];
                for (; x + 4 <= x1; x += 4) {
                    const __m128 d = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(dx, dx), dy2v));
                    const __m128 i = _mm_min_ps(_mm_add_ps(_mm_mul_ps(d, scale), half), last);
                    _mm_store_si128(reinterpret_cast<__m128i*>(idx), _mm_cvttps_epi32(i));
                    out[x] = mRamp[idx[0]];
                    out[x + 1] = mRamp[idx[1]];
                    out[x + 2] = mRamp[idx[2]];
                    out[x + 3] = mRamp[idx[3]];
                    dx = _mm_add_ps(dx, step);
                }
                for (; x < x1; ++x) {
                    const float ddx = static_cast<float>(x) + 0.5f - cx;
                    const float i = std::sqrt(ddx * ddx + dy * dy) * toIndex + 0.5f;
                    out[x] = mRamp[i < kRampSize - 1 ? static_cast<int>(i) : kRampSize - 1];
                }
            }
            cairo_surface_mark_dirty(mBand);
            // The computed part of the band is the source at its device
            // position, transparent beyond it, so the fill of the whole path
            // only reaches (and Cairo only composites) that part.
            cairo_surface_t* part = cairo_surface_create_for_rectangle(mBand, x0, 0, x1 - x0, rows);
            cairo_matrix_t user;
            cairo_get_matrix(mCr, &user);
            cairo_identity_matrix(mCr);
            cairo_set_source_surface(mCr, part, x0, by);
            cairo_set_matrix(mCr, &user);
            cairo_fill_preserve(mCr);
            cairo_surface_destroy(part);
        }
    }
    if (!preserve) cairo_new_path(mCr);
}

void CairoBackend::PathFill(const IPattern& pattern, const IFillOptions& options, const IBlend* blend) {
    if (!options.mPreserve) mLineSegments = 0;
    cairo_set_operator(mCr, Operator(blend));
    cairo_set_fill_rule(mCr, options.mFillRule == EFillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD
                                                                     : CAIRO_FILL_RULE_WINDING);
    if (radialRamp(pattern, Weight(blend))) {
        fillRadial(pattern, options.mPreserve);
        cairo_set_operator(mCr, CAIRO_OPERATOR_OVER);
        return;
    }
    setSource(pattern, Weight(blend));
    if (options.mPreserve) cairo_fill_preserve(mCr);
    else cairo_fill(mCr);
    cairo_set_operator(mCr, CAIRO_OPERATOR_OVER);
}

void CairoBackend::PathStroke(const IPattern& pattern, float thickness, const IStrokeOptions& options,
                              const IBlend* blend) {
    if (!Finite(thickness) || thickness <= 0) {
        if (!options.mPreserve) cairo_new_path(mCr);
        return;
    }
    setSource(pattern, Weight(blend));
    cairo_set_operator(mCr, Operator(blend));
    cairo_set_line_width(mCr, thickness);
    switch (options.mCapOption) {
    case ELineCap::Round: cairo_set_line_cap(mCr, CAIRO_LINE_CAP_ROUND); break;
    case ELineCap::Square: cairo_set_line_cap(mCr, CAIRO_LINE_CAP_SQUARE); break;
    default: cairo_set_line_cap(mCr, CAIRO_LINE_CAP_BUTT); break;
    }
    switch (options.mJoinOption) {
    case ELineJoin::Round: cairo_set_line_join(mCr, CAIRO_LINE_JOIN_ROUND); break;
    case ELineJoin::Bevel: cairo_set_line_join(mCr, CAIRO_LINE_JOIN_BEVEL); break;
    default: cairo_set_line_join(mCr, CAIRO_LINE_JOIN_MITER); break;
    }
    cairo_set_miter_limit(mCr, Finite(options.mMiterLimit) && options.mMiterLimit >= 1 ? options.mMiterLimit : 10.0);
    // Cairo fails the whole context on a dash with a negative entry or
    // nothing but zeros; such a dash draws a solid line.
    const auto& d = options.mDash;
    const int n = std::clamp(d.mCount, 0, IStrokeOptions::DashOptions::kMaxDashes);
    double dashes[IStrokeOptions::DashOptions::kMaxDashes];
    double sum = 0;
    bool valid = n > 0 && Finite(d.mOffset);
    for (int i = 0; i < n && valid; ++i) {
        valid = Finite(d.mArray[i]) && d.mArray[i] >= 0;
        dashes[i] = d.mArray[i];
        sum += dashes[i];
    }
    if (valid && sum > 0) cairo_set_dash(mCr, dashes, n, d.mOffset);
    else cairo_set_dash(mCr, nullptr, 0, 0);
    // Cairo's full coverage grid costs a wide stroke over a steep, dense
    // line (the glow under a scope trace) milliseconds a frame; on a line
    // that wide the coarser grid's edges are no different to the eye.
    // The same holds for a long polyline of any width (a scope trace drawn
    // from a hundred or more points), whose many steep edges cost the fine
    // grid several milliseconds; shapes of a few segments keep it.
    const bool wide = thickness * mScale >= kWideStroke || mLineSegments > kLongPolyline;
    if (wide) cairo_set_antialias(mCr, CAIRO_ANTIALIAS_FAST);
    if (options.mPreserve) cairo_stroke_preserve(mCr);
    else {
        cairo_stroke(mCr);
        mLineSegments = 0;
    }
    if (wide) cairo_set_antialias(mCr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_dash(mCr, nullptr, 0, 0);
    cairo_set_operator(mCr, CAIRO_OPERATOR_OVER);
}

} // namespace iplug::igraphics
