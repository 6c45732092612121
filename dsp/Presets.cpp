/*
 * Builds the factory preset table once and hands out a read-only reference to it. Each preset
 * gives a sound name and a category, up to eight module entries (each a module id, four knob
 * values and a style number), how many of those entries are in use, and an overall mix. The table
 * is a function-local static. It is built on the first call to Presets, that build is thread-safe
 * under C++11, and every later call returns the same object.
 */
#include "Presets.h"

#include "Tables.h"

namespace fxp {

// Entries beyond entryCount are zero-initialised.
const PresetTable& Presets() {
    // The outer braces fill the single array member p in order, so a preset's index is its
    // position here: 0 for Init - Clean Slate through 41 for the last, matching kNumPresets. Each
    // entryCount equals the length of the brace list beside it. For example, Finished Lead lists
    // five modules and says 5, while Init lists none and says 0. Adding or removing an entry means
    // changing that count too, because the zeroed slots after it carry no marker of their own.
    // Every preset sets mix to 100, and every knob value lies within 0..100.
    static const PresetTable table = {{
        {"Init - Clean Slate", "BASIC", {}, 0, 100},
        {"Old Phone Call", "PHONE", {{kPhone, {50, 60, 30, 100}, 0}}, 1, 100},
        {"Cellular Breakup", "PHONE", {{kPhone, {55, 65, 70, 100}, 1}}, 1, 100},
        {"Walkie Talkie", "PHONE", {{kPhone, {60, 70, 55, 100}, 2}, {kDrive, {55, 30, 20, 50}, 2}}, 2, 100},
        {"Vintage Mic 1930", "PHONE", {{kPhone, {40, 50, 35, 100}, 3}, {kLoFi, {40, 30, 15, 70}, 1}}, 2, 100},
        {"Warm Tape Vocal", "DRIVE", {{kDrive, {45, 35, 20, 70}, 0}, {kAir, {50, 35, 25, 100}, 0}}, 2, 100},
        {"Tube Grit", "DRIVE", {{kDrive, {55, 55, 35, 80}, 1}, {kAir, {50, 30, 20, 100}, 0}}, 2, 100},
        {"Crunch Rap", "DRIVE", {{kDrive, {60, 60, 50, 85}, 2}, {kWidth, {50, 55, 40, 100}, 0}}, 2, 100},
        {"Fuzz Monster", "DRIVE", {{kDrive, {55, 75, 70, 100}, 3}}, 1, 100},
        {"Metal Throat", "DRIVE", {{kDrive, {60, 65, 60, 90}, 4}, {kWidth, {50, 60, 40, 100}, 1}}, 2, 100},
        {"Under The Sea", "WATER", {{kWater, {40, 70, 50, 100}, 1}}, 1, 100},
        {"Pool Dream", "WATER", {{kWater, {55, 55, 40, 100}, 0}, {kWidth, {50, 70, 40, 100}, 1}}, 2, 100},
        {"Party Next Door", "WATER", {{kWater, {50, 75, 15, 100}, 2}}, 1, 100},
        {"Silk Air", "AIR", {{kAir, {50, 50, 30, 100}, 0}}, 1, 100},
        {"Pop Shine", "AIR", {{kAir, {55, 60, 45, 100}, 1}, {kWidth, {50, 60, 40, 100}, 0}}, 2, 100},
        {"Wide Pop Lead", "STEREO", {{kDoubler, {50, 25, 100, 80}, 0}, {kWidth, {50, 65, 40, 100}, 1}, {kAir, {50, 45, 30, 100}, 0}}, 3, 100},
        {"Mono Focus", "STEREO", {{kWidth, {50, 0, 40, 100}, 0}}, 1, 100},
        {"Sweet Thirds", "HARMONY", {{kHarmony, {50, 60, 35, 45}, 0}, {kAir, {50, 35, 25, 100}, 0}}, 2, 100},
        {"Gospel Stack", "HARMONY", {{kHarmony, {45, 75, 45, 50}, 6}, {kWidth, {50, 60, 40, 100}, 1}}, 2, 100},
        {"Octave Power", "HARMONY", {{kHarmony, {50, 55, 30, 40}, 5}, {kDrive, {45, 30, 20, 40}, 0}}, 2, 100},
        {"Megaphone Hook", "MEGA", {{kMega, {50, 60, 50, 100}, 0}}, 1, 100},
        {"AM Radio 1950", "MEGA", {{kMega, {45, 45, 40, 100}, 1}, {kLoFi, {45, 30, 15, 60}, 1}}, 2, 100},
        {"Lo-Fi Bedroom", "LO-FI", {{kLoFi, {40, 45, 25, 100}, 3}, {kWidth, {50, 55, 40, 100}, 0}}, 2, 100},
        {"Big Vocal Plate", "SPACE", {{kAir, {50, 45, 30, 100}, 0}, {kSpace, {55, 55, 60, 28}, 1}}, 2, 100},
        {"Small Room Real", "SPACE", {{kSpace, {50, 40, 40, 18}, 0}}, 1, 100},
        {"Ballad Hall", "SPACE", {{kAir, {50, 40, 25, 100}, 0}, {kSpace, {55, 70, 55, 28}, 2}}, 2, 100},
        {"Dark Chamber Mood", "SPACE", {{kSpace, {35, 60, 50, 30}, 3}}, 1, 100},
        {"Ducked Pop Hall", "SPACE", {{kClarity, {50, 45, 50, 100}, 0}, {kSpace, {55, 60, 85, 32}, 2}}, 2, 100},
        {"Classic Double (Tarsel)", "DOUBLER", {{kDoubler, {50, 25, 100, 100}, 0}}, 1, 100},
        {"Tight Rap Double", "DOUBLER", {{kDoubler, {30, 15, 80, 80}, 0}}, 1, 100},
        {"Thick Stack", "DOUBLER", {{kDoubler, {55, 35, 100, 90}, 2}, {kSpace, {50, 45, 60, 15}, 1}}, 2, 100},
        {"Tape Memories", "LO-FI", {{kLoFi, {45, 45, 25, 100}, 0}}, 1, 100},
        {"8-Bit Hero", "LO-FI", {{kLoFi, {50, 20, 70, 100}, 2}}, 1, 100},
        {"Breathy Intimate", "AIR", {{kClarity, {50, 40, 50, 100}, 3}, {kAir, {45, 55, 25, 100}, 2}}, 2, 100},
        {"Stadium Hype", "MEGA", {{kMega, {55, 50, 45, 100}, 2}}, 1, 100},
        {"Fifth Anthem", "HARMONY", {{kHarmony, {55, 70, 30, 40}, 3}, {kSpace, {50, 50, 60, 20}, 1}}, 2, 100},
        {"De-Ess & Shine", "UNIQUE", {{kClarity, {60, 55, 55, 100}, 3}, {kAir, {50, 55, 35, 100}, 0}}, 2, 100},
        {"Finished Lead", "UNIQUE", {{kRider, {50, 45, 60, 100}, 0}, {kClarity, {50, 45, 50, 100}, 0}, {kDoubler, {50, 20, 90, 60}, 0}, {kAir, {50, 45, 30, 100}, 0}, {kSpace, {50, 55, 70, 22}, 2}}, 5, 100},
        {"Polished Lead", "UNIQUE", {{kRider, {50, 45, 60, 100}, 0}, {kClarity, {50, 50, 50, 100}, 0}, {kAir, {50, 50, 30, 100}, 0}, {kSpace, {50, 45, 60, 20}, 1}}, 4, 100},
        {"Harsh Fixer", "UNIQUE", {{kClarity, {55, 65, 60, 100}, 1}}, 1, 100},
        {"Steady Lead (Rider)", "UNIQUE", {{kRider, {50, 45, 60, 100}, 2}}, 1, 100},
        {"Boxy Room Rescue", "UNIQUE", {{kClarity, {40, 60, 55, 100}, 2}, {kAir, {50, 45, 25, 100}, 0}}, 2, 100},
    }};
    // The reference stays valid for the rest of the program. The table does no checking, so
    // callers must keep indexes within 0..kNumPresets - 1 and read only the first entryCount
    // entries of a preset.
    return table;
}

} // namespace fxp
