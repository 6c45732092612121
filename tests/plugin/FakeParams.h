// A parameter store for the chain and preset rules: the 75 parameters with
// their ranges, steps and defaults written out independently of the
// plug-in's own declarations, and a log of every write.
#pragma once

#include <array>
#include <cmath>
#include <utility>
#include <vector>

#include "ParamIds.h"
#include "ParamPort.h"
#include "Tables.h"

namespace plugtest {

struct ParamRange {
    double min, max, def;
    bool stepped;
};

inline ParamRange RangeOf(int index) {
    if (index < kChainSlot1) {
        const int m = index / kParamsPerModule, k = index % kParamsPerModule;
        const auto& info = fxp::Mods().m[m];
        if (k == 4) {
            return {0, double(info.styleCount - 1), std::trunc(info.defaultStyle), true};
        }
        return {0, 100, info.knobDefault[k], false};
    }
    switch (index) {
    case kInput:
    case kOutput: return {-24, 24, 0, false};
    case kMix: return {0, 100, 100, false};
    case kFxBypass: return {0, 1, 0, true};
    case kKey: return {0, 11, 0, true};
    case kScale: return {0, 1, 0, true};
    default: return {0, 12, 0, true}; // chain slots and the solo
    }
}

inline double SnapClamp(int index, double v) {
    const ParamRange r = RangeOf(index);
    if (r.stepped) {
        v = std::round(v);
    }
    return std::clamp(v, r.min, r.max);
}

class FakeParams final : public fxplug::ParamPort {
public:
    std::array<double, kNumParams> v{};
    std::vector<std::pair<int, double>> writes;

    FakeParams() {
        for (int i = 0; i < kNumParams; ++i) {
            v[i] = RangeOf(i).def;
        }
    }
    double Value(int index) const override { return v[index]; }
    void Write(int index, double plain) override {
        v[index] = SnapClamp(index, plain);
        writes.emplace_back(index, v[index]);
    }
    void SetSlots(std::initializer_list<double> slots) {
        int i = 0;
        for (double s : slots) {
            v[kChainSlot1 + i++] = s;
        }
        for (; i < kNumChainSlots; ++i) {
            v[kChainSlot1 + i] = 0;
        }
    }
    std::vector<int> Slots() const {
        std::vector<int> s;
        for (int i = 0; i < kNumChainSlots; ++i) {
            s.push_back(int(v[kChainSlot1 + i]));
        }
        return s;
    }
    // Writes to the given range of indices, in order.
    std::vector<std::pair<int, double>> WritesIn(int first, int last) const {
        std::vector<std::pair<int, double>> out;
        for (const auto& w : writes) {
            if (w.first >= first && w.first <= last) {
                out.push_back(w);
            }
        }
        return out;
    }
};

} // namespace plugtest
