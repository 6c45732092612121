/*
 * Provides the plug-in's VST 3 entry point and its audio path. GetPluginFactory builds one shared
 * factory under the factory lock and registers a single class whose creator goes through MakePlug.
 * The constructor declares every parameter before the engine's first copy of them, and stores the
 * editor's graphics and layout builders for the base to call later. OnReset sizes the engine and
 * the scratch buffers to a clamped block size. ProcessBlock copies all parameters to the engine on
 * each call, then feeds the host's audio through those buffers in chunks no longer than they are.
 */
#include "Zarvelo.h"
#include "Layout.h"
#include "igraphics/MakeGraphics.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "Tables.h"
#include "iplug/WDL_Mutex.h"
#include "vst3/pluginfactory.h"

namespace iplug {
Zarvelo* MakePlug(const InstanceInfo& info);
}

namespace {

using iplug::FourCC;

constexpr int kUniqueId = FourCC("Zv01");
constexpr int kMfrId = FourCC("Nrvk");
// Indices into scratch: two input channels, two output channels and the mono side-chain signal
// handed to the engine.
constexpr int kScratchInL = 0, kScratchInR = 1, kScratchOutL = 2, kScratchOutR = 3, kScratchSide = 4;
// Only these bits of the host's chord mask reach the engine.
constexpr int kChordMaskBits = 0x7FF;

iplug::Config makeConfig() {
    iplug::Config c{};
    c.nParams = kNumParams;
    c.channelIOStr = kZarveloChannelIO;
    c.latency = 0;
    c.plugHasUI = true;
    c.plugWidth = kEditorWidth;
    c.plugHeight = kEditorHeight;
    c.plugMinWidth = fxplug::kEditorMinWidth;
    c.plugMaxWidth = fxplug::kEditorMaxWidth;
    // EditorHeightFor rounds to nearest: the 720 minimum width gives 720 * 720 / 1120 = 462.86, so
    // 463, and the 2240 maximum gives exactly 1440, keeping host resizing at the design
    // proportion.
    c.plugMinHeight = fxplug::EditorHeightFor(fxplug::kEditorMinWidth);
    c.plugMaxHeight = fxplug::EditorHeightFor(fxplug::kEditorMaxWidth);
    c.plugHostResize = true;
    return c;
}

// Never lets an exception reach the host: a failed construction is a null.
Steinberg::FUnknown* createInstance(void*) {
    try {
        Zarvelo* plug = iplug::MakePlug(iplug::InstanceInfo{});
        // The IAudioProcessor base is the interface handed back to the factory as the new object.
        return static_cast<Steinberg::Vst::IAudioProcessor*>(plug);
    } catch (...) {
        return nullptr;
    }
}

// Zeroes the whole field, then copies at most capacity - 1 bytes, so the text always ends in a NUL
// and a longer source is cut; capacity must be at least 1.
void copyText(char* dst, size_t capacity, const char* src) {
    std::memset(dst, 0, capacity);
    std::strncpy(dst, src, capacity - 1);
}

const Steinberg::PClassInfo2& classInfo() {
    // A function-local static, built once on the first call, so the pointer given to registerClass
    // stays valid for the life of the process.
    static const Steinberg::PClassInfo2 info = [] {
        Steinberg::PClassInfo2 c{};
        const Steinberg::FUID cid(0xF2AEE70D, 0x00DE4F4E, static_cast<Steinberg::uint32>(kMfrId),
                                  static_cast<Steinberg::uint32>(kUniqueId));
        cid.toTUID(c.cid);
        c.cardinality = Steinberg::kManyInstances;
        copyText(c.category, sizeof c.category, "Audio Module Class");
        copyText(c.name, sizeof c.name, kZarveloName);
        c.classFlags = Steinberg::Vst::kSimpleModeSupported;
        copyText(c.subCategories, sizeof c.subCategories, "Fx");
        copyText(c.vendor, sizeof c.vendor, "");
        copyText(c.version, sizeof c.version, kZarveloVersion);
        copyText(c.sdkVersion, sizeof c.sdkVersion, "VST 3.8.1");
        return c;
    }();
    return info;
}

} // namespace

bool InitModule() { return true; }
bool DeinitModule() { return true; }

