// The Cairo renderer, checked on its pixels: it is the one place where what
// reaches the image is the subject.
#include <gtest/gtest.h>

#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "igraphics/CairoBackend.h"

namespace {

using namespace iplug::igraphics;

const std::string kFont = std::string(ZARVELO_FONTS_DIR) + "/Poppins-Medium.ttf";

struct Pixel {
    int a, r, g, b;
};

class CairoTest : public ::testing::Test {
protected:
    void SetUp() override { cb.SetSurfaceSize(100, 100); cb.SetScale(1.f); }

    Pixel At(int x, int y) const {
        std::uint32_t p;
        std::memcpy(&p, cb.Data() + y * cb.Stride() + x * 4, 4);
        return {static_cast<int>(p >> 24), static_cast<int>((p >> 16) & 255), static_cast<int>((p >> 8) & 255),
                static_cast<int>(p & 255)};
    }
    bool Ink(int x, int y) const { return At(x, y).a > 0; }
    // The first and last rows and columns holding any ink, -1 when none.
    struct Box {
        int l = -1, t = -1, r = -1, b = -1;
    };
    Box InkBox() const {
        Box box;
        for (int y = 0; y < cb.SurfaceHeight(); ++y)
            for (int x = 0; x < cb.SurfaceWidth(); ++x)
                if (At(x, y).a > 32) {
                    if (box.l < 0 || x < box.l) box.l = x;
                    if (box.t < 0) box.t = y;
                    box.r = std::max(box.r, x);
                    box.b = y;
                }
        return box;
    }
    void FillAll(const IPattern& p, const IBlend* blend = nullptr) {
        cb.PathClear();
        cb.PathRect(IRECT(0, 0, 100, 100));
        cb.PathFill(p, IFillOptions(), blend);
    }

    CairoBackend cb;
};

const IColor kRed(255, 255, 0, 0), kBlue(255, 0, 0, 255);

TEST_F(CairoTest, GradientsHoldTheirEndColoursBeyondBothEnds) {
    struct Case {
        IPattern pattern;
        int beforeX, afterX;  // sampled on row 50
    };
    const Case cases[] = {
        {IPattern::CreateLinearGradient(30, 0, 70, 0, {{kRed, 0}, {kBlue, 1}}), 5, 95},
        // Stops inside the line: held before the first and after the last.
        {IPattern::CreateLinearGradient(0, 0, 100, 0, {{kRed, 0.3f}, {kBlue, 0.7f}}), 20, 80},
        {IPattern::CreateRadialGradient(0, 50, 40, {{kRed, 0.25f}, {kBlue, 0.75f}}), 5, 90},
    };
    for (const Case& c : cases) {
        cb.Clear(IRECT(0, 0, 100, 100));
        FillAll(c.pattern);
        const Pixel before = At(c.beforeX, 50), after = At(c.afterX, 50);
        EXPECT_EQ(before.a, 255);
        EXPECT_EQ(before.r, 255);
        EXPECT_EQ(before.b, 0);
        EXPECT_EQ(after.a, 255);
        EXPECT_EQ(after.r, 0);
        EXPECT_EQ(after.b, 255);
    }
}

// Radial gradients are computed by the renderer itself; they match Cairo's
// own within rounding, in a rounded shape, under a clip and at scale 2.
TEST_F(CairoTest, RadialGradientMatchesCairosOwn) {
    cb.SetSurfaceSize(200, 200);
    cb.SetScale(2.f);
    cb.SetClip(IRECT(5, 5, 95, 90));
    const IBlend blend{EBlend::Default, 0.8f};
    cb.PathRoundRect(IRECT(10, 10, 90, 95), 12);
    cb.PathFill(IPattern::CreateRadialGradient(30, 40, 50, {{IColor(200, 255, 72, 186), 0}, {IColor(90, 40, 228, 210), 0.6f},
                                                            {IColor(0, 40, 228, 210), 1}}),
                IFillOptions(), &blend);

    cairo_surface_t* ref = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 200);
    cairo_t* cr = cairo_create(ref);
    cairo_rectangle(cr, 10, 10, 180, 170);
    cairo_clip(cr);
    cairo_scale(cr, 2, 2);
    cairo_pattern_t* p = cairo_pattern_create_radial(30, 40, 0, 30, 40, 50);
    cairo_pattern_add_color_stop_rgba(p, 0, 1, 72 / 255., 186 / 255., 200 / 255. * 0.8);
    cairo_pattern_add_color_stop_rgba(p, 0.6, 40 / 255., 228 / 255., 210 / 255., 90 / 255. * 0.8);
    cairo_pattern_add_color_stop_rgba(p, 1, 40 / 255., 228 / 255., 210 / 255., 0);
    cairo_set_source(cr, p);
    cb.PathClear();
    const double r = 12, l = 10, t = 10, rr = 90, b = 95, pi = 3.14159265358979;
    cairo_new_sub_path(cr);
    cairo_arc(cr, rr - r, t + r, r, -pi / 2, 0);
    cairo_arc(cr, rr - r, b - r, r, 0, pi / 2);
    cairo_arc(cr, l + r, b - r, r, pi / 2, pi);
    cairo_arc(cr, l + r, t + r, r, pi, 1.5 * pi);
    cairo_close_path(cr);
    cairo_fill(cr);
    cairo_surface_flush(ref);

