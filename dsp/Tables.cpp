/*
 * Builds the module vocabulary declared in the header as function-local statics, so each table is
 * built on first use and every caller gets a reference to the same instance. Mods holds one row
 * per module in ModuleId order. ChainRank maps a module id to its place in the automatic chain.
 */
#include "Tables.h"

namespace fxp {

const ModuleTable& Mods() {
    // A row holds name, description, four knob labels, style count, style names, four knob
    // defaults and the default style index. Slots past styleCount stay null. Example: SPACE's
    // default style 1 is PLATE.
    static const ModuleTable table = {{
        {"PHONE", "Telephone / cellular line", {"TONE", "SQUEEZE", "DIRT", "MIX"}, 4,
         {"LANDLINE", "CELLULAR", "WALKIE", "VINTAGE"}, {50, 55, 30, 100}, 0},
        {"DRIVE", "Warm to metallic distortion", {"TONE", "DRIVE", "BITE", "MIX"}, 5,
         {"WARM TAPE", "TUBE", "CRUNCH", "FUZZ", "METAL"}, {50, 45, 30, 100}, 0},
        {"UNDERWATER", "Muffled, deep, behind a wall", {"DEPTH", "MUFFLE", "MOTION", "MIX"}, 3,
         {"POOL", "DEEP SEA", "NEXT ROOM"}, {45, 60, 40, 100}, 0},
        {"AIR", "Smart dynamic air band", {"FREQ", "AIR", "SHINE", "MIX"}, 3,
         {"SILK", "BRIGHT", "BREATH"}, {50, 55, 35, 100}, 0},
        {"STEREO", "Smart width, mono-safe", {"COLOR", "WIDTH", "BASS MONO", "MIX"}, 3,
         {"NATURAL", "WIDE", "HUGE"}, {50, 50, 40, 100}, 0},
        {"HARMONY", "In-key backing voices", {"TONE", "SPREAD", "HUMANIZE", "BLEND"}, 7,
         {"3RD UP", "3RD + 5TH", "3RD + OCT DN", "5TH UP", "3RD DOWN", "OCTAVES", "CHOIR"},
         {50, 60, 35, 45}, 0},
        {"MEGAPHONE", "Bullhorn, AM radio, PA", {"TONE", "DRIVE", "HORN", "MIX"}, 3,
         {"MEGAPHONE", "AM RADIO", "STADIUM PA"}, {50, 50, 40, 100}, 0},
        {"LO-FI", "Tape wobble, vinyl, bits", {"TONE", "WOBBLE", "CRUSH", "MIX"}, 4,
         {"TAPE", "VINYL", "8-BIT", "CASSETTE"}, {45, 40, 25, 100}, 0},
        {"DOUBLER", "Clean double track (Tarsel-style)", {"DELAY", "DETUNE", "WIDTH", "MIX"}, 3,
         {"CLASSIC", "WIDE", "THICK"}, {50, 25, 100, 100}, 0},
        {"SPACE", "Vocal reverb that ducks while you sing", {"TONE", "SIZE", "DUCK", "MIX"}, 4,
         {"ROOM", "PLATE", "HALL", "DARK CHAMBER"}, {50, 50, 55, 25}, 1},
        {"CLARITY", "Removes harsh, nasal, boxy ringing", {"FOCUS", "DEPTH", "SENSE", "MIX"}, 4,
         {"FULL", "HARSH", "BOXY + NASAL", "SIBILANCE"}, {50, 50, 50, 100}, 0},
        {"RIDER", "Auto vocal level rider", {"TARGET", "SPEED", "RANGE", "MIX"}, 3,
         {"SMOOTH", "FAST", "ON THE BEAT"}, {50, 45, 60, 100}, 0},
    }};
    return table;
}

const KeyNameTable& KeyNames() {
    // Index 0 is C and each next index lies one semitone higher, twelve in all.
    static const KeyNameTable names = {{"C", "C#", "D", "Eb", "E", "F", "F#", "G", "Ab", "A", "Bb", "B"}};
    return names;
}

int ChainRank(int module) {
    // Indexed by ModuleId, lower first. Example: RIDER (11, rank 0) and CLARITY (10, rank 5) come
    // before HARMONY (5, rank 10), and SPACE (9, rank 85) comes last. The id must lie in 0..11.
    static const int r[kNumModules] = {40, 30, 45, 70, 80, 10, 42, 50, 20, 85, 5, 0};
    return r[module];
}

} // namespace fxp
