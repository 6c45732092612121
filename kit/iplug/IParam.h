// One plug-in parameter: its description and its plain value, an atomic
// double shared by the audio thread, the host side and the editor.
#pragma once

#include <atomic>
#include <string>
#include <vector>

namespace iplug {

// Where a parameter change came from, as the hooks receive it.
enum EParamSource { kReset = 0, kHost = 1, kPresetRecall = 2, kUI = 3, kDelegate = 4, kRecompile = 5, kUnknown = 6 };

class IParam {
public:
    enum EParamType { kTypeNone, kTypeBool, kTypeInt, kTypeEnum, kTypeDouble };
    enum EFlags { kFlagsNone = 0, kFlagCannotAutomate = 1 << 0 };
    static constexpr int kMaxNameLen = 32;
    static constexpr int kMaxLabelLen = 32;

    void InitDouble(const char* name, double defaultVal, double minVal, double maxVal, double step,
                    const char* label = "", int flags = 0, const char* group = "");
    void InitEnum(const char* name, int defaultVal, int nEnums, const char* label = "", int flags = 0,
                  const char* group = "");
    void InitBool(const char* name, bool defaultVal, const char* label = "", int flags = 0, const char* group = "",
                  const char* offText = "off", const char* onText = "on");
    // The text shown for a stepped value instead of its number.
    void SetDisplayText(double value, const char* text);

    double Value() const { return mValue.load(std::memory_order_acquire); }
    // Non-finite values are ignored: the parameter keeps what it holds.
    void Set(double value);
    void SetNormalized(double normalized) { Set(FromNormalized(normalized)); }
    void SetToDefault() { Set(mDefault); }

    // Stepped: clamped, then rounded to the nearest step with halves away from
    // zero. Continuous: only clamped. Non-finite input gives the default.
    double Constrain(double value) const;
    // Linear in both directions; the normalised value is clamped to 0..1.
    double ToNormalized(double value) const;
    double FromNormalized(double normalized) const;
    double GetNormalized() const { return ToNormalized(Value()); }

    EParamType Type() const { return mType; }
    bool IsStepped() const { return mType == kTypeBool || mType == kTypeInt || mType == kTypeEnum; }
    // Host step count: 0 when continuous, else the number of steps in the range.
    int StepCount() const;
    const char* GetName() const { return mName; }
    const char* GetLabel() const { return mLabel; }
    const char* GetGroup() const { return mGroup.c_str(); }
    int GetFlags() const { return mFlags; }
    double GetDefault() const { return mDefault; }
    double GetMin() const { return mMin; }
    double GetMax() const { return mMax; }
    double GetStep() const { return mStep; }
    int NDisplayTexts() const { return static_cast<int>(mDisplayTexts.size()); }
    // The display text for value, or null when it has none.
    const char* GetDisplayText(double value) const;
    // The text a host shows: the display text, or the number with as many
    // decimals as the step asks for.
    std::string GetDisplay(double value) const;
    // Reads a display text or a number (plain units); false when neither fits.
    bool MapDisplayText(const char* text, double& value) const;

private:
    void init(EParamType type, const char* name, double defaultVal, double minVal, double maxVal, double step,
              const char* label, int flags, const char* group);

    struct DisplayText {
        double value;
        std::string text;
    };

    EParamType mType = kTypeNone;
    char mName[kMaxNameLen] = {};
    char mLabel[kMaxLabelLen] = {};
    std::string mGroup;
    int mFlags = 0;
    double mMin = 0;
    double mMax = 1;
    double mStep = 1;
    double mDefault = 0;
    std::vector<DisplayText> mDisplayTexts;
    std::atomic<double> mValue{0};
};

} // namespace iplug
