/*
 * Draws a dial whose pointer and value arc map the normalised value 0..1 onto -135..135 degrees,
 * over a halo, a track and a body, with the caption and value text in the strip beneath. A Ctrl or
 * Alt press, or a double click, resets to the default; any other press goes to the kit's knob
 * base, which handles the drag. IsActive, true while hovered or held, brightens the halo, rim,
 * pointer and value text, so hover changes request a redraw.
 */
#include "FXKnob.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "FormatValue.h"
#include "Palette.h"
#include "igraphics/IGraphics.h"
#include "iplug/IParam.h"

namespace fxui {

using namespace iplug::igraphics;

namespace {
constexpr IColor kTrack{255, 30, 34, 58};
constexpr IColor kBodyLight{255, 58, 64, 100};
constexpr IColor kBodyDark{255, 17, 19, 34};
constexpr IColor kCaption{255, 196, 202, 230};
constexpr IColor kValueIdle{255, 210, 214, 236};
// The strip under the dial that holds the caption and the value text.
constexpr float kTextStrip = 30.f;
} // namespace

FXKnob::FXKnob(const IRECT& bounds, int paramIdx, const char* label, IColor colour, bool large, const ParamValue& pv)
    : IKnobControlBase(bounds, paramIdx), label(label ? label : ""), colour(colour), large(large), paramValue(pv) {}

FXKnob::~FXKnob() = default;

void FXKnob::OnMouseDown(float x, float y, const IMouseMod& mod) {
    if (mod.C || mod.A) {
        SetValueToDefault(kNoValIdx);
        return;
    }
    // Only a plain press reaches the base class, so a reset gesture never also starts a drag.
    IKnobControlBase::OnMouseDown(x, y, mod);
}

void FXKnob::OnMouseDblClick(float, float, const IMouseMod&) { SetValueToDefault(kNoValIdx); }

void FXKnob::OnMouseOver(float x, float y, const IMouseMod& mod) {
    IControl::OnMouseOver(x, y, mod);
    // Requests a redraw so that the hover look of IsActive shows; the false argument triggers no
    // action.
    SetDirty(false);
}

void FXKnob::OnMouseOut() {
    IControl::OnMouseOut();
    SetDirty(false);
}

void FXKnob::Draw(IGraphics& g) {
    const IRECT& b = mRECT;
    const float v = static_cast<float>(GetValue());
    const bool active = IsActive();
    // The dial fits the width and the height left above the text strip, less a 3-unit margin:
    // bounds 80 wide and 110 high give min(80, 80) / 2 - 3 = 37.
    const float r = std::min(b.W(), b.H() - kTextStrip) / 2.f - 3.f;
    const float cx = b.MW();
    const float cy = (b.T + b.B - kTextStrip) / 2.f;
    const float w = large ? 6.f : 4.5f;
    // 0 gives -135 degrees, 0.5 gives 0 (straight up) and 1 gives 135.
    const float a = -135.f + 270.f * v;

    // 30 per unit of value, on a base of 50 while active or 22 when idle: full value while active
    // gives alpha 80.
    const float haloAlpha = std::clamp(std::trunc(30.f * v + (active ? 50.f : 22.f)), 0.f, 255.f);
    g.PathCircle(cx, cy, r + 10.f);
    g.PathFill(IPattern::CreateRadialGradient(
        cx, cy, r + 10.f, {{colour.WithAlpha(static_cast<int>(haloAlpha)), 0.55f}, {colour.WithAlpha(0), 1.f}}));

    // Inset by half the stroke width, so that the stroke stays inside radius r.
    const float arcR = r - w / 2.f;
    g.PathArc(cx, cy, arcR, -135.f, 135.f);
    g.PathStroke(kTrack, w, IStrokeOptions::Rounded());

    // Below half a degree the arc would be a dot under the round caps.
    if (a + 135.f > 0.5f) {
        g.PathArc(cx, cy, arcR, -135.f, a);
        // A wider, faint stroke under the value arc reads as its glow.
        g.PathStroke(colour.WithAlpha(70), w + 5.f, IStrokeOptions::Rounded());
        g.PathArc(cx, cy, arcR, -135.f, a);
        g.PathStroke(colour, w, IStrokeOptions::Rounded());
    }

    // The body leaves a 5-unit gap inside the arc's stroke.
    const float ri = r - w - 5.f;
    g.PathCircle(cx, cy, ri);
    g.PathFill(IPattern::CreateRadialGradient(cx - 0.3f * ri, cy - 0.5f * ri, 1.6f * ri,
                                              {{kBodyLight, 0.f}, {kBodyDark, 1.f}}));
    g.DrawCircle(kWhite.WithAlpha(active ? 120 : 55), cx, cy, ri, nullptr, 1.f);

    // Subtracting 90 degrees turns the dial angle, which is 0 at the top, into a screen angle that
    // is 0 at the right; with y pointing down, a = 0 points the pointer straight up.
    const float theta = (a - 90.f) * std::numbers::pi_v<float> / 180.f;
    const float c = std::cos(theta), s = std::sin(theta);
    g.DrawLine(active ? colour : kTextBright, cx + 0.35f * ri * c, cy + 0.35f * ri * s, cx + 0.8f * ri * c,
               cy + 0.8f * ri * s, nullptr, 2.2f);

    g.DrawText(IText(10.5f, kCaption, "Poppins-SemiBold", EAlign::Center, EVAlign::Middle), label.c_str(),
               IRECT(b.L, b.B - 30.f, b.R, b.B - 16.f));

    if (const iplug::IParam* p = GetParam()) {
        // The text comes from the parameter's plain value and the editor's accessor, not from the
        // normalised value the dial uses.
        const std::string text = FormatValue(GetParamIdx(), p->Value(), paramValue);
        g.DrawText(IText(11.f, active ? colour : kValueIdle, "DMMono", EAlign::Center, EVAlign::Middle, 0.f, kNavy4,
                         kTextBright),
                   text.c_str(), IRECT(b.L, b.B - 15.f, b.R, b.B));
    }
}

} // namespace fxui
