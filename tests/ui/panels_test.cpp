// The controls that only show things: the MASTER panel, the module panel's
// header, labels, the logo, and the corner grip whose lines brighten under
// the pointer.
#include <string>
#include <vector>

#include "Ctx.h"
#include "FXLabel.h"
#include "FXLogo.h"
#include "FXPanel.h"
#include "FXPanelHeader.h"
#include "FXResizer.h"
#include "Glyphs.h"
#include "Palette.h"
#include "Tables.h"
#include "UiFixture.h"
#include "igraphics/CairoBackend.h"

namespace uitest {
namespace {

// The Ctx's focused callback reads the fixture's focus field, so a test changes which module the
// header shows just by assigning focus between draws.
class PanelsTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The lambda captures this, so ctx must not be used after the fixture is gone.
        ctx.focused = [this] { return focus; };
    }
    int focus = 1;
    fxui::Ctx ctx;
};

// The panel is drawn once with a title and once without. The corner radius is 18. Without a title
// the drawing is exactly two round rects, a fill and a stroke. A title adds one text, inset 18
// from the panel's left and 12 from its top, and 14 high (330 + 18 = 348, 452 + 12 = 464).
TEST_F(PanelsTest, PanelDrawsGlassAndItsTitleOnlyWhenThereIsOne) {
    for (const char* title : {"MASTER", ""}) {
        fxui::FXPanel panel(IRECT(330, 452, 800, 566), title);
        EXPECT_TRUE(panel.GetIgnoreMouse());
        DrawOnly(panel);
        // Glass: the body's fill and the rim's stroke, no tint.
        EXPECT_EQ(rec.Count(Op::PathFill), 1);
        EXPECT_EQ(rec.Count(Op::PathStroke), 1);
        EXPECT_EQ(rec.Of(Op::PathRoundRect)[0].rect, IRECT(330, 452, 800, 566));
        EXPECT_FLOAT_EQ(rec.Of(Op::PathRoundRect)[0].a[0], 18);
        const auto texts = rec.Of(Op::DrawText);
        if (*title == '\0') {
            EXPECT_EQ(rec.calls.size(), 4u);  // two round rects, a fill, a stroke
            EXPECT_TRUE(texts.empty());
            continue;
        }
        ASSERT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].str, "MASTER");
        EXPECT_EQ(texts[0].rect, IRECT(348, 464, 800, 478));
        EXPECT_STREQ(texts[0].text.mFont, "Poppins-SemiBold");
        EXPECT_FLOAT_EQ(texts[0].text.mSize, 10);
        EXPECT_EQ(texts[0].text.mFGColor, fxui::kTextBright);
        EXPECT_EQ(texts[0].text.mAlign, EAlign::Near);
    }
}

