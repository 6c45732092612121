/*
 * Keeps one line of text as UTF-8 bytes, with a caret and an anchor whose span is the selection.
 * It edits that text from key presses and mouse presses, and draws it with the selection, the text
 * and the caret. Open fills in the state and asks for keyboard focus. The key and mouse handlers
 * change mStr, mCaret and mAnchor through insert, eraseSelection and moveTo, which keep both
 * offsets on byte positions inside the text. textLeft runs before every drawing and hit test and
 * also updates mScroll. Commit and Cancel both end in close, which gives focus back.
 */
#include "ITextEntryControl.h"

#include <algorithm>

#include "IGraphics.h"

namespace iplug::igraphics {

namespace {
// True for a UTF-8 trailing byte (10xxxxxx); prevChar and nextChar skip these bytes so an offset
// never lands inside a character.
bool continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// Appends c as UTF-8; false for what is no character (surrogates, beyond
// U+10FFFF).
bool appendUtf8(std::string& out, char32_t c) {
    // Example: U+00E9 takes the second branch and becomes 0xC3 0xA9, the top bits after the 0xC0
    // lead and the low six bits after 0x80.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Surrogate code points are rejected here, so insert drops them without touching the text.
        if (c >= 0xD800 && c < 0xE000) return false;
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x110000) {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        return false;
    }
    return true;
}

// Control+A as the window may deliver it: the letter with Control, or the
// control character itself.
bool isSelectAll(const IKeyPress& key) {
    // Checked before the switch in OnKeyDown, so code 1 is never inserted as text.
    return key.utf32 == 0x01 || (key.C && (key.utf32 == U'a' || key.utf32 == U'A'));
}
} // namespace

// Not dirty until Open, which replaces the empty rectangle with the field's bounds.
ITextEntryControl::ITextEntryControl() : IControl(IRECT()) { mDirty = false; }
ITextEntryControl::~ITextEntryControl() = default;

void ITextEntryControl::Open(IControl& caller, const IText& text, const IRECT& bounds, const char* str, int valIdx) {
    // Reopening while open drops the old text without calling its caller.
    if (IsOpen()) close();
    mCaller = &caller;
    mStyle = text;
    mRECT = bounds;
    mStr = str ? str : "";
    mValIdx = valIdx;
    // Anchor 0 and the caret at the end select the whole text, so the first typed character
    // replaces it.
    mAnchor = 0;
    mCaret = static_cast<int>(mStr.size());
    mScroll = 0;
    mDirty = true;
    if (mGraphics && mGraphics->mKeyboardFocusFunc) mGraphics->mKeyboardFocusFunc(true);
}

void ITextEntryControl::close() {
    mCaller = nullptr;
    mDirty = true;
    if (mGraphics && mGraphics->mKeyboardFocusFunc) mGraphics->mKeyboardFocusFunc(false);
}

void ITextEntryControl::Commit() {
    if (!IsOpen()) return;
    // close nulls mCaller, so the pointer is kept first. The text is copied so the string handed
    // to the caller stays valid even if the call reopens the field with new text.
    IControl* caller = mCaller;
    const std::string text = mStr;
    close();
    // Last: the caller may open another field from here.
    caller->OnTextEntryCompletion(text.c_str(), mValIdx);
}

void ITextEntryControl::Cancel() {
    if (IsOpen()) close();
}

// Steps back over trailing bytes to the first byte of the previous character; 0 at or before the
// start.
int ITextEntryControl::prevChar(int pos) const {
    if (pos <= 0) return 0;
    --pos;
    while (pos > 0 && continuation(mStr[static_cast<size_t>(pos)])) --pos;
    return pos;
}

// Example: in "aé" (bytes 61 C3 A9), nextChar(1) moves to 2, sees a trailing byte and stops at 3,
// the end.
int ITextEntryControl::nextChar(int pos) const {
    const int n = static_cast<int>(mStr.size());
    if (pos >= n) return n;
    ++pos;
    while (pos < n && continuation(mStr[static_cast<size_t>(pos)])) ++pos;
    return pos;
}

void ITextEntryControl::moveTo(int pos) {
    // Giving both offsets the same clamped value also clears any selection.
    mCaret = mAnchor = std::clamp(pos, 0, static_cast<int>(mStr.size()));
    mDirty = true;
}

void ITextEntryControl::eraseSelection() {
    const int a = GetSelectionStart(), b = GetSelectionEnd();
    // With no selection a equals b and nothing is erased, but the caret is still clamped and the
    // field redrawn.
    mStr.erase(static_cast<size_t>(a), static_cast<size_t>(b - a));
    moveTo(a);
}

void ITextEntryControl::insert(char32_t c) {
    std::string bytes;
    // An invalid code point leaves both the selection and the text as they were.
    if (!appendUtf8(bytes, c)) return;
    // Erasing first moves the caret to the start of the selection, which is where the new bytes
    // go.
    eraseSelection();
    mStr.insert(static_cast<size_t>(mCaret), bytes);
    moveTo(mCaret + static_cast<int>(bytes.size()));
}

