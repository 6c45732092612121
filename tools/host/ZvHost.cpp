/*
 * Loads a VST3 bundle and drives one plug-in offline, with host objects the plug-in can call back
 * into. Module dlopens the shared object and calls its entry point and factory. Plugin builds
 * class 0 from that factory as a component that must also be processor and controller, sets up
 * buses and processing, and feeds blocks through process(), passing along parameter changes queued
 * in ParamChanges. RecordingHandler logs edits, restarts and context-menu requests. MemoryStream
 * holds state in memory. RunLoop is a simulated clock whose timers fire only inside advance().
 */
#include "ZvHost.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <type_traits>

namespace zvhost {

namespace {

template <class I>
sb::tresult answer(const char* iid, void** obj, I* self) {
    if (!obj) return sb::kInvalidArgument;
    if (sb::FUnknown::iid.matches(iid) || I::iid.matches(iid)) {
        *obj = self;
        return sb::kResultOk;
    }
    *obj = nullptr;
    return sb::kNoInterface;
}

// Returns whatever queryInterface gave, which carries a reference the caller releases.
// Plugin::destroy releases the processor and controller it gets this way.
template <class I>
I* query(sb::FUnknown* from) {
    if (!from) return nullptr;
    void* p = nullptr;
    if (from->queryInterface(I::iid.toTUID(), &p) != sb::kResultOk) return nullptr;
    return static_cast<I*>(p);
}

} // namespace

// Stops at a null pointer, a NUL or 128 units. Each unit is encoded on its own: 0xE9 gives 0xC3
// 0xA9.
std::string toUtf8(const sb::char16* s) {
    std::string out;
    for (int i = 0; s && s[i] && i < 128; ++i) {
        const unsigned c = s[i];
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

// --- RunLoop ------------------------------------------------------------------

sb::tresult RunLoop::queryInterface(const char* iid, void** obj) { return answer<sb::Linux::IRunLoop>(iid, obj, this); }

// This loop takes no descriptor handlers, only timers.
sb::tresult RunLoop::registerEventHandler(sb::Linux::IEventHandler*, sb::Linux::FileDescriptor) {
    return sb::kNotImplemented;
}
sb::tresult RunLoop::unregisterEventHandler(sb::Linux::IEventHandler*) { return sb::kNotImplemented; }

// Times are milliseconds on the simulated clock `now`, so the first due time is one interval after
// the current simulated time.
sb::tresult RunLoop::registerTimer(sb::Linux::ITimerHandler* handler, sb::Linux::TimerInterval ms) {
    if (!handler || ms == 0) return sb::kInvalidArgument;
    handler->addRef();
    timers.push_back({handler, static_cast<double>(ms), now + static_cast<double>(ms)});
    return sb::kResultOk;
}

sb::tresult RunLoop::unregisterTimer(sb::Linux::ITimerHandler* handler) {
    for (auto it = timers.begin(); it != timers.end(); ++it)
        if (it->handler == handler) {
            timers.erase(it);
            handler->release();
            return sb::kResultOk;
        }
    return sb::kInvalidArgument;
}

// With timers of 10 and 25 ms registered at 0, advance(30) fires at 10, 20, 25 and 30, four calls
// in all. When two are due at the same moment, the lower index fires first. A timer registered
// during a callback also fires in this advance if it comes due by `until`.
void RunLoop::advance(double ms) {
    const double until = now + ms;
    for (;;) {
        // The earliest due timer first; a timer may unregister itself or
        // others while it runs, so the list is searched afresh each time.
        int next = -1;
        for (size_t i = 0; i < timers.size(); ++i)
            if (timers[i].due <= until && (next < 0 || timers[i].due < timers[static_cast<size_t>(next)].due))
                next = static_cast<int>(i);
        if (next < 0) break;
        Timer& t = timers[static_cast<size_t>(next)];
        now = t.due;
        // The due time moves on before the callback, because the callback may erase entries and
        // leave t dangling.
        t.due += t.interval;
        sb::Linux::ITimerHandler* h = t.handler;
        h->addRef();
        h->onTimer();
        h->release();
        ++fired;
    }
    // `now` ends at `until` even when no timer fired.
    now = until;
}

// --- HostContext --------------------------------------------------------------

sb::tresult HostContext::queryInterface(const char* iid, void** obj) {
    if (!obj) return sb::kInvalidArgument;
    // The run loop is offered on the context only when offersRunLoop is set. Otherwise the context
    // answers only as IHostApplication.
    if (offersRunLoop && sb::Linux::IRunLoop::iid.matches(iid)) {
        *obj = static_cast<sb::Linux::IRunLoop*>(&runLoop);
        return sb::kResultOk;
    }
    return answer<vst::IHostApplication>(iid, obj, this);
}

sb::tresult HostContext::getName(sb::char16* name) {
    const char16_t text[] = u"zarvelo-render";
    // Clears a 128-unit String128 and then copies the name, whose size includes its terminating
    // NUL.
    std::memset(name, 0, 128 * sizeof(sb::char16));
    std::memcpy(name, text, sizeof text);
    return sb::kResultOk;
}

sb::tresult HostContext::createInstance(char*, char*, void** obj) {
    // No instances are created here, and the out pointer is cleared.
    if (obj) *obj = nullptr;
    return sb::kNotImplemented;
}

// --- RecordingHandler ----------------------------------------------------------

sb::tresult RecordingHandler::queryInterface(const char* iid, void** obj) {
    // Listed separately because answer() knows only one interface besides FUnknown.
    if (obj && vst::IComponentHandler3::iid.matches(iid)) {
        *obj = static_cast<vst::IComponentHandler3*>(this);
        return sb::kResultOk;
    }
    return answer<vst::IComponentHandler>(iid, obj, static_cast<vst::IComponentHandler*>(this));
}

namespace {

// A menu with nothing in it that notes where it was popped up.
class RecordedMenu final : public vst::IContextMenu {
public:
    // refs starts at 1 for the pointer that createContextMenu returns. The last release marks the
    // menu's entry as released and deletes the object.
    RecordedMenu(RecordingHandler& handler, size_t index) : handler(handler), index(index) {}
    sb::tresult queryInterface(const char* iid, void** obj) override {
        if (!obj) return sb::kInvalidArgument;
        if (sb::FUnknown::iid.matches(iid) || vst::IContextMenu::iid.matches(iid)) {
            // Unlike answer(), this adds a reference, which the caller must release.
            addRef();
            *obj = static_cast<vst::IContextMenu*>(this);
            return sb::kResultOk;
        }
        *obj = nullptr;
        return sb::kNoInterface;
    }
    sb::uint32 addRef() override { return ++refs; }
    sb::uint32 release() override {
        const sb::uint32 left = --refs;
        if (left == 0) {
            handler.menus[index].released = true;
            delete this;
        }
        return left;
    }
    sb::int32 getItemCount() override { return 0; }
    // The menu is always empty, so every index is turned down.
    sb::tresult getItem(sb::int32, Item&, vst::IContextMenuTarget** target) override {
        if (target) *target = nullptr;
        return sb::kInvalidArgument;
    }
    sb::tresult addItem(const Item&, vst::IContextMenuTarget*) override { return sb::kResultOk; }
    sb::tresult removeItem(const Item&, vst::IContextMenuTarget*) override { return sb::kResultOk; }
    sb::tresult popup(sb::int32 x, sb::int32 y) override {
        RecordingHandler::MenuRequest& m = handler.menus[index];
        m.poppedUp = true;
        m.x = x;
        m.y = y;
        return sb::kResultOk;
    }

private:
    RecordingHandler& handler;
    size_t index;
    sb::uint32 refs = 1;
};

} // namespace

vst::IContextMenu* RecordingHandler::createContextMenu(sb::IPlugView* plugView, const vst::ParamID* paramID) {
    // Records the view, whether a parameter was given, and its id, or kNoParamId when none was.
    menus.push_back({plugView, paramID != nullptr, paramID ? *paramID : vst::kNoParamId});
    return new RecordedMenu(*this, menus.size() - 1);
}

sb::tresult RecordingHandler::beginEdit(vst::ParamID id) {
    // Every recording method takes the same mutex before it appends to events.
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back({kBegin, id, 0});
    return sb::kResultOk;
}

sb::tresult RecordingHandler::performEdit(vst::ParamID id, vst::ParamValue value) {
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back({kPerform, id, value});
    // The forwarded value is normalized and goes in at add()'s default sample offset.
    if (forwardTo) forwardTo->add(id, value);
    return sb::kResultOk;
}

sb::tresult RecordingHandler::endEdit(vst::ParamID id) {
    std::lock_guard<std::mutex> lock(mutex);
    events.push_back({kEnd, id, 0});
    return sb::kResultOk;
}

sb::tresult RecordingHandler::restartComponent(sb::int32 flags) {
    std::lock_guard<std::mutex> lock(mutex);
    // The restart flags are stored in the value field, with id 0.
    events.push_back({kRestart, 0, static_cast<double>(flags)});
    return sb::kResultOk;
}

// --- MemoryStream --------------------------------------------------------------

sb::tresult MemoryStream::queryInterface(const char* iid, void** obj) { return answer<sb::IBStream>(iid, obj, this); }

// Reads at most numBytes, capped by what remains and, when it is positive, by maxChunk. With 10
// bytes, position 8, a request of 4 and maxChunk 0, two bytes are read. At or past the end it
// reads 0 bytes and still returns ok.
sb::tresult MemoryStream::read(void* buffer, sb::int32 numBytes, sb::int32* numBytesRead) {
    if (numBytesRead) *numBytesRead = 0;
    if (!buffer || numBytes < 0) return sb::kInvalidArgument;
    int64_t n = std::min<int64_t>(numBytes, static_cast<int64_t>(bytes.size()) - position);
    if (maxChunk > 0) n = std::min<int64_t>(n, maxChunk);
    if (n <= 0) return sb::kResultOk;
    std::memcpy(buffer, bytes.data() + position, static_cast<size_t>(n));
    position += n;
    if (numBytesRead) *numBytesRead = static_cast<sb::int32>(n);
    return sb::kResultOk;
}

sb::tresult MemoryStream::write(void* buffer, sb::int32 numBytes, sb::int32* numBytesWritten) {
    if (numBytesWritten) *numBytesWritten = 0;
    if (!buffer || numBytes < 0) return sb::kInvalidArgument;
    int64_t n = numBytes;
    // maxChunk limits writes too, so the writer is told fewer bytes were written than it asked
    // for.
    if (maxChunk > 0) n = std::min<int64_t>(n, maxChunk);
    // Grows the buffer with zeros, so writing beyond the end after a seek leaves a zero-filled
    // gap.
    if (static_cast<int64_t>(bytes.size()) < position + n) bytes.resize(static_cast<size_t>(position + n));
    std::memcpy(bytes.data() + position, buffer, static_cast<size_t>(n));
    position += n;
    if (numBytesWritten) *numBytesWritten = static_cast<sb::int32>(n);
    return sb::kResultOk;
}

sb::tresult MemoryStream::seek(sb::int64 pos, sb::int32 mode, sb::int64* result) {
    // Modes 0, 1 and 2 count from the start, the current position and the end. Seeking past the
    // end is allowed but a negative result is not: with 10 bytes, seek(-4, end) gives 6.
    int64_t base = mode == kIBSeekSet ? 0 : mode == kIBSeekCur ? position : static_cast<int64_t>(bytes.size());
    if (mode < 0 || mode > 2 || base + pos < 0) return sb::kInvalidArgument;
    position = base + pos;
    if (result) *result = position;
    return sb::kResultOk;
}

sb::tresult MemoryStream::tell(sb::int64* pos) {
    if (!pos) return sb::kInvalidArgument;
    *pos = position;
    return sb::kResultOk;
}

// --- parameter changes ------------------------------------------------------------

sb::tresult ParamQueue::queryInterface(const char* iid, void** obj) {
    return answer<vst::IParamValueQueue>(iid, obj, this);
}

sb::tresult ParamQueue::getPoint(sb::int32 index, sb::int32& sampleOffset, vst::ParamValue& value) {
    // Points are kept in fixed arrays of kMaxPoints.
    if (index < 0 || index >= count) return sb::kInvalidArgument;
    sampleOffset = offsets[index];
    value = values[index];
    return sb::kResultOk;
}

sb::tresult ParamQueue::addPoint(sb::int32 sampleOffset, vst::ParamValue value, sb::int32& index) {
    // When the queue is full the point is dropped and the call returns kResultFalse.
    if (count >= kMaxPoints) return sb::kResultFalse;
    offsets[count] = sampleOffset;
    values[count] = value;
    index = count++;
    return sb::kResultOk;
}

sb::tresult ParamChanges::queryInterface(const char* iid, void** obj) {
    return answer<vst::IParameterChanges>(iid, obj, this);
}

vst::IParamValueQueue* ParamChanges::getParameterData(sb::int32 index) {
    return index >= 0 && index < count ? &queues[index] : nullptr;
}

// Returns the existing queue for an id, so several points for one parameter share a queue. A new
// id gets a new queue until kMaxQueues is reached, and after that null.
vst::IParamValueQueue* ParamChanges::addParameterData(const vst::ParamID& id, sb::int32& index) {
    for (int i = 0; i < count; ++i)
        if (queues[i].id == id) {
            index = i;
            return &queues[i];
        }
    if (count >= kMaxQueues) return nullptr;
    queues[count].id = id;
    queues[count].count = 0;
    index = count;
    return &queues[count++];
}

// Returns false when either the queue limit or the point limit stops the change.
bool ParamChanges::add(vst::ParamID id, double normalized, int sampleOffset) {
    sb::int32 index = 0;
    vst::IParamValueQueue* q = addParameterData(id, index);
    if (!q) return false;
    sb::int32 point = 0;
    return q->addPoint(sampleOffset, normalized, point) == sb::kResultOk;
}

// --- Module ---------------------------------------------------------------------

// LeakSanitizer looks for leaks at exit. By then an unloaded bundle's globals,
// and those of the libraries loaded with it, are gone, so what they held reads
// as leaked, from frames that have no names. Under AddressSanitizer the bundle
// therefore stays mapped after dlclose.
#ifdef __SANITIZE_ADDRESS__
constexpr int kKeepMapped = RTLD_NODELETE;
#else
// OR'd into the dlopen flags; 0 changes nothing.
constexpr int kKeepMapped = 0;
#endif

Module::~Module() {
    // The factory is released before ModuleExit, and dlclose comes last, because their code lives
    // in the library. ModuleExit runs only if ModuleEntry succeeded.
    if (factoryPtr) factoryPtr->release();
    if (entered && dl) {
        auto exitFn = reinterpret_cast<bool (*)()>(dlsym(dl, "ModuleExit"));
        if (exitFn) exitFn();
    }
    if (dl) dlclose(dl);
}

bool Module::load(const std::string& path, std::string& error) {
    std::string so = path;
    namespace fs = std::filesystem;
    std::error_code ec;
    // A bundle directory such as Foo.vst3 resolves to Foo.vst3/Contents/x86_64-linux/Foo.so. Any
    // other path is opened as it is.
    if (fs::is_directory(path, ec)) {
        const fs::path bundle(path);
        so = (bundle / "Contents" / "x86_64-linux" / (bundle.stem().string() + ".so")).string();
    }
    // RTLD_NOW resolves every symbol at load time, so a missing one fails here. RTLD_LOCAL keeps
    // the module's symbols out of the global namespace.
    dl = dlopen(so.c_str(), RTLD_NOW | RTLD_LOCAL | kKeepMapped);
    if (!dl) {
        error = std::string("cannot load ") + so + ": " + dlerror();
        return false;
    }
    auto entry = reinterpret_cast<bool (*)(void*)>(dlsym(dl, "ModuleEntry"));
    auto getFactory = reinterpret_cast<sb::IPluginFactory* (*)()>(dlsym(dl, "GetPluginFactory"));
    // All three must be present, even though ModuleExit is called only from the destructor.
    if (!entry || !getFactory || !dlsym(dl, "ModuleExit")) {
        error = "the module lacks ModuleEntry, ModuleExit or GetPluginFactory";
        return false;
    }
    if (!entry(dl)) {
        error = "ModuleEntry failed";
        return false;
    }
    // Set before GetPluginFactory, so the destructor still calls ModuleExit when the factory comes
    // back null.
    entered = true;
    factoryPtr = getFactory();
    if (!factoryPtr) {
        error = "GetPluginFactory returned null";
        return false;
    }
    return true;
}

// --- Plugin ---------------------------------------------------------------------

Plugin::~Plugin() { destroy(); }

// Only class 0 is used. On failure, whatever was already obtained is kept, and destroy() releases
// it.
bool Plugin::create(sb::IPluginFactory* factory, vst::IHostApplication* context, std::string& error) {
    if (!factory || factory->countClasses() < 1) {
        error = "the factory offers no class";
        return false;
    }
    sb::PClassInfo info{};
    if (factory->getClassInfo(0, &info) != sb::kResultOk) {
        error = "getClassInfo failed";
        return false;
    }
    void* obj = nullptr;
    if (factory->createInstance(info.cid, vst::IComponent::iid.toTUID(), &obj) != sb::kResultOk || !obj) {
        error = "createInstance failed";
        return false;
    }
    component = static_cast<vst::IComponent*>(obj);
    if (component->initialize(context) != sb::kResultOk) {
        error = "initialize failed";
        return false;
    }
    processor = query<vst::IAudioProcessor>(component);
    controller = query<vst::IEditController>(component);
    if (!processor || !controller) {
        error = "the component is not also processor and controller";
        return false;
    }
    // Edits from the controller reach the member handler from now on.
    controller->setComponentHandler(&handler);
    return true;
}

void Plugin::destroy() {
    // Stops processing first and detaches the handler before the releases. terminate() comes
    // before the component's release. Each pointer is cleared, so calling destroy a second time,
    // as the destructor does, changes nothing.
    stop();
    if (controller) {
        controller->setComponentHandler(nullptr);
        controller->release();
        controller = nullptr;
    }
    if (processor) {
        processor->release();
        processor = nullptr;
    }
    if (component) {
        component->terminate();
        component->release();
        component = nullptr;
    }
}

std::vector<ParamDesc> Plugin::params() const {
    std::vector<ParamDesc> out;
    const int n = controller->getParameterCount();
    for (int i = 0; i < n; ++i) {
        vst::ParameterInfo pi{};
        // Entries whose info cannot be read are skipped, so a position in the result may not match
        // the parameter's index.
        if (controller->getParameterInfo(i, pi) != sb::kResultOk) continue;
        out.push_back({pi.id, toUtf8(pi.title), toUtf8(pi.units), pi.stepCount, pi.defaultNormalizedValue, pi.flags});
    }
    return out;
}

// Returns the id of the first parameter whose title matches, or -1.
int Plugin::findParam(const std::string& name) const {
    for (const ParamDesc& d : params())
        if (d.title == name) return static_cast<int>(d.id);
    return -1;
}

void Plugin::setPlain(vst::ParamID id, double plain) {
    const double n = controller->plainParamToNormalized(id, plain);
    controller->setParamNormalized(id, n);
    // Set on the controller and also queued in normalized form, so the processor sees the change
    // with the next block.
    queueChange(id, n);
}

double Plugin::getPlain(vst::ParamID id) const {
    return controller->normalizedParamToPlain(id, controller->getParamNormalized(id));
}

// Text for the controller's current normalized value.
std::string Plugin::display(vst::ParamID id) const {
    vst::String128 s{};
    controller->getParamStringByValue(id, controller->getParamNormalized(id), s);
    return toUtf8(s);
}

bool Plugin::configure(int mainCh, bool side, double rate, int block, bool wide) {
    mainChannels = mainCh;
    sideChain = side;
    sampleRate = rate;
    maxBlock = block;
    use64 = wide;
    // A main bus with 1 channel is mono and any other is stereo. The second input is always
    // declared stereo but is counted only when a side chain is used. The output is stereo.
    vst::SpeakerArrangement ins[2] = {mainCh == 1 ? vst::SpeakerArr::kMono : vst::SpeakerArr::kStereo,
                                      vst::SpeakerArr::kStereo};
    vst::SpeakerArrangement outs[1] = {vst::SpeakerArr::kStereo};
    // The fields above are already stored when this returns false.
    if (processor->setBusArrangements(ins, side ? 2 : 1, outs, 1) != sb::kResultTrue) return false;
    component->activateBus(vst::kAudio, vst::kInput, 1, side ? 1 : 0);
    if (processor->canProcessSampleSize(wide ? vst::kSample64 : vst::kSample32) != sb::kResultTrue) return false;
    // Offline setup, with block as the largest block size.
    vst::ProcessSetup setup{vst::kOffline, wide ? vst::kSample64 : vst::kSample32, block, rate};
    return processor->setupProcessing(setup) == sb::kResultOk;
}

bool Plugin::start() {
    // Calling it while already started changes nothing.
    if (started) return true;
    if (component->setActive(1) != sb::kResultOk) return false;
    processor->setProcessing(1);
    started = true;
    return true;
}

void Plugin::stop() {
    if (!started) return;
    processor->setProcessing(0);
    // Undoes start() in reverse order.
    component->setActive(0);
    started = false;
}

namespace {

void setChannels(vst::AudioBusBuffers& bus, int channels, float** buffers) {
    // Zeroing the bus clears the other sample-size pointer and the silence flags.
    bus = {};
    bus.numChannels = channels;
    bus.channelBuffers32 = buffers;
}

void setChannels(vst::AudioBusBuffers& bus, int channels, double** buffers) {
    bus = {};
    bus.numChannels = channels;
    bus.channelBuffers64 = buffers;
}

} // namespace

template <class T>
bool Plugin::processBlock(const T* const* in, const T* const* side, T* const* out, int n,
                          const vst::ProcessContext* ctx) {
    constexpr bool wide = std::is_same_v<T, double>;
    // lists32 or lists64 is picked at compile time. They are members, so the pointers stay valid
    // while process() runs.
    ChannelLists<T>& lists = [this]() -> ChannelLists<T>& {
        if constexpr (wide) {
            return lists64;
        } else {
            return lists32;
        }
    }();
    for (int c = 0; c < 2; ++c) {
        // With a mono main bus, c = 1 reads in[min(1, 0)] = in[0], so no second input channel is
        // read. Only one channel is declared.
        lists.in[c] = const_cast<T*>(in[std::min(c, mainChannels - 1)]);
        lists.side[c] = side ? const_cast<T*>(side[c]) : nullptr;
        lists.out[c] = out[c];
    }
    setChannels(inBus[0], mainChannels, lists.in);
    // numInputs stays 2 without a side chain. The side bus then has 0 channels and no buffers.
    setChannels(inBus[1], side ? 2 : 0, side ? lists.side : nullptr);
    setChannels(outBus[0], 2, lists.out);
    data = {};
    data.processMode = vst::kOffline;
    data.symbolicSampleSize = wide ? vst::kSample64 : vst::kSample32;
    data.numSamples = n;
    data.numInputs = 2;
    data.numOutputs = 1;
    data.inputs = inBus;
    data.outputs = outBus;
    data.inputParameterChanges = &pending;
    data.processContext = const_cast<vst::ProcessContext*>(ctx);
    const bool ok = processor->process(data) == sb::kResultOk;
    // Queued changes go out with this block and are cleared afterwards, whether or not process
    // succeeded.
    pending.clear();
    return ok;
}

bool Plugin::process(const float* const* in, const float* const* side, float* const* out, int n,
                     const vst::ProcessContext* ctx) {
    return processBlock(in, side, out, n, ctx);
}

bool Plugin::process64(const double* const* in, const double* const* side, double* const* out, int n,
                       const vst::ProcessContext* ctx) {
    return processBlock(in, side, out, n, ctx);
}

std::vector<uint8_t> Plugin::saveState() {
    MemoryStream s;
    // A failed getState gives an empty vector, the same as an empty state.
    if (component->getState(&s) != sb::kResultOk) return {};
    return s.bytes;
}

bool Plugin::loadState(const std::vector<uint8_t>& bytes, int maxChunk) {
    MemoryStream s(bytes, maxChunk);
    // The result reflects only the component's setState.
    const bool ok = component->setState(&s) == sb::kResultOk;
    // A DAW hands the same state to the controller side too.
    MemoryStream again(bytes, maxChunk);
    controller->setComponentState(&again);
    return ok;
}

} // namespace zvhost
