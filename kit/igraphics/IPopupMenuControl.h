// The menu the kit draws inside the editor's window when a control asks for
// one: modal while open; a pick calls the control's OnPopupMenuSelection with
// the menu that holds the item, a dismissal calls it with null.
#pragma once

#include "IControl.h"

namespace iplug::igraphics {

class IPopupMenu;

class IPopupMenuControl : public IControl {
public:
    IPopupMenuControl();
    ~IPopupMenuControl() override;

    // Shows menu anchored at anchor (design units) on behalf of caller.
    void Open(IControl& caller, IPopupMenu& menu, const IRECT& anchor, int valIdx);
    // Closes without a selection and without calling the caller.
    void Cancel();
    bool IsOpen() const { return mCaller != nullptr; }

    void Draw(IGraphics& g) override;
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    bool OnKeyDown(float x, float y, const IKeyPress& key) override;

protected:
    // Ends the menu, calling the caller with menu (null for a dismissal).
    void finish(IPopupMenu* menu);

    IControl* mCaller = nullptr;
    IPopupMenu* mMenu = nullptr;
    int mValIdx = 0;
    IRECT mAnchor;
};

} // namespace iplug::igraphics