    int worst = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            std::uint32_t a, e;
            std::memcpy(&a, cb.Data() + y * cb.Stride() + x * 4, 4);
            std::memcpy(&e, cairo_image_surface_get_data(ref) + y * cairo_image_surface_get_stride(ref) + x * 4, 4);
            for (int shift = 0; shift < 32; shift += 8)
                worst = std::max(worst, std::abs(static_cast<int>((a >> shift) & 255) - static_cast<int>((e >> shift) & 255)));
        }
    EXPECT_LE(worst, 2);
    EXPECT_GT(At(60, 80).a, 100);  // something was drawn at all
    cairo_pattern_destroy(p);
    cairo_destroy(cr);
    cairo_surface_destroy(ref);
}

TEST_F(CairoTest, BlendWeightIsOpacity) {
    const IBlend half{EBlend::Default, 0.5f};
    FillAll(kRed, &half);
    EXPECT_NEAR(At(50, 50).a, 128, 1);
    cb.Clear(IRECT(0, 0, 100, 100));
    FillAll(IPattern::CreateLinearGradient(0, 0, 100, 0, {{kRed, 0}, {kRed, 1}}), &half);
    EXPECT_NEAR(At(50, 50).a, 128, 1);
}

TEST_F(CairoTest, ClipRestrictsDrawingInDesignUnits) {
    cb.SetScale(2.f);
    cb.SetClip(IRECT(10, 10, 20, 20));
    FillAll(kRed);
    cb.ResetClip();
    EXPECT_EQ(At(20, 20).a, 255);  // design 10, 10
    EXPECT_EQ(At(39, 39).a, 255);
    EXPECT_EQ(At(19, 30).a, 0);
    EXPECT_EQ(At(40, 30).a, 0);
    EXPECT_EQ(At(30, 40).a, 0);
    // Clear takes the whole pixels of its rectangle and nothing more.
    cb.Clear(IRECT(10, 10, 15, 20));
    EXPECT_EQ(At(29, 30).a, 0);
    EXPECT_EQ(At(30, 30).a, 255);
}

TEST_F(CairoTest, DashPatternLeavesGaps) {
    IStrokeOptions o;
    o.mDash.SetDash({10, 10});
    cb.PathClear();
    cb.PathMoveTo(0, 50);
    cb.PathLineTo(100, 50);
    cb.PathStroke(kRed, 4, o, nullptr);
    for (int x : {2, 8, 22, 28, 45}) EXPECT_EQ(At(x, 50).a, 255) << x;
    for (int x : {12, 18, 32, 38}) EXPECT_EQ(At(x, 50).a, 0) << x;

    // A dash Cairo would refuse (all zeros) draws a solid line and leaves the
    // renderer working.
    o.mDash.SetDash({0, 0});
    cb.PathMoveTo(0, 80);
    cb.PathLineTo(100, 80);
    cb.PathStroke(kBlue, 4, o, nullptr);
    EXPECT_EQ(At(15, 80).a, 255);
    FillAll(kBlue);
    EXPECT_EQ(At(15, 10).b, 255);
}