ZV_EXPORT Steinberg::IPluginFactory* GetPluginFactory() {
    // Hosts may ask from two threads at once; the lock also keeps a factory
    // that is being released from being handed out again.
    Steinberg::lockFactory();
    Steinberg::IPluginFactory* factory = nullptr;
    try {
        // A factory that already exists is handed out again with one more reference, so each
        // caller holds its own reference.
        if (Steinberg::gPluginFactory) {
            Steinberg::gPluginFactory->addRef();
        } else {
            Steinberg::PFactoryInfo info{};
            copyText(info.vendor, sizeof info.vendor, kZarveloVendor);
            copyText(info.url, sizeof info.url, "https://www.norvask.com");
            copyText(info.email, sizeof info.email, "support@norvask.com");
            info.flags = Steinberg::PFactoryInfo::kUnicode;
            auto* f = new Steinberg::CPluginFactory(info);
            f->registerClass(&classInfo(), createInstance, nullptr);
            Steinberg::gPluginFactory = f;
        }
        factory = Steinberg::gPluginFactory;
    } catch (...) {
        factory = nullptr;
    }
    Steinberg::unlockFactory();
    return factory;
}

namespace iplug {

Zarvelo* MakePlug(const InstanceInfo& info) {
    // One mutex for the process: instances are constructed one at a time.
    static WDL_Mutex sMutex;
    WDL_MutexLock lock(&sMutex);
    // new releases the memory itself when the constructor throws.
    return new Zarvelo(info);
}

} // namespace iplug

// Parameters are declared before copyParamsToEngine so the engine starts from their defaults.
Zarvelo::Zarvelo(const iplug::InstanceInfo& info) : iplug::IPlugVST3(info, makeConfig()) {
    declareParams();
    copyParamsToEngine();
    mMakeGraphicsFunc = [this]() {
        return iplug::igraphics::MakeGraphics(*this, kEditorWidth, kEditorHeight, kEditorFps, 1.0f);
    };
    mLayoutFunc = [this](iplug::igraphics::IGraphics* g) { fxui::BuildLayout(*this, g); };
}

Zarvelo::~Zarvelo() = default;

// Chain slots and Solo are enums of kNumModules + 1 values in which 0 means empty slot or whole
// chain and m + 1 names module m, the encoding ChainRules reads and writes.
void Zarvelo::declareParams() {
    static const char* const knobIds[4] = {"Color", "Strength", "Character", "Mix"};
    const fxp::ModuleTable& mods = fxp::Mods();
    // snprintf cuts any name longer than kMaxNameLen - 1 bytes.
    char name[iplug::IParam::kMaxNameLen];
    for (int m = 0; m < fxp::kNumModules; ++m) {
        const fxp::ModuleInfo& mi = mods.m[m];
        for (int k = 0; k < fxp::kKnobsPerModule; ++k) {
            std::snprintf(name, sizeof name, "%s %s", mi.name, knobIds[k]);
            GetParam(moduleParam(m, k))->InitDouble(name, mi.knobDefault[k], 0, 100, 0.1, "%", 0, "");
        }
        std::snprintf(name, sizeof name, "%s Style", mi.name);
        iplug::IParam* style = GetParam(styleParam(m));
        style->InitEnum(name, static_cast<int>(mi.defaultStyle), mi.styleCount, "", 0, "");
        for (int s = 0; s < mi.styleCount; ++s) style->SetDisplayText(s, mi.styleName[s]);
    }
    for (int s = 0; s < kNumChainSlots; ++s) {
        std::snprintf(name, sizeof name, "Chain Slot %d", s + 1);
        iplug::IParam* slot = GetParam(kChainSlot1 + s);
        slot->InitEnum(name, 0, fxp::kNumModules + 1, "", 0, "");
        slot->SetDisplayText(0, "-");
        for (int m = 0; m < fxp::kNumModules; ++m) slot->SetDisplayText(m + 1, mods.m[m].name);
    }
    GetParam(kInput)->InitDouble("Input", 0, -24, 24, 0.1, "dB", 0, "");
    GetParam(kOutput)->InitDouble("Output", 0, -24, 24, 0.1, "dB", 0, "");
    GetParam(kMix)->InitDouble("Mix", 100, 0, 100, 0.1, "%", 0, "");
    GetParam(kFxBypass)->InitBool("FX Bypass", false, "", 0, "", "off", "on");
    iplug::IParam* key = GetParam(kKey);
    key->InitEnum("Key", 0, 12, "", 0, "");
    for (int k = 0; k < 12; ++k) key->SetDisplayText(k, fxp::KeyNames().n[k]);
    iplug::IParam* scale = GetParam(kScale);
    scale->InitEnum("Scale", 0, 2, "", 0, "");
    scale->SetDisplayText(0, "Major");
    scale->SetDisplayText(1, "Minor");
    iplug::IParam* solo = GetParam(kSoloEffect);
    solo->InitEnum("Solo Effect", 0, fxp::kNumModules + 1, "", 0, "");
    solo->SetDisplayText(0, "Chain");
    for (int m = 0; m < fxp::kNumModules; ++m) solo->SetDisplayText(m + 1, mods.m[m].name);
}

