// The drawing context's ellipsis option, measured with the editor's fonts
// through the renderer: what reaches the back end fits the box, ends in "…",
// is the longest such start of the text cut between UTF-8 characters, and a
// text that fits (or is drawn without the option) is left as it is.
#include <gtest/gtest.h>

#include <string>

#include "AllocCounter.h"
#include "Shortened.h"
#include "igraphics/CairoBackend.h"
#include "igraphics/IGraphics.h"
#include "igraphics/RecordingBackend.h"

namespace {

using namespace iplug::igraphics;
using Op = RecordingBackend::Op;

using testtext::kEllipsis;
const std::string kFonts = ZARVELO_FONTS_DIR;

bool EndsWith(const std::string& s, const std::string& end) {
    return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}
bool CharStart(const std::string& s, size_t at) {
    return at >= s.size() || (static_cast<unsigned char>(s[at]) & 0xC0) != 0x80;
}

class TextFitTest : public ::testing::Test {
protected:
    void SetUp() override {
        rec.metrics = &cairo;
        g.SetBackend(&rec);
        for (const char* f : {"Poppins-Medium", "Poppins-SemiBold", "DMMono-Medium", "Pacifico-Regular"})
            ASSERT_TRUE(g.LoadFont(f, (kFonts + "/" + f + ".ttf").c_str())) << f;
    }
    float Width(const IText& t, const std::string& s) { return cairo.MeasureText(t, s.c_str()); }
    // What one DrawText hands the back end; "(none)" when nothing.
    std::string Drawn(const IText& t, const std::string& s, const IRECT& r) {
        rec.Reset();
        g.DrawText(t, s.c_str(), r);
        const auto texts = rec.Of(Op::DrawText);
        if (texts.empty()) return "(none)";
        EXPECT_EQ(texts.size(), 1u);
        EXPECT_EQ(texts[0].rect, r);
        return texts[0].str;
    }
    // Everything the option promises of what it drew for s in a box w wide.
    void ExpectFitted(const IText& t, const std::string& s, float w) {
        const std::string d = Drawn(t, s, IRECT(10, 10, 10 + w, 30));
        const std::string why = "\"" + s + "\" in " + std::to_string(w);
        if (Width(t, s) <= w) {
            EXPECT_EQ(d, s) << why;
            return;
        }
        if (Width(t, kEllipsis) > w) {
            EXPECT_EQ(d, "(none)") << why;
            return;
        }
        ASSERT_TRUE(EndsWith(d, kEllipsis)) << why << ": " << d;
        const std::string head = d.substr(0, d.size() - kEllipsis.size());
        EXPECT_LE(Width(t, d), w) << why;
        EXPECT_EQ(s.compare(0, head.size(), head), 0) << why << ": " << d;
        EXPECT_TRUE(CharStart(s, head.size())) << why << ": " << d;
        EXPECT_TRUE(head.empty() || head.back() != ' ') << why << ": " << d;
        // Longest: the next character (after any blanks dropped) no longer fits.
        size_t next = head.size();
        while (next < s.size() && s[next] == ' ') ++next;
        do ++next;
        while (!CharStart(s, next));
        EXPECT_GT(Width(t, s.substr(0, next) + kEllipsis), w) << why << ": " << d;
    }

