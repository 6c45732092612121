// The factory preset table: whole sounds described in terms of the module
// table. Shared by every instance, never written.
#pragma once

namespace fxp {

inline constexpr int kNumPresets = 42;
inline constexpr int kMaxPresetEntries = 8;

struct PresetEntry {
    int module;
    float knob[4];
    float style;
};

struct PresetInfo {
    const char* name;
    const char* category;
    PresetEntry entry[kMaxPresetEntries];
    int entryCount;
    float mix;
};

struct PresetTable {
    PresetInfo p[kNumPresets];
};

// Indexed 0..41; callers check the index.
const PresetTable& Presets();

} // namespace fxp
