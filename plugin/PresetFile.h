// User preset files: one small text file per preset, "<name>.fxpreset", in a
// folder below the home folder. First line "Zarvelo preset 1", then one
// "<index> <value>" line per parameter 0..70 with six decimals. Numbers are
// written and read with a '.' whatever the process locale, so a host running
// in a comma locale reads the files that every other host writes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "ParamPort.h"

namespace fxplug {

inline constexpr std::string_view kPresetSuffix = ".fxpreset";
inline constexpr std::string_view kPresetHeader = "Zarvelo preset 1";
inline constexpr size_t kMaxPresetNameBytes = 48;
// Parameters 0..70 travel in a file; FX Bypass, Key, Scale and Solo do not.
inline constexpr int kPresetParamCount = 71;

// The user preset folder below the home folder, ".vst3/presets/Norvask/Zarvelo":
// where VST 3 hosts on Linux keep user presets, beside the installed bundles
// in ~/.vst3.
std::string PresetFolderBelowHome();

// The home folder: HOME when it is set and not empty, else the home that the
// user database gives for the process's user (a host started without HOME
// still keeps presets in the user's home), else ".".
std::string HomeFolder();

// HomeFolder's choice from its two sources; either may be null.
std::string ChooseHomeFolder(const char* homeVariable, const char* userDatabaseHome);

// "<home>/.vst3/presets/Norvask/Zarvelo", creating each missing level below
// the home folder. Never fails: creation errors show up later as a failed
// save or an empty list.
std::string UserPresetFolder();

// Preset names in the folder: entries longer than the suffix that end with
// it exactly, without the suffix, in case-insensitive order.
std::vector<std::string> ListPresetNames(const std::string& folder);

// The name a preset is saved under: line breaks, control characters, '/',
// ':' and '\' removed, blanks trimmed at both ends, then cut to 48 bytes.
// Empty when nothing usable is left.
std::string CleanPresetName(std::string_view name);

// False for names that could make a path leave the folder: ".", "..", and
// any name holding '/', '\', a NUL or a control character.
bool IsSafePresetName(std::string_view name);

// The complete file text for the port's current values.
std::string FormatPresetText(const ParamPort& params);

// Replaces "<folder>/<name>.fxpreset" by text through a temporary file in
// the same folder, so a failed write leaves the old preset intact. False
// when anything fails.
bool WritePresetFile(const std::string& folder, const std::string& name, std::string_view text);

// Reads a preset text: checks the header, writes every "<index> <value>"
// pair with an index 0..70 (others are skipped) until a pair does not parse
// or is not finite, then writes the solo back to the whole chain. False,
// with nothing written, when the header is missing.
bool ApplyPresetText(std::string_view text, ParamPort& params);

// ApplyPresetText on the file's contents; false when it cannot be read.
bool ApplyPresetFile(const std::string& path, ParamPort& params);

} // namespace fxplug
