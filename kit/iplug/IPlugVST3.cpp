/*
 * Implements one VST3 object that is at once component, audio processor and edit controller over
 * the iplug plug-in base. The constructor flattens the bus layout into per-channel tables (bus
 * index and channel within the bus). setupProcessing sizes the double-precision scratch buffers
 * and marks the object prepared. Each process call first applies the last queued value of every
 * parameter, then reads the transport context and works out which channels the host really
 * connected. It then outputs silence when unprepared, passes audio through when bypassed, or runs
 * ProcessBlock in slices of at most mCapacity frames. Parameters are exposed by index, plus one
 * extra bypass parameter listed after the plug-in's own, and saved state is the plug-in's
 * serialized state followed by an int32 bypass flag.
 */
#include "IPlugVST3.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "../vst3/bstream.h"
#include "IPlugVST3View.h"

namespace iplug {

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Bounds the conversion buffers; longer host blocks are processed in slices.
constexpr int kMinCapacity = 64;
// setupProcessing clamps the host's maxSamplesPerBlock into 64..8192: a host asking for 16384 gets
// 8192-frame buffers and two slices per full block, and one asking for 32 still gets 64.
constexpr int kMaxCapacity = 8192;
// A state larger than this is not ours; reading stops there.
constexpr int64 kMaxStateBytes = 64 << 20;

// Fills all 128 units: at most 127 are copied and the rest are zeroed, so the result is always
// terminated and holds no stale units; "Bypass" becomes 6 units followed by 122 zeros.
void toString128(TChar* dst, const char* src) {
    int i = 0;
    // Our texts are ASCII or UTF-8; bytes above 0x7F are passed through as
    // Latin-1, which is exact for every text this plug-in declares.
    for (; src && src[i] && i < 127; ++i) dst[i] = static_cast<unsigned char>(src[i]);
    for (; i < 128; ++i) dst[i] = 0;
}

// capacity must be at least 1, because the terminator is written at index i even when nothing is
// copied. Each UTF-16 unit of 0x80 or above becomes '?', so "é" reads as "?" and can only match a
// plain ASCII text.
void fromString128(char* dst, int capacity, const TChar* src) {
    int i = 0;
    for (; src && src[i] && i < capacity - 1; ++i) dst[i] = src[i] < 0x80 ? static_cast<char>(src[i]) : '?';
    dst[i] = 0;
}

// Only mono and stereo buses have an arrangement here; any other channel count gives 0.
SpeakerArrangement arrangementFor(int channels) {
    return channels == 1 ? SpeakerArr::kMono : (channels == 2 ? SpeakerArr::kStereo : 0);
}

} // namespace

// Flattening example: input buses {2, 1} give mInChannelBus {0, 0, 1} and mInChannelIdx {0, 1, 0}.
// These tables and the per-channel vectors sized from them stay fixed for the object's life;
// setBusArrangements later changes only the per-bus counts.
IPlugVST3::IPlugVST3(const InstanceInfo&, const Config& config) : IPlugAPIBase(config) {
    mIOConfigs = ParseChannelIOStr(config.channelIOStr);
    mInBusChannels = MaxBusChannels(mIOConfigs, true);
    mOutBusChannels = MaxBusChannels(mIOConfigs, false);
    for (size_t b = 0; b < mInBusChannels.size(); ++b)
        for (int k = 0; k < mInBusChannels[b]; ++k) {
            mInChannelBus.push_back(static_cast<int>(b));
            mInChannelIdx.push_back(k);
        }
    for (size_t b = 0; b < mOutBusChannels.size(); ++b)
        for (int k = 0; k < mOutBusChannels[b]; ++k) {
            mOutChannelBus.push_back(static_cast<int>(b));
            mOutChannelIdx.push_back(k);
        }
    // Main buses are active by default, side-chains are not.
    mInBusActive.assign(mInBusChannels.size(), false);
    if (!mInBusActive.empty()) mInBusActive[0] = true;
    mOutBusActive.assign(mOutBusChannels.size(), false);
    if (!mOutBusActive.empty()) mOutBusActive[0] = true;
    mInConnected.assign(mInChannelBus.size(), false);
    mOutConnected.assign(mOutChannelBus.size(), false);
    mInPtrs.assign(mInChannelBus.size(), nullptr);
    mOutPtrs.assign(mOutChannelBus.size(), nullptr);
    mLatency.store(config.latency, std::memory_order_release);
    // The timer fires only after AttachRunLoop registers it with a host run loop; the destructor
    // undoes both steps.
    mIdleTimer = new IdleTimer(this);
}

