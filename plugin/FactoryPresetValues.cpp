/*
 * Resets every module's knobs and style to the table defaults, then overlays each preset entry, so
 * a module the preset leaves out ends at its defaults; the caller writes the returned chain.
 */
#include "FactoryPresetValues.h"

#include "ParamIds.h"
#include "Presets.h"
#include "Tables.h"

namespace fxplug {

std::optional<std::vector<int>> WriteFactoryPresetValues(ParamPort& params, int index) {
    // The unsigned cast turns a negative index into a huge value, so one comparison rejects -1 as
    // well as kNumPresets and above.
    if (static_cast<unsigned>(index) >= static_cast<unsigned>(fxp::kNumPresets)) {
        return std::nullopt;
    }
    const auto& mods = fxp::Mods();
    for (int m = 0; m < fxp::kNumModules; ++m) {
        for (int k = 0; k < fxp::kKnobsPerModule; ++k) {
            params.Write(moduleParam(m, k), mods.m[m].knobDefault[k]);
        }
        params.Write(styleParam(m), mods.m[m].defaultStyle);
    }
    const fxp::PresetInfo& preset = fxp::Presets().p[index];
    std::vector<int> chain;
    chain.reserve(fxp::kMaxPresetEntries);
    // Entries past kMaxPresetEntries are ignored even when entryCount claims more.
    for (int e = 0; e < preset.entryCount && e < fxp::kMaxPresetEntries; ++e) {
        const fxp::PresetEntry& entry = preset.entry[e];
        for (int k = 0; k < fxp::kKnobsPerModule; ++k) {
            params.Write(moduleParam(entry.module, k), entry.knob[k]);
        }
        params.Write(styleParam(entry.module), entry.style);
        chain.push_back(entry.module);
    }
    params.Write(kMix, preset.mix);
    params.Write(kFxBypass, 0);
    params.Write(kSoloEffect, 0);
    return chain;
}

int FindFactoryPreset(std::string_view name) {
    for (int i = 0; i < fxp::kNumPresets; ++i) {
        if (name == fxp::Presets().p[i].name) {
            return i;
        }
    }
    return -1;
}

} // namespace fxplug