// Inputs Cairo would refuse (failing the context for good) or take ages
// over are dropped; the next drawing still lands.
TEST_F(CairoTest, BadGeometryLeavesTheRendererWorking) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    cb.PathMoveTo(nan, 0);
    cb.PathLineTo(0, inf);
    cb.PathRect(IRECT(0, nan, 10, 10));
    cb.PathRoundRect(IRECT(0, 0, 10, 10), nan);
    cb.PathCircle(50, 50, -3);
    cb.PathEllipse(50, 50, 0, 10, 0);
    cb.PathArc(50, 50, 10, 0, 1e30f, EWinding::CW);
    cb.PathFill(IPattern::CreateRadialGradient(nan, 0, 10, {{kRed, 0}, {kBlue, 1}}), IFillOptions(), nullptr);
    cb.PathStroke(kRed, nan, IStrokeOptions(), nullptr);
    cb.SetScale(0);
    cb.SetClip(IRECT(nan, 0, 10, 10));
    cb.DrawText(IText(nan, kRed), "x", IRECT(0, 0, 10, 10), nullptr);
    cb.SetScale(1);
    cb.ResetClip();
    FillAll(kBlue);
    EXPECT_EQ(At(50, 50).b, 255);
}

TEST_F(CairoTest, ArcAnglesStartAtTwelveAndGrowClockwise) {
    cb.PathClear();
    cb.PathArc(50, 50, 40, 0, 90, EWinding::CW);
    cb.PathStroke(kRed, 4, IStrokeOptions(), nullptr);
    EXPECT_TRUE(Ink(50, 10));   // twelve o'clock
    EXPECT_TRUE(Ink(78, 22));   // half way
    EXPECT_TRUE(Ink(89, 47));   // just before three o'clock
    EXPECT_FALSE(Ink(11, 50));  // nine
    EXPECT_FALSE(Ink(50, 89));  // six
    cb.PathArc(50, 50, 40, 0, -90, EWinding::CCW);
    cb.PathStroke(kBlue, 4, IStrokeOptions(), nullptr);
    EXPECT_EQ(At(22, 22).b, 255);
}

// The font's own numbers, read independently of the renderer.
struct FaceMetrics {
    double ascender = 0, descender = 0, capTop = 0;  // font units; capTop: top of "H"
};