// The timer is unregistered from the run loop first, then detached and released; the handler and
// host context references taken in setComponentHandler and initialize are dropped last.
IPlugVST3::~IPlugVST3() {
    DetachRunLoop();
    mIdleTimer->detach();
    mIdleTimer->release();
    if (mHandler) mHandler->release();
    if (mHostContext) mHostContext->release();
}

// --- parameter gestures -----------------------------------------------------

void IPlugVST3::BeginInformHostOfParamChangeFromUI(int paramIdx) {
    // Parameter IDs are the parameter indices, so paramIdx passes straight through as the ParamID;
    // before a handler is set, the gesture is a no-op.
    if (mHandler) mHandler->beginEdit(static_cast<ParamID>(paramIdx));
}

void IPlugVST3::EndInformHostOfParamChangeFromUI(int paramIdx) {
    if (mHandler) mHandler->endEdit(static_cast<ParamID>(paramIdx));
}

// A non-finite value becomes 0 and an out-of-range one is clamped (1.3 gives 1.0). The parameter
// is updated locally before performEdit, so the processor sees the value whether or not the host
// echoes it, and OnParamChangeUI then runs with kUI.
void IPlugVST3::SendParameterValueFromUI(int paramIdx, double normalizedValue) {
    if (paramIdx < 0 || paramIdx >= NParams()) return;
    const double n = std::isfinite(normalizedValue) ? std::clamp(normalizedValue, 0.0, 1.0) : 0.0;
    GetParam(paramIdx)->SetNormalized(n);
    if (mHandler) mHandler->performEdit(static_cast<ParamID>(paramIdx), n);
    OnParamChangeUI(paramIdx, kUI);
}

// Negative latencies become 0. exchange returns the previous value, so the host is asked to
// restart only on a real change: setting 128 twice restarts once. Without a handler the value is
// stored but the host is not told.
void IPlugVST3::SetLatency(int samples) {
    if (samples < 0) samples = 0;
    if (mLatency.exchange(samples, std::memory_order_acq_rel) != samples && mHandler)
        mHandler->restartComponent(kLatencyChanged);
}

// --- run loop ---------------------------------------------------------------

bool IPlugVST3::AttachRunLoop(FUnknown* source) {
    // A second call while a loop is attached returns true without querying; a null source returns
    // false.
    if (mRunLoop || !source) return mRunLoop != nullptr;
    void* p = nullptr;
    // A successful queryInterface hands back an added reference, so the failure path below
    // releases it and DetachRunLoop releases the one kept.
    if (source->queryInterface(Linux::IRunLoop::iid.toTUID(), &p) != kResultOk || !p) return false;
    auto* loop = static_cast<Linux::IRunLoop*>(p);
    if (loop->registerTimer(mIdleTimer, kIdleIntervalMs) != kResultOk) {
        loop->release();
        return false;
    }
    mRunLoop = loop;
    return true;
}

// Does nothing when no loop is attached, so terminate and the destructor can both call it.
void IPlugVST3::DetachRunLoop() {
    if (!mRunLoop) return;
    mRunLoop->unregisterTimer(mIdleTimer);
    mRunLoop->release();
    mRunLoop = nullptr;
}

// Each run-loop tick of kIdleIntervalMs reaches the plug-in as OnIdle.
void IPlugVST3::onIdleTimer() { OnIdle(); }

// --- FUnknown ---------------------------------------------------------------

tresult IPlugVST3::queryInterface(const char* iid, void** obj) {
    // FUnknown, IPluginBase and IComponent all resolve to the IComponent pointer, so those queries
    // share one identity. Every success adds a reference the caller must release, and a failure
    // leaves *obj null.
    if (!obj) return kInvalidArgument;
    void* found = nullptr;
    if (FUnknown::iid.matches(iid) || Steinberg::IPluginBase::iid.matches(iid) || IComponent::iid.matches(iid))
        found = static_cast<IComponent*>(this);
    else if (IAudioProcessor::iid.matches(iid))
        found = static_cast<IAudioProcessor*>(this);
    else if (IEditController::iid.matches(iid))
        found = static_cast<IEditController*>(this);
    else if (IProcessContextRequirements::iid.matches(iid))
        found = static_cast<IProcessContextRequirements*>(this);
    *obj = found;
    if (!found) return kNoInterface;
    addRef();
    return kResultOk;
}

