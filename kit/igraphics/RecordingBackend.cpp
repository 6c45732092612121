/*
 * Records each drawing call as a Call appended to calls in order, keeping its op, up to six float
 * arguments and any rectangle, colour, pattern, text, thickness or blend it took, and draws
 * nothing. Scale, clip and clear calls are recorded only when recordHousekeeping is set, while
 * LoadFont is always recorded. Font loading and text measurement go to metrics when it is set;
 * otherwise loading succeeds and width comes from a fixed amount per byte. Of and Count read the
 * record back by op.
 */
#include "RecordingBackend.h"

#include <cstring>

namespace iplug::igraphics {

// Returns copies of the calls with this op, in the order they were made.
std::vector<RecordingBackend::Call> RecordingBackend::Of(Op op) const {
    std::vector<Call> out;
    for (const Call& c : calls)
        if (c.op == op) out.push_back(c);
    return out;
}

int RecordingBackend::Count(Op op) const {
    int n = 0;
    for (const Call& c : calls) n += c.op == op;
    return n;
}

// Arguments past the sixth are dropped. The returned reference points into calls and is
// invalidated by the next add, so each method fills in its Call before recording anything else.
RecordingBackend::Call& RecordingBackend::add(Op op, std::initializer_list<float> args) {
    Call& c = calls.emplace_back();
    c.op = op;
    for (float v : args)
        if (c.n < 6) c.a[c.n++] = v;
    return c;
}

void RecordingBackend::setBlend(Call& c, const IBlend* blend) {
    // A null blend leaves c.blend at its default and sets hasBlend false, so a recorded default
    // blend can be told apart from an explicit one.
    c.hasBlend = blend != nullptr;
    if (blend) c.blend = *blend;
}

void RecordingBackend::SetScale(float scale) {
    // When recordHousekeeping is off, none of these calls leave a trace, so the record holds only
    // path and drawing ops.
    if (recordHousekeeping) add(Op::SetScale, {scale});
}
void RecordingBackend::SetClip(const IRECT& r) {
    if (recordHousekeeping) add(Op::SetClip).rect = r;
}
void RecordingBackend::ResetClip() {
    if (recordHousekeeping) add(Op::ResetClip);
}
void RecordingBackend::Clear(const IRECT& r) {
    if (recordHousekeeping) add(Op::Clear).rect = r;
}
bool RecordingBackend::LoadFont(const char* id, const char* path) {
    Call& c = add(Op::LoadFont);
    c.str = id ? id : "";
    // The path is kept in the recorded IText; without metrics every load reports success.
    c.text = IText(0, IColor(), path);
    return metrics ? metrics->LoadFont(id, path) : true;
}
float RecordingBackend::MeasureText(const IText& text, const char* str) {
    if (metrics) return metrics->MeasureText(text, str);
    // Example: charWidth 0.5, size 12 and "abc" give 18. strlen counts bytes, so a two-byte UTF-8
    // character counts twice.
    return charWidth * text.mSize * static_cast<float>(std::strlen(str));
}

void RecordingBackend::PathClear() { add(Op::PathClear); }
void RecordingBackend::PathMoveTo(float x, float y) { add(Op::PathMoveTo, {x, y}); }
void RecordingBackend::PathLineTo(float x, float y) { add(Op::PathLineTo, {x, y}); }
void RecordingBackend::PathCubicBezierTo(float c1x, float c1y, float c2x, float c2y, float x2, float y2) {
    add(Op::PathCubicBezierTo, {c1x, c1y, c2x, c2y, x2, y2});
}
void RecordingBackend::PathClose() { add(Op::PathClose); }
void RecordingBackend::PathRect(const IRECT& r) { add(Op::PathRect).rect = r; }
// The radius is the single float argument, and the rectangle goes in rect.
void RecordingBackend::PathRoundRect(const IRECT& r, float radius) { add(Op::PathRoundRect, {radius}).rect = r; }
void RecordingBackend::PathArc(float cx, float cy, float r, float a1, float a2, EWinding winding) {
    // The winding is stored in its own field, outside the six float arguments.
    add(Op::PathArc, {cx, cy, r, a1, a2}).winding = winding;
}
void RecordingBackend::PathCircle(float cx, float cy, float r) { add(Op::PathCircle, {cx, cy, r}); }
void RecordingBackend::PathEllipse(float cx, float cy, float r1, float r2, float angle) {
    add(Op::PathEllipse, {cx, cy, r1, r2, angle});
}
void RecordingBackend::PathFill(const IPattern& pattern, const IFillOptions& options, const IBlend* blend) {
    Call& c = add(Op::PathFill);
    c.pattern = pattern;
    c.fill = options;
    setBlend(c, blend);
}
void RecordingBackend::PathStroke(const IPattern& pattern, float thickness, const IStrokeOptions& options,
                                  const IBlend* blend) {
    Call& c = add(Op::PathStroke);
    c.pattern = pattern;
    c.thickness = thickness;
    c.stroke = options;
    setBlend(c, blend);
}
void RecordingBackend::DrawText(const IText& text, const char* str, const IRECT& r, const IBlend* blend) {
    Call& c = add(Op::DrawText);
    c.text = text;
    c.str = str ? str : "";
    c.rect = r;
    // The text colour is copied into color so text calls can be checked like the other coloured
    // calls.
    c.color = text.mFGColor;
    setBlend(c, blend);
}

void RecordingBackend::DrawLine(const IColor& color, float x1, float y1, float x2, float y2, const IBlend* blend,
                                float thickness) {
    Call& c = add(Op::DrawLine, {x1, y1, x2, y2});
    c.color = color;
    c.thickness = thickness;
    setBlend(c, blend);
}
void RecordingBackend::DrawCircle(const IColor& color, float cx, float cy, float r, const IBlend* blend,
                                  float thickness) {
    Call& c = add(Op::DrawCircle, {cx, cy, r});
    c.color = color;
    c.thickness = thickness;
    setBlend(c, blend);
}
void RecordingBackend::FillCircle(const IColor& color, float cx, float cy, float r, const IBlend* blend) {
    Call& c = add(Op::FillCircle, {cx, cy, r});
    c.color = color;
    setBlend(c, blend);
}
void RecordingBackend::FillRect(const IColor& color, const IRECT& r, const IBlend* blend) {
    Call& c = add(Op::FillRect);
    c.rect = r;
    c.color = color;
    setBlend(c, blend);
}
void RecordingBackend::DrawRect(const IColor& color, const IRECT& r, const IBlend* blend, float thickness) {
    Call& c = add(Op::DrawRect);
    c.rect = r;
    c.color = color;
    c.thickness = thickness;
    setBlend(c, blend);
}
void RecordingBackend::FillRoundRect(const IColor& color, const IRECT& r, float radius, const IBlend* blend) {
    Call& c = add(Op::FillRoundRect, {radius});
    c.rect = r;
    c.color = color;
    setBlend(c, blend);
}

} // namespace iplug::igraphics
