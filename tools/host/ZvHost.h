// A small VST 3 host of our own: it loads a bundle with dlopen and drives the
// plug-in only through the VST 3 interfaces, as a DAW does. Used by
// zarvelo-render, the integration tests and the benchmarks.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "vst3/bstream.h"
#include "vst3/component.h"
#include "vst3/contextmenu.h"
#include "vst3/controller.h"
#include "vst3/factory.h"
#include "vst3/host.h"
#include "vst3/processor.h"
#include "vst3/view.h"

namespace zvhost {

namespace sb = Steinberg;
namespace vst = Steinberg::Vst;

std::string toUtf8(const sb::char16* s);

// The run loop a host offers on Linux. Time is simulated: advance() fires
// every timer whose interval has passed, so timers run deterministically
// while audio is rendered faster than real time.
class RunLoop : public sb::Linux::IRunLoop {
public:
    sb::tresult queryInterface(const char* iid, void** obj) override;
    sb::uint32 addRef() override { return 1; }
    sb::uint32 release() override { return 1; }
    sb::tresult registerEventHandler(sb::Linux::IEventHandler* handler, sb::Linux::FileDescriptor fd) override;
    sb::tresult unregisterEventHandler(sb::Linux::IEventHandler* handler) override;
    sb::tresult registerTimer(sb::Linux::ITimerHandler* handler, sb::Linux::TimerInterval ms) override;
    sb::tresult unregisterTimer(sb::Linux::ITimerHandler* handler) override;

    // Moves the clock on by ms milliseconds, firing timers as they come due.
    void advance(double ms);
    int timerCount() const { return static_cast<int>(timers.size()); }
    int64_t ticks() const { return fired; }

private:
    struct Timer {
        sb::Linux::ITimerHandler* handler;
        double interval;
        double due;
    };
    std::vector<Timer> timers;
    double now = 0;
    int64_t fired = 0;
};

// The context given to initialize: the host application and, unless turned
// off, the run loop.
class HostContext : public vst::IHostApplication {
public:
    explicit HostContext(bool offerRunLoop = true) : offersRunLoop(offerRunLoop) {}
    sb::tresult queryInterface(const char* iid, void** obj) override;
    sb::uint32 addRef() override { return 1; }
    sb::uint32 release() override { return 1; }
    sb::tresult getName(sb::char16* name) override;
    sb::tresult createInstance(char* cid, char* iid, void** obj) override;

    RunLoop runLoop;
    bool offersRunLoop;
};

class ParamChanges;

// Records every call the plug-in makes on the host's component handler,
// including its requests for the host's context menu (whose popup only
// records where it was asked to appear).
class RecordingHandler : public vst::IComponentHandler, public vst::IComponentHandler3 {
public:
    enum Kind { kBegin, kPerform, kEnd, kRestart };
    struct Event {
        Kind kind;
        vst::ParamID id;
        double value; // normalised value of a perform, flags of a restart
    };
    struct MenuRequest {
        sb::IPlugView* view;
        bool forParam;        // false: a menu that belongs to no parameter
        vst::ParamID id;
        bool poppedUp = false;
        int x = 0, y = 0;     // where popup was asked for, view pixels
        bool released = false;
    };
    sb::tresult queryInterface(const char* iid, void** obj) override;
    sb::uint32 addRef() override { return 1; }
    sb::uint32 release() override { return 1; }
    sb::tresult beginEdit(vst::ParamID id) override;
    sb::tresult performEdit(vst::ParamID id, vst::ParamValue valueNormalized) override;
    sb::tresult endEdit(vst::ParamID id) override;
    sb::tresult restartComponent(sb::int32 flags) override;
    vst::IContextMenu* createContextMenu(sb::IPlugView* plugView, const vst::ParamID* paramID) override;

    std::vector<Event> events;
    std::vector<MenuRequest> menus;
    std::mutex mutex;
    // When set, each perform is also sent to the processor with the next
    // block, as a DAW plays back what it records. Same thread only.
    class ParamChanges* forwardTo = nullptr;
};

// A byte stream over memory; maxChunk > 0 makes every read and write move at
// most that many bytes, as some hosts' streams do.
class MemoryStream : public sb::IBStream {
public:
    explicit MemoryStream(std::vector<uint8_t> data = {}, int maxChunk = 0)
        : bytes(std::move(data)),
          maxChunk(maxChunk) {}
    sb::tresult queryInterface(const char* iid, void** obj) override;
    sb::uint32 addRef() override { return 1; }
    sb::uint32 release() override { return 1; }
    sb::tresult read(void* buffer, sb::int32 numBytes, sb::int32* numBytesRead) override;
    sb::tresult write(void* buffer, sb::int32 numBytes, sb::int32* numBytesWritten) override;
    sb::tresult seek(sb::int64 pos, sb::int32 mode, sb::int64* result) override;
    sb::tresult tell(sb::int64* pos) override;