TEST_F(PanelsTest, HeaderShowsTheFocusedModule) {
    fxui::FXPanelHeader header(IRECT(814, 98, 1096, 566), ctx);
    focus = 1;
    const IColor drive = fxui::moduleColour[1];
    // The glyph on its own, to be found inside the header's drawing.
    rec.Reset();
    fxui::DrawGlyph(*g, 1, 842, 128, 10, drive);
    const auto glyph = rec.calls;
    ASSERT_FALSE(glyph.empty());
    DrawOnly(header);
    // Glass first: its body and its DRIVE-tinted glow of alpha 44, then the rim.
    ASSERT_GE(rec.calls.size(), 6 + glyph.size());
    EXPECT_EQ(rec.calls[0].op, Op::PathRoundRect);
    EXPECT_EQ(rec.calls[0].rect, IRECT(814, 98, 1096, 566));
    EXPECT_EQ(rec.calls[3].op, Op::PathFill);
    EXPECT_EQ(rec.calls[3].pattern.GetStop(0).mColor, drive.WithAlpha(44));
    EXPECT_EQ(rec.calls[5].op, Op::PathStroke);
    // The glyph is compared call by call from index 6 onward, so it must be drawn directly after
    // the glass rim, with the same arguments, rectangle and colours as when drawn alone.
    for (size_t i = 0; i < glyph.size(); ++i) {
        const auto& a = rec.calls[6 + i];
        const auto& b = glyph[i];
        EXPECT_EQ(a.op, b.op) << i;
        for (int k = 0; k < 6; ++k) EXPECT_FLOAT_EQ(a.a[k], b.a[k]) << i;
        EXPECT_EQ(a.rect, b.rect) << i;
        EXPECT_EQ(a.color, b.color) << i;
        EXPECT_EQ(a.pattern.GetColor(), b.pattern.GetColor()) << i;
    }
    const auto texts = rec.Of(Op::DrawText);
    ASSERT_EQ(texts.size(), 3u);
    struct Text {
        std::string str;
        IRECT rect;
        const char* font;
        float size;
        IColor colour;
    };
    // The expected texts, in draw order: the module name in its own colour, then its description,
    // then the STYLE caption that sits just above the pills (ending at 170, while the layout's
    // pills start at 176).
    const Text want[] = {
        {"DRIVE", {862, 112, 1086, 134}, "Poppins-SemiBold", 17, drive},
        {fxp::Mods().m[1].description, {862, 132, 1086, 148}, "Poppins-Medium", 9.5f, fxui::kTextMid},
        {"STYLE", {832, 158, 1096, 170}, "Poppins-SemiBold", 8.5f, fxui::kTextMid},
    };
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(texts[i].str, want[i].str);
        EXPECT_EQ(texts[i].rect, want[i].rect) << want[i].str;
        EXPECT_STREQ(texts[i].text.mFont, want[i].font);
        EXPECT_FLOAT_EQ(texts[i].text.mSize, want[i].size);
        EXPECT_EQ(texts[i].text.mFGColor, want[i].colour) << want[i].str;
        EXPECT_EQ(texts[i].text.mAlign, EAlign::Near);
    }
}

// These focus values name no module, so the header falls back to the accent tint for its glow and
// draws neither a glyph nor any text.
TEST_F(PanelsTest, HeaderWithNoModuleDrawsOnlyAccentGlass) {
    fxui::FXPanelHeader header(IRECT(814, 98, 1096, 566), ctx);
    for (int none : {-1, -2, 12, 99}) {
        focus = none;
        DrawOnly(header);
        const auto fills = rec.Of(Op::PathFill);
        ASSERT_EQ(fills.size(), 2u) << none;
        EXPECT_EQ(fills[1].pattern.GetStop(0).mColor, fxui::kAccent.WithAlpha(44)) << none;
        EXPECT_EQ(rec.Count(Op::DrawText), 0) << none;
        // The glass alone: three round rects, two fills and the rim.
        EXPECT_EQ(rec.calls.size(), 6u) << none;
    }
}

// OnFrame returns the area to redraw and is empty when nothing is dirty. Each focus change must
// cost exactly one frame covering the header's rectangle, after which repeated polls stay empty.
TEST_F(PanelsTest, HeaderRedrawsOncePerFocusChange) {
    auto* header = g->AttachControl(new fxui::FXPanelHeader(IRECT(814, 98, 1096, 566), ctx));
    header->SetIgnoreMouse(true);
    EXPECT_FALSE(g->OnFrame().Empty());  // the first poll always draws
    EXPECT_TRUE(g->OnFrame().Empty());
    for (int m : {3, 5, 11, -1}) {
        focus = m;
        EXPECT_EQ(g->OnFrame(), IRECT(814, 98, 1096, 566)) << m;
        EXPECT_EQ(g->LastFrameDraws(), 1);
        EXPECT_TRUE(g->OnFrame().Empty()) << m;
        EXPECT_TRUE(g->OnFrame().Empty()) << m;
    }
}

TEST_F(PanelsTest, LabelDrawsItsTextAndLetsTheMouseThrough) {
    // A label takes its rectangle, text, colour, size and horizontal alignment. It ignores the
    // mouse, and its whole drawing is one text call, centred vertically.
    fxui::FXLabel label(IRECT(30, 90, 300, 102), "EFFECTS  -  CLICK TO ADD", fxui::kTextMid, 10, EAlign::Near);
    EXPECT_TRUE(label.GetIgnoreMouse());
    DrawOnly(label);
    ASSERT_EQ(rec.calls.size(), 1u);
    const auto& t = rec.calls[0];
    EXPECT_EQ(t.op, Op::DrawText);
    EXPECT_EQ(t.str, "EFFECTS  -  CLICK TO ADD");
    EXPECT_EQ(t.rect, IRECT(30, 90, 300, 102));
    EXPECT_STREQ(t.text.mFont, "Poppins-SemiBold");
    EXPECT_FLOAT_EQ(t.text.mSize, 10);
    EXPECT_EQ(t.text.mFGColor, fxui::kTextMid);
    EXPECT_EQ(t.text.mAlign, EAlign::Near);
    EXPECT_EQ(t.text.mVAlign, EVAlign::Middle);
}