FaceMetrics ReadFace(const std::string& path) {
    FaceMetrics m;
    FT_Library lib;
    FT_Face face;
    if (FT_Init_FreeType(&lib) != 0) return m;
    if (FT_New_Face(lib, path.c_str(), 0, &face) == 0) {
        m.ascender = face->ascender;
        m.descender = face->descender;
        FT_Load_Char(face, 'H', FT_LOAD_NO_SCALE);
        m.capTop = static_cast<double>(face->glyph->metrics.horiBearingY);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
    return m;
}

class CairoTextTest : public CairoTest {
protected:
    void SetUp() override {
        cb.SetSurfaceSize(300, 120);
        cb.SetScale(1.f);
        ASSERT_TRUE(cb.LoadFont("Poppins", kFont.c_str()));
    }
    Box Draw(const char* str, float size, EAlign align, EVAlign valign, const IRECT& r) {
        cb.Clear(IRECT(0, 0, 300, 120));
        cb.DrawText(IText(size, IColor(255, 255, 255, 255), "Poppins", align, valign), str, r, nullptr);
        return InkBox();
    }
};

TEST_F(CairoTextTest, SizeIsTheAscenderToDescenderHeight) {
    const FaceMetrics fm = ReadFace(kFont);
    ASSERT_GT(fm.ascender - fm.descender, 0);
    const double em = fm.ascender - fm.descender;
    const IRECT r(10, 10, 290, 110);
    for (float size : {20.f, 40.f}) {
        // Top aligned: the box starts at the rectangle's top, so the ink of
        // "H" starts where the ascender leaves room above its cap height.
        const Box top = Draw("H", size, EAlign::Near, EVAlign::Top, r);
        EXPECT_NEAR(top.t, r.T + (fm.ascender - fm.capTop) / em * size, 1.0) << size;
        EXPECT_NEAR(top.b + 1 - top.t, fm.capTop / em * size, 1.0) << size;
        // The same box held at the bottom and in the middle.
        EXPECT_NEAR(Draw("H", size, EAlign::Near, EVAlign::Bottom, r).t - top.t, r.H() - size, 1.0) << size;
        EXPECT_NEAR(Draw("H", size, EAlign::Near, EVAlign::Middle, r).t - top.t, (r.H() - size) / 2, 1.0) << size;
    }
}

TEST_F(CairoTextTest, AdvanceFollowsTheSizeAndPlacesTheAlignments) {
    const IText small(15, IColor(), "Poppins"), large(30, IColor(), "Poppins");
    const float a15 = cb.MeasureText(small, "Zarvelo"), a30 = cb.MeasureText(large, "Zarvelo");
    EXPECT_GT(a15, 20.f);
    EXPECT_NEAR(a30, 2 * a15, 0.01);
    EXPECT_NEAR(cb.MeasureText(small, "ZarveloZarvelo"), 2 * a15, 0.01);

    const IRECT r(20, 10, 280, 110);
    const Box nearBox = Draw("Zarvelo", 30, EAlign::Near, EVAlign::Middle, r);
    const Box center = Draw("Zarvelo", 30, EAlign::Center, EVAlign::Middle, r);
    const Box farBox = Draw("Zarvelo", 30, EAlign::Far, EVAlign::Middle, r);
    EXPECT_NEAR(nearBox.l, r.L, 3);  // only the first letter's side bearing
    EXPECT_NEAR(farBox.l - nearBox.l, r.W() - a30, 1.0);
    EXPECT_NEAR(center.l - nearBox.l, (r.W() - a30) / 2, 1.0);
}

// The drawing context shortens texts with U+2026: each face the editor
// loads must have the glyph, not fall back to its missing-glyph box.
TEST(EditorFaces, EachHasTheEllipsisGlyph) {
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    for (const char* f : {"Poppins-Medium", "Poppins-SemiBold", "DMMono-Medium", "Pacifico-Regular"}) {
        FT_Face face;
        ASSERT_EQ(FT_New_Face(lib, (std::string(ZARVELO_FONTS_DIR) + "/" + f + ".ttf").c_str(), 0, &face), 0) << f;
        EXPECT_NE(FT_Get_Char_Index(face, 0x2026), 0u) << f;
        FT_Done_Face(face);
    }
    FT_Done_FreeType(lib);
}

TEST_F(CairoTextTest, MissingFontOrBadTextNeverBreaksDrawing) {
    EXPECT_FALSE(cb.LoadFont("Missing", "/nonexistent/font.ttf"));
    const IText missing(20, IColor(255, 255, 255, 255), "Missing");
    // A system face stands in when there is one; either way nothing fails.
    EXPECT_GE(cb.MeasureText(missing, "abc"), 0.f);
    cb.DrawText(missing, "abc", IRECT(0, 0, 300, 120), nullptr);
    cb.DrawText(IText(20, IColor(255, 255, 255, 255), "Poppins"), "bad \xff\xfe utf-8", IRECT(0, 0, 300, 120), nullptr);
    EXPECT_GT(cb.MeasureText(IText(20, IColor(), "Poppins"), "bad \xff utf-8"), 0.f);
    cb.PathRect(IRECT(0, 0, 10, 10));
    cb.PathFill(kRed, IFillOptions(), nullptr);
    EXPECT_EQ(At(5, 5).r, 255);
}

} // namespace