// The object deletes itself when release brings the count to zero, so nothing may touch members
// after the final release.
uint32 IPlugVST3::addRef() { return ++mRefCount; }

uint32 IPlugVST3::release() {
    const uint32 left = --mRefCount;
    if (left == 0) delete this;
    return left;
}

// --- IPluginBase ------------------------------------------------------------

tresult IPlugVST3::initialize(FUnknown* context) {
    // The new context is referenced before the old one is released, so initializing twice with the
    // same context cannot drop it to zero. A failed AttachRunLoop is ignored: initialize still
    // succeeds and idle calls simply never arrive.
    if (context) {
        context->addRef();
        if (mHostContext) mHostContext->release();
        mHostContext = context;
        AttachRunLoop(context);
    }
    return kResultOk;
}

// Stops idle callbacks and drops the host context; the component handler stays until
// setComponentHandler(null) or destruction.
tresult IPlugVST3::terminate() {
    DetachRunLoop();
    if (mHostContext) {
        mHostContext->release();
        mHostContext = nullptr;
    }
    return kResultOk;
}

// --- IComponent -------------------------------------------------------------

tresult IPlugVST3::getControllerClassId(char* classId) {
    // The component is its own controller: there is no class to name.
    if (classId) std::memset(classId, 0, 16);
    // queryInterface answers IEditController on this same object, which is where the host finds
    // the controller.
    return kNotImplemented;
}

tresult IPlugVST3::setIoMode(IoMode) { return kNotImplemented; }

// Only audio buses exist; every other media type reports none.
int32 IPlugVST3::getBusCount(MediaType type, BusDirection dir) {
    if (type != kAudio) return 0;
    return static_cast<int32>(dir == BusDirections::kInput ? mInBusChannels.size() : mOutBusChannels.size());
}

// Bus 0 in each direction is the main bus and is flagged default-active, matching the
// constructor's mInBusActive/mOutBusActive; every later bus is aux.
tresult IPlugVST3::getBusInfo(MediaType type, BusDirection dir, int32 index, BusInfo& bus) {
    if (type != kAudio || index < 0 || index >= getBusCount(type, dir)) return kInvalidArgument;
    const bool in = dir == BusDirections::kInput;
    std::memset(&bus, 0, sizeof bus);
    bus.mediaType = kAudio;
    bus.direction = dir;
    bus.channelCount = (in ? mInBusChannels : mOutBusChannels)[static_cast<size_t>(index)];
    bus.busType = index == 0 ? kMain : kAux;
    bus.flags = index == 0 ? static_cast<uint32>(BusInfo::kDefaultActive) : 0u;
    toString128(bus.name, in ? (index == 0 ? "Input" : "Side-chain") : (index == 0 ? "Output" : "Aux Output"));
    return kResultOk;
}

tresult IPlugVST3::getRoutingInfo(RoutingInfo&, RoutingInfo&) { return kNotImplemented; }

// Only records the flag; updateConnections reads it on every process call, so a deactivated bus's
// inputs read as zeros and its outputs are left unwritten.
tresult IPlugVST3::activateBus(MediaType type, BusDirection dir, int32 index, TBool state) {
    if (type != kAudio || index < 0 || index >= getBusCount(type, dir)) return kInvalidArgument;
    (dir == BusDirections::kInput ? mInBusActive : mOutBusActive)[static_cast<size_t>(index)] = state != 0;
    return kResultOk;
}

// Deactivation resets only once setupProcessing has succeeded; activation does nothing here.
tresult IPlugVST3::setActive(TBool state) {
    if (!state && mPrepared) OnReset();
    return kResultOk;
}

// Layout: the plug-in's serialized state, then an int32 bypass flag. The loop copes with short
// writes and fails on a write that reports zero bytes instead of spinning; any exception from
// growing the chunk becomes kOutOfMemory.
tresult IPlugVST3::getState(IBStream* state) {
    if (!state) return kInvalidArgument;
    try {
        IByteChunk chunk;
        if (!SerializeState(chunk)) return kResultFalse;
        const int32 bypass = GetBypassed() ? 1 : 0;
        chunk.Put(&bypass);
        int32 done = 0;
        while (done < chunk.Size()) {
            int32 written = 0;
            if (state->write(chunk.GetData() + done, chunk.Size() - done, &written) != kResultOk || written <= 0)
                return kResultFalse;
            done += written;
        }
        return kResultOk;
    } catch (...) {
        return kOutOfMemory;
    }
}

