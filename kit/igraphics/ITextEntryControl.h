// The one-line text field the kit draws inside the editor's window when a
// control asks for one: Enter or a click outside commits (the control's
// OnTextEntryCompletion gets the text), Escape cancels.
#pragma once

#include <string>

#include "IControl.h"

namespace iplug::igraphics {

class ITextEntryControl : public IControl {
public:
    ITextEntryControl();
    ~ITextEntryControl() override;

    void Open(IControl& caller, const IText& text, const IRECT& bounds, const char* str, int valIdx);
    // Commits the text to the caller and closes.
    void Commit();
    // Closes without calling the caller.
    void Cancel();
    bool IsOpen() const { return mCaller != nullptr; }
    const std::string& GetText() const { return mStr; }

    void Draw(IGraphics& g) override;
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    bool OnKeyDown(float x, float y, const IKeyPress& key) override;

protected:
    IControl* mCaller = nullptr;
    IText mStyle;
    std::string mStr;
    int mValIdx = 0;
};

} // namespace iplug::igraphics
