// Read-only vocabulary of the effect modules: the module table, the key
// names, the scales and the automatic chain ranks. The row index is the
// module id.
#pragma once

namespace fxp {

inline constexpr int kNumModules = 12;
inline constexpr int kKnobsPerModule = 4;
inline constexpr int kMaxStyles = 7;

struct ModuleInfo {
    const char* name;
    const char* description;
    const char* knobLabel[kKnobsPerModule];
    int styleCount;
    const char* styleName[kMaxStyles];
    float knobDefault[kKnobsPerModule];
    float defaultStyle;
};

struct ModuleTable {
    ModuleInfo m[kNumModules];
};

struct KeyNameTable {
    const char* n[12];
};

// Module ids, in table order.
enum ModuleId : int {
    kPhone = 0,
    kDrive,
    kWater,
    kAir,
    kWidth,
    kHarmony,
    kMega,
    kLoFi,
    kDoubler,
    kSpace,
    kClarity,
    kRider
};

// Scales by the key detector's and HARMONY's scale index (0 major, 1
// minor): bit d is set when the tone d semitones above the tonic belongs to
// the scale.
inline constexpr unsigned kMajorMask = 0xab5;
inline constexpr unsigned kMinorMask = 0x5ad;

// A set of modules as a mask of bits by module id.
constexpr unsigned moduleBit(int module) { return 1u << module; }

const ModuleTable& Mods();
const KeyNameTable& KeyNames();
// Rank in the automatic chain order; lower comes first. Ids 0..11 only.
int ChainRank(int module);

} // namespace fxp
