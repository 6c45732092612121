// The drawing context of one open editor: it owns the controls, routes the
// mouse and keys to them, decides each frame what to redraw, and forwards
// every drawing call to its back end (the Cairo renderer of the window or of
// an off-screen image, or the recording back end of the tests).
//
// Main thread only. The window that shows it (or a test) feeds it events in
// design units and calls OnFrame at the frame rate.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "IControl.h"
#include "IDrawBackend.h"
#include "IGraphicsStructs.h"

namespace iplug {
class IEditorDelegate;
}

namespace iplug::igraphics {

class IPopupMenu;
class IPopupMenuControl;
class ITextEntryControl;

class IGraphics {
public:
    // delegate may be null (no plug-in: values then go nowhere).
    IGraphics(IEditorDelegate* delegate, int width, int height, int fps, float scale = 1.0f);
    virtual ~IGraphics();
    IGraphics(const IGraphics&) = delete;
    IGraphics& operator=(const IGraphics&) = delete;

    // --- what the plug-in core asks of its editor ---
    // Design size in units of the layout.
    virtual int Width() const { return mWidth; }
    virtual int Height() const { return mHeight; }
    virtual float GetDrawScale() const { return mDrawScale; }
    // Physical pixels per design pixel at draw scale 1 (the host's content
    // scale on Linux).
    virtual float GetPlatformWindowScale() const { return mBackingScale; }
    // Sets the design size and the draw scale (clamped to the scale limits);
    // with needsPlatformResize the window is asked to follow.
    virtual void Resize(int width, int height, float scale, bool needsPlatformResize = true);
    virtual void SetAllControlsDirty();
    virtual void ForAllControlsFunc(const std::function<void(IControl*)>& func);

    // --- set-up, used by the layout ---
    IEditorDelegate* GetDelegate() const { return mDelegate; }
    int FPS() const { return mFPS; }
    void EnableMouseOver(bool enable) { mMouseOverEnabled = enable; }
    bool MouseOverEnabled() const { return mMouseOverEnabled; }
    void SetScaleConstraints(float lo, float hi);
    float GetMinScale() const { return mMinScale; }
    float GetMaxScale() const { return mMaxScale; }
    // The folder font files are looked up in (the bundle's resources).
    void SetResourcePath(const std::string& dir) { mResourcePath = dir; }
    const std::string& GetResourcePath() const { return mResourcePath; }
    // Loads fileName from the resource folder as font id; false on failure.
    bool LoadFont(const char* id, const char* fileName);
    // Takes ownership; later controls draw on top and take the mouse first.
    IControl* AttachControl(IControl* control, int tag = kNoTag, const char* group = "");
    // The corner grip, attached last; mode Scale scales the drawing, Size
    // would change the design size (not used here).
    void AttachCornerResizer(ICornerResizerControl* control, EUIResizerMode mode = EUIResizerMode::Scale,
                             bool layoutOnResize = false);
    void ForControlInGroup(const char* group, const std::function<void(IControl*)>& func);
    int NControls() const { return static_cast<int>(mControls.size()); }
    IControl* GetControl(int i) const { return mControls[static_cast<size_t>(i)].get(); }
    ICornerResizerControl* GetCornerResizer() const { return mCornerResizer; }
    // Removes every control (the window closes).
    void RemoveAllControls();

    // --- plug-in to editor ---
    // Every control bound to paramIdx takes the normalised value.
    void UpdatePeerControls(IControl* caller, int paramIdx, double normalized);
    void SetControlValueFromDelegate(int paramIdx, double normalized);
    // Brings every bound control in step with its parameter's current value
    // (host automation, presets and restored state reach the editor so).
    void SyncControlsWithParams();

    // --- the frame ---
    // Polls every control's IsDirty once, in attachment order, and redraws
    // the union of the dirty rectangles: every visible control that meets it
    // is drawn once, in attachment order, clipped to its own rectangle and
    // to that union. Distant dirty rectangles stay apart (a small control
    // that animates does not make the space between it and another one
    // repaint). Returns the rectangle that holds the repainted area, in
    // design units (empty when idle).
    IRECT OnFrame();
    // The repainted rectangles of the last frame.
    static constexpr int kMaxDirtyRects = 16;
    int LastFrameRectCount() const { return mNDirty; }
    const IRECT& LastFrameRect(int i) const { return mDirty[i]; }
    // Redraws everything now, whatever is dirty.
    void DrawAll();
    // The back end everything is drawn with (not owned; null draws nothing).
    void SetBackend(IDrawBackend* backend);
    IDrawBackend* GetBackend() const { return mBackend; }
    // Physical pixels per design unit.
    float GetTotalScale() const { return mDrawScale * mBackingScale; }
    void SetPlatformWindowScale(float scale);
    // Number of Draw calls made by the last frame.
    int LastFrameDraws() const { return mLastFrameDraws; }

    // --- events from the window, in design units ---
    // time is in seconds on any monotonic clock; it tells double clicks.
    void OnMouseDown(float x, float y, const IMouseMod& mod, double time);
    void OnMouseUp(float x, float y, const IMouseMod& mod);
    void OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod);
    // Pointer moves with no button held.
    void OnMouseOver(float x, float y, const IMouseMod& mod);
    // The pointer left the window.
    void OnMouseOut();
    void OnMouseWheel(float x, float y, const IMouseMod& mod, float d);
    // True when the editor used the key.
    bool OnKeyDown(float x, float y, const IKeyPress& key);
    // The control that has the mouse captured (from a press until the release).
    IControl* GetCapturedControl() const { return mCapture; }
    IControl* GetMouseOverControl() const { return mMouseOver; }
    // The visible, mouse-taking control under x, y that was attached last.
    IControl* GetMouseControl(float x, float y) const;

