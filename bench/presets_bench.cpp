// Preset loading and listing on a plug-in instance: time per operation and
// the host gestures each load sends (the host records every one).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "Zarvelo.h"
#include "vst3/controller.h"

namespace {

namespace sb = Steinberg;

// Counts gestures, as cheaply as a host could take them.
class CountingHandler final : public sb::Vst::IComponentHandler {
public:
    sb::tresult queryInterface(const char*, void** obj) override {
        *obj = nullptr;
        return sb::kNoInterface;
    }
    // Reference counting is a no-op that returns 1. The handler lives inside Instance and is never
    // freed through release.
    sb::uint32 addRef() override { return 1; }
    sb::uint32 release() override { return 1; }
    // Only beginEdit counts, so gestures is the number of edits begun, however many values each
    // edit then sends.
    sb::tresult beginEdit(sb::Vst::ParamID) override {
        ++gestures;
        return sb::kResultOk;
    }
    sb::tresult performEdit(sb::Vst::ParamID, sb::Vst::ParamValue) override { return sb::kResultOk; }
    sb::tresult endEdit(sb::Vst::ParamID) override { return sb::kResultOk; }
    sb::tresult restartComponent(sb::int32) override { return sb::kResultOk; }

    long gestures = 0;
};

// A fresh home folder for the preset files, removed afterwards.
class BenchHome {
public:
    BenchHome() {
        char tmpl[] = "/tmp/zarvelo-bench-XXXXXX";
        // mkdtemp creates the folder with the Xs replaced by a unique suffix. The previous HOME is
        // kept so the destructor can restore it.
        root = ::mkdtemp(tmpl);
        if (const char* h = std::getenv("HOME")) old = h;
        ::setenv("HOME", root.c_str(), 1);
    }
    ~BenchHome() {
        // An empty saved value means HOME was unset before, or set to an empty string; in either
        // case it is unset again.
        if (old.empty()) ::unsetenv("HOME");
        else ::setenv("HOME", old.c_str(), 1);
        std::error_code ec;
        std::filesystem::remove_all(root, ec);
    }
    std::filesystem::path root;

private:
    std::string old;
};

struct Instance {
    // The plug-in is freed by release() rather than delete. The handler is detached first so
    // nothing in the teardown reaches it.
    Instance() : plug(new Zarvelo(iplug::InstanceInfo{})) { plug->setComponentHandler(&handler); }
    ~Instance() {
        plug->setComponentHandler(nullptr);
        plug->release();
    }
    Zarvelo* plug;
    CountingHandler handler;
};

void BM_LoadFactoryPreset(benchmark::State& state) {
    Instance in;
    int index = 0;
    long loads = 0;
    for (auto _ : state) {
        // Every preset in turn, so that chains change as they do in use.
        in.plug->LoadFactoryPreset(index);
        // Indices wrap after 41, so factory presets 0 to 41 load in turn.
        index = (index + 1) % 42;
        ++loads;
    }
    state.counters["gestures_per_load"] = static_cast<double>(in.handler.gestures) / static_cast<double>(loads);
}
BENCHMARK(BM_LoadFactoryPreset);

void BM_LoadUserPreset(benchmark::State& state) {
    BenchHome home;
    Instance in;
    in.plug->LoadFactoryPreset(37);
    in.plug->SaveUserPreset("Bench Lead");
    // Reset after set-up so that only the gestures sent by the timed loads are counted.
    in.handler.gestures = 0;
    long loads = 0;
    for (auto _ : state) {
        if (!in.plug->LoadUserPreset("Bench Lead")) state.SkipWithError("load failed");
        ++loads;
    }
    state.counters["gestures_per_load"] = static_cast<double>(in.handler.gestures) / static_cast<double>(loads);
}
BENCHMARK(BM_LoadUserPreset);

void BM_ListUserPresets1000(benchmark::State& state) {
    BenchHome home;
    Instance in;
    in.plug->LoadFactoryPreset(37);
    for (int i = 0; i < 1000; ++i) {
        // 7919 and 1000 share no factor, so i * 7919 % 1000 visits each of 0..999 exactly once in
        // scrambled order (1 gives 919, 2 gives 838). The result is a thousand distinct names, not
        // saved in sorted order.
        if (!in.plug->SaveUserPreset("Preset " + std::to_string(i * 7919 % 1000))) {
            state.SkipWithError("save failed");
            return;
        }
    }
    size_t names = 0;
    for (auto _ : state) {
        names = in.plug->ListUserPresets().size();
        benchmark::DoNotOptimize(names);
    }
    // The size of the last listing, which is 1000 when each save produced its own entry.
    state.counters["names"] = static_cast<double>(names);
}
BENCHMARK(BM_ListUserPresets1000);

} // namespace