// UnserializeState returns the position after the plug-in's state or a negative value on failure;
// the bypass flag is read from that position.
tresult IPlugVST3::setState(IBStream* state) {
    if (!state) return kInvalidArgument;
    try {
        // Streams may hand the data over in short reads; read until one
        // returns nothing.
        IByteChunk chunk;
        uint8 buf[4096];
        while (chunk.Size() < kMaxStateBytes) {
            int32 got = 0;
            if (state->read(buf, static_cast<int32>(sizeof buf), &got) != kResultOk || got <= 0) break;
            // The min guards against a stream reporting more bytes than the buffer holds.
            chunk.PutBytes(buf, std::min<int32>(got, static_cast<int32>(sizeof buf)));
        }
        const int pos = UnserializeState(chunk, 0);
        if (pos < 0) return kResultFalse;
        int32 bypass = 0;
        // When the trailing flag is absent, as in a state written without it, Get's result is
        // negative and the current bypass is kept.
        if (chunk.Get(&bypass, pos) >= 0) mBypass.store(bypass != 0, std::memory_order_release);
        return kResultOk;
    } catch (...) {
        return kOutOfMemory;
    }
}

// --- IAudioProcessor --------------------------------------------------------

tresult IPlugVST3::setBusArrangements(SpeakerArrangement* inputs, int32 numIns, SpeakerArrangement* outputs,
                                      int32 numOuts) {
    // Negative counts, or a positive count with a null array, are malformed; naming more buses
    // than exist is a refusal, not an error.
    if (numIns < 0 || numOuts < 0 || (numIns > 0 && !inputs) || (numOuts > 0 && !outputs)) return kInvalidArgument;
    if (numIns > getBusCount(kAudio, BusDirections::kInput) || numOuts > getBusCount(kAudio, BusDirections::kOutput))
        return kResultFalse;
    // Hosts name every bus, an absent one as empty, or only the leading
    // buses: both mean the same layout.
    auto fits = [](const SpeakerArrangement* given, int32 n, const std::vector<int>& wanted) {
        const int32 buses = std::max(n, static_cast<int32>(wanted.size()));
        for (int32 b = 0; b < buses; ++b) {
            const SpeakerArrangement g = b < n ? given[b] : SpeakerArr::kEmpty;
            const SpeakerArrangement w =
                b < static_cast<int32>(wanted.size()) ? arrangementFor(wanted[static_cast<size_t>(b)]) : SpeakerArr::kEmpty;
            if (g != w) return false;
        }
        return true;
    };
    // The first matching config wins, so the order of mIOConfigs decides ties. The channel tables
    // are not rebuilt: a bus narrowed to mono keeps its second table entry, and updateConnections
    // marks it unconnected once the host supplies only one channel.
    for (const IOConfig& c : mIOConfigs) {
        if (!fits(inputs, numIns, c.inputs) || !fits(outputs, numOuts, c.outputs)) continue;
        // Buses the layout does not name keep their arrangement.
        for (size_t b = 0; b < c.inputs.size(); ++b) mInBusChannels[b] = c.inputs[b];
        for (size_t b = 0; b < c.outputs.size(); ++b) mOutBusChannels[b] = c.outputs[b];
        return kResultTrue;
    }
    return kResultFalse;
}

tresult IPlugVST3::getBusArrangement(BusDirection dir, int32 index, SpeakerArrangement& arr) {
    const std::vector<int>& buses = dir == BusDirections::kInput ? mInBusChannels : mOutBusChannels;
    if (index < 0 || index >= static_cast<int32>(buses.size())) return kInvalidArgument;
    arr = arrangementFor(buses[static_cast<size_t>(index)]);
    return kResultOk;
}

// Both precisions are accepted: float is converted through the double buffers and double goes
// through directly.
tresult IPlugVST3::canProcessSampleSize(int32 symbolicSampleSize) {
    return symbolicSampleSize == kSample32 || symbolicSampleSize == kSample64 ? kResultTrue : kResultFalse;
}

uint32 IPlugVST3::getLatencySamples() { return static_cast<uint32>(GetLatency()); }

