// Parameter indices shared by the engine's snapshot and the plug-in.
// Module m owns 5m..5m+3 (its knobs) and 5m+4 (its style).
#pragma once

enum EParams : int {
    kChainSlot1 = 60,
    kChainSlot8 = 67,
    kInput = 68,
    kOutput = 69,
    kMix = 70,
    kFxBypass = 71,
    kKey = 72,
    kScale = 73,
    kSoloEffect = 74,
    kNumParams = 75
};

inline constexpr int kParamsPerModule = 5;
inline constexpr int kNumChainSlots = 8;

constexpr int moduleParam(int module, int k) { return module * kParamsPerModule + k; }
constexpr int styleParam(int module) { return module * kParamsPerModule + 4; }
