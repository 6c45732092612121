// The kit's drawn one-line text field, driven through the drawing context's
// key and mouse events: pre-filled and selected, UTF-8 typing and editing,
// commit by Enter or an outside press, cancel by Escape, keyboard focus, its
// look in the text style's entry colours, and closing with the editor.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "igraphics/IGraphics.h"
#include "igraphics/IPopupMenu.h"
#include "igraphics/ITextEntryControl.h"
#include "igraphics/RecordingBackend.h"

namespace {

using namespace iplug::igraphics;
using Op = RecordingBackend::Op;

class Caller final : public IControl {
public:
    explicit Caller(const IRECT& r) : IControl(r) {}
    void Draw(IGraphics&) override {}
    void OnMouseDown(float, float, const IMouseMod&) override { ++presses; }
    void OnTextEntryCompletion(const char* str, int valIdx) override {
        // A null string is recorded as "(null)" so it is visible in the list.
        texts.push_back(str ? str : "(null)");
        lastValIdx = valIdx;
        if (calls) ++*calls;
    }
    // A menu pick opens a field, as a name prompt behind a menu item does.
    void OnPopupMenuSelection(IPopupMenu* menu, int) override {
        // Only a real pick opens the field, which happens from inside the menu callback, with
        // valIdx 0.
        if (menu) GetUI()->CreateTextEntry(*this, IText(12, IColor()), IRECT(10, 10, 200, 30), "from menu", 0);
    }
    std::vector<std::string> texts;
    int lastValIdx = -1;
    int presses = 0;
    // Owned by the test, so it can still be read after the control is deleted.
    int* calls = nullptr;
};

// The one control covers the whole window, so any press outside the field lands on it.
class TextEntryTest : public ::testing::Test {
protected:
    void SetUp() override {
        g = std::make_unique<IGraphics>(nullptr, 400, 300, 45);
        g->SetBackend(&rec);
        g->mKeyboardFocusFunc = [this](bool on) { focus.push_back(on); };
        caller = static_cast<Caller*>(g->AttachControl(new Caller(IRECT(0, 0, 400, 300))));
    }
    // The context goes first: closing an open menu or field reports to the
    // focus record and must not outlive the menus it shows.
    void TearDown() override { g.reset(); }
    ITextEntryControl& te() { return *g->GetTextEntryControl(); }
    // Every field opens with the same style, the rectangle 100..300 x 100..130 and valIdx 7, which
    // comes back on commit.
    void Open(const char* str) { g->CreateTextEntry(*caller, style, field, str, 7); }
    void Key(int vk, char32_t c = 0, bool ctrl = false) {
        IKeyPress k;
        k.VK = vk;
        k.utf32 = c;
        k.C = ctrl;
        // While the field is open it must report every key as handled.
        EXPECT_TRUE(g->OnKeyDown(0, 0, k));
    }
    void Type(const std::u32string& s) {
        // Each code point is sent as a key press with no virtual key.
        for (char32_t c : s) Key(kVK_NONE, c);
    }