// The logo's halo is a single circle centred at (68, 34) with radius 52. It is filled with a
// radial fade from HARMONY's colour at alpha 60 to PHONE's colour at alpha 0.
TEST_F(PanelsTest, LogoDrawsHaloThreePiecesMakerLineAndSwash) {
    fxui::FXLogo logo(IRECT(28, 8, 240, 82));
    DrawOnly(logo);
    const IColor phone = fxui::moduleColour[0], harmony = fxui::moduleColour[5];
    const auto circles = rec.Of(Op::PathCircle);
    ASSERT_EQ(circles.size(), 1u);
    EXPECT_FLOAT_EQ(circles[0].a[0], 68);
    EXPECT_FLOAT_EQ(circles[0].a[1], 34);
    EXPECT_FLOAT_EQ(circles[0].a[2], 52);
    const auto fills = rec.Of(Op::PathFill);
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].pattern.GetStop(0).mColor, harmony.WithAlpha(60));
    EXPECT_EQ(fills[0].pattern.GetStop(1).mColor, phone.WithAlpha(0));

    struct Text {
        const char* str;
        float size;
        IColor colour;
        IRECT rect;
    };
    const auto texts = rec.Of(Op::DrawText);
    ASSERT_EQ(texts.size(), 11u);
    // Where "a" and "rvelo" start follows the font's advances (checked with
    // real metrics below); here their copies are taken from those starts.
    const float a = texts[7].rect.L, r = texts[8].rect.L;
    // Z and a each get three faint copies at sizes 47, 46 and 45 before the full one at 44. Each
    // larger copy moves 0.4 further left, so at size 47 Z starts at 28 - 3 * 0.4 = 26.8, and every
    // copy stays 40 wide. The maker line is drawn twice: first a HARMONY shadow 0.8 right and
    // down, then the pink text.
    const Text want[] = {
        {"Z", 47, phone.WithAlpha(26), {26.8f, 8, 66.8f, 60}},
        {"Z", 46, phone.WithAlpha(26), {27.2f, 8, 67.2f, 60}},
        {"Z", 45, phone.WithAlpha(26), {27.6f, 8, 67.6f, 60}},
        {"Z", 44, phone, {28, 8, 68, 60}},
        {"a", 47, harmony.WithAlpha(26), {a - 1.2f, 8, a + 38.8f, 60}},
        {"a", 46, harmony.WithAlpha(26), {a - 0.8f, 8, a + 39.2f, 60}},
        {"a", 45, harmony.WithAlpha(26), {a - 0.4f, 8, a + 39.6f, 60}},
        {"a", 44, harmony, {a, 8, a + 40, 60}},
        {"rvelo", 44, fxui::kTextBright, {r, 8, 228, 60}},
        {"by norvask", 17, harmony.WithAlpha(90), {62.8f, 50.8f, 248.8f, 82.8f}},
        {"by norvask", 17, IColor(255, 255, 222, 244), {62, 50, 248, 82}},
    };
    ASSERT_EQ(texts.size(), std::size(want));
    for (size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(texts[i].str, want[i].str) << i;
        EXPECT_FLOAT_EQ(texts[i].text.mSize, want[i].size) << i;
        EXPECT_EQ(texts[i].text.mFGColor, want[i].colour) << i;
        EXPECT_NEAR(texts[i].rect.L, want[i].rect.L, 1e-4) << i;
        EXPECT_NEAR(texts[i].rect.T, want[i].rect.T, 1e-4) << i;
        EXPECT_NEAR(texts[i].rect.R, want[i].rect.R, 1e-4) << i;
        EXPECT_NEAR(texts[i].rect.B, want[i].rect.B, 1e-4) << i;
        EXPECT_EQ(texts[i].text.mAlign, EAlign::Near);
        const bool maker = i >= 9;
        EXPECT_STREQ(texts[i].text.mFont, maker ? "Pacifico" : "Poppins-SemiBold") << i;
        EXPECT_FLOAT_EQ(texts[i].text.mAngle, maker ? -4 : 0) << i;
    }

    // The swash is one cubic curve from (64, 78) to (216, 72), stroked 1.4 thick with round caps
    // and joins. Its horizontal gradient fades in from transparent to alpha 200 by 35 percent of
    // the way, then shifts to HARMONY's colour.
    const auto moves = rec.Of(Op::PathMoveTo);
    const auto curves = rec.Of(Op::PathCubicBezierTo);
    ASSERT_EQ(moves.size(), 1u);
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_FLOAT_EQ(moves[0].a[0], 64);
    EXPECT_FLOAT_EQ(moves[0].a[1], 78);
    const float curve[6] = {108, 82, 168, 70, 216, 72};
    for (int i = 0; i < 6; ++i) EXPECT_FLOAT_EQ(curves[0].a[i], curve[i]) << i;
    const auto strokes = rec.Of(Op::PathStroke);
    ASSERT_EQ(strokes.size(), 1u);
    EXPECT_FLOAT_EQ(strokes[0].thickness, 1.4f);
    EXPECT_EQ(strokes[0].stroke.mCapOption, ELineCap::Round);
    EXPECT_EQ(strokes[0].stroke.mJoinOption, ELineJoin::Round);
    const IPattern& swash = strokes[0].pattern;
    EXPECT_FLOAT_EQ(swash.x1, 64);
    EXPECT_FLOAT_EQ(swash.y1, 75);
    EXPECT_FLOAT_EQ(swash.x2, 216);
    ASSERT_EQ(swash.NStops(), 3);
    EXPECT_EQ(swash.GetStop(0).mColor, phone.WithAlpha(0));
    EXPECT_EQ(swash.GetStop(1).mColor, phone.WithAlpha(200));
    EXPECT_FLOAT_EQ(swash.GetStop(1).mOffset, 0.35f);
    EXPECT_EQ(swash.GetStop(2).mColor, harmony.WithAlpha(200));
}

