// The channel I/O string: layouts separated by blanks, each "inputs-outputs"
// where each side lists its buses' channel counts separated by '.', e.g.
// "1-2 2-2 2.2-2" (mono in, stereo in, stereo in plus a stereo side-chain).
#pragma once

#include <vector>

namespace iplug {

struct IOConfig {
    std::vector<int> inputs;   // channel count per input bus
    std::vector<int> outputs;  // channel count per output bus
};

// Parses the string; a malformed layout is skipped, so an empty result means
// nothing usable was found.
std::vector<IOConfig> ParseChannelIOStr(const char* str);

// The largest channel count each bus position takes in any layout.
std::vector<int> MaxBusChannels(const std::vector<IOConfig>& configs, bool inputs);

} // namespace iplug
