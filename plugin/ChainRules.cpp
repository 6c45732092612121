#include "ChainRules.h"

#include <algorithm>
#include <cmath>

#include "ParamIds.h"
#include "Tables.h"

namespace fxplug {

namespace {

// The rank table covers ids 0..11; slot values are clamped to 0..12 by the
// parameters, so only a foreign parameter store could hold anything else.
int RankOf(int module) {
    return (module >= 0 && module < fxp::kNumModules) ? fxp::ChainRank(module) : 1 << 30;
}

int SlotValue(const ParamPort& params, int i) {
    return RoundedSlot(params.Value(kChainSlot1 + i));
}

} // namespace

int RoundedSlot(double value) {
    return static_cast<int>(std::round(value));
}

std::vector<int> CurrentChain(const ParamPort& params) {
    std::vector<int> chain;
    chain.reserve(kNumChainSlots);
    for (int i = 0; i < kNumChainSlots; ++i) {
        const int v = SlotValue(params, i);
        if (v > 0) {
            chain.push_back(v - 1);
        }
    }
    return chain;
}

int ChainAt(const ParamPort& params, int i) {
    if (i < 0 || i >= kNumChainSlots) {
        return -1;
    }
    return SlotValue(params, i) - 1;
}

int ChainCount(const ParamPort& params) {
    int n = 0;
    for (int i = 0; i < kNumChainSlots; ++i) {
        n += SlotValue(params, i) >= 1 ? 1 : 0;
    }
    return n;
}

bool InChain(const ParamPort& params, int module) {
    for (int i = 0; i < kNumChainSlots; ++i) {
        if (SlotValue(params, i) == module + 1) {
            return true;
        }
    }
    return false;
}

int Solo(const ParamPort& params) {
    return RoundedSlot(params.Value(kSoloEffect)) - 1;
}

void SetChain(ParamPort& params, const std::vector<int>& chain) {
    for (int i = 0; i < kNumChainSlots; ++i) {
        const double target = i < static_cast<int>(chain.size()) ? chain[i] + 1 : 0;
        if (std::fabs(params.Value(kChainSlot1 + i) - target) > 0.1) {
            params.Write(kChainSlot1 + i, target);
        }
    }
}

bool AddModule(ParamPort& params, int module) {
    if (module < 0 || module >= fxp::kNumModules) {
        return false;
    }
    std::vector<int> chain = CurrentChain(params);
    if (chain.size() >= static_cast<size_t>(kNumChainSlots) ||
        std::find(chain.begin(), chain.end(), module) != chain.end()) {
        return false;
    }
    // Entries keep their order even when it is not the rank order, so a
    // module lands after everything up to the first higher-ranked entry.
    const int rank = RankOf(module);
    const auto at = std::find_if(chain.begin(), chain.end(), [rank](int e) { return RankOf(e) > rank; });
    chain.insert(at, module);
    SetChain(params, chain);
    return true;
}

bool MoveSlot(ParamPort& params, int from, int to) {
    std::vector<int> chain = CurrentChain(params);
    const int n = static_cast<int>(chain.size());
    if (from < 0 || from >= n) {
        return false;
    }
    to = std::clamp(to, 0, n - 1);
    if (from == to) {
        return false;
    }
    const int moved = chain[from];
    chain.erase(chain.begin() + from);
    chain.insert(chain.begin() + to, moved);
    SetChain(params, chain);
    return true;
}

bool RemoveSlot(ParamPort& params, int i) {
    std::vector<int> chain = CurrentChain(params);
    if (i < 0 || i >= static_cast<int>(chain.size())) {
        return false;
    }
    chain.erase(chain.begin() + i);
    SetChain(params, chain);
    return true;
}

void SortChain(ParamPort& params) {
    std::vector<int> chain = CurrentChain(params);
    // Equal ranks only arise from one module automated into two slots;
    // the stable sort keeps such entries in their order.
    std::stable_sort(chain.begin(), chain.end(), [](int a, int b) { return RankOf(a) < RankOf(b); });
    SetChain(params, chain);
}

void SetSolo(ParamPort& params, int module) {
    params.Write(kSoloEffect, module < 0 ? 0 : module + 1);
}

} // namespace fxplug
