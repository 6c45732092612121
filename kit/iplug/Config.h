// What a plug-in class hands to its base: counts, names, identifiers and the
// editor's size limits, in the base's field order.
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
    int nPresets;
    const char* channelIOStr;
    const char* pluginName;
    const char* productName;
    const char* mfrName;
    int vendorVersion;
    int uniqueID;
    int mfrID;
    int latency;
    bool plugDoesMidiIn;
    bool plugDoesMidiOut;
    bool plugDoesMPE;
    bool plugDoesChunks;
    int plugType;
    bool plugHasUI;
    int plugWidth;
    int plugHeight;
    int plugMinWidth;
    int plugMaxWidth;
    int plugMinHeight;
    int plugMaxHeight;
    bool plugHostResize;
    const char* bundleID;
    const char* appGroupID;
};

// Nothing is needed on Linux to make an instance; kept so that every
// platform's plug-in constructor has the same signature.
struct InstanceInfo {};

} // namespace iplug