// The logo measured and placed with the window's renderer and the editor's font.
class LogoTest : public PanelsTest {
protected:
    // The font path is resolved from ZARVELO_FONTS_DIR at build time. If the font fails to load,
    // the assertion stops the test before any measurement is made.
    void SetUp() override {
        PanelsTest::SetUp();
        ASSERT_TRUE(renderer.LoadFont("Poppins-SemiBold", ZARVELO_FONTS_DIR "/Poppins-SemiBold.ttf"));
        // With the Cairo renderer as the recorder's metrics, the logo places its pieces using the
        // font's real advances instead of the recorder's own.
        rec.metrics = &renderer;
    }
    CairoBackend renderer;
    fxui::FXLogo logo{IRECT(28, 8, 240, 82)};
};

// Only the full-alpha SemiBold texts are kept: the main copy of each piece, without the glows or
// the maker line.
TEST_F(LogoTest, PiecesReadAsOneWordWithTheFontsSpacing) {
    DrawOnly(logo);
    // The main copy of each piece, in full colour; the glows behind are faint.
    std::vector<RecordingBackend::Call> pieces;
    for (const auto& t : rec.Of(Op::DrawText))
        if (t.text.mFGColor.A == 255 && std::string(t.text.mFont) == "Poppins-SemiBold") pieces.push_back(t);
    ASSERT_EQ(pieces.size(), 3u);
    EXPECT_EQ(pieces[0].str + pieces[1].str + pieces[2].str, "Zarvelo");
    IRECT ink[3];
    for (int i = 0; i < 3; ++i) ink[i] = renderer.TextInkBounds(pieces[i].text, pieces[i].str.c_str(), pieces[i].rect);

    // The word drawn as one run where the first piece is: the ink of the
    // text up to the end of each piece ends at that piece's last letter.
    const auto run = [&](const char* s) { return renderer.TextInkBounds(pieces[0].text, s, pieces[0].rect); };
    const IRECT word = run("Zarvelo");
    const float z = run("Z").R, za = run("Za").R;
    // za - ink[1].W() is where a's ink begins when the word is drawn as one run; subtracting z
    // gives the gap after Z in that run. The drawn pieces must reproduce that gap within 0.25.
    EXPECT_NEAR(ink[1].L - ink[0].R, za - ink[1].W() - z, 0.25f);
    EXPECT_NEAR(ink[2].L - ink[1].R, word.R - ink[2].W() - za, 0.25f);
    EXPECT_NEAR(ink[2].R - ink[0].L, word.W(), 0.25f);
}