bool ITextEntryControl::OnKeyDown(float, float, const IKeyPress& key) {
    if (!IsOpen()) return false;
    if (isSelectAll(key)) {
        mAnchor = 0;
        mCaret = static_cast<int>(mStr.size());
        mDirty = true;
        return true;
    }
    switch (key.VK) {
    case kVK_RETURN: Commit(); return true;
    case kVK_ESCAPE: Cancel(); return true;
    case kVK_BACK:
        // Without a selection the anchor is pulled one character back, so erasing the selection
        // deletes that character; at offset 0 the range is empty and nothing changes.
        if (!hasSelection()) mAnchor = prevChar(mCaret);
        eraseSelection();
        return true;
    case kVK_DELETE:
        if (!hasSelection()) mAnchor = nextChar(mCaret);
        eraseSelection();
        return true;
    // With a selection, Left and Right collapse it to its near or far edge instead of moving a
    // character.
    case kVK_LEFT: moveTo(hasSelection() ? GetSelectionStart() : prevChar(mCaret)); return true;
    case kVK_RIGHT: moveTo(hasSelection() ? GetSelectionEnd() : nextChar(mCaret)); return true;
    case kVK_HOME: moveTo(0); return true;
    case kVK_END: moveTo(static_cast<int>(mStr.size())); return true;
    default: break;
    }
    // Printable characters only; other keys with Control are commands the
    // field does not have.
    if (key.utf32 >= 0x20 && key.utf32 != 0x7F && !key.C) insert(key.utf32);
    // Every key is reported as handled while the field is open, so none reach other controls.
    return true;
}

float ITextEntryControl::width(const std::string& s) const {
    // Without a graphics context every width is 0, so the text always counts as fitting.
    return mGraphics ? mGraphics->MeasureText(mStyle, s.c_str()) : 0.f;
}

float ITextEntryControl::textLeft() {
    const float l = mRECT.L + mLook.padding, r = mRECT.R - mLook.padding;
    const float w = width(mStr);
    // Text that fits is placed by the style's alignment, and mScroll is reset.
    if (w <= r - l) {
        mScroll = 0;
        switch (mStyle.mAlign) {
        case EAlign::Near: return l;
        case EAlign::Far: return r - w;
        default: return 0.5f * (l + r - w);
        }
    }
    // Example: inner width 100, text 300 wide, caret at 250, mScroll 0. The first clamp raises
    // mScroll to 150, and the second allows up to 200. The text then starts 150 left of l, and the
    // caret sits at the right edge.
    const float caret = width(mStr.substr(0, static_cast<size_t>(mCaret)));
    mScroll = std::clamp(mScroll, caret - (r - l), caret);
    mScroll = std::clamp(mScroll, 0.f, w - (r - l));
    return l - mScroll;
}

void ITextEntryControl::OnMouseDown(float x, float, const IMouseMod&) {
    if (!IsOpen()) return;
    // The caret goes to the character boundary nearest the press.
    const float left = textLeft();
    // Each boundary from 0 through the end of the text is measured from the start. On equal
    // distances the earlier boundary wins.
    int best = 0;
    float bestDist = 1e30f;
    for (int pos = 0;; pos = nextChar(pos)) {
        const float d = std::abs(left + width(mStr.substr(0, static_cast<size_t>(pos))) - x);
        if (d < bestDist) bestDist = d, best = pos;
        if (pos >= static_cast<int>(mStr.size())) break;
    }
    moveTo(best);
}

void ITextEntryControl::Draw(IGraphics& g) {
    const IRECT& r = mRECT;
    g.PathRoundRect(r, mLook.radius);
    g.PathFill(mStyle.mTextEntryBGColor);
    if (mLook.borderWidth > 0) {
        g.PathRoundRect(r.GetPadded(-0.5f * mLook.borderWidth), mLook.radius);
        g.PathStroke(mLook.border, mLook.borderWidth);
    }
    // Computed once and shared by the selection, text and caret so that they line up; this call
    // also updates mScroll.
    const float left = textLeft();
    const float x0 = left + width(mStr.substr(0, static_cast<size_t>(GetSelectionStart())));
    const float x1 = left + width(mStr.substr(0, static_cast<size_t>(GetSelectionEnd())));
    // The selection and caret span the font size, centred vertically in the field.
    const float top = r.MH() - 0.5f * mStyle.mSize, bottom = r.MH() + 0.5f * mStyle.mSize;
    if (hasSelection()) g.FillRect(mLook.selection, IRECT(x0, top, x1, bottom));
    IText text = mStyle;
    text.mFGColor = mStyle.mTextEntryFGColor;
    text.mAlign = EAlign::Near;
    text.mVAlign = EVAlign::Middle;
    text.mAngle = 0;
    // The rectangle is exactly as wide as the text plus one unit and starts at left, so Near
    // alignment places the text where the selection and caret were measured, even when it is
    // scrolled.
    g.DrawText(text, mStr.c_str(), IRECT(left, r.T, left + width(mStr) + 1, r.B));
    const float caret = left + width(mStr.substr(0, static_cast<size_t>(mCaret)));
    g.DrawLine(mStyle.mTextEntryFGColor, caret, top, caret, bottom, nullptr, mLook.caretWidth);
}

} // namespace iplug::igraphics
