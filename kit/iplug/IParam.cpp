/*
 * Sets up a parameter's type, range and default, and converts between its plain, normalised and
 * display forms. init is shared by the three Init calls and must run first, because Constrain
 * clamps to mMin and mMax and rounds by mStep. The current value is atomic and stored with release
 * order; init and Set store only values that have passed through Constrain. Display texts map
 * exact values to strings, both for output and for parsing typed text.
 */
#include "IParam.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace iplug {

namespace {
void copyText(char* dst, int capacity, const char* src) {
    // snprintf truncates to capacity - 1 characters and always terminates; null reads as an empty
    // string.
    std::snprintf(dst, static_cast<size_t>(capacity), "%s", src ? src : "");
}
} // namespace

void IParam::init(EParamType type, const char* name, double defaultVal, double minVal, double maxVal, double step,
                  const char* label, int flags, const char* group) {
    mType = type;
    copyText(mName, kMaxNameLen, name);
    copyText(mLabel, kMaxLabelLen, label);
    mGroup = group ? group : "";
    mFlags = flags;
    mMin = minVal;
    // An inverted or empty range collapses to min, so max >= min holds afterwards.
    mMax = maxVal > minVal ? maxVal : minVal;
    mStep = step > 0 ? step : 1;
    mDisplayTexts.clear();
    // mDefault is set before Constrain runs because Constrain returns it for non-finite input.
    mDefault = minVal;
    mDefault = Constrain(defaultVal);
    mValue.store(mDefault, std::memory_order_release);
}

void IParam::InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                        const char* label, int flags, const char* group) {
    init(kTypeDouble, name, defaultVal, minVal, maxVal, step, label, flags, group);
}

void IParam::InitEnum(const char* name, int defaultVal, int nEnums, const char* label, int flags, const char* group) {
    // Three enums give the range 0..2 with step 1; nEnums of 0 or 1 gives the single value 0.
    init(kTypeEnum, name, defaultVal, 0, nEnums > 1 ? nEnums - 1 : 0, 1, label, flags, group);
}

void IParam::InitBool(const char* name, bool defaultVal, const char* label, int flags, const char* group,
                      const char* offText, const char* onText) {
    init(kTypeBool, name, defaultVal ? 1 : 0, 0, 1, 1, label, flags, group);
    SetDisplayText(0, offText);
    SetDisplayText(1, onText);
}

void IParam::SetDisplayText(double value, const char* text) {
    // A value that already has a text has it replaced rather than gaining a second entry.
    for (DisplayText& d : mDisplayTexts)
        if (d.value == value) {
            d.text = text ? text : "";
            return;
        }
    mDisplayTexts.push_back({value, text ? text : ""});
}

double IParam::Constrain(double value) const {
    if (!std::isfinite(value)) return mDefault;
    double v = value < mMin ? mMin : (value > mMax ? mMax : value);
    if (IsStepped()) {
        // Clamping first keeps the rounding in range for any finite input.
        v = std::round(v / mStep) * mStep;
        // The grid is multiples of mStep from zero, so rounding can overshoot: with range 0..10
        // and step 4, 10 rounds to 12 and is clamped back to 10.
        v = v < mMin ? mMin : (v > mMax ? mMax : v);
    }
    return v;
}

void IParam::Set(double value) {
    // Non-finite input leaves the old value, unlike Constrain, which maps it to the default.
    if (!std::isfinite(value)) return;
    mValue.store(Constrain(value), std::memory_order_release);
}

double IParam::ToNormalized(double value) const {
    const double range = mMax - mMin;
    // A zero range, with min equal to max, maps every value to 0.
    if (!(range > 0) || !std::isfinite(value)) return 0;
    const double n = (value - mMin) / range;
    return n < 0 ? 0 : (n > 1 ? 1 : n);
}

double IParam::FromNormalized(double normalized) const {
    // NaN or infinity returns the current value. No step rounding is applied here: range 0..2 at
    // 0.5 gives 1.
    if (!std::isfinite(normalized)) return Value();
    const double n = normalized < 0 ? 0 : (normalized > 1 ? 1 : normalized);
    return mMin + n * (mMax - mMin);
}

int IParam::StepCount() const {
    if (!IsStepped()) return 0;
    // Range 0..2 with step 1 gives 2 steps.
    return static_cast<int>(std::lround((mMax - mMin) / mStep));
}

const char* IParam::GetDisplayText(double value) const {
    const double v = Constrain(value);
    for (const DisplayText& d : mDisplayTexts)
        if (d.value == v) return d.text.c_str();
    return nullptr;
}

std::string IParam::GetDisplay(double value) const {
    if (IsStepped())
        if (const char* t = GetDisplayText(value)) return t;
    const double v = Constrain(value);
    int decimals = 0;
    if (!IsStepped())
        for (double s = mStep; decimals < 6 && std::fabs(s - std::round(s)) > 1e-9; s *= 10) ++decimals;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return buf;
}

bool IParam::MapDisplayText(const char* text, double& value) const {
    if (!text) return false;
    for (const DisplayText& d : mDisplayTexts)
        if (d.text == text) {
            value = d.value;
            return true;
        }
    const char* end = text + std::strlen(text);
    const char* p = text;
    while (p < end && *p == ' ') ++p;
    if (p < end && *p == '+') ++p;
    double v = 0;
    const auto r = std::from_chars(p, end, v);
    if (r.ec != std::errc() || !std::isfinite(v)) return false;
    value = Constrain(v);
    return true;
}

} // namespace iplug
