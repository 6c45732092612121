/*
 * Runs the editor's drawing context. It owns the attached controls in attachment order, routes
 * mouse and key events to them, collects their dirty areas each frame and redraws them through the
 * draw back end. Later controls lie on top: hit testing walks the list backwards, drawing walks it
 * forwards, and the corner grip is kept last. A press captures one control until release and is
 * bracketed with host gesture calls for each bound parameter. The owned popup menu and text field
 * take input ahead of the controls while they are open.
 */
#include "IGraphics.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "IPopupMenuControl.h"
#include "ITextEntryControl.h"
#include "iplug/IEditorDelegate.h"
#include "iplug/IParam.h"

namespace iplug::igraphics {

namespace {
// Two presses of one button this close in time and space are a double click.
constexpr double kDoubleClickSeconds = 0.4;
constexpr float kDoubleClickPixels = 4.f;

// U+2026 rather than three full stops: every face the editor loads has the
// glyph, and it takes the room of one character.
constexpr char kEllipsis[] = "\xE2\x80\xA6";
constexpr size_t kEllipsisBytes = sizeof kEllipsis - 1;
// A shortened text is built on the stack: drawing allocates nothing. Only
// its first kFitBytes - kEllipsisBytes - 1 bytes are candidates, far more
// than any box that needs shortening can hold.
constexpr size_t kFitBytes = 512;

// A UTF-8 byte of the form 10xxxxxx never starts a character, so a cut is never made before one.
bool Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

// str, or str shortened with an ellipsis into out, so that its advance is at
// most width; null when not even the ellipsis fits. Prefixes are cut at
// UTF-8 character starts, found by halving: advances grow with the length.
const char* FitText(IDrawBackend& b, const IText& text, const char* str, float width, char (&out)[kFitBytes]) {
    // A string that already fits is returned as is, without copying.
    if (b.MeasureText(text, str) <= width) return str;
    if (!(b.MeasureText(text, kEllipsis) <= width)) return nullptr;
    // Each probe overwrites out with the first n bytes followed by the ellipsis and its
    // terminator.
    auto build = [&](size_t n) {
        std::memcpy(out, str, n);
        std::memcpy(out + n, kEllipsis, kEllipsisBytes + 1);
        return out;
    };
    // The length is capped so that the prefix, the ellipsis and the terminator all fit in out; it
    // is then moved back to a character start.
    size_t n = strnlen(str, kFitBytes - kEllipsisBytes - 1);
    while (n > 0 && Continuation(str[n])) --n;
    // The first lo bytes fit before the ellipsis, the first hi do not (or
    // hi lies past n).
    size_t lo = 0, hi = n + 1;
    // For example, with "abcdef" (all single-byte) n is 6, so lo is 0 and hi is 7; the first probe
    // is mid 3, and each fitting probe raises lo while each failing one lowers hi.
    while (hi - lo > 1) {
        size_t mid = lo + (hi - lo) / 2;
        while (mid > lo && Continuation(str[mid])) --mid;
        // When snapping back reaches lo, the search tries the next character start after lo
        // instead; if there is none before hi, the search stops with lo as the answer.
        if (mid == lo) {
            mid = lo + 1;
            while (mid < hi && Continuation(str[mid])) ++mid;
            if (mid >= hi) break;
        }
        if (b.MeasureText(text, build(mid)) <= width) lo = mid;
        else hi = mid;
    }
    // "behind a…", not "behind a …".
    while (lo > 0 && str[lo - 1] == ' ') --lo;
    // Built again because out holds the last probe, which may have been one that did not fit.
    return build(lo);
}
} // namespace

// The context owns its popup menu and text field from the start, so these are never null.
IGraphics::IGraphics(IEditorDelegate* delegate, int width, int height, int fps, float scale)
    : mDelegate(delegate), mWidth(width), mHeight(height), mFPS(fps), mDrawScale(scale),
      mPopupMenu(std::make_unique<IPopupMenuControl>()), mTextEntry(std::make_unique<ITextEntryControl>()) {
    mPopupMenu->SetUI(this);
    mTextEntry->SetUI(this);
}

// Popups are cancelled first, because they refer to the controls destroyed next.
IGraphics::~IGraphics() {
    CancelPopups();
    RemoveAllControls();
}

void IGraphics::Resize(int width, int height, float scale, bool needsPlatformResize) {
    scale = std::clamp(scale, mMinScale, mMaxScale);
    // Non-finite scales fall back to 1.
    if (!std::isfinite(scale)) scale = 1.f;
    const bool changed = width != mWidth || height != mHeight || scale != mDrawScale;
    mWidth = width;
    mHeight = height;
    mDrawScale = scale;
    // Only a real change forces every control to redraw.
    if (changed) SetAllControlsDirty();
    if (needsPlatformResize && mPlatformResizeFunc) {
        const float s = GetTotalScale();
        // The platform receives physical pixels; for example, a width of 400 at a total scale of 3
        // asks for 1200.
        mPlatformResizeFunc(static_cast<int>(std::lround(static_cast<float>(width) * s)),
                            static_cast<int>(std::lround(static_cast<float>(height) * s)));
    }
}

void IGraphics::SetAllControlsDirty() {
    // SetDirty(false) only marks for redraw and sends nothing to the plug-in.
    for (auto& c : mControls) c->SetDirty(false);
}

void IGraphics::ForAllControlsFunc(const std::function<void(IControl*)>& func) {
    for (auto& c : mControls) func(c.get());
}

void IGraphics::SetScaleConstraints(float lo, float hi) {
    // The bounds are ordered either way; for example, (2, 0.5) gives 0.5..2.
    mMinScale = std::min(lo, hi);
    mMaxScale = std::max(lo, hi);
}

bool IGraphics::LoadFont(const char* id, const char* fileName) {
    if (!mBackend || !id || !fileName) return false;
    // A file name is joined to the resource path with "/" when a resource path is set.
    std::string path = mResourcePath.empty() ? std::string(fileName) : mResourcePath + "/" + fileName;
    return mBackend->LoadFont(id, path.c_str());
}

IControl* IGraphics::AttachControl(IControl* control, int tag, const char* group) {
    if (!control) return nullptr;
    control->SetUI(this);
    control->SetTag(tag);
    control->SetGroup(group);
    // The corner grip stays on top of everything.
    auto at = mControls.end();
    // New controls are inserted before the grip, so the grip stays last: it is drawn last and
    // hit-tested first.
    if (mCornerResizer) --at;
    mControls.emplace(at, control);
    // The control takes its parameters' current values at once, so it shows the right state before
    // the next frame.
    for (int v = 0; v < control->NVals(); ++v) {
        const int idx = control->GetParamIdx(v);
        if (mDelegate && idx >= 0 && idx < mDelegate->NParams())
            control->SetValue(mDelegate->GetParam(idx)->GetNormalized(), v);
    }
    // OnAttached runs after the values are set, so it can read them.
    control->OnAttached();
    return control;
}

void IGraphics::AttachCornerResizer(ICornerResizerControl* control, EUIResizerMode, bool) {
    // A second grip is ignored, as is any grip when one is already attached.
    if (!control || mCornerResizer) return;
    AttachControl(control);
    mCornerResizer = control;
}

void IGraphics::ForControlInGroup(const char* group, const std::function<void(IControl*)>& func) {
    const std::string g = group ? group : "";
    for (auto& c : mControls)
        if (c->GetGroup() == g) func(c.get());
}

void IGraphics::RemoveAllControls() {
    // An open menu or field would call a control that is gone.
    CancelPopups();
    // The pointers are cleared before the controls they may point at are destroyed.
    mCapture = nullptr;
    mMouseOver = nullptr;
    mCornerResizer = nullptr;
    mGestureParams.clear();
    // Last attached first: early controls (the editor's shared state) outlive
    // the later ones that refer to them.
    while (!mControls.empty()) mControls.pop_back();
}

void IGraphics::UpdatePeerControls(IControl* caller, int paramIdx, double normalized) {
    for (auto& c : mControls) {
        // The caller already holds the value, so it is skipped.
        if (c.get() == caller) continue;
        for (int v = 0; v < c->NVals(); ++v)
            if (c->GetParamIdx(v) == paramIdx) c->SetValueFromDelegate(normalized, v);
    }
}

void IGraphics::SetControlValueFromDelegate(int paramIdx, double normalized) {
    // A null caller matches no control, so every control bound to the parameter updates.
    UpdatePeerControls(nullptr, paramIdx, normalized);
}

void IGraphics::SyncControlsWithParams() {
    if (!mDelegate) return;
    const int n = mDelegate->NParams();
    for (auto& c : mControls)
        for (int v = 0; v < c->NVals(); ++v) {
            const int idx = c->GetParamIdx(v);
            // This polls every frame; SetValueFromDelegate marks only the values that changed.
            if (idx >= 0 && idx < n) c->SetValueFromDelegate(mDelegate->GetParam(idx)->GetNormalized(), v);
        }
}

void IGraphics::SetBackend(IDrawBackend* backend) {
    mBackend = backend;
    SetAllControlsDirty();
}

void IGraphics::SetPlatformWindowScale(float scale) {
    // Written as !(scale > 0) so that NaN also falls back to 1.
    if (!(scale > 0) || !std::isfinite(scale)) scale = 1.f;
    if (scale == mBackingScale) return;
    mBackingScale = scale;
    SetAllControlsDirty();
}

void IGraphics::addDirty(IRECT r) {
    // Dirty areas are clipped to the window; a rectangle entirely outside it adds nothing.
    r = r.Intersect(IRECT(0, 0, static_cast<float>(mWidth), static_cast<float>(mHeight)));
    if (r.Empty()) return;
    // Rectangles that meet are merged, so no pixel is painted twice.
    bool merged = true;
    while (merged) {
        merged = false;
        for (int i = 0; i < mNDirty; ++i) {
            if (r.Intersects(mDirty[i]) || r.Contains(mDirty[i].L, mDirty[i].T)) {
                r = r.Union(mDirty[i]);
                // The met rectangle is swap-removed and the scan restarts, because the enlarged r
                // may now meet ones already passed.
                mDirty[i] = mDirty[--mNDirty];
                merged = true;
                break;
            }
        }
    }
    // At capacity, all stored rectangles collapse into one, and r is then added again, either
    // merging with it or taking the second slot.
    if (mNDirty == kMaxDirtyRects) {
        for (int i = 1; i < mNDirty; ++i) mDirty[0] = mDirty[0].Union(mDirty[i]);
        mNDirty = 1;
        addDirty(r);
        return;
    }
    mDirty[mNDirty++] = r;
}

IRECT IGraphics::OnFrame() {
    SyncControlsWithParams();
    mNDirty = 0;
    // Each control is asked exactly once, in attachment order.
    for (auto& c : mControls)
        if (c->IsDirty()) addDirty(c->IsHidden() ? c->GetRECT() : c->DirtyArea());
    if (mPopupMenu->IsDirty()) addDirty(mPopupMenu->DirtyArea());
    if (mTextEntry->IsDirty()) addDirty(mTextEntry->DirtyArea());
    mLastFrameDraws = 0;
    IRECT area;
    for (int i = 0; i < mNDirty; ++i) area = area.Union(mDirty[i]);
    // When nothing is dirty, nothing is drawn and an empty area is returned.
    if (area.Empty()) return area;
    drawControls();
    return area;
}

void IGraphics::DrawAll() {
    mNDirty = 0;
    // Forces a full repaint of the window, regardless of the dirty flags.
    addDirty(IRECT(0, 0, static_cast<float>(mWidth), static_cast<float>(mHeight)));
    drawControls();
}

void IGraphics::drawControls() {
    mInFrame = true;
    if (mBackend) {
        mBackend->SetScale(GetTotalScale());
        for (int i = 0; i < mNDirty; ++i) {
            // Each dirty rectangle is cleared to transparent before any control draws, so nothing
            // stale shows through.
            mBackend->SetClip(mDirty[i]);
            mBackend->Clear(mDirty[i]);
        }
    }
    IRECT pieces[kMaxDirtyRects];
    auto drawOne = [&](IControl& c) {
        int n = 0;
        for (int i = 0; i < mNDirty; ++i) {
            // Each control is clipped to the pieces where it meets the dirty rectangles, at most
            // kMaxDirtyRects of them.
            const IRECT p = c.GetRECT().Intersect(mDirty[i]);
            if (!p.Empty()) pieces[n++] = p;
        }
        if (n > 0 && !c.IsHidden() && mBackend) {
            if (n == 1)
                mBackend->SetClip(pieces[0]);
            else
                mBackend->SetClipRects(pieces, n);
            // The path is cleared so that a path left by an earlier control cannot be filled by
            // this one.
            mBackend->PathClear();
            c.Draw(*this);
            ++mLastFrameDraws;
        }
        // Every control is marked clean, even one that was not drawn, so its dirtiness does not
        // carry into the next frame.
        c.SetClean();
    };
    for (auto& c : mControls) drawOne(*c);
    // The menu and field draw after all controls, so they lie on top; when closed, they are only
    // marked clean.
    if (mPopupMenu->IsOpen()) drawOne(*mPopupMenu);
    else mPopupMenu->SetClean();
    if (mTextEntry->IsOpen()) drawOne(*mTextEntry);
    else mTextEntry->SetClean();
    if (mBackend) mBackend->ResetClip();
    mInFrame = false;
}

// --- mouse ---

IControl* IGraphics::GetMouseControl(float x, float y) const {
    // The walk runs backwards, so the topmost (last attached) control under the pointer wins.
    for (auto it = mControls.rbegin(); it != mControls.rend(); ++it) {
        IControl* c = it->get();
        if (!c->IsHidden() && !c->GetIgnoreMouse() && c->GetRECT().Contains(x, y)) return c;
    }
    return nullptr;
}

void IGraphics::beginGesture(IControl* c) {
    mGestureParams.clear();
    if (!mDelegate) return;
    for (int v = 0; v < c->NVals(); ++v) {
        const int idx = c->GetParamIdx(v);
        if (idx < 0 || idx >= mDelegate->NParams()) continue;
        // A parameter bound to several values of one control begins only one gesture.
        if (std::find(mGestureParams.begin(), mGestureParams.end(), idx) != mGestureParams.end()) continue;
        mGestureParams.push_back(idx);
        mDelegate->BeginInformHostOfParamChangeFromUI(idx);
    }
}

void IGraphics::endGesture(IControl*) {
    if (mDelegate)
        for (int idx : mGestureParams) mDelegate->EndInformHostOfParamChangeFromUI(idx);
    // The gestures ended are exactly those begun, even if bindings changed in between.
    mGestureParams.clear();
}

void IGraphics::OnMouseDown(float x, float y, const IMouseMod& mod, double time) {
    // A menu is modal: it takes every press, inside or outside.
    if (mPopupMenu->IsOpen()) {
        mPopupMenu->OnMouseDown(x, y, mod);
        return;
    }
    if (mTextEntry->IsOpen()) {
        if (mTextEntry->GetRECT().Contains(x, y)) {
            mTextEntry->OnMouseDown(x, y, mod);
            return;
        }
        // A press outside an open field commits its text, and the press then goes on to the
        // controls.
        mTextEntry->Commit();
    }
    // A press while another is captured (a second button) is ignored.
    if (mCapture) return;

    // The distance is measured in draw-scaled units; for example, at scale 2 a move of 1.5 gives
    // 3, which is within 4. A press that follows a double click is never itself a double click.
    const bool dbl = !mLastPressWasDouble && mLastPressRight == mod.R && time - mLastPressTime <= kDoubleClickSeconds &&
                     std::abs(x - mLastPressX) * mDrawScale <= kDoubleClickPixels &&
                     std::abs(y - mLastPressY) * mDrawScale <= kDoubleClickPixels;
    mLastPressTime = time;
    mLastPressX = x;
    mLastPressY = y;
    mLastPressRight = mod.R;
    mLastPressWasDouble = dbl;

    IControl* c = GetMouseControl(x, y);
    if (!c) return;
    // A control that was hovered but is not the one pressed is told the pointer has left.
    if (mMouseOver && mMouseOver != c) {
        mMouseOver->OnMouseOut();
        mMouseOver = nullptr;
    }
    if (mod.R) {
        const int valIdx = c->GetValIdxForPos(x, y);
        // A negative value index falls back to value 0.
        const int idx = c->GetParamIdx(valIdx >= 0 ? valIdx : 0);
        if (idx >= 0) {
            // The host's menu opens on the release, once the press's implicit
            // pointer grab is over.
            mPendingMenuParam = idx;
            mPendingMenuX = x;
            mPendingMenuY = y;
            return;
        }
    }
    // Capture is set before the handler runs, so drags and the release reach this control.
    mCapture = c;
    beginGesture(c);
    if (dbl)
        c->OnMouseDblClick(x, y, mod);
    else
        c->OnMouseDown(x, y, mod);
}

void IGraphics::OnMouseUp(float x, float y, const IMouseMod& mod) {
    // A pending right press opens the host menu at the press position on release, and nothing else
    // happens.
    if (mPendingMenuParam >= 0) {
        const int idx = mPendingMenuParam;
        mPendingMenuParam = kNoParameter;
        PopupHostContextMenuForParam(nullptr, idx, mPendingMenuX, mPendingMenuY);
        return;
    }
    IControl* c = mCapture;
    if (!c) return;
    c->OnMouseUp(x, y, mod);
    endGesture(c);
    mCapture = nullptr;
    // Hover is frozen during capture, so it is refreshed here, with no modifiers.
    OnMouseOver(x, y, IMouseMod());
}

void IGraphics::OnMouseDrag(float x, float y, float dX, float dY, const IMouseMod& mod) {
    if (mCapture) mCapture->OnMouseDrag(x, y, dX, dY, mod);
}

void IGraphics::OnMouseOver(float x, float y, const IMouseMod& mod) {
    if (mPopupMenu->IsOpen()) {
        mPopupMenu->OnMouseOver(x, y, mod);
        return;
    }
    // Hover is not tracked while it is disabled or while a control is captured.
    if (!mMouseOverEnabled || mCapture) return;
    IControl* c = GetMouseControl(x, y);
    if (c != mMouseOver && mMouseOver) mMouseOver->OnMouseOut();
    mMouseOver = c;
    if (c) c->OnMouseOver(x, y, mod);
}

void IGraphics::OnMouseOut() {
    if (mMouseOver && !mCapture) {
        mMouseOver->OnMouseOut();
        mMouseOver = nullptr;
    }
}

void IGraphics::OnMouseWheel(float x, float y, const IMouseMod& mod, float d) {
    if (mPopupMenu->IsOpen()) {
        mPopupMenu->OnMouseWheel(x, y, mod, d);
        return;
    }
    if (mCapture) return;
    IControl* c = GetMouseControl(x, y);
    if (!c) return;
    // Each wheel event is its own complete gesture.
    beginGesture(c);
    c->OnMouseWheel(x, y, mod, d);
    endGesture(c);
}

bool IGraphics::OnKeyDown(float x, float y, const IKeyPress& key) {
    // An open menu takes keys first, then an open field; otherwise the control under the pointer
    // gets them.
    if (mPopupMenu->IsOpen()) return mPopupMenu->OnKeyDown(x, y, key);
    if (mTextEntry->IsOpen()) return mTextEntry->OnKeyDown(x, y, key);
    if (IControl* c = GetMouseControl(x, y)) return c->OnKeyDown(x, y, key);
    return false;
}

// --- window requests ---

void IGraphics::HideMouseCursor(bool hide) {
    if (mHideCursorFunc) mHideCursorFunc(hide);
}

void IGraphics::PopupHostContextMenuForParam(IControl*, int paramIdx, float x, float y) {
    if (mHostContextMenuFunc) mHostContextMenuFunc(paramIdx, x, y);
}

void IGraphics::CreatePopupMenu(IControl& control, IPopupMenu& menu, const IRECT& bounds, int valIdx) {
    // Only one popup is open at a time: opening one cancels the other.
    CancelPopups();
    mPopupMenu->Open(control, menu, bounds, valIdx);
}

void IGraphics::CreateTextEntry(IControl& control, const IText& text, const IRECT& bounds, const char* str,
                                int valIdx) {
    CancelPopups();
    // A null string opens the field empty.
    mTextEntry->Open(control, text, bounds, str ? str : "", valIdx);
}

bool IGraphics::IsPopupMenuOpen() const { return mPopupMenu->IsOpen(); }
bool IGraphics::IsTextEntryOpen() const { return mTextEntry->IsOpen(); }

void IGraphics::CancelPopups() {
    mPopupMenu->Cancel();
    mTextEntry->Cancel();
}

void IGraphics::OnGripResize(float scale) {
    scale = std::clamp(scale, mMinScale, mMaxScale);
    // Asking for the current scale again does nothing.
    if (scale == mDrawScale) return;
    if (mPlatformResizeFunc) {
        // The window asks the host; the host's answer comes back as Resize.
        const float s = scale * mBackingScale;
        mPlatformResizeFunc(static_cast<int>(std::lround(static_cast<float>(mWidth) * s)),
                            static_cast<int>(std::lround(static_cast<float>(mHeight) * s)));
    } else {
        Resize(mWidth, mHeight, scale, false);
    }
}

void IGraphics::SetPopupMenuControl(IPopupMenuControl* c) {
    if (!c) return;
    // Replacing the control destroys the previous one.
    mPopupMenu.reset(c);
    c->SetUI(this);
}

void IGraphics::SetTextEntryControl(ITextEntryControl* c) {
    if (!c) return;
    mTextEntry.reset(c);
    c->SetUI(this);
}

// --- drawing ---

#define ZV_BACKEND(call) \
    do {                 \
        if (mBackend) mBackend->call; \
    } while (0)

void IGraphics::PathClear() { ZV_BACKEND(PathClear()); }
void IGraphics::PathMoveTo(float x, float y) { ZV_BACKEND(PathMoveTo(x, y)); }
void IGraphics::PathLineTo(float x, float y) { ZV_BACKEND(PathLineTo(x, y)); }
void IGraphics::PathCubicBezierTo(float c1x, float c1y, float c2x, float c2y, float x2, float y2) {
    ZV_BACKEND(PathCubicBezierTo(c1x, c1y, c2x, c2y, x2, y2));
}
void IGraphics::PathClose() { ZV_BACKEND(PathClose()); }
void IGraphics::PathRect(const IRECT& r) { ZV_BACKEND(PathRect(r)); }
void IGraphics::PathRoundRect(const IRECT& r, float radius) { ZV_BACKEND(PathRoundRect(r, radius)); }
void IGraphics::PathArc(float cx, float cy, float r, float a1, float a2, EWinding winding) {
    ZV_BACKEND(PathArc(cx, cy, r, a1, a2, winding));
}
void IGraphics::PathCircle(float cx, float cy, float r) { ZV_BACKEND(PathCircle(cx, cy, r)); }
void IGraphics::PathEllipse(float cx, float cy, float r1, float r2, float angle) {
    ZV_BACKEND(PathEllipse(cx, cy, r1, r2, angle));
}
void IGraphics::PathFill(const IPattern& pattern, const IFillOptions& options, const IBlend* blend) {
    ZV_BACKEND(PathFill(pattern, options, blend));
}
void IGraphics::PathStroke(const IPattern& pattern, float thickness, const IStrokeOptions& options,
                           const IBlend* blend) {
    ZV_BACKEND(PathStroke(pattern, thickness, options, blend));
}
void IGraphics::DrawText(const IText& text, const char* str, const IRECT& r, const IBlend* blend) {
    // Nothing is drawn for a null or empty string, or when there is no back end.
    if (!mBackend || !str || !*str) return;
    char fitted[kFitBytes];
    // When even the ellipsis does not fit in r's width, str becomes null and nothing is drawn.
    if (text.mEllipsis) str = FitText(*mBackend, text, str, r.W(), fitted);
    if (str) mBackend->DrawText(text, str, r, blend);
}
float IGraphics::MeasureText(const IText& text, const char* str) {
    // Without a back end, or for a null string, the width is 0.
    return mBackend && str ? mBackend->MeasureText(text, str) : 0.f;
}
void IGraphics::DrawLine(const IColor& color, float x1, float y1, float x2, float y2, const IBlend* blend,
                         float thickness) {
    ZV_BACKEND(DrawLine(color, x1, y1, x2, y2, blend, thickness));
}
void IGraphics::DrawCircle(const IColor& color, float cx, float cy, float r, const IBlend* blend, float thickness) {
    ZV_BACKEND(DrawCircle(color, cx, cy, r, blend, thickness));
}
void IGraphics::FillCircle(const IColor& color, float cx, float cy, float r, const IBlend* blend) {
    ZV_BACKEND(FillCircle(color, cx, cy, r, blend));
}
void IGraphics::FillRect(const IColor& color, const IRECT& r, const IBlend* blend) {
    ZV_BACKEND(FillRect(color, r, blend));
}
void IGraphics::DrawRect(const IColor& color, const IRECT& r, const IBlend* blend, float thickness) {
    ZV_BACKEND(DrawRect(color, r, blend, thickness));
}
void IGraphics::FillRoundRect(const IColor& color, const IRECT& r, float radius, const IBlend* blend) {
    ZV_BACKEND(FillRoundRect(color, r, radius, blend));
}

#undef ZV_BACKEND

} // namespace iplug::igraphics