// Unsupported sizes and bad rates are rejected before any buffer changes. mBlockSize keeps the
// host's unclamped value while mCapacity holds the clamped one. If allocation throws, mPrepared is
// false and process outputs silence until a later setup succeeds; OnReset runs only after the new
// sizes are in place.
tresult IPlugVST3::setupProcessing(ProcessSetup& setup) {
    if (setup.symbolicSampleSize != kSample32 && setup.symbolicSampleSize != kSample64) return kResultFalse;
    if (!std::isfinite(setup.sampleRate) || setup.sampleRate <= 0) return kInvalidArgument;
    try {
        const int capacity = std::clamp(setup.maxSamplesPerBlock, kMinCapacity, kMaxCapacity);
        mInBuffers.assign(mInChannelBus.size(), std::vector<double>(static_cast<size_t>(capacity), 0.0));
        mOutBuffers.assign(mOutChannelBus.size(), std::vector<double>(static_cast<size_t>(capacity), 0.0));
        mZeros.assign(static_cast<size_t>(capacity), 0.0);
        mCapacity = capacity;
        mSampleRate = setup.sampleRate;
        mBlockSize = setup.maxSamplesPerBlock;
        mSampleSize = setup.symbolicSampleSize;
        mPrepared = true;
        OnReset();
        return kResultOk;
    } catch (...) {
        mPrepared = false;
        return kOutOfMemory;
    }
}

tresult IPlugVST3::setProcessing(TBool) { return kResultOk; }

uint32 IPlugVST3::getTailSamples() { return kNoTail; }

void IPlugVST3::applyParameterChanges(IParameterChanges* changes) {
    if (!changes) return;
    const int32 count = changes->getParameterCount();
    for (int32 i = 0; i < count; ++i) {
        IParamValueQueue* q = changes->getParameterData(i);
        if (!q) continue;
        const int32 points = q->getPointCount();
        if (points <= 0) continue;
        int32 offset = 0;
        ParamValue value = 0;
        if (q->getPoint(points - 1, offset, value) != kResultOk || !std::isfinite(value)) continue;
        const ParamID id = q->getParameterId();
        if (id < static_cast<ParamID>(NParams()))
            GetParam(static_cast<int>(id))->SetNormalized(value);
        else if (id == BypassParamID())
            mBypass.store(value >= 0.5, std::memory_order_release);
    }
}

// Without a context, tempo and transport reset to zero. Tempo is 0 unless the host flags it valid
// and it is finite.
void IPlugVST3::readProcessContext(const ProcessContext* ctx) {
    if (!ctx) {
        mTimeInfo = {};
        mContextInfo = {};
        return;
    }
    mTimeInfo.tempo = (ctx->state & ProcessContext::kTempoValid) && std::isfinite(ctx->tempo) ? ctx->tempo : 0.0;
    mTimeInfo.transportIsRunning = (ctx->state & ProcessContext::kPlaying) != 0;
    mContextInfo.state = ctx->state;
    mContextInfo.chordKeyNote = ctx->chord.keyNote;
    mContextInfo.chordMask = static_cast<uint16>(ctx->chord.chordMask);
}

// A channel counts as connected only when its bus is present in data, is active, has more than k
// channels and has a non-null pointer. channelBuffers32 shares a union with channelBuffers64 in
// the SDK, so the same test covers 64-bit blocks.
void IPlugVST3::updateConnections(const ProcessData& data) {
    for (size_t c = 0; c < mInChannelBus.size(); ++c) {
        const int b = mInChannelBus[c], k = mInChannelIdx[c];
        const AudioBusBuffers* bus = data.inputs && b < data.numInputs ? &data.inputs[b] : nullptr;
        mInConnected[c] = bus && mInBusActive[static_cast<size_t>(b)] && bus->numChannels > k &&
                          bus->channelBuffers32 && bus->channelBuffers32[k];
    }
    for (size_t c = 0; c < mOutChannelBus.size(); ++c) {
        const int b = mOutChannelBus[c], k = mOutChannelIdx[c];
        const AudioBusBuffers* bus = data.outputs && b < data.numOutputs ? &data.outputs[b] : nullptr;
        mOutConnected[c] = bus && mOutBusActive[static_cast<size_t>(b)] && bus->numChannels > k &&
                           bus->channelBuffers32 && bus->channelBuffers32[k];
    }
}

