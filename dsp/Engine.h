// The whole audio side of one plug-in instance: parameter snapshot, the
// twelve modules, the key detector, the chain with its cross-fades, gains,
// mix, bypass, meters and scope.
#pragma once

#include <atomic>
#include <vector>

#include "Air.h"
#include "Blocks.h"
#include "Clarity.h"
#include "Doubler.h"
#include "Drive.h"
#include "Harmony.h"
#include "KeyDetect.h"
#include "LoFi.h"
#include "Mega.h"
#include "ModCtl.h"
#include "ParamIds.h"
#include "Phone.h"
#include "Rider.h"
#include "Space.h"
#include "Tables.h"
#include "Water.h"
#include "Width.h"

namespace fxp {

inline constexpr int kMaxChain = 8;
inline constexpr int kScopeSize = 2048;
inline constexpr int kMinPreparedBlock = 64;

// Modules whose wet output is level-matched to their input.
inline constexpr unsigned kLevelMatchMask =
    moduleBit(kPhone) | moduleBit(kDrive) | moduleBit(kWater) | moduleBit(kMega) | moduleBit(kLoFi);

class Engine {
public:
    float sampleRate = 48000;
    std::atomic<float> params[kNumParams] = {};

    Phone phone;
    Drive drive;
    Water water;
    Air air;
    Width width;
    Harmony harmony;
    Mega mega;
    LoFi lofi;
    Doubler doubler;
    Space space;
    Clarity clarity;
    Rider rider;

    const float* sidechain = nullptr;
    KeyDetect keyDetect;

    int chain[kMaxChain] = {};
    int chainCount = 0;
    int pendingChain[kMaxChain] = {};
    int pendingCount = 0;
    bool chainPending = false;
    float chainFade = 1;
    float fadeStep = 0;

    Smoother moduleMix[kNumModules];
    float preEnergy[kNumModules] = {};
    float postEnergy[kNumModules] = {};
    float autoGain[kNumModules] = {};

    Smoother inputGain;
    Smoother outputGain;
    Smoother masterMix;
    Smoother fxActive;

    std::vector<float> workL, workR;
    std::vector<float> dryL, dryR;
    std::vector<float> tmpL, tmpR;
    // The side-chain as the engine reads it (non-finite samples zeroed).
    std::vector<float> scBuf;

    std::atomic<int> latency{0};
    float silenceSeconds = 0;
    std::atomic<float> scopeRing[kScopeSize] = {};
    std::atomic<int> scopeWrite{0};
    std::atomic<float> inPeak{0.0f};
    std::atomic<float> outPeak{0.0f};
    std::atomic<float> outRms{0.0f};
    std::atomic<float> harmonyPitch{0.0f};
    std::atomic<bool> keyRestart{false};
    int hostChordRoot = -1;
    int hostChordMask = 0;

    Engine() = default;
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // Allocates; never concurrent with process.
    void init(float fs, int maxBlock);
    // 1 <= n <= prepared block size; outputs may alias inputs. Allocates nothing.
    void process(const float* inL, const float* inR, float* outL, float* outR, int n, const float* sc);

    void readChain();
    void runModule(int m, float* left, float* right, int n);
    void resetModule(int m);

    float param(int index) const { return params[index].load(std::memory_order_relaxed); }
    void setParam(int index, float v) { params[index].store(v, std::memory_order_relaxed); }

private:
    // Module m's knobs (0..1) and rounded style from the snapshot.
    ModCtl controlsFor(int m) const;
    // Builds the chain the parameters ask for; returns its length.
    int wantedChain(int* out) const;
    void installPending();
    void runChain(int n);
    void writeScope(const float* l, const float* r, int n);
};

} // namespace fxp