    RecordingBackend rec;
    std::unique_ptr<IGraphics> g;
    Caller* caller = nullptr;
    std::vector<bool> focus;
    // The last two colours are the entry background and foreground that the drawing test reads
    // back as mTextEntryBGColor and mTextEntryFGColor.
    const IText style{13, IColor(255, 242, 244, 255), "Poppins-SemiBold", EAlign::Center, EVAlign::Middle, 0,
                      IColor(255, 18, 20, 36), IColor(255, 240, 241, 250)};
    const IRECT field{100, 100, 300, 130};
};

TEST_F(TextEntryTest, OpensPreFilledAndSelectedTypingReplacesAndEnterCommits) {
    Open("My Preset");
    ASSERT_TRUE(g->IsTextEntryOpen());
    EXPECT_EQ(te().GetText(), "My Preset");
    EXPECT_EQ(te().GetSelectionStart(), 0);
    // The whole text starts selected; the offsets count bytes, 9 for "My Preset".
    EXPECT_EQ(te().GetSelectionEnd(), 9);
    EXPECT_EQ(focus, std::vector<bool>{true});
    Type(U"Take 2");
    EXPECT_EQ(te().GetText(), "Take 2");
    // Typing alone reports nothing; only Enter commits.
    EXPECT_TRUE(caller->texts.empty());
    Key(kVK_RETURN);
    EXPECT_FALSE(g->IsTextEntryOpen());
    EXPECT_EQ(caller->texts, std::vector<std::string>{"Take 2"});
    EXPECT_EQ(caller->lastValIdx, 7);
    EXPECT_EQ(focus, (std::vector<bool>{true, false}));
}

TEST_F(TextEntryTest, EditingKeysTable) {
    struct Case {
        const char* start;
        std::vector<IKeyPress> keys;
        const char* text;
        int caret;
    };
    auto vk = [](int v) { IKeyPress k; k.VK = v; return k; };
    auto ch = [](char32_t c) { IKeyPress k; k.utf32 = c; return k; };
    auto ctrl = [](char32_t c) { IKeyPress k; k.utf32 = c; k.C = true; return k; };
    // Caret offsets are in UTF-8 bytes: three code points of 2, 3 and 4 bytes give 9, and
    // Backspace removes the whole last 4-byte character, leaving 5. Left and Right step over whole
    // characters. Control+A, as a letter or as 0x01, selects all so "z" replaces it. Control+C,
    // 0x08 and 0x7F insert nothing, a surrogate and a value past 0x10FFFF are not characters, and
    // Tab and Up leave the text unchanged.
    const Case cases[] = {
        {"abc", {vk(kVK_END), vk(kVK_LEFT), vk(kVK_BACK)}, "ac", 1},
        {"abc", {vk(kVK_HOME), vk(kVK_DELETE)}, "bc", 0},
        {"abc", {vk(kVK_HOME), vk(kVK_BACK), vk(kVK_END), vk(kVK_DELETE)}, "abc", 3},
        {"abc", {vk(kVK_RIGHT), ch(U'x')}, "abcx", 4},  // Right leaves the selection at its end
        {"abc", {vk(kVK_LEFT), ch(U'x')}, "xabc", 1},   // Left at its start
        {"abc", {vk(kVK_BACK)}, "", 0},                  // the whole selection goes
        {"", {ch(0xE9), ch(0x20AC), ch(0x1F3A4)}, "\xC3\xA9\xE2\x82\xAC\xF0\x9F\x8E\xA4", 9},
        {"", {ch(0xE9), ch(0x20AC), ch(0x1F3A4), vk(kVK_BACK)}, "\xC3\xA9\xE2\x82\xAC", 5},
        {"\xC3\xA9\xE2\x82\xAC", {vk(kVK_END), vk(kVK_LEFT), vk(kVK_LEFT), vk(kVK_RIGHT)}, "\xC3\xA9\xE2\x82\xAC", 2},
        {"\xC3\xA9\xE2\x82\xAC", {vk(kVK_HOME), vk(kVK_DELETE)}, "\xE2\x82\xAC", 0},
        {"ab", {vk(kVK_END), ctrl(U'a'), ch(U'z')}, "z", 1},        // Control+A as a letter
        {"ab", {vk(kVK_END), ch(0x01), ch(U'z')}, "z", 1},          // and as its control character
        {"ab", {vk(kVK_END), ctrl(U'c'), ch(0x08), ch(0x7F)}, "ab", 2},  // no text from these
        {"ab", {vk(kVK_END), ch(0xD800), ch(0x110000)}, "ab", 2},   // no character
        {"ab", {vk(kVK_END), vk(kVK_TAB), vk(kVK_UP)}, "ab", 2},
    };
    for (const Case& c : cases) {
        Open(c.start);
        for (const IKeyPress& k : c.keys) EXPECT_TRUE(g->OnKeyDown(0, 0, k));
        EXPECT_EQ(te().GetText(), c.text) << c.start;
        EXPECT_EQ(te().GetCaret(), c.caret) << c.start;
        EXPECT_EQ(te().GetSelectionStart(), te().GetSelectionEnd()) << c.start;
        // Closes the field without a completion, so the whole table ends with no reports.
        g->CancelPopups();
    }
    EXPECT_TRUE(caller->texts.empty());
}

TEST_F(TextEntryTest, EscapeCancelsWithoutACallAndGivesTheFocusBack) {
    Open("abc");
    Type(U"xyz");
    Key(kVK_ESCAPE);
    EXPECT_FALSE(g->IsTextEntryOpen());
    EXPECT_TRUE(caller->texts.empty());
    EXPECT_EQ(focus, (std::vector<bool>{true, false}));
    // Keys go to the editor again.
    IKeyPress k;
    k.VK = kVK_RETURN;
    // Once the field is closed, the context no longer reports Return as handled.
    EXPECT_FALSE(g->OnKeyDown(50, 50, k));
}

TEST_F(TextEntryTest, APressOutsideCommitsAndGoesOnAPressInsidePlacesTheCaret) {
    Open("abcdef");
    // Centred text 6 x 0.6 x 13 = 46.8 wide: it starts at 176.6; after "ab" is 192.2.
    g->OnMouseDown(192, 115, IMouseMod{true}, 1);
    g->OnMouseUp(192, 115, IMouseMod{true});
    EXPECT_TRUE(g->IsTextEntryOpen());
    // The press inside the field moves the caret between "b" and "c" and does not reach the
    // control underneath.
    EXPECT_EQ(te().GetCaret(), 2);
    EXPECT_EQ(caller->presses, 0);
    Type(U"X");
    // An outside press commits the edited text and, unlike a menu dismissal, still reaches the
    // control under it.
    g->OnMouseDown(20, 20, IMouseMod{true}, 2);
    EXPECT_FALSE(g->IsTextEntryOpen());
    EXPECT_EQ(caller->texts, std::vector<std::string>{"abXcdef"});
    EXPECT_EQ(caller->presses, 1);
    EXPECT_EQ(focus, (std::vector<bool>{true, false}));
}

TEST_F(TextEntryTest, DrawnInTheStylesEntryColoursWithTheCaretAfterTheText) {
    // Only the border is set; the selection colour keeps its default, which is what the selection
    // fill is compared with.
    ITextEntryControl::Style look;
    look.border = IColor(255, 1, 2, 3);
    te().SetStyle(look);
    Open("abc");
    // End clears the opening selection, so this frame draws no selection rectangle.
    Key(kVK_END);
    rec.Reset();
    g->OnFrame();
    const auto fills = rec.Of(Op::PathFill);
    // One background fill in the entry background colour and one border stroke.
    ASSERT_EQ(fills.size(), 1u);
    EXPECT_EQ(fills[0].pattern.GetColor(), style.mTextEntryBGColor);
    ASSERT_EQ(rec.Count(Op::PathStroke), 1);
    EXPECT_EQ(rec.Of(Op::PathStroke)[0].pattern.GetColor(), look.border);
    const auto texts = rec.Of(Op::DrawText);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].str, "abc");
    EXPECT_EQ(texts[0].text.mFGColor, style.mTextEntryFGColor);
    EXPECT_STREQ(texts[0].text.mFont, "Poppins-SemiBold");
    EXPECT_FLOAT_EQ(texts[0].text.mSize, 13.f);
    // Centred: 3 x 0.6 x 13 = 23.4 wide, from 188.3 to 211.7; no selection drawn.
    EXPECT_NEAR(texts[0].rect.L, 188.3f, 1e-3);
    EXPECT_EQ(rec.Count(Op::FillRect), 0);
    const auto lines = rec.Of(Op::DrawLine);
    ASSERT_EQ(lines.size(), 1u);
    // The caret is a single line at the text's right end, drawn in the entry foreground colour.
    EXPECT_NEAR(lines[0].a[0], 211.7f, 1e-3);
    EXPECT_EQ(lines[0].color, style.mTextEntryFGColor);
    // The opening selection is drawn behind the text.
    Open("abc");
    rec.Reset();
    g->OnFrame();
    ASSERT_EQ(rec.Count(Op::FillRect), 1);
    EXPECT_EQ(rec.Of(Op::FillRect)[0].color, look.selection);
}

