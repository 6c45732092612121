// The fixtures of the plug-in tests: the built bundle loaded through our host
// code, instances of it or of the same plug-in linked into the test (for the
// places where a test must look behind the VST 3 interfaces), and one Zarvelo
// created directly with a component handler that records every host gesture
// and, when a test opens it, an editor stand-in that records what the plug-in
// does to its drawing object and controls.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Blocks.h"
#include "Zarvelo.h"
#include "ZvHost.h"
#include "igraphics/IGraphics.h"
#include "vst3/pluginfactory.h"

namespace plugtest {

namespace sb = Steinberg;
namespace vst = Steinberg::Vst;

inline std::string bundlePath() { return ZARVELO_BUNDLE_PATH; }
inline std::string soPath() { return bundlePath() + "/Contents/x86_64-linux/Zarvelo.so"; }

// The bundle, loaded once for the whole test program.
inline zvhost::Module& bundle() {
    static zvhost::Module* m = [] {
        auto* mod = new zvhost::Module;
        std::string error;
        if (!mod->load(bundlePath(), error)) ADD_FAILURE() << error;
        return mod;
    }();
    return *m;
}

// The factory of the plug-in linked into this test program.
inline sb::IPluginFactory* linkedFactory() {
    static sb::IPluginFactory* f = GetPluginFactory();
    return f;
}

// One instance with its host objects; from the bundle unless linked is set.
struct Instance {
    explicit Instance(bool linked = false, bool offerRunLoop = true) : host(offerRunLoop) {
        std::string error;
        ok = plug.create(linked ? linkedFactory() : bundle().factory(), &host, error);
        EXPECT_TRUE(ok) << error;
    }
    // The object behind the interfaces; only for instances of the linked plug-in.
    Zarvelo& z() { return *dynamic_cast<Zarvelo*>(plug.component); }

    zvhost::HostContext host;
    zvhost::Plugin plug;
    bool ok = false;
};

// Uniform noise in [-amp, amp) from the engine's generator.
inline std::vector<float> noise(int n, uint32_t seed, float amp = 0.3f) {
    std::vector<float> v(static_cast<size_t>(n));
    fxp::Xorshift32 rng{seed ? seed : 1};
    for (float& x : v) x = amp * (static_cast<float>(rng.next()) / 4294967296.0f * 2.0f - 1.0f);
    return v;
}

inline bool allFinite(const std::vector<float>& v) {
    for (float x : v)
        if (!std::isfinite(x)) return false;
    return true;
}

// Every parameter's plain value, in index order.
inline std::vector<double> AllValues(const Zarvelo& plug) {
    std::vector<double> v;
    for (int i = 0; i < kNumParams; ++i) v.push_back(plug.GetParam(i)->Value());
    return v;
}

class FakeControl final : public iplug::igraphics::IControl {
public:
    explicit FakeControl(int param) : IControl(iplug::igraphics::IRECT()), param(param) {}
    int GetParamIdx(int valIdx) const override { return valIdx == 0 ? param : -1; }
    void SetValueFromDelegate(double value, int valIdx) override { received.emplace_back(value, valIdx); }
    void SetDirty(bool, int) override {}
    void Draw(iplug::igraphics::IGraphics&) override {}

    int param;
    std::vector<std::pair<double, int>> received;
};

class FakeUI final : public iplug::igraphics::IGraphics {
public:
    FakeUI() : IGraphics(nullptr, 1120, 720, 45) {
        // One control per parameter, plus unbound ones and one bound to the
        // host-bypass index, which the refresh must skip.
        for (int i = 0; i < kNumParams; ++i) controls.emplace_back(i);
        controls.emplace_back(-1);
        controls.emplace_back(kNumParams);
    }
    int Width() const override { return width; }
    int Height() const override { return height; }
    float GetDrawScale() const override { return drawScale; }
    float GetPlatformWindowScale() const override { return backingScale; }
    void Resize(int w, int h, float scale, bool needsPlatformResize) override {
        resizes.push_back({w, h, scale, needsPlatformResize});
        width = w;
        height = h;
        drawScale = scale;
    }
    void SetAllControlsDirty() override { ++allDirty; }
    void ForAllControlsFunc(const std::function<void(iplug::igraphics::IControl*)>& func) override {
        for (auto& c : controls) func(&c);
    }
    // Refreshes seen: each ends by marking every control dirty after all
    // bound controls got their value.
    int refreshes() const { return static_cast<int>(controls.front().received.size()); }

