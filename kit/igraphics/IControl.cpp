/*
 * Implements the control base's value storage and parameter binding, the knob's drag and wheel
 * handling, and the corner grip's scaling. Each control keeps one Val per value, holding a
 * normalised value and a parameter index. SetDirty(true) is how a user edit leaves a control: each
 * bound value is sent to the editor delegate, copied to peer controls through the drawing context,
 * and then the action function runs. Values arriving from the plug-in go through
 * SetValueFromDelegate instead, which only marks the control for redraw, so they are never sent
 * back.
 */
#include "IControl.h"

#include <algorithm>

#include "IGraphics.h"
#include "iplug/IEditorDelegate.h"
#include "iplug/IParam.h"

namespace iplug::igraphics {

IControl::IControl(const IRECT& bounds, int paramIdx, IActionFunction action)
    : mRECT(bounds), mVals(1), mAction(std::move(action)) {
    mVals[0].paramIdx = paramIdx;
}

// nVals is raised to at least 1, so mVals is never empty and index 0 is always valid; for example,
// nVals 0 gives one value.
IControl::IControl(const IRECT& bounds, int nVals, bool) : mRECT(bounds), mVals(static_cast<size_t>(std::max(1, nVals))) {}

IControl::~IControl() = default;

void IControl::OnMouseDown(float, float, const IMouseMod&) {}
void IControl::OnMouseUp(float, float, const IMouseMod&) {}
void IControl::OnMouseDrag(float, float, float, float, const IMouseMod&) {}

void IControl::OnMouseDblClick(float x, float y, const IMouseMod& mod) {
    const int valIdx = GetValIdxForPos(x, y);
    // When the pointer addresses no single value (a negative index), binding is judged by value 0,
    // and SetValueToDefault then gets that negative index.
    const bool bound = valIdx >= 0 ? GetParamIdx(valIdx) >= 0 : GetParamIdx(0) >= 0;
    if (bound)
        SetValueToDefault(valIdx);
    else
        OnMouseDown(x, y, mod);
}

void IControl::OnMouseWheel(float, float, const IMouseMod&, float) {}

void IControl::OnMouseOver(float, float, const IMouseMod&) { mMouseIsOver = true; }

void IControl::OnMouseOut() { mMouseIsOver = false; }

bool IControl::OnKeyDown(float, float, const IKeyPress&) { return false; }
void IControl::OnPopupMenuSelection(IPopupMenu*, int) {}
void IControl::OnTextEntryCompletion(const char*, int) {}
bool IControl::IsDirty() { return mDirty; }
void IControl::OnAttached() {}
// A multi-value control answers kNoValIdx here, so subclasses must map positions to values
// themselves.
int IControl::GetValIdxForPos(float, float) const { return NVals() == 1 ? 0 : kNoValIdx; }

double IControl::GetValue(int valIdx) const {
    // An out-of-range index reads as 0 rather than failing.
    if (valIdx < 0 || valIdx >= NVals()) return 0;
    return mVals[static_cast<size_t>(valIdx)].value;
}

void IControl::SetValue(double value, int valIdx) {
    if (valIdx < 0 || valIdx >= NVals()) return;
    // Stored values always stay within 0..1; for example, 1.2 is stored as 1.0.
    mVals[static_cast<size_t>(valIdx)].value = std::clamp(value, 0.0, 1.0);
}

int IControl::GetParamIdx(int valIdx) const {
    if (valIdx < 0 || valIdx >= NVals()) return kNoParameter;
    return mVals[static_cast<size_t>(valIdx)].paramIdx;
}

void IControl::SetParamIdx(int paramIdx, int valIdx) {
    if (valIdx < 0 || valIdx >= NVals()) return;
    mVals[static_cast<size_t>(valIdx)].paramIdx = paramIdx;
}

IEditorDelegate* IControl::GetDelegate() const { return mGraphics ? mGraphics->GetDelegate() : nullptr; }

const IParam* IControl::GetParam(int valIdx) const {
    const int idx = GetParamIdx(valIdx);
    const IEditorDelegate* d = GetDelegate();
    // Null when the value is unbound, when the control is not attached (no delegate), or when the
    // index is past the delegate's parameter count.
    if (idx < 0 || !d || idx >= d->NParams()) return nullptr;
    return d->GetParam(idx);
}

void IControl::SetValueFromDelegate(double value, int valIdx) {
    if (valIdx < 0 || valIdx >= NVals()) return;
    if (GetValue(valIdx) != value) {
        SetValue(value, valIdx);
        // Marks for redraw only; sending the value back to the delegate would echo the plug-in's
        // own change.
        SetDirty(false);
    }
}

void IControl::SetValueToDefault(int valIdx) {
    const int first = valIdx == kNoValIdx ? 0 : valIdx;
    const int last = valIdx == kNoValIdx ? NVals() - 1 : valIdx;
    for (int v = first; v <= last; ++v)
        if (const IParam* p = GetParam(v)) SetValue(p->ToNormalized(p->Constrain(p->GetDefault())), v);
    SetDirty(true, valIdx);
}

void IControl::SetDirty(bool triggerAction, int valIdx) {
    mDirty = true;
    if (!triggerAction) return;
    IEditorDelegate* d = GetDelegate();
    const int first = valIdx == kNoValIdx ? 0 : valIdx;
    const int last = valIdx == kNoValIdx ? NVals() - 1 : valIdx;
    // The extra v < NVals() bound keeps an index past the end from being read.
    for (int v = first; v <= last && v < NVals(); ++v) {
        const int idx = GetParamIdx(v);
        if (idx < 0 || !d || idx >= d->NParams()) continue;
        d->SendParameterValueFromUI(idx, GetValue(v));
        // Peers take the value through SetValueFromDelegate, so they redraw without sending it
        // again.
        if (mGraphics) mGraphics->UpdatePeerControls(this, idx, GetValue(v));
    }
    // The action runs once per call, after all values are sent, even when no value is bound.
    if (mAction) mAction(this);
}

void IControl::Hide(bool hide) {
    if (mHide == hide) return;
    mHide = hide;
    // The area must be repainted either way.
    mDirty = true;
    // Hiding the control under the pointer clears its hover state, which nothing else would clear
    // while it is hidden.
    if (hide && mMouseIsOver) OnMouseOut();
}

// --- knob base ---

IKnobControlBase::IKnobControlBase(const IRECT& bounds, int paramIdx, IActionFunction action, double gearing)
    : IControl(bounds, paramIdx, std::move(action)), mGearing(gearing) {}

void IKnobControlBase::OnMouseDown(float, float, const IMouseMod&) {
    mMouseDown = true;
    // The drag accumulates from the current value.
    mDragValue = GetValue();
    if (mGraphics) mGraphics->HideMouseCursor(true);
}

void IKnobControlBase::OnMouseUp(float, float, const IMouseMod&) {
    if (mMouseDown && mGraphics) mGraphics->HideMouseCursor(false);
    mMouseDown = false;
    // Release only marks for redraw; the values were already sent during the drag.
    SetDirty(false);
}

void IKnobControlBase::OnMouseDrag(float, float, float, float dY, const IMouseMod& mod) {
    // Only a drag that began with this control's own press moves it.
    if (!mMouseDown) return;
    // The height is floored at 1, so a zero-height rectangle cannot divide by zero.
    const double h = std::max(1.0, static_cast<double>(mRECT.H()));
    // For example, with gearing 4 and a height of 50, a drag 10 units upward (dY -10) gives dv 10
    // / 200 = 0.05, or 0.005 with Shift or Control held.
    double dv = -static_cast<double>(dY) / (mGearing * h);
    if (mod.S || mod.C) dv *= 0.1;
    mDragValue = std::clamp(mDragValue + dv, 0.0, 1.0);
    // At either end of the range the clamp leaves the value unchanged, so nothing is sent.
    if (mDragValue == GetValue()) return;
    SetValue(mDragValue);
    SetDirty(true);
}

void IKnobControlBase::OnMouseWheel(float, float, const IMouseMod& mod, float d) {
    // For example, a wheel delta of 3 moves the value by 0.03, or 0.003 in fine mode.
    const double step = (mod.S || mod.C) ? 0.001 : 0.01;
    const double v = std::clamp(GetValue() + step * static_cast<double>(d), 0.0, 1.0);
    if (v == GetValue()) return;
    SetValue(v);
    SetDirty(true);
}

// --- corner grip ---

ICornerResizerControl::ICornerResizerControl(const IRECT& graphicsBounds, float size)
    : IControl(IRECT(graphicsBounds.R - size + 1, graphicsBounds.B - size + 1, graphicsBounds.R - 1,
                     graphicsBounds.B - 1)),
      mSize(size) {}

void ICornerResizerControl::Draw(IGraphics&) {}

void ICornerResizerControl::OnMouseDown(float, float, const IMouseMod&) { mDragging = true; }

void ICornerResizerControl::OnMouseDrag(float x, float y, float, float, const IMouseMod&) {
    if (!mDragging || !mGraphics) return;
    // The pointer stays on the grip's corner: the new scale puts the window's
    // bottom-right corner under it, keeping the design's proportion.
    const float s = mGraphics->GetDrawScale();
    // For example, with a design size of 400 by 300, draw scale 1 and the pointer at 600, 300, the
    // scale is max(1.5, 1.0) = 1.5.
    const float px = x * s, py = y * s;
    const float scale = std::max(px / static_cast<float>(mGraphics->Width()),
                                 py / static_cast<float>(mGraphics->Height()));
    mGraphics->OnGripResize(scale);
}

void ICornerResizerControl::OnMouseUp(float, float, const IMouseMod&) { mDragging = false; }

void ICornerResizerControl::OnMouseOver(float x, float y, const IMouseMod& mod) {
    const bool was = mMouseIsOver;
    IControl::OnMouseOver(x, y, mod);
    // OnMouseOver fires on every move, so a redraw is requested only on entering.
    if (!was) SetDirty(false);
}

void ICornerResizerControl::OnMouseOut() {
    IControl::OnMouseOut();
    SetDirty(false);
}

} // namespace iplug::igraphics
