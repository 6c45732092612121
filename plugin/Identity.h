// Who the plug-in is: its name, its vendor's and its version, as the factory
// describes them and as the user preset folder is named. No kit here, so that
// the preset code and the tools built without the plug-in base share them.
#pragma once

// The version is the project's, from the top-level CMakeLists.txt.
#ifndef ZARVELO_VERSION
#error "ZARVELO_VERSION comes from the build (the project's version)"
#endif

inline constexpr const char* kZarveloName = "Zarvelo";
inline constexpr const char* kZarveloVendor = "Norvask";
inline constexpr const char* kZarveloVersion = ZARVELO_VERSION;