    // --- what controls ask of the window ---
    void HideMouseCursor(bool hide);
    // Asks the host for its context menu of paramIdx at x, y (design units).
    void PopupHostContextMenuForParam(IControl* control, int paramIdx, float x, float y);
    // Shows menu over bounds; the control's OnPopupMenuSelection follows.
    void CreatePopupMenu(IControl& control, IPopupMenu& menu, const IRECT& bounds, int valIdx = 0);
    // Opens a one-line text field; the control's OnTextEntryCompletion follows.
    void CreateTextEntry(IControl& control, const IText& text, const IRECT& bounds, const char* str = "",
                         int valIdx = 0);
    bool IsPopupMenuOpen() const;
    bool IsTextEntryOpen() const;
    // Closes an open menu or text field without calling its control.
    void CancelPopups();
    // Resize from the corner grip: the scale the grip asks for.
    void OnGripResize(float scale);

    // Hooks the window (or a test) installs.
    std::function<void(bool hide)> mHideCursorFunc;
    std::function<void(int paramIdx, float x, float y)> mHostContextMenuFunc;
    // The window is asked to take width x height physical pixels.
    std::function<void(int width, int height)> mPlatformResizeFunc;
    // Keyboard focus for a menu or text field (true while one is open; false
    // also when the drawing context is destroyed with one open).
    std::function<void(bool)> mKeyboardFocusFunc;

    // --- drawing, in design units; forwarded to the back end ---
    void PathClear();
    void PathMoveTo(float x, float y);
    void PathLineTo(float x, float y);
    void PathCubicBezierTo(float c1x, float c1y, float c2x, float c2y, float x2, float y2);
    void PathClose();
    void PathRect(const IRECT& r);
    void PathRoundRect(const IRECT& r, float radius);
    void PathArc(float cx, float cy, float r, float a1, float a2, EWinding winding = EWinding::CW);
    void PathCircle(float cx, float cy, float r);
    void PathEllipse(float cx, float cy, float r1, float r2, float angle = 0);
    void PathFill(const IPattern& pattern, const IFillOptions& options = IFillOptions(),
                  const IBlend* blend = nullptr);
    void PathStroke(const IPattern& pattern, float thickness, const IStrokeOptions& options = IStrokeOptions(),
                    const IBlend* blend = nullptr);
    void DrawText(const IText& text, const char* str, const IRECT& r, const IBlend* blend = nullptr);
    float MeasureText(const IText& text, const char* str);
    void DrawLine(const IColor& color, float x1, float y1, float x2, float y2, const IBlend* blend = nullptr,
                  float thickness = 1.f);
    void DrawCircle(const IColor& color, float cx, float cy, float r, const IBlend* blend = nullptr,
                    float thickness = 1.f);
    void FillCircle(const IColor& color, float cx, float cy, float r, const IBlend* blend = nullptr);
    void FillRect(const IColor& color, const IRECT& r, const IBlend* blend = nullptr);
    void DrawRect(const IColor& color, const IRECT& r, const IBlend* blend = nullptr, float thickness = 1.f);
    void FillRoundRect(const IColor& color, const IRECT& r, float radius, const IBlend* blend = nullptr);

    // Menus and text fields are controls of the kit drawn over the editor;
    // they are installed by the kit (see IPopupMenuControl.h, ITextEntryControl.h).
    void SetPopupMenuControl(IPopupMenuControl* c);
    void SetTextEntryControl(ITextEntryControl* c);
    // The kit's menu and field, for setting their look.
    IPopupMenuControl* GetPopupMenuControl() const { return mPopupMenu.get(); }
    ITextEntryControl* GetTextEntryControl() const { return mTextEntry.get(); }

private:
    void drawControls();
    void addDirty(IRECT r);
    void beginGesture(IControl* c);
    void endGesture(IControl* c);

    IEditorDelegate* mDelegate;
    int mWidth, mHeight, mFPS;
    float mDrawScale;
    float mBackingScale = 1.f;
    float mMinScale = 0.1f, mMaxScale = 10.f;
    bool mMouseOverEnabled = false;
    std::string mResourcePath;
    std::vector<std::unique_ptr<IControl>> mControls;
    ICornerResizerControl* mCornerResizer = nullptr;
    IDrawBackend* mBackend = nullptr;
    std::unique_ptr<IPopupMenuControl> mPopupMenu;
    std::unique_ptr<ITextEntryControl> mTextEntry;

    IControl* mCapture = nullptr;
    IControl* mMouseOver = nullptr;
    // Parameters whose host gesture the captured press began.
    std::vector<int> mGestureParams;
    // A right press on a bound control: the host's menu opens on the release.
    int mPendingMenuParam = kNoParameter;
    float mPendingMenuX = 0, mPendingMenuY = 0;
    // The last press, for telling double clicks.
    double mLastPressTime = -1e9;
    float mLastPressX = -1e9f, mLastPressY = -1e9f;
    bool mLastPressRight = false;
    bool mLastPressWasDouble = false;
    int mLastFrameDraws = 0;
    IRECT mDirty[kMaxDirtyRects];
    int mNDirty = 0;
    bool mInFrame = false;
};

} // namespace iplug::igraphics
