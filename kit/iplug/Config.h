// What a plug-in class hands to its base: the parameter count, the channel
// layouts, the starting latency and the editor's settings. Only what the
// Linux base reads: the class's names and identifiers go to the factory.
#pragma once

namespace iplug {

// Builds a four-character code whose first letter is the most significant byte.
constexpr int FourCC(const char (&code)[5]) {
    return static_cast<int>((static_cast<unsigned>(static_cast<unsigned char>(code[0])) << 24) |
                            (static_cast<unsigned>(static_cast<unsigned char>(code[1])) << 16) |
                            (static_cast<unsigned>(static_cast<unsigned char>(code[2])) << 8) |
                            static_cast<unsigned>(static_cast<unsigned char>(code[3])));
}

struct Config {
    int nParams;
    const char* channelIOStr;
    int latency;
    bool plugHasUI;
    int plugWidth;
    int plugHeight;
    int plugMinWidth;
    int plugMaxWidth;
    int plugMinHeight;
    int plugMaxHeight;
    bool plugHostResize;
};

// Nothing is needed on Linux to make an instance; kept so that every
// platform's plug-in constructor has the same signature.
struct InstanceInfo {};

} // namespace iplug