TEST_F(TextEntryTest, ATextWiderThanTheFieldKeepsTheCaretInside) {
    // Sixty "w"s are wider than the 200-pixel field; the caret stays between its left and right
    // edges both at the end (first pass) and at the start (second pass).
    Open(std::string(60, 'w').c_str());
    for (int home : {0, 1}) {
        Key(home ? kVK_HOME : kVK_END);
        rec.Reset();
        g->OnFrame();
        const auto lines = rec.Of(Op::DrawLine);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_GE(lines[0].a[0], field.L);
        EXPECT_LE(lines[0].a[0], field.R);
    }
}

TEST_F(TextEntryTest, AFieldOpenedFromAMenuPickKeepsTheFocus) {
    IPopupMenu menu;
    // Down highlights this only row and Return picks it, which makes the callback open the field.
    menu.AddItem("Save...", 0, -2);
    g->CreatePopupMenu(*caller, menu, IRECT(10, 10, 100, 30));
    IKeyPress k;
    k.VK = kVK_DOWN;
    g->OnKeyDown(0, 0, k);
    k.VK = kVK_RETURN;
    g->OnKeyDown(0, 0, k);
    EXPECT_FALSE(g->IsPopupMenuOpen());
    ASSERT_TRUE(g->IsTextEntryOpen());
    EXPECT_EQ(te().GetText(), "from menu");
    // The menu takes the focus and gives it back on closing, then the field takes it again and
    // keeps it.
    EXPECT_EQ(focus, (std::vector<bool>{true, false, true}));
}

TEST_F(TextEntryTest, ClosingTheEditorWhileOpenCallsNobody) {
    int calls = 0;
    caller->calls = &calls;
    Open("abc");
    // Removing the controls closes the open field without a completion.
    g->RemoveAllControls();
    EXPECT_FALSE(g->IsTextEntryOpen());
    caller = static_cast<Caller*>(g->AttachControl(new Caller(IRECT(0, 0, 400, 300))));
    caller->calls = &calls;
    Open("abc");
    // Destroying the context with the field open reports nothing either, while each of the two
    // closings still gives the focus back.
    g.reset();
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(focus, (std::vector<bool>{true, false, true, false}));
}

} // namespace
