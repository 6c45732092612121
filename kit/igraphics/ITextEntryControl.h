// The one-line text field the kit draws inside the editor's window when a
// control asks for one: Enter or a click outside commits (the control's
// OnTextEntryCompletion gets the text), Escape cancels without a call.
//
// It opens with its whole text selected, so typing replaces it. Typing
// inserts UTF-8 at the caret (replacing a selection); Backspace and Delete
// remove the selection or one character; Left, Right, Home and End move the
// caret; Control+A selects everything; a press inside places the caret. The
// field is drawn in the text style's entry colours and keeps the caret in
// view when the text is wider than the field. Keyboard focus
// (IGraphics::mKeyboardFocusFunc) is asked for while the field is open and
// given back when it closes, however it closes.
#pragma once

#include <algorithm>
#include <string>

#include "IControl.h"

namespace iplug::igraphics {

class ITextEntryControl : public IControl {
public:
    // What the text style does not give: the kit knows no palette.
    struct Style {
        IColor border{255, 120, 110, 255};
        IColor selection{90, 120, 110, 255};
        float borderWidth = 1;
        float radius = 4;
        // Room between the field's sides and its text.
        float padding = 6;
        float caretWidth = 1.2f;
    };

    ITextEntryControl();
    ~ITextEntryControl() override;

    void SetStyle(const Style& style) { mLook = style; }
    const Style& GetStyle() const { return mLook; }

    void Open(IControl& caller, const IText& text, const IRECT& bounds, const char* str, int valIdx);
    // Commits the text to the caller and closes.
    void Commit();
    // Closes without calling the caller.
    void Cancel();
    bool IsOpen() const { return mCaller != nullptr; }
    const std::string& GetText() const { return mStr; }
    // Byte offsets into the text: the caret, and the selection as the range
    // between the anchor and the caret (empty when they are equal).
    int GetCaret() const { return mCaret; }
    int GetSelectionStart() const { return std::min(mAnchor, mCaret); }
    int GetSelectionEnd() const { return std::max(mAnchor, mCaret); }

    void Draw(IGraphics& g) override;
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    bool OnKeyDown(float x, float y, const IKeyPress& key) override;

protected:
    void close();
    bool hasSelection() const { return mAnchor != mCaret; }
    void eraseSelection();
    void insert(char32_t c);
    int prevChar(int pos) const;
    int nextChar(int pos) const;
    void moveTo(int pos);
    float width(const std::string& s) const;
    // The x where the text starts, keeping the caret inside the field.
    float textLeft();

    Style mLook;
    IControl* mCaller = nullptr;
    IText mStyle;
    std::string mStr;
    int mValIdx = 0;
    int mCaret = 0;
    int mAnchor = 0;
    // How far a text wider than the field is shifted left.
    float mScroll = 0;
};

} // namespace iplug::igraphics
