// The controls of the drawing layer: the base every editor control derives
// from (values, parameter binding, dirty flag, hide and mouse flags, group),
// the knob base with its vertical drag, and the corner resize grip.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "IGraphicsStructs.h"

namespace iplug {
class IParam;
class IEditorDelegate;
}

namespace iplug::igraphics {

class IGraphics;
class IControl;
class IPopupMenu;

using IActionFunction = std::function<void(IControl*)>;

class IControl {
public:
    // Binds value 0 to paramIdx (kNoParameter for none).
    explicit IControl(const IRECT& bounds, int paramIdx = kNoParameter, IActionFunction action = nullptr);
    // nVals values, each bound to no parameter.
    IControl(const IRECT& bounds, int nVals, bool /*unbound*/);
    virtual ~IControl();
    IControl(const IControl&) = delete;
    IControl& operator=(const IControl&) = delete;

    // --- what a control overrides ---
    virtual void Draw(IGraphics& g) = 0;
    virtual void OnMouseDown(float x, float y, const IMouseMod& mod);
    virtual void OnMouseUp(float x, float y, const IMouseMod& mod);
    virtual void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod);
    // The second press of a double click. By default a control bound to a
    // parameter resets the value under the pointer; an unbound one takes it
    // as another press.
    virtual void OnMouseDblClick(float x, float y, const IMouseMod& mod);
    virtual void OnMouseWheel(float x, float y, const IMouseMod& mod, float d);
    // Sets the mouse-over flag; called on every pointer move over the control
    // while no button is held.
    virtual void OnMouseOver(float x, float y, const IMouseMod& mod);
    // Clears the mouse-over flag.
    virtual void OnMouseOut();
    // True when the control used the key.
    virtual bool OnKeyDown(float x, float y, const IKeyPress& key);
    // menu is the menu or submenu that holds the chosen item (its chosen
    // index set), or null when the menu was dismissed.
    virtual void OnPopupMenuSelection(IPopupMenu* menu, int valIdx);
    virtual void OnTextEntryCompletion(const char* str, int valIdx);
    // Asked once per frame; true makes the frame redraw the control.
    virtual bool IsDirty();
    // Asked right after IsDirty answered true: the part of the control that
    // must be repainted. A control that covers much but changes little (a
    // drag ghost over the whole window) names just what it drew and will draw.
    virtual IRECT DirtyArea() { return mRECT; }
    // Called once the control belongs to a drawing context.
    virtual void OnAttached();
    // The value the pointer at x, y addresses: 0 for a one-value control.
    virtual int GetValIdxForPos(float x, float y) const;

    // --- values and parameters ---
    int NVals() const { return static_cast<int>(mVals.size()); }
    // Normalised 0..1.
    double GetValue(int valIdx = 0) const;
    void SetValue(double value, int valIdx = 0);
    virtual int GetParamIdx(int valIdx = 0) const;
    void SetParamIdx(int paramIdx, int valIdx = 0);
    // The bound parameter, null when none is (or no delegate is known).
    const IParam* GetParam(int valIdx = 0) const;
    // The plug-in changed the parameter: takes the value, tells nobody, and
    // marks the control for redraw.
    virtual void SetValueFromDelegate(double value, int valIdx = 0);
    // Every value (kNoValIdx) or one takes its parameter's default, which is
    // then sent to the plug-in as SetDirty(true) does.
    virtual void SetValueToDefault(int valIdx = kNoValIdx);
    // Marks the control for redraw. With triggerAction the values (all, or
    // valIdx) go to the plug-in through the editor delegate, the other
    // controls bound to the same parameter take them, and the action
    // function runs.
    virtual void SetDirty(bool triggerAction = true, int valIdx = kNoValIdx);
    void SetClean() { mDirty = false; }

    // --- flags and geometry ---
    const IRECT& GetRECT() const { return mRECT; }
    void SetRECT(const IRECT& r) { mRECT = r; }
    // Marks the control for redraw, so that the area it leaves is repainted.
    void Hide(bool hide);
    bool IsHidden() const { return mHide; }
    void SetIgnoreMouse(bool ignore) { mIgnoreMouse = ignore; }
    bool GetIgnoreMouse() const { return mIgnoreMouse; }
    bool GetMouseIsOver() const { return mMouseIsOver; }
    const std::string& GetGroup() const { return mGroup; }
    void SetGroup(const char* group) { mGroup = group ? group : ""; }
    int GetTag() const { return mTag; }
    void SetTag(int tag) { mTag = tag; }
    void SetActionFunction(IActionFunction action) { mAction = std::move(action); }

    // The drawing context the control is attached to; null before.
    IGraphics* GetUI() const { return mGraphics; }
    IEditorDelegate* GetDelegate() const;
    // Set by IGraphics::AttachControl.
    void SetUI(IGraphics* g) { mGraphics = g; }

protected:
    struct Val {
        int paramIdx = kNoParameter;
        double value = 0;
    };

    IRECT mRECT;
    std::vector<Val> mVals;
    IActionFunction mAction;
    IGraphics* mGraphics = nullptr;
    std::string mGroup;
    int mTag = kNoTag;
    bool mDirty = true;
    bool mHide = false;
    bool mIgnoreMouse = false;
    bool mMouseIsOver = false;
};

// A control whose value follows a vertical drag: dragging up by four times
// the control's height sweeps the whole range, ten times finer with Shift or
// Control held; the wheel moves 1/100 a notch (1/1000 fine). The pointer is
// hidden during the drag.
class IKnobControlBase : public IControl {
public:
    IKnobControlBase(const IRECT& bounds, int paramIdx = kNoParameter, IActionFunction action = nullptr,
                     double gearing = 4.0);

    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const IMouseMod& mod) override;
    void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
    void OnMouseWheel(float x, float y, const IMouseMod& mod, float d) override;

    // True from the control's own press until its release.
    bool GetMouseDown() const { return mMouseDown; }

protected:
    double mGearing;
    bool mMouseDown = false;
    double mDragValue = 0;  // the unclamped value the drag has reached
};

// The grip in a corner that scales (or resizes) the editor by dragging.
class ICornerResizerControl : public IControl {
public:
    ICornerResizerControl(const IRECT& graphicsBounds, float size);

    void Draw(IGraphics& g) override;
    void OnMouseDown(float x, float y, const IMouseMod& mod) override;
    void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) override;
    void OnMouseUp(float x, float y, const IMouseMod& mod) override;
    void OnMouseOver(float x, float y, const IMouseMod& mod) override;
    void OnMouseOut() override;

    float GetSize() const { return mSize; }

private:
    float mSize;
    bool mDragging = false;
};

} // namespace iplug::igraphics