// The halo spans x 16 to 120 and y -18 to 86. Its top lies above the 8 passed to the constructor,
// so for these checks to hold, the rectangle the logo reports must reach beyond the one it was
// given.
TEST_F(LogoTest, HaloFadesOutInsideTheLogosRect) {
    DrawOnly(logo);
    const auto circles = rec.Of(Op::PathCircle);
    const auto fills = rec.Of(Op::PathFill);
    ASSERT_EQ(circles.size(), 1u);
    ASSERT_EQ(fills.size(), 1u);
    const float cx = circles[0].a[0], cy = circles[0].a[1], r = circles[0].a[2];
    // Nothing cuts the circle: the gradient has faded to nothing at its edge.
    const IRECT box = logo.GetRECT();
    EXPECT_LE(box.L, cx - r);
    EXPECT_LE(box.T, cy - r);
    EXPECT_GE(box.R, cx + r);
    EXPECT_GE(box.B, cy + r);
    const IPattern& halo = fills[0].pattern;
    EXPECT_EQ(halo.mType, EPatternType::Radial);
    EXPECT_FLOAT_EQ(halo.x1, cx);
    EXPECT_FLOAT_EQ(halo.y1, cy);
    EXPECT_FLOAT_EQ(halo.r, r);
    ASSERT_EQ(halo.NStops(), 2);
    EXPECT_FLOAT_EQ(halo.GetStop(0).mOffset, 0);
    EXPECT_FLOAT_EQ(halo.GetStop(1).mOffset, 1);
    EXPECT_EQ(halo.GetStop(1).mColor.A, 0);
}

TEST_F(PanelsTest, GripLinesBrightenWhileThePointerIsOver) {
    // The grip is built with the whole window's rectangle and a size of 22. AttachCornerResizer
    // then moves it to the window's corner.
    auto* grip = new fxui::FXResizer(IRECT(0, 0, 1120, 720), 22);
    g->AttachCornerResizer(grip, EUIResizerMode::Scale, false);
    EXPECT_EQ(grip->GetRECT(), IRECT(1099, 699, 1119, 719));
    struct Case {
        float x, y;
        int alpha;
    };
    // Each case pairs a pointer position with the alpha the lines should have. 1098 lies just left
    // of the grip and (1119, 719) is its far corner, and both read as outside (alpha 70), while
    // (1099, 699) counts as inside (alpha 160). So the grip includes its left and top edges but
    // not its right and bottom.
    const Case cases[] = {{500, 500, 70}, {1110, 710, 160}, {1098, 710, 70}, {1099, 699, 160}, {1119, 719, 70}};
    for (const Case& c : cases) {
        Hover(c.x, c.y);
        DrawOnly(*grip);
        const auto lines = rec.Of(Op::DrawLine);
        ASSERT_EQ(lines.size(), 3u);
        // Each line runs diagonally from (1119 - d, 716) to (1116, 719 - d); for d = 6 that is
        // (1113, 716) to (1116, 713).
        const float d[3] = {6, 10, 14};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(lines[i].color, fxui::kWhite.WithAlpha(c.alpha)) << c.x << "," << c.y;
            EXPECT_FLOAT_EQ(lines[i].a[0], 1119 - d[i]);
            EXPECT_FLOAT_EQ(lines[i].a[1], 716);
            EXPECT_FLOAT_EQ(lines[i].a[2], 1116);
            EXPECT_FLOAT_EQ(lines[i].a[3], 719 - d[i]);
            EXPECT_FLOAT_EQ(lines[i].thickness, 1);
        }
    }
}

} // namespace
} // namespace uitest