    struct ResizeCall {
        int w, h;
        float scale;
        bool platform;
    };
    int width = 1120, height = 720;
    float drawScale = 1.0f, backingScale = 1.0f;
    std::deque<FakeControl> controls;
    std::vector<ResizeCall> resizes;
    int allDirty = 0;
};

// A host gesture: begin, one perform and end for one parameter.
struct Gesture {
    int id;
    double normalized;
    bool operator==(const Gesture&) const = default;
};

class PlugTest : public ::testing::Test {
protected:
    void SetUp() override {
        plug = new Zarvelo(iplug::InstanceInfo{});
        plug->setComponentHandler(&handler);
    }
    void TearDown() override {
        plug->SetUI(nullptr);
        plug->setComponentHandler(nullptr);
        plug->release();
    }

    void OpenEditor() { plug->SetUI(&ui); }
    double Value(int index) const { return plug->GetParam(index)->Value(); }
    void SetSlots(std::initializer_list<int> slots) {
        int i = 0;
        for (int s : slots) plug->GetParam(kChainSlot1 + i++)->Set(s);
        for (; i < kNumChainSlots; ++i) plug->GetParam(kChainSlot1 + i)->Set(0);
    }
    std::vector<int> Slots() const {
        std::vector<int> s;
        for (int i = 0; i < kNumChainSlots; ++i) s.push_back(static_cast<int>(Value(kChainSlot1 + i)));
        return s;
    }
    // The recorded events as complete gestures; fails the test when any
    // write was not exactly begin, perform, end for one parameter.
    std::vector<Gesture> Gestures() const {
        using K = zvhost::RecordingHandler::Kind;
        std::vector<Gesture> out;
        std::vector<zvhost::RecordingHandler::Event> ev;
        for (const auto& e : handler.events)
            if (e.kind != K::kRestart) ev.push_back(e);
        for (size_t i = 0; i < ev.size(); i += 3) {
            if (i + 2 >= ev.size() || ev[i].kind != K::kBegin || ev[i + 1].kind != K::kPerform ||
                ev[i + 2].kind != K::kEnd || ev[i].id != ev[i + 1].id || ev[i].id != ev[i + 2].id) {
                ADD_FAILURE() << "event " << i << " does not start a complete gesture";
                break;
            }
            out.push_back({static_cast<int>(ev[i].id), ev[i + 1].value});
        }
        return out;
    }
    // The parameter indices of the recorded gestures, in order.
    std::vector<int> GestureIds() const {
        std::vector<int> ids;
        for (const Gesture& g : Gestures()) ids.push_back(g.id);
        return ids;
    }
    double Normalized(int index, double plain) const { return plug->GetParam(index)->ToNormalized(plain); }

    // A result of the key detector as it publishes one.
    void PublishKey(int key, int scale) {
        auto& kd = plug->engine.keyDetect;
        kd.key.store(key, std::memory_order_release);
        kd.scale.store(scale, std::memory_order_release);
        kd.resultSeq.fetch_add(1, std::memory_order_acq_rel);
    }
    // An edit of the editor's key pills: the platform's control path.
    void UserEdit(int index, double plain) {
        plug->BeginInformHostOfParamChangeFromUI(index);
        plug->SendParameterValueFromUI(index, Normalized(index, plain));
        plug->EndInformHostOfParamChangeFromUI(index);
    }

    Zarvelo* plug = nullptr;
    zvhost::RecordingHandler handler;
    FakeUI ui;
};

} // namespace plugtest
