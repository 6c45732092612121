// The single-object VST 3 plug-in base: one object is the component, the
// audio processor and the edit controller at once. It owns the parameters,
// maps the host's buses onto double buffers for ProcessBlock, keeps the
// host's bypass as a parameter of its own beside the plug-in's, saves the
// state as one chunk, and drives OnIdle from the host's run loop.
#pragma once

#include <atomic>
#include <functional>
#include <vector>

#include "../vst3/component.h"
#include "../vst3/controller.h"
#include "../vst3/processor.h"
#include "../vst3/view.h"
#include "ChannelIO.h"
#include "IPlugAPIBase.h"
#include "RunLoopHandlers.h"

namespace iplug {

namespace igraphics {
class IGraphics;
}

enum ERoute { kInput = 0, kOutput = 1 };

// What the host's process context said about the current block.
struct ITimeInfo {
    double tempo = 0;            // beats per minute; 0 when the host gave none
    bool transportIsRunning = false;
};

struct IProcessContextInfo {
    Steinberg::uint32 state = 0;  // the host's state flags
    int chordKeyNote = 0;
    int chordMask = 0;
};

class IPlugVST3View;

class IPlugVST3 : public IPlugAPIBase,
                  public Steinberg::Vst::IComponent,
                  public Steinberg::Vst::IAudioProcessor,
                  public Steinberg::Vst::IEditController,
                  public Steinberg::Vst::IProcessContextRequirements {
public:
    static constexpr int kIdleIntervalMs = 20;

    IPlugVST3(const InstanceInfo& info, const Config& config);
    ~IPlugVST3() override;

    // --- for the plug-in class ---
    void BeginInformHostOfParamChangeFromUI(int paramIdx) override;
    void EndInformHostOfParamChangeFromUI(int paramIdx) override;
    void SendParameterValueFromUI(int paramIdx, double normalizedValue) override;
    // Main thread only: tells the host when the value changes.
    void SetLatency(int samples);
    int GetLatency() const { return mLatency.load(std::memory_order_acquire); }
    double GetSampleRate() const { return mSampleRate; }
    // The largest block the host announced in its processing set-up.
    int GetBlockSize() const { return mBlockSize; }
    // Audio thread, inside ProcessBlock.
    const ITimeInfo& GetTimeInfo() const { return mTimeInfo; }
    const IProcessContextInfo& GetProcessContextInfo() const { return mContextInfo; }
    // The input or output channel list that ProcessBlock receives: main
    // bus channels first, then the side-chain's.
    int NInChannels() const { return static_cast<int>(mInChannelBus.size()); }
    int NOutChannels() const { return static_cast<int>(mOutChannelBus.size()); }
    // Audio thread, inside ProcessBlock: the host connected this channel for
    // the current block (an unconnected one reads zeros).
    bool IsChannelConnected(ERoute direction, int chIdx) const;
    bool GetBypassed() const { return mBypass.load(std::memory_order_acquire); }

    // --- editor delegate ---
    std::function<igraphics::IGraphics*()> mMakeGraphicsFunc;
    std::function<void(igraphics::IGraphics*)> mLayoutFunc;
    // The drawing object; non-null exactly while the editor is open.
    igraphics::IGraphics* GetUI() const { return mGraphics; }
    // Called by the editor view when it opens (with the new drawing object)
    // and closes (with null).
    void SetUI(igraphics::IGraphics* graphics) { mGraphics = graphics; }
    // Starts the idle timer on the run loop that source offers (the host
    // context, or later an editor's frame), unless one is already running.
    bool AttachRunLoop(Steinberg::FUnknown* source);
    // True while the idle timer is registered with a host run loop.
    bool IdleTimerRunning() const { return mRunLoop != nullptr; }
    // Takes the idle timer off its run loop (an editor's frame that offered
    // it goes away).
    void DetachRunLoop();
    // What the host gave: its component handler and initialisation context
    // (borrowed; null when none).
    Steinberg::Vst::IComponentHandler* GetComponentHandler() const { return mHandler; }
    Steinberg::FUnknown* GetHostContext() const { return mHostContext; }

    // --- FUnknown ---
    Steinberg::tresult queryInterface(const char* iid, void** obj) override;
    Steinberg::uint32 addRef() override;
    Steinberg::uint32 release() override;

    // --- IPluginBase ---
    Steinberg::tresult initialize(Steinberg::FUnknown* context) override;
    Steinberg::tresult terminate() override;

    // --- IComponent ---
    Steinberg::tresult getControllerClassId(char* classId) override;
    Steinberg::tresult setIoMode(Steinberg::Vst::IoMode mode) override;
    Steinberg::int32 getBusCount(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir) override;
    Steinberg::tresult getBusInfo(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                  Steinberg::int32 index, Steinberg::Vst::BusInfo& bus) override;
    Steinberg::tresult getRoutingInfo(Steinberg::Vst::RoutingInfo& inInfo,
                                      Steinberg::Vst::RoutingInfo& outInfo) override;
    Steinberg::tresult activateBus(Steinberg::Vst::MediaType type, Steinberg::Vst::BusDirection dir,
                                   Steinberg::int32 index, Steinberg::TBool state) override;
    Steinberg::tresult setActive(Steinberg::TBool state) override;
    Steinberg::tresult setState(Steinberg::IBStream* state) override;
    Steinberg::tresult getState(Steinberg::IBStream* state) override;

    // --- IAudioProcessor ---
    Steinberg::tresult setBusArrangements(Steinberg::Vst::SpeakerArrangement* inputs, Steinberg::int32 numIns,
                                          Steinberg::Vst::SpeakerArrangement* outputs,
                                          Steinberg::int32 numOuts) override;
    Steinberg::tresult getBusArrangement(Steinberg::Vst::BusDirection dir, Steinberg::int32 index,
                                         Steinberg::Vst::SpeakerArrangement& arr) override;
    Steinberg::tresult canProcessSampleSize(Steinberg::int32 symbolicSampleSize) override;
    Steinberg::uint32 getLatencySamples() override;
    Steinberg::tresult setupProcessing(Steinberg::Vst::ProcessSetup& setup) override;
    Steinberg::tresult setProcessing(Steinberg::TBool state) override;
    Steinberg::tresult process(Steinberg::Vst::ProcessData& data) override;
    Steinberg::uint32 getTailSamples() override;

    // --- IEditController ---
    Steinberg::tresult setComponentState(Steinberg::IBStream* state) override;
    Steinberg::tresult setControllerState(Steinberg::IBStream* state) override;
    Steinberg::tresult getControllerState(Steinberg::IBStream* state) override;
    Steinberg::int32 getParameterCount() override;
    Steinberg::tresult getParameterInfo(Steinberg::int32 paramIndex, Steinberg::Vst::ParameterInfo& info) override;
    Steinberg::tresult getParamStringByValue(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue valueNormalized,
                                             Steinberg::Vst::TChar* string) override;
    Steinberg::tresult getParamValueByString(Steinberg::Vst::ParamID id, Steinberg::Vst::TChar* string,
                                             Steinberg::Vst::ParamValue& valueNormalized) override;
    Steinberg::Vst::ParamValue normalizedParamToPlain(Steinberg::Vst::ParamID id,
                                                      Steinberg::Vst::ParamValue valueNormalized) override;
    Steinberg::Vst::ParamValue plainParamToNormalized(Steinberg::Vst::ParamID id,
                                                      Steinberg::Vst::ParamValue plainValue) override;
    Steinberg::Vst::ParamValue getParamNormalized(Steinberg::Vst::ParamID id) override;
    Steinberg::tresult setParamNormalized(Steinberg::Vst::ParamID id, Steinberg::Vst::ParamValue value) override;
    Steinberg::tresult setComponentHandler(Steinberg::Vst::IComponentHandler* handler) override;
    Steinberg::IPlugView* createView(Steinberg::FIDString name) override;

    // --- IProcessContextRequirements ---
    Steinberg::uint32 getProcessContextRequirements() override;

    // The host-bypass parameter's ID, just after the plug-in's own.
    Steinberg::Vst::ParamID BypassParamID() const { return static_cast<Steinberg::Vst::ParamID>(NParams()); }

private:
    friend class IPlugVST3View;
    void onIdleTimer();
    void applyParameterChanges(Steinberg::Vst::IParameterChanges* changes);
    void readProcessContext(const Steinberg::Vst::ProcessContext* ctx);
    void updateConnections(const Steinberg::Vst::ProcessData& data);
    template <class T>
    void processSlices(Steinberg::Vst::ProcessData& data, int nFrames);
    template <class T>
    void passThrough(Steinberg::Vst::ProcessData& data, int nFrames);

    std::atomic<Steinberg::uint32> mRefCount{1};
    std::vector<IOConfig> mIOConfigs;
    // For each channel of the input and output lists: its bus and its index in that bus.
    std::vector<int> mInChannelBus, mInChannelIdx, mOutChannelBus, mOutChannelIdx;
    std::vector<int> mInBusChannels, mOutBusChannels;  // current arrangement per bus
    std::vector<bool> mInBusActive, mOutBusActive;
    std::vector<bool> mInConnected, mOutConnected;

    Steinberg::Vst::IComponentHandler* mHandler = nullptr;
    Steinberg::FUnknown* mHostContext = nullptr;
    Steinberg::Linux::IRunLoop* mRunLoop = nullptr;
    // The run loop calls OnIdle through it.
    using IdleTimer = RunLoopTimer<IPlugVST3, &IPlugVST3::onIdleTimer>;
    IdleTimer* mIdleTimer = nullptr;

    double mSampleRate = 44100;
    int mBlockSize = 0;
    int mSampleSize = Steinberg::Vst::kSample32;
    bool mPrepared = false;
    int mCapacity = 0;
    std::vector<std::vector<double>> mInBuffers, mOutBuffers;
    std::vector<double> mZeros;
    std::vector<sample*> mInPtrs, mOutPtrs;

    ITimeInfo mTimeInfo;
    IProcessContextInfo mContextInfo;
    std::atomic<int> mLatency{0};
    std::atomic<bool> mBypass{false};
    igraphics::IGraphics* mGraphics = nullptr;
    // The one view the host may have; it holds a reference to us.
    IPlugVST3View* mView = nullptr;
    // The draw scale of the last editor, for the next one.
    float mEditorDrawScale = 1.f;
};

} // namespace iplug