// Reflects the latest process call; any index outside the table is reported unconnected.
bool IPlugVST3::IsChannelConnected(ERoute direction, int chIdx) const {
    const std::vector<bool>& v = direction == kInput ? mInConnected : mOutConnected;
    return chIdx >= 0 && chIdx < static_cast<int>(v.size()) && v[static_cast<size_t>(chIdx)];
}

namespace {
// Selects the host's pointer array matching the block's sample type.
template <class T>
T** busChannels(AudioBusBuffers& bus);
template <>
float** busChannels<float>(AudioBusBuffers& bus) {
    return bus.channelBuffers32;
}
template <>
double** busChannels<double>(AudioBusBuffers& bus) {
    return bus.channelBuffers64;
}
} // namespace

// Slices: 10000 frames with capacity 8192 run as 8192 then 1808. The do-while runs once even for 0
// frames, calling ProcessBlock with length 0. Unconnected inputs read mZeros, which is
// capacity-long. In double mode inputs and connected outputs point straight into host memory; in
// float mode they go through the scratch buffers. Unconnected outputs are rendered into scratch
// and discarded.
template <class T>
void IPlugVST3::processSlices(ProcessData& data, int nFrames) {
    constexpr bool kDirect = std::is_same_v<T, double>;
    const size_t nIn = mInChannelBus.size(), nOut = mOutChannelBus.size();
    int offset = 0;
    do {
        const int len = std::min(nFrames - offset, mCapacity);
        for (size_t c = 0; c < nIn; ++c) {
            if (!mInConnected[c]) {
                mInPtrs[c] = mZeros.data();
                continue;
            }
            const T* src = busChannels<T>(data.inputs[mInChannelBus[c]])[mInChannelIdx[c]] + offset;
            if constexpr (kDirect) {
                mInPtrs[c] = const_cast<double*>(src);
            } else {
                double* dst = mInBuffers[c].data();
                for (int i = 0; i < len; ++i) dst[i] = src[i];
                mInPtrs[c] = dst;
            }
        }
        for (size_t c = 0; c < nOut; ++c) {
            if (kDirect && mOutConnected[c])
                mOutPtrs[c] = reinterpret_cast<double*>(busChannels<T>(data.outputs[mOutChannelBus[c]])[mOutChannelIdx[c]]) + offset;
            else
                mOutPtrs[c] = mOutBuffers[c].data();
        }
        ProcessBlock(mInPtrs.data(), mOutPtrs.data(), len);
        // Float mode writes back only connected outputs, narrowing each double sample to float.
        if constexpr (!kDirect) {
            for (size_t c = 0; c < nOut; ++c) {
                if (!mOutConnected[c]) continue;
                T* dst = busChannels<T>(data.outputs[mOutChannelBus[c]])[mOutChannelIdx[c]] + offset;
                const double* src = mOutBuffers[c].data();
                for (int i = 0; i < len; ++i) dst[i] = static_cast<T>(src[i]);
            }
        }
        offset += len;
    } while (offset < nFrames);
}

// Output channel c takes flattened input c only if that input sits on bus 0 and is connected.
// Otherwise it falls back to main input channel 0: with stereo out and mono in, both outputs copy
// input 0, and outputs on aux buses past the input table do the same. memmove is skipped for
// in-place buffers where src equals dst.
template <class T>
void IPlugVST3::passThrough(ProcessData& data, int nFrames) {
    for (size_t c = 0; c < mOutChannelBus.size(); ++c) {
        if (!mOutConnected[c]) continue;
        T* dst = busChannels<T>(data.outputs[mOutChannelBus[c]])[mOutChannelIdx[c]];
        // Output channel c takes main input channel c, or the main input's
        // first channel when the host did not connect that one (mono).
        const T* src = nullptr;
        if (c < mInChannelBus.size() && mInChannelBus[c] == 0 && mInConnected[c])
            src = busChannels<T>(data.inputs[0])[mInChannelIdx[c]];
        else if (!mInConnected.empty() && mInConnected[0])
            src = busChannels<T>(data.inputs[0])[0];
        if (src) {
            if (src != dst) std::memmove(dst, src, sizeof(T) * static_cast<size_t>(nFrames));
        } else {
            std::memset(dst, 0, sizeof(T) * static_cast<size_t>(nFrames));
        }
    }
}

