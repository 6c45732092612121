#include "IPopupMenuControl.h"

#include "IGraphics.h"
#include "IPopupMenu.h"

namespace iplug::igraphics {

IPopupMenuControl::IPopupMenuControl() : IControl(IRECT()) { mDirty = false; }
IPopupMenuControl::~IPopupMenuControl() = default;

void IPopupMenuControl::Open(IControl& caller, IPopupMenu& menu, const IRECT& anchor, int valIdx) {
    mCaller = &caller;
    mMenu = &menu;
    mValIdx = valIdx;
    mAnchor = anchor;
    mRECT = anchor;
    mDirty = true;
}

void IPopupMenuControl::Cancel() {
    mCaller = nullptr;
    mMenu = nullptr;
    mDirty = true;
}

void IPopupMenuControl::finish(IPopupMenu* menu) {
    IControl* caller = mCaller;
    const int valIdx = mValIdx;
    Cancel();
    if (caller) caller->OnPopupMenuSelection(menu, valIdx);
}

void IPopupMenuControl::Draw(IGraphics&) {}

void IPopupMenuControl::OnMouseDown(float, float, const IMouseMod&) { finish(nullptr); }

bool IPopupMenuControl::OnKeyDown(float, float, const IKeyPress& key) {
    if (key.VK == kVK_ESCAPE) finish(nullptr);
    return true;
}

} // namespace iplug::igraphics
