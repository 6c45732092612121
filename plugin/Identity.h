// Who the plug-in is: its name and its vendor's, as the factory describes
// them and as the user preset folder is named. No kit here, so that the
// preset code and the tools built without the plug-in base share them.
#pragma once

inline constexpr const char* kZarveloName = "Zarvelo";
inline constexpr const char* kZarveloVendor = "Norvask";