// Parameters are applied before anything else so this block already uses them. Connections are
// recomputed on every call, a negative sample count is treated as 0, and every output bus's
// silenceFlags are cleared.
tresult IPlugVST3::process(ProcessData& data) {
    applyParameterChanges(data.inputParameterChanges);
    readProcessContext(data.processContext);
    updateConnections(data);
    const int nFrames = data.numSamples > 0 ? data.numSamples : 0;
    const bool use64 = data.symbolicSampleSize == kSample64;
    if (data.outputs)
        for (int32 b = 0; b < data.numOutputs; ++b) data.outputs[b].silenceFlags = 0;
    // Only connected outputs are zeroed, because updateConnections has already confirmed their
    // pointers.
    if (!mPrepared) {
        // Nothing is sized yet: the only safe answer is silence.
        for (size_t c = 0; c < mOutChannelBus.size(); ++c) {
            if (!mOutConnected[c] || nFrames == 0) continue;
            AudioBusBuffers& bus = data.outputs[mOutChannelBus[c]];
            if (use64)
                std::memset(bus.channelBuffers64[mOutChannelIdx[c]], 0, sizeof(double) * static_cast<size_t>(nFrames));
            else
                std::memset(bus.channelBuffers32[mOutChannelIdx[c]], 0, sizeof(float) * static_cast<size_t>(nFrames));
        }
        return kResultOk;
    }
    // Bypass skips ProcessBlock entirely; the flag comes from the bypass parameter, applied just
    // above, or from restored state.
    if (GetBypassed()) {
        if (use64)
            passThrough<double>(data, nFrames);
        else
            passThrough<float>(data, nFrames);
        return kResultOk;
    }
    if (use64)
        processSlices<double>(data, nFrames);
    else
        processSlices<float>(data, nFrames);
    return kResultOk;
}

// --- IEditController --------------------------------------------------------

tresult IPlugVST3::setComponentState(IBStream*) { return kResultOk; }
// Controller state is empty: the component's getState/setState carry parameters and bypass, so
// these accept any stream and write nothing.
tresult IPlugVST3::setControllerState(IBStream*) { return kResultOk; }
tresult IPlugVST3::getControllerState(IBStream*) { return kResultOk; }

// One extra entry for the bypass parameter, listed at index NParams().
int32 IPlugVST3::getParameterCount() { return NParams() + 1; }

// Index NParams() is the bypass toggle: stepCount 1 means two states. Other parameters map ID to
// index, and the default is given in normalised form; enums are also marked as lists.
tresult IPlugVST3::getParameterInfo(int32 paramIndex, ParameterInfo& info) {
    if (paramIndex < 0 || paramIndex > NParams()) return kInvalidArgument;
    std::memset(&info, 0, sizeof info);
    info.id = static_cast<ParamID>(paramIndex);
    info.unitId = kRootUnitId;
    if (paramIndex == NParams()) {
        toString128(info.title, "Bypass");
        toString128(info.shortTitle, "Bypass");
        info.stepCount = 1;
        info.defaultNormalizedValue = 0;
        info.flags = ParameterInfo::kCanAutomate | ParameterInfo::kIsBypass;
        return kResultOk;
    }
    const IParam* p = GetParam(paramIndex);
    toString128(info.title, p->GetName());
    toString128(info.shortTitle, p->GetName());
    toString128(info.units, p->GetLabel());
    info.stepCount = p->StepCount();
    info.defaultNormalizedValue = p->ToNormalized(p->GetDefault());
    info.flags = (p->GetFlags() & IParam::kFlagCannotAutomate) ? 0 : ParameterInfo::kCanAutomate;
    if (p->Type() == IParam::kTypeEnum) info.flags |= ParameterInfo::kIsList;
    return kResultOk;
}

// Bypass shows "on" from 0.5 upward. Other parameters go normalised to plain value, then to
// display text.
tresult IPlugVST3::getParamStringByValue(ParamID id, ParamValue valueNormalized, TChar* string) {
    if (!string) return kInvalidArgument;
    if (id == BypassParamID()) {
        toString128(string, valueNormalized >= 0.5 ? "on" : "off");
        return kResultOk;
    }
    if (id >= static_cast<ParamID>(NParams())) return kInvalidArgument;
    try {
        const IParam* p = GetParam(static_cast<int>(id));
        toString128(string, p->GetDisplay(p->FromNormalized(valueNormalized)).c_str());
        return kResultOk;
    } catch (...) {
        return kOutOfMemory;
    }
}

