// The plug-in class: one object that the host drives as processor and
// controller. It owns the engine by value, declares the 75 parameters, feeds
// the engine from the host's blocks and keeps the plug-in's own state (preset,
// focused module, the by-hand mark of the key).
#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "EditorHooks.h"
#include "Engine.h"
#include "Identity.h"
#include "ParamIds.h"
#include "iplug/IPlugVST3.h"

// Mono to stereo, stereo to stereo, stereo with a stereo side-chain to stereo.
inline constexpr const char* kZarveloChannelIO = "1-2 2-2 2.2-2";
inline constexpr int kEditorWidth = fxplug::kEditorDesignWidth;
inline constexpr int kEditorHeight = fxplug::kEditorDesignHeight;
using fxplug::kEditorFps;
inline constexpr int kStateVersion = 2;
// OnReset prepares the engine for the host's block size within these bounds.
inline constexpr int kMinEngineBlock = 64;
inline constexpr int kMaxEngineBlock = 4096;

class Zarvelo final : public iplug::IPlugVST3 {
public:
    explicit Zarvelo(const iplug::InstanceInfo& info);
    ~Zarvelo() override;

    // Platform hooks.
    void OnParentWindowResize(int width, int height) override;
    void OnParamChangeUI(int index, iplug::EParamSource source) override;
    bool ConstrainEditorResize(int& width, int& height) const override;
    bool SerializeState(iplug::IByteChunk& chunk) const override;
    int UnserializeState(const iplug::IByteChunk& chunk, int pos) override;
    void OnIdle() override;
    void ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) override;
    void OnReset() override;

    // Key detection started by the user (the editor's DETECT button).
    void StartKeyDetect();

    // The chain model: the chain is the eight slot parameters and the solo.
    int ChainAt(int i) const;
    int ChainCount() const;
    bool InChain(int m) const;
    int Solo() const;
    void SetChain(const std::vector<int>& chain);
    void AddModule(int m);
    void SortChain();
    void RemoveSlot(int i);
    void MoveSlot(int from, int to);
    void ClearChain();
    void SetSolo(int m);
    void SetParamFromUI(int index, double value);
    void RefreshUI();

    // Presets.
    // The user preset folder, without a trailing "/", created on the way.
    static std::string UserPresetDir();
    void LoadFactoryPreset(int index);
    std::vector<std::string> ListUserPresets() const;
    bool LoadUserPreset(const std::string& name);
    bool SaveUserPreset(const std::string& name);

    std::string presetName;
    fxp::Engine engine;
    std::atomic<int> presetIndex{0};
    std::atomic<double> hostTempo{0.0};
    int focusedModule = 0;
    bool keySetByHand = false;
    int keySeqSeen = 0;
    double listenStart = -10.0;
    // Input left, input right, output left, output right, side-chain.
    std::vector<float> scratch[5];

    // True while OnIdle writes a detected key, so that those two writes do
    // not count as the user's choice.
    bool writingDetectedKey = false;

private:
    void declareParams();
    void copyParamsToEngine();
};
