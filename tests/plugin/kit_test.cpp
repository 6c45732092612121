// The kit layer on its own: parameters, byte chunks, the channel I/O string,
// our binary-interface declarations, and the base's parameter write, latency
// report and idle timer seen from a recording host.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "ZvHost.h"
#include "iplug/ChannelIO.h"
#include "iplug/IByteChunk.h"
#include "iplug/IParam.h"
#include "iplug/IPlugVST3.h"
#include "vst3/pluginfactory.h"

namespace {

namespace sb = Steinberg;
namespace vst = Steinberg::Vst;
using iplug::IParam;

TEST(KitParam, SteppedValuesAreClampedThenRoundedHalvesAwayFromZero) {
    IParam style;
    style.InitEnum("DRIVE Style", 0, 5);
    IParam input;
    input.InitDouble("Input", 0, -24, 24, 0.1, "dB");
    IParam knob;
    knob.InitDouble("PHONE Color", 50, 0, 100, 0.1, "%");
    struct Case {
        IParam* p;
        double in, stored;
    } cases[] = {
        {&style, 2.5, 3},    {&style, 7.2, 4}, {&style, 1.49, 1},  {&style, -0.5, 0},     {&style, 1e300, 4},
        {&style, -1e300, 0}, {&input, 30, 24}, {&input, -30, -24}, {&knob, 33.33, 33.33}, {&input, -0.05, -0.05},
    };
    for (const Case& c : cases) {
        c.p->Set(c.in);
        EXPECT_EQ(c.p->Value(), c.stored) << c.p->GetName() << " <- " << c.in;
    }
}

// NaN and both infinities leave the previous value in place, whether set as a plain or a
// normalised value.
TEST(KitParam, NonFiniteValuesAreIgnored) {
    IParam knob;
    knob.InitDouble("Knob", 50, 0, 100, 0.1, "%");
    knob.Set(33.33);
    for (double bad :
         {std::nan(""), std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()}) {
        knob.Set(bad);
        EXPECT_EQ(knob.Value(), 33.33);
        knob.SetNormalized(bad);
        EXPECT_EQ(knob.Value(), 33.33);
    }
}

// The mapping is linear over the range. For -24..24 (width 48), 12 maps to (12 + 24) / 48 = 0.75,
// and 0.25 maps back to -24 + 12 = -12. Inputs outside the range clamp to its ends.
TEST(KitParam, NormalisationIsLinearAndClamped) {
    IParam input;
    input.InitDouble("Input", 0, -24, 24, 0.1, "dB");
    EXPECT_DOUBLE_EQ(input.ToNormalized(-24), 0.0);
    EXPECT_DOUBLE_EQ(input.ToNormalized(12), 0.75);
    EXPECT_DOUBLE_EQ(input.ToNormalized(100), 1.0);
    EXPECT_DOUBLE_EQ(input.FromNormalized(0.25), -12.0);
    EXPECT_DOUBLE_EQ(input.FromNormalized(-3), -24.0);
    // A continuous parameter reports no steps. An enum of 12 values reports 11 steps, so 2/11
    // lands on value 2.
    EXPECT_EQ(input.StepCount(), 0);
    IParam key;
    key.InitEnum("Key", 0, 12);
    EXPECT_EQ(key.StepCount(), 11);
    key.SetNormalized(2.0 / 11.0);
    EXPECT_EQ(key.Value(), 2);
}

TEST(KitParam, DisplayTextsAndNumbers) {
    IParam scale;
    scale.InitEnum("Scale", 0, 2);
    scale.SetDisplayText(0, "Major");
    scale.SetDisplayText(1, "Minor");
    EXPECT_EQ(scale.GetDisplay(1), "Minor");
    // A fractional value for an enum is rounded before lookup, so 0.4 shows the text of 0.
    EXPECT_EQ(scale.GetDisplay(0.4), "Major");
    double v = -1;
    EXPECT_TRUE(scale.MapDisplayText("Minor", v));
    EXPECT_EQ(v, 1);
    IParam input;
    input.InitDouble("Input", 0, -24, 24, 0.1, "dB");
    // Continuous values are shown with one decimal. Text is parsed as a number and clamped, so
    // "99" gives 24, and unparseable text returns false.
    EXPECT_EQ(input.GetDisplay(-6.04), "-6.0");
    EXPECT_TRUE(input.MapDisplayText("-6.5", v));
    EXPECT_EQ(v, -6.5);
    EXPECT_TRUE(input.MapDisplayText("99", v));
    EXPECT_EQ(v, 24);
    EXPECT_FALSE(input.MapDisplayText("loud", v));
    IParam onOff;
    onOff.InitBool("FX Bypass", false);
    EXPECT_EQ(onOff.GetDisplay(0), "off");
    EXPECT_EQ(onOff.GetDisplay(1), "on");
}

// Put appends raw bytes: an int32 and a double make 12. The lowest byte comes first, so the stored
// order is little-endian. Get returns the position just after what it read, so 4 and then 12 here.
TEST(KitByteChunk, ReadsAreBoundsCheckedAndLittleEndian) {
    iplug::IByteChunk c;
    const int32_t a = 0x01020304;
    const double d = -2.5;
    c.Put(&a);
    c.Put(&d);
    ASSERT_EQ(c.Size(), 12);
    EXPECT_EQ(c.GetData()[0], 0x04);
    EXPECT_EQ(c.GetData()[3], 0x01);
    int32_t ra = 0;
    double rd = 0;
    EXPECT_EQ(c.Get(&ra, 0), 4);
    EXPECT_EQ(ra, a);
    EXPECT_EQ(c.Get(&rd, 4), 12);
    EXPECT_EQ(rd, d);
    struct Case {
        int pos;
        int expect;
    } cases[] = {{-1, -1}, {9, -1}, {8, 12}, {12, -1}, {INT_MAX - 2, -1}, {INT_MIN, -1}};
    for (const Case& k : cases) {
        ra = 77;
        EXPECT_EQ(c.Get(&ra, k.pos), k.expect) << k.pos;
        if (k.expect < 0) {
            EXPECT_EQ(ra, 77) << "a failed read leaves the target alone";
        }
    }
}

// Layouts are separated by spaces, "-" divides inputs from outputs, and "." divides buses. So
// "2.2-2" is two input buses of two channels and one output bus of two.
TEST(KitChannelIO, ParsesLayoutsAndSkipsMalformedOnes) {
    const auto io = iplug::ParseChannelIOStr("1-2 2-2 2.2-2");
    ASSERT_EQ(io.size(), 3u);
    EXPECT_EQ(io[0].inputs, std::vector<int>({1}));
    EXPECT_EQ(io[2].inputs, std::vector<int>({2, 2}));
    EXPECT_EQ(io[2].outputs, std::vector<int>({2}));
    // MaxBusChannels takes, for each bus index, the largest channel count over all layouts. That
    // gives inputs {2, 2} and outputs {2}.
    EXPECT_EQ(iplug::MaxBusChannels(io, true), std::vector<int>({2, 2}));
    EXPECT_EQ(iplug::MaxBusChannels(io, false), std::vector<int>({2}));
    for (const char* bad : {"", "a-2", "2-", "-2", "1-2-3", "2..2-2", "2.-2", "999-2"})
        EXPECT_TRUE(iplug::ParseChannelIOStr(bad).empty()) << bad;
    // Malformed tokens are dropped one by one, and the valid "1-1" still counts.
    EXPECT_EQ(iplug::ParseChannelIOStr("  x-1 1-1  ").size(), 1u);
    EXPECT_TRUE(iplug::ParseChannelIOStr(nullptr).empty());
}

// The vtable slot a pointer to a virtual member names (Itanium ABI: one
// plus the byte offset in the vtable).
template <class F>
long slotOf(F f) {
    // On this ABI a pointer to a virtual member function is two words, and the first holds one
    // plus the byte offset of its vtable entry. With 8-byte pointers, an entry at offset 16 is
    // stored as 17 and gives slot (17 - 1) / 8 = 2.
    static_assert(sizeof(F) == 2 * sizeof(void*));
    uintptr_t raw[2];
    std::memcpy(raw, &f, sizeof raw);
    return static_cast<long>((raw[0] - 1) / sizeof(void*));
}

// Slots count from 0 in each interface's vtable and include the three FUnknown entries.
// IAudioProcessor::setBusArrangements is 3 because it is the first method after queryInterface,
// addRef and release.
TEST(KitAbi, InterfaceSlotsFollowTheBinaryInterface) {
    struct Case {
        const char* what;
        long slot, expect;
    } cases[] = {
        {"FUnknown::release", slotOf(&sb::FUnknown::release), 2},
        {"IPluginFactory::createInstance", slotOf(&sb::IPluginFactory::createInstance), 6},
        {"IPluginFactory3::setHostContext", slotOf(&sb::IPluginFactory3::setHostContext), 9},
        {"IComponent::getControllerClassId", slotOf(&vst::IComponent::getControllerClassId), 5},
        {"IComponent::getState", slotOf(&vst::IComponent::getState), 13},
        {"IAudioProcessor::setBusArrangements", slotOf(&vst::IAudioProcessor::setBusArrangements), 3},
        {"IAudioProcessor::process", slotOf(&vst::IAudioProcessor::process), 9},
        {"IAudioProcessor::getTailSamples", slotOf(&vst::IAudioProcessor::getTailSamples), 10},
        {"IEditController::getControllerState", slotOf(&vst::IEditController::getControllerState), 7},
        {"IEditController::setParamNormalized", slotOf(&vst::IEditController::setParamNormalized), 15},
        {"IEditController::createView", slotOf(&vst::IEditController::createView), 17},
        {"IComponentHandler::restartComponent", slotOf(&vst::IComponentHandler::restartComponent), 6},
        {"IBStream::tell", slotOf(&sb::IBStream::tell), 6},
        {"IParamValueQueue::addPoint", slotOf(&vst::IParamValueQueue::addPoint), 6},
        {"IPlugView::checkSizeConstraint", slotOf(&sb::IPlugView::checkSizeConstraint), 14},
        {"IRunLoop::unregisterTimer", slotOf(&sb::Linux::IRunLoop::unregisterTimer), 6},
        {"ITimerHandler::onTimer", slotOf(&sb::Linux::ITimerHandler::onTimer), 3},
        {"IProcessContextRequirements::get", slotOf(&vst::IProcessContextRequirements::getProcessContextRequirements),
         3},
    };
    for (const Case& c : cases) EXPECT_EQ(c.slot, c.expect) << c.what;
}

TEST(KitAbi, PluginHooksKeepTheirSlotOrder) {
    // After the two destructor slots: the hooks a plug-in class overrides.
    using B = iplug::IPluginBase;
    // Slots 0 and 1 are the base's destructor entries. The test fails if any of these eight hooks
    // moves or another virtual comes before them.
    const long slots[] = {slotOf(&B::OnParentWindowResize),  slotOf(&B::OnParamChangeUI),
                          slotOf(&B::ConstrainEditorResize), slotOf(&B::SerializeState),
                          slotOf(&B::UnserializeState),      slotOf(&B::OnIdle),
                          slotOf(&B::ProcessBlock),          slotOf(&B::OnReset)};
    for (long i = 0; i < 8; ++i) EXPECT_EQ(slots[i], i + 2);
}

TEST(KitAbi, InterfaceIdsAreStoredWordByWordMostSignificantByteFirst) {
    const unsigned char expect[16] = {0xE8, 0x31, 0xFF, 0x31, 0xF2, 0xD5, 0x43, 0x01,
                                      0x92, 0x8E, 0xBB, 0xEE, 0x25, 0x69, 0x78, 0x02};
    // toTUID must give the 16 bytes in exactly this order. matches compares a raw 16-byte id,
    // rejects another interface's id, and returns false for a null pointer.
    EXPECT_EQ(std::memcmp(vst::IComponent::iid.toTUID(), expect, 16), 0);
    EXPECT_TRUE(vst::IComponent::iid.matches(expect));
    EXPECT_FALSE(vst::IAudioProcessor::iid.matches(expect));
    EXPECT_FALSE(vst::IComponent::iid.matches(nullptr));
}

// A minimal plug-in on the base, recording what its hooks see.
struct HookLog {
    std::vector<std::string> calls;
};

// Three parameters and the same channel string as the parser test, so the base declares buses from
// a known layout.
iplug::Config testConfig() {
    iplug::Config c{};
    c.nParams = 3;
    c.channelIOStr = "1-2 2-2 2.2-2";
    return c;
}

// The probe logs each UI change hook with its index, source number and the value already stored,
// and counts its idle ticks.
class ProbePlug : public iplug::IPlugVST3 {
public:
    explicit ProbePlug(HookLog& log) : iplug::IPlugVST3(iplug::InstanceInfo{}, testConfig()), log(log) {
        GetParam(0)->InitDouble("Gain", 0, -24, 24, 0.1, "dB");
        GetParam(1)->InitEnum("Mode", 0, 4);
        GetParam(2)->InitBool("Switch", false);
    }
    void OnParamChangeUI(int index, iplug::EParamSource source) override {
        log.calls.push_back("change " + std::to_string(index) + " source " + std::to_string(source) + " value " +
                            std::to_string(GetParam(index)->Value()));
    }
    void OnIdle() override { ++idleTicks; }
    HookLog& log;
    int idleTicks = 0;
};

// A handler that writes into the same log as the plug-in's hooks.
class SequenceHandler : public zvhost::RecordingHandler {
public:
    // The handler writes into the probe's log, so the test sees host calls and plug-in hooks
    // interleaved in one order.
    explicit SequenceHandler(HookLog& log) : log(log) {}
    sb::tresult beginEdit(vst::ParamID id) override {
        log.calls.push_back("begin " + std::to_string(id));
        return sb::kResultOk;
    }
    sb::tresult performEdit(vst::ParamID id, vst::ParamValue v) override {
        log.calls.push_back("perform " + std::to_string(id) + " " + std::to_string(v));
        return sb::kResultOk;
    }
    sb::tresult endEdit(vst::ParamID id) override {
        log.calls.push_back("end " + std::to_string(id));
        return sb::kResultOk;
    }
    sb::tresult restartComponent(sb::int32 flags) override {
        log.calls.push_back("restart " + std::to_string(flags));
        return sb::kResultOk;
    }
    HookLog& log;
};

// Each write stores the value and then sends begin, perform with the normalised value, the UI hook
// with source 3, and end. Mode has values 0..3, so 2.5 rounds to 3, which normalises to 1.0. Gain
// -30 clamps to -24, which normalises to 0.0.
TEST(KitBase, ParameterWriteStoresThenSendsOneGestureWithTheNormalisedValue) {
    HookLog log;
    SequenceHandler handler(log);
    auto* plug = new ProbePlug(log);
    plug->setComponentHandler(&handler);
    plug->WriteParam(1, 2.5); // snapped to 3 of 0..3
    plug->WriteParam(0, -30); // clamped to -24
    const std::vector<std::string> expect = {
        "begin 1", "perform 1 " + std::to_string(1.0), "change 1 source 3 value 3.000000",   "end 1",
        "begin 0", "perform 0 " + std::to_string(0.0), "change 0 source 3 value -24.000000", "end 0",
    };
    EXPECT_EQ(log.calls, expect);
    // The handler lives on the stack, so it is detached before the plug-in is released.
    plug->setComponentHandler(nullptr);
    plug->release();
}

// A host write of 1/3 to Mode lands on plain 1 and reaches the hook with source 1. An unknown id
// (9) and a NaN are refused with kInvalidArgument and reach no hook.
TEST(KitBase, HostEditsReachTheHookWithHostSource) {
    HookLog log;
    auto* plug = new ProbePlug(log);
    EXPECT_EQ(plug->setParamNormalized(1, 1.0 / 3.0), sb::kResultOk);
    EXPECT_EQ(plug->setParamNormalized(9, 0.5), sb::kInvalidArgument);
    EXPECT_EQ(plug->setParamNormalized(0, std::nan("")), sb::kInvalidArgument);
    EXPECT_EQ(log.calls, std::vector<std::string>({"change 1 source 1 value 1.000000"}));
    plug->release();
}

// The first call does not change the starting latency of 0. Setting 64 reports one kLatencyChanged
// restart, and repeating 64 reports nothing.
TEST(KitBase, LatencyChangesAreReportedOnce) {
    HookLog log;
    SequenceHandler handler(log);
    auto* plug = new ProbePlug(log);
    plug->setComponentHandler(&handler);
    plug->SetLatency(0);
    plug->SetLatency(64);
    plug->SetLatency(64);
    EXPECT_EQ(plug->getLatencySamples(), 64u);
    EXPECT_EQ(log.calls, std::vector<std::string>({"restart " + std::to_string(vst::kLatencyChanged)}));
    plug->setComponentHandler(nullptr);
    plug->release();
}

TEST(KitBase, IdleTimerRunsOnlyOnTheHostRunLoop) {
    HookLog log;
    {
        // A host that offers a run loop gets one timer at initialize. 100 units of advance give 5
        // ticks, one every 20. terminate removes the timer, so further advances add none.
        zvhost::HostContext host(true);
        auto* plug = new ProbePlug(log);
        plug->initialize(&host);
        EXPECT_EQ(host.runLoop.timerCount(), 1);
        host.runLoop.advance(100);
        EXPECT_EQ(plug->idleTicks, 5);
        plug->terminate();
        EXPECT_EQ(host.runLoop.timerCount(), 0);
        host.runLoop.advance(100);
        EXPECT_EQ(plug->idleTicks, 5);
        plug->release();
    }
    {
        // A host without a run loop gets no timer until AttachRunLoop supplies one. Then 40 units
        // give 2 ticks.
        zvhost::HostContext host(false);
        auto* plug = new ProbePlug(log);
        plug->initialize(&host);
        EXPECT_FALSE(plug->IdleTimerRunning());
        EXPECT_EQ(host.runLoop.timerCount(), 0);
        // A frame offering a run loop later (the editor's) starts it.
        EXPECT_TRUE(plug->AttachRunLoop(&host.runLoop));
        host.runLoop.advance(40);
        EXPECT_EQ(plug->idleTicks, 2);
        // Released without terminate: the timer must still be taken off the loop.
        plug->release();
        // release on its own must unregister the timer, or the loop would later call into a
        // destroyed plug-in.
        EXPECT_EQ(host.runLoop.timerCount(), 0);
    }
}

} // namespace

namespace {

// A create function that throws instead of returning an instance.
Steinberg::FUnknown* throwingCreate(void*) { throw std::runtime_error("construction failed"); }

TEST(KitFactory, AFailedConstructionIsANullInstanceNotAnException) {
    sb::PFactoryInfo fi{};
    auto* f = new sb::CPluginFactory(fi);
    sb::PClassInfo2 ci{};
    const sb::FUID cid(1, 2, 3, 4);
    cid.toTUID(ci.cid);
    ASSERT_TRUE(f->registerClass(&ci, throwingCreate));
    // obj starts non-null, so the test can see that the failed call set it to null.
    void* obj = reinterpret_cast<void*>(1);
    EXPECT_NE(f->createInstance(cid.toTUID(), vst::IComponent::iid.toTUID(), &obj), sb::kResultOk);
    EXPECT_EQ(obj, nullptr);
    // After the failed creation, this release leaves the factory's reference count at zero.
    EXPECT_EQ(f->release(), 0u);
}

} // namespace