// The host text is first narrowed to ASCII (long texts are cut at 127 characters). Bypass accepts
// exactly "on", "1", "off" or "0", case-sensitive, and anything else is kResultFalse.
tresult IPlugVST3::getParamValueByString(ParamID id, TChar* string, ParamValue& valueNormalized) {
    if (!string) return kInvalidArgument;
    char text[128];
    fromString128(text, sizeof text, string);
    if (id == BypassParamID()) {
        if (std::strcmp(text, "on") == 0 || std::strcmp(text, "1") == 0) valueNormalized = 1;
        else if (std::strcmp(text, "off") == 0 || std::strcmp(text, "0") == 0) valueNormalized = 0;
        else return kResultFalse;
        return kResultOk;
    }
    if (id >= static_cast<ParamID>(NParams())) return kInvalidArgument;
    const IParam* p = GetParam(static_cast<int>(id));
    double plain = 0;
    if (!p->MapDisplayText(text, plain)) return kResultFalse;
    valueNormalized = p->ToNormalized(plain);
    return kResultOk;
}

// Every ID past the plug-in's parameters, bypass included, maps by the 0.5 threshold to 0 or 1.
ParamValue IPlugVST3::normalizedParamToPlain(ParamID id, ParamValue valueNormalized) {
    if (id < static_cast<ParamID>(NParams())) {
        const IParam* p = GetParam(static_cast<int>(id));
        return p->Constrain(p->FromNormalized(valueNormalized));
    }
    return valueNormalized >= 0.5 ? 1 : 0;
}

// The plain value is constrained first: for range 0..4 with step 1, 2.6 snaps to 3 and normalises
// to 0.75.
ParamValue IPlugVST3::plainParamToNormalized(ParamID id, ParamValue plainValue) {
    if (id < static_cast<ParamID>(NParams())) {
        const IParam* p = GetParam(static_cast<int>(id));
        return p->ToNormalized(p->Constrain(plainValue));
    }
    return plainValue >= 0.5 ? 1 : 0;
}

// Unknown IDs read as 0.
ParamValue IPlugVST3::getParamNormalized(ParamID id) {
    if (id < static_cast<ParamID>(NParams())) return GetParam(static_cast<int>(id))->GetNormalized();
    if (id == BypassParamID()) return GetBypassed() ? 1 : 0;
    return 0;
}

// A host write updates the parameter and notifies with kHost but calls no performEdit, since the
// value already comes from the host. A bypass write skips notification.
tresult IPlugVST3::setParamNormalized(ParamID id, ParamValue value) {
    if (!std::isfinite(value)) return kInvalidArgument;
    if (id == BypassParamID()) {
        mBypass.store(value >= 0.5, std::memory_order_release);
        return kResultOk;
    }
    if (id >= static_cast<ParamID>(NParams())) return kInvalidArgument;
    GetParam(static_cast<int>(id))->SetNormalized(value);
    OnParamChangeUI(static_cast<int>(id), kHost);
    return kResultOk;
}

// Re-setting the same handler returns early so its count is untouched; a new one is referenced
// before the old one is released, and null clears it, making gestures no-ops.
tresult IPlugVST3::setComponentHandler(IComponentHandler* handler) {
    if (handler == mHandler) return kResultOk;
    if (handler) handler->addRef();
    if (mHandler) mHandler->release();
    mHandler = handler;
    return kResultOk;
}

// Returns null for any name but "editor", when there is no UI or graphics factory, or while mView
// is set, so a second call gets no second view.
IPlugView* IPlugVST3::createView(FIDString name) {
    // One editor per instance; its view lives until the host releases it.
    if (!name || std::strcmp(name, "editor") != 0 || !HasUI() || !mMakeGraphicsFunc || mView) return nullptr;
    try {
        mView = new IPlugVST3View(*this);
    } catch (...) {
        return nullptr;
    }
    return static_cast<IPlugView*>(mView);
}

// These are the context fields readProcessContext reads: tempo, playing state and chord.
uint32 IPlugVST3::getProcessContextRequirements() {
    return IProcessContextRequirements::kNeedTempo | IProcessContextRequirements::kNeedTransportState |
           IProcessContextRequirements::kNeedChord;
}

} // namespace iplug
