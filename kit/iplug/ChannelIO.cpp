/*
 * Parses the channel I/O string into layouts and reduces them to per-bus maxima. ParseChannelIOStr
 * splits on spaces, requires exactly one '-' per token and hands each side to parseSide; a token
 * that fails is dropped without affecting the others. MaxBusChannels then takes, for each bus
 * position, the largest count among the layouts that have that bus.
 */
#include "ChannelIO.h"

#include <cctype>
#include <string>

namespace iplug {

namespace {

// Reads "a.b.c" into counts; false on anything but digits and dots, an empty
// count, or a count above what any host bus carries.
bool parseSide(const std::string& s, std::vector<int>& out) {
    constexpr int kMaxChannelsPerBus = 64;
    if (s.empty()) return false;
    int value = 0;
    bool haveDigit = false;
    for (char c : s) {
        if (c == '.') {
            // A leading, trailing or doubled dot leaves an empty count and fails.
            if (!haveDigit) return false;
            out.push_back(value);
            value = 0;
            haveDigit = false;
        } else if (std::isdigit(static_cast<unsigned char>(c))) {
            value = value * 10 + (c - '0');
            // Checked after every digit, so a long run of digits cannot overflow int: "65" fails,
            // while "0064" gives 64.
            if (value > kMaxChannelsPerBus) return false;
            haveDigit = true;
        } else {
            return false;
        }
    }
    if (!haveDigit) return false;
    out.push_back(value);
    return true;
}

} // namespace

std::vector<IOConfig> ParseChannelIOStr(const char* str) {
    std::vector<IOConfig> configs;
    if (!str) return configs;
    const std::string all(str);
    size_t i = 0;
    while (i < all.size()) {
        while (i < all.size() && all[i] == ' ') ++i;
        size_t j = i;
        while (j < all.size() && all[j] != ' ') ++j;
        if (j > i) {
            const std::string token = all.substr(i, j - i);
            const size_t dash = token.find('-');
            IOConfig c;
            // "2.2-2" gives inputs {2, 2} and outputs {2}; "1-2-3" and "-2" are dropped.
            if (dash != std::string::npos && token.find('-', dash + 1) == std::string::npos &&
                parseSide(token.substr(0, dash), c.inputs) && parseSide(token.substr(dash + 1), c.outputs))
                configs.push_back(std::move(c));
        }
        i = j;
    }
    return configs;
}

std::vector<int> MaxBusChannels(const std::vector<IOConfig>& configs, bool inputs) {
    std::vector<int> maxima;
    for (const IOConfig& c : configs) {
        const std::vector<int>& side = inputs ? c.inputs : c.outputs;
        // The result is as long as the layout with the most buses: "1-2" and "2.2-2" give input
        // maxima {2, 2}.
        if (side.size() > maxima.size()) maxima.resize(side.size(), 0);
        for (size_t b = 0; b < side.size(); ++b)
            if (side[b] > maxima[b]) maxima[b] = side[b];
    }
    return maxima;
}

} // namespace iplug