// Each value is narrowed to float; this runs in the constructor, on every reset and at the start
// of every block.
void Zarvelo::copyParamsToEngine() {
    for (int i = 0; i < kNumParams; ++i) engine.setParam(i, static_cast<float>(GetParam(i)->Value()));
}

void Zarvelo::OnReset() {
    copyParamsToEngine();
    // The clamp bounds the scratch buffers' length; a longer host block is handled in several
    // passes by ProcessBlock.
    const int block = std::clamp(GetBlockSize(), kMinEngineBlock, kMaxEngineBlock);
    engine.init(static_cast<float>(GetSampleRate()), block);
    // OnIdle reports later latency changes; this covers the one made by init.
    SetLatency(engine.latency.load(std::memory_order_acquire));
    for (std::vector<float>& s : scratch) s.assign(static_cast<size_t>(block), 0.0f);
}

void Zarvelo::ProcessBlock(iplug::sample** inputs, iplug::sample** outputs, int nFrames) {
    copyParamsToEngine();
    hostTempo.store(GetTimeInfo().tempo, std::memory_order_release);

    const iplug::IProcessContextInfo& ctx = GetProcessContextInfo();
    // Reset on every call, so a chord from an earlier block is dropped once the host stops sending
    // one or the transport stops; the root is the key note modulo 12, so note 62 gives 2.
    engine.hostChordRoot = -1;
    if ((ctx.state & Steinberg::Vst::ProcessContext::kChordValid) && GetTimeInfo().transportIsRunning) {
        engine.hostChordRoot = ctx.chordKeyNote % 12;
        engine.hostChordMask = ctx.chordMask & kChordMaskBits;
    }

    const int nIn = NInChannels();
    const iplug::sample* left = nIn > 0 ? inputs[0] : nullptr;
    // With one input, or an unconnected second input, both engine inputs read the first channel.
    const iplug::sample* right = left;
    const iplug::sample* side1 = nullptr;
    const iplug::sample* side2 = nullptr;
    if (nIn >= 2 && IsChannelConnected(iplug::kInput, 1)) right = inputs[1];
    // A side chain is read only when the third channel is connected; the fourth counts only
    // alongside it.
    if (nIn >= 3 && IsChannelConnected(iplug::kInput, 2)) {
        side1 = inputs[2];
        if (nIn >= 4 && IsChannelConnected(iplug::kInput, 3)) side2 = inputs[3];
    }

    if (nFrames <= 0) return;
    const int capacity = static_cast<int>(scratch[kScratchInL].size());
    // capacity stays 0 until OnReset has filled scratch.
    if (capacity == 0 || !left) {
        // Not prepared yet: the engine has no buffers to run in.
        std::fill(outputs[0], outputs[0] + nFrames, 0.0);
        std::fill(outputs[1], outputs[1] + nFrames, 0.0);
        return;
    }

    float* inL = scratch[kScratchInL].data();
    float* inR = scratch[kScratchInR].data();
    float* outL = scratch[kScratchOutL].data();
    float* outR = scratch[kScratchOutR].data();
    float* sc = scratch[kScratchSide].data();
    // A host block longer than the scratch runs in chunks: with capacity 512 and 1200 frames,
    // passes of 512, 512 and 176.
    for (int offset = 0; offset < nFrames;) {
        const int len = std::min(nFrames - offset, capacity);
        for (int i = 0; i < len; ++i) inL[i] = static_cast<float>(left[offset + i]);
        for (int i = 0; i < len; ++i) inR[i] = static_cast<float>(right[offset + i]);
        // Two side channels are averaged into one and a single one is copied; with none, sc is
        // left as it was and the engine gets nullptr.
        if (side2) {
            for (int i = 0; i < len; ++i) sc[i] = static_cast<float>(side1[offset + i] + side2[offset + i]) * 0.5f;
        } else if (side1) {
            for (int i = 0; i < len; ++i) sc[i] = static_cast<float>(side1[offset + i]);
        }
        engine.process(inL, inR, outL, outR, len, side1 ? sc : nullptr);
        for (int i = 0; i < len; ++i) outputs[0][offset + i] = outL[i];
        for (int i = 0; i < len; ++i) outputs[1][offset + i] = outR[i];
        offset += len;
    }
}