    std::vector<uint8_t> bytes;
    int64_t position = 0;
    int maxChunk;
};

// One parameter's queue of points for a block.
class ParamQueue : public vst::IParamValueQueue {
public:
    sb::tresult queryInterface(const char* iid, void** obj) override;
    sb::uint32 addRef() override { return 1; }
    sb::uint32 release() override { return 1; }
    vst::ParamID getParameterId() override { return id; }
    sb::int32 getPointCount() override { return count; }
    sb::tresult getPoint(sb::int32 index, sb::int32& sampleOffset, vst::ParamValue& value) override;
    sb::tresult addPoint(sb::int32 sampleOffset, vst::ParamValue value, sb::int32& index) override;

    static constexpr int kMaxPoints = 16;
    vst::ParamID id = 0;
    int count = 0;
    int offsets[kMaxPoints] = {};
    double values[kMaxPoints] = {};
};

// The changes sent with one block; fixed capacity, so filling it allocates nothing.
class ParamChanges : public vst::IParameterChanges {
public:
    sb::tresult queryInterface(const char* iid, void** obj) override;
    sb::uint32 addRef() override { return 1; }
    sb::uint32 release() override { return 1; }
    sb::int32 getParameterCount() override { return count; }
    vst::IParamValueQueue* getParameterData(sb::int32 index) override;
    vst::IParamValueQueue* addParameterData(const vst::ParamID& id, sb::int32& index) override;

    // Adds a point for id at sampleOffset; false when full.
    bool add(vst::ParamID id, double normalized, int sampleOffset = 0);
    void clear() { count = 0; }

    static constexpr int kMaxQueues = 128;
    ParamQueue queues[kMaxQueues];
    int count = 0;
};

// A loaded module: dlopen, ModuleEntry, the factory; undone in reverse.
class Module {
public:
    Module() = default;
    ~Module();
    Module(const Module&) = delete;
    Module& operator=(const Module&) = delete;
    // path is the bundle folder or the .so itself.
    bool load(const std::string& path, std::string& error);
    sb::IPluginFactory* factory() const { return factoryPtr; }
    void* handle() const { return dl; }

private:
    void* dl = nullptr;
    sb::IPluginFactory* factoryPtr = nullptr;
    bool entered = false;
};

// Parameter description as the host sees it.
struct ParamDesc {
    vst::ParamID id;
    std::string title;
    std::string units;
    int stepCount;
    double defaultNormalized;
    int flags;
};

// One plug-in instance with the host objects around it.
class Plugin {
public:
    Plugin() = default;
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    // Creates the first class of the factory and initialises it with context.
    bool create(sb::IPluginFactory* factory, vst::IHostApplication* context, std::string& error);
    void destroy();

    vst::IComponent* component = nullptr;
    vst::IAudioProcessor* processor = nullptr;
    vst::IEditController* controller = nullptr;
    RecordingHandler handler;

    std::vector<ParamDesc> params() const;
    // The parameter titled name, or -1.
    int findParam(const std::string& name) const;
    // A host edit with a plain value (converted by the plug-in itself).
    void setPlain(vst::ParamID id, double plain);
    double getPlain(vst::ParamID id) const;
    std::string display(vst::ParamID id) const;

    // Layouts: main input channels 1 or 2, side-chain 0 or 2 (bus activated).
    bool configure(int mainChannels, bool sideChain, double sampleRate, int maxBlock, bool use64 = false);
    bool start();
    void stop();

    // Processes one block of n frames. in holds mainChannels buffers, side
    // two (or null), out two. Changes queued with queueChange go with it.
    bool process(const float* const* in, const float* const* side, float* const* out, int n,
                 const vst::ProcessContext* ctx = nullptr);
    bool process64(const double* const* in, const double* const* side, double* const* out, int n,
                   const vst::ProcessContext* ctx = nullptr);
    // Sends id's normalised value with the next block, as automation does.
    void queueChange(vst::ParamID id, double normalized) { pending.add(id, normalized); }

    std::vector<uint8_t> saveState();
    bool loadState(const std::vector<uint8_t>& data, int maxChunk = 0);

    int mainChannels = 2;
    bool sideChain = false;
    bool use64 = false;
    double sampleRate = 48000;
    int maxBlock = 512;
    ParamChanges pending;
    vst::ProcessData data{};
    vst::AudioBusBuffers inBus[2]{};
    vst::AudioBusBuffers outBus[1]{};

private:
    // The channel lists handed to the plug-in, one set per sample size.
    template <class T>
    struct ChannelLists {
        T* in[2] = {};
        T* side[2] = {};
        T* out[2] = {};
    };
    template <class T>
    bool processBlock(const T* const* in, const T* const* side, T* const* out, int n, const vst::ProcessContext* ctx);

    ChannelLists<float> lists32;
    ChannelLists<double> lists64;
    bool started = false;
};

} // namespace zvhost