    IGraphics g{nullptr, 400, 300, 45};
    RecordingBackend rec;
    CairoBackend cairo;
};

TEST_F(TextFitTest, ATextWiderThanItsBoxEndsInAnEllipsisAtACharacterBoundaryInEveryFace) {
    const struct {
        const char* font;
        float size;
        std::string str;
    } cases[] = {
        {"Poppins-Medium", 9, "Muffled, deep, behind a wall"},
        {"Poppins-SemiBold", 13.5f, "Ça c'est très élégant, naïve façade"},  // two-byte letters
        {"Poppins-SemiBold", 13.5f, "Вечерняя запись — 日本語 🎤 take"},     // two to four bytes, mostly not in the face
        {"DMMono-Medium", 10, "-12.5 dB \xE2\x80\xA2 440 Hz"},
        {"Pacifico-Regular", 17, "by norvask"},
    };
    for (const auto& c : cases) {
        const IText t = IText(c.size, IColor(255, 255, 255, 255), c.font, EAlign::Near).WithEllipsis();
        const float full = Width(t, c.str);
        ASSERT_GT(full, 20.f) << c.font;
        // Every box from none to a little wider than the text, in half units.
        for (float w = 0; w <= full + 2; w += 0.5f) ExpectFitted(t, c.str, w);
        ExpectFitted(t, c.str, full);  // exactly as wide: drawn whole
    }
}

TEST_F(TextFitTest, TheOptionChangesOnlyWhatIsTooWideAndKeepsTheStyleBoxAndTurn) {
    const IText plain(12, IColor(255, 10, 20, 30), "Poppins-Medium", EAlign::Center);
    const IText fitted = plain.WithEllipsis();
    const std::string s = "Vocal reverb that ducks while you sing";
    const IRECT box(20, 40, 120, 60);
    EXPECT_FALSE(plain.mEllipsis);
    EXPECT_EQ(Drawn(plain, s, box), s);  // off: runs past the box as before
    EXPECT_EQ(Drawn(fitted, "Vocal", box), "Vocal");
    const std::string cut = Drawn(fitted, s, box);
    EXPECT_TRUE(EndsWith(cut, kEllipsis));
    EXPECT_LE(Width(fitted, cut), box.W());
    const auto call = rec.Of(Op::DrawText)[0];
    EXPECT_EQ(call.text.mFGColor, plain.mFGColor);
    EXPECT_STREQ(call.text.mFont, plain.mFont);
    EXPECT_FLOAT_EQ(call.text.mSize, plain.mSize);
    // A turned text is measured along its baseline: its turned box is as wide.
    IText turned = fitted;
    turned.mAngle = 90;
    EXPECT_EQ(Drawn(turned, s, box), cut);
    // Boxes with no room, or none at all, draw nothing; neither does an empty text.
    for (const IRECT& r : {IRECT(20, 40, 20, 60), IRECT(20, 40, 10, 60), IRECT(20, 40, 21, 60)})
        EXPECT_EQ(Drawn(fitted, s, r), "(none)") << r.W();
    EXPECT_EQ(Drawn(fitted, "", box), "(none)");
}

TEST_F(TextFitTest, AVeryLongTextIsShortenedFromItsStart) {
    const IText t = IText(10, IColor(), "DMMono-Medium", EAlign::Near).WithEllipsis();
    std::string s;
    for (int i = 0; i < 400; ++i) s += "é-";
    // Wide enough for far more than the bytes a shortened text is built from.
    const std::string d = Drawn(t, s, IRECT(0, 0, Width(t, s) - 1, 20));
    ASSERT_TRUE(EndsWith(d, kEllipsis));
    EXPECT_EQ(s.compare(0, d.size() - kEllipsis.size(), d, 0, d.size() - kEllipsis.size()), 0);
    EXPECT_TRUE(CharStart(s, d.size() - kEllipsis.size()));
    EXPECT_GT(d.size(), 400u);
}

// Shortening builds the text on the stack: drawn straight into the renderer,
// nothing is allocated.
TEST_F(TextFitTest, ShorteningAllocatesNothing) {
    cairo.SetSurfaceSize(200, 40);
    g.SetBackend(&cairo);
    const IText t = IText(9, IColor(255, 255, 255, 255), "Poppins-Medium", EAlign::Near).WithEllipsis();
    g.DrawText(t, "Removes harsh, nasal, boxy ringing", IRECT(0, 0, 87, 20));  // the face's first use
    alloc_hook::CountingScope count;
    for (int i = 0; i < 5; ++i) g.DrawText(t, "Removes harsh, nasal, boxy ringing", IRECT(0, 0, 87, 20));
    EXPECT_EQ(count.allocations(), 0u);
}

} // namespace
