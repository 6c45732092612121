// User presets: saving, listing and loading the text files of the preset
// folder. The file format lives in PresetFile, shared with zarvelo-render's
// --preset-file.
#include "ChainRules.h"
#include "PresetFile.h"
#include "Zarvelo.h"
#include "ZarveloParamPort.h"

std::string Zarvelo::UserPresetDir() { return fxplug::UserPresetFolder(); }

std::vector<std::string> Zarvelo::ListUserPresets() const { return fxplug::ListPresetNames(UserPresetDir()); }

bool Zarvelo::SaveUserPreset(const std::string& name) {
    const std::string clean = fxplug::CleanPresetName(name);
    if (clean.empty()) return false;
    const std::string dir = UserPresetDir();
    ZarveloParamPort params(*this);
    if (!fxplug::WritePresetFile(dir, clean, fxplug::FormatPresetText(params))) return false;
    presetName = clean;
    presetIndex.store(-1, std::memory_order_release);
    RefreshUI();
    return true;
}

bool Zarvelo::LoadUserPreset(const std::string& name) {
    // The name becomes part of a path: it must not lead out of the folder.
    if (!fxplug::IsSafePresetName(name)) return false;
    const std::string path = UserPresetDir() + "/" + name + std::string(fxplug::kPresetSuffix);
    ZarveloParamPort params(*this);
    if (!fxplug::ApplyPresetFile(path, params)) return false;
    presetName = name;
    presetIndex.store(-1, std::memory_order_release);
    // The editor shows the module at the end of the chain.
    for (int s = kNumChainSlots - 1; s >= 0; --s) {
        const int v = fxplug::RoundedSlot(GetParam(kChainSlot1 + s)->Value());
        if (v >= 1) {
            focusedModule = v - 1;
            break;
        }
    }
    RefreshUI();
    return true;
}
