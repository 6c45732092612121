#include "ITextEntryControl.h"

#include "IGraphics.h"

namespace iplug::igraphics {

ITextEntryControl::ITextEntryControl() : IControl(IRECT()) { mDirty = false; }
ITextEntryControl::~ITextEntryControl() = default;

void ITextEntryControl::Open(IControl& caller, const IText& text, const IRECT& bounds, const char* str, int valIdx) {
    mCaller = &caller;
    mStyle = text;
    mRECT = bounds;
    mStr = str ? str : "";
    mValIdx = valIdx;
    mDirty = true;
}

void ITextEntryControl::Commit() {
    IControl* caller = mCaller;
    const std::string text = mStr;
    Cancel();
    if (mGraphics && mGraphics->mKeyboardFocusFunc) mGraphics->mKeyboardFocusFunc(false);
    if (caller) caller->OnTextEntryCompletion(text.c_str(), mValIdx);
}

void ITextEntryControl::Cancel() {
    mCaller = nullptr;
    mDirty = true;
}

void ITextEntryControl::Draw(IGraphics&) {}

void ITextEntryControl::OnMouseDown(float, float, const IMouseMod&) {}

bool ITextEntryControl::OnKeyDown(float, float, const IKeyPress& key) {
    if (key.VK == kVK_RETURN) Commit();
    else if (key.VK == kVK_ESCAPE) {
        Cancel();
        if (mGraphics && mGraphics->mKeyboardFocusFunc) mGraphics->mKeyboardFocusFunc(false);
    }
    return true;
}

} // namespace iplug::igraphics
