// The plug-in as a host drives it: making an instance, preparing it, the
// cost of the host entry (parameter snapshot, conversion, channel mapping)
// per block against the engine alone, and the memory one prepared instance
// takes at 48 kHz.
#include <malloc.h>

#include <chrono>
#include <string>

#include "BenchUtil.h"
#include "ZvHost.h"

namespace {

namespace sb = Steinberg;
namespace vst = Steinberg::Vst;

// The Module is created once, on the first call, and never deleted, so every benchmark in the run
// shares one loaded bundle. A failed load is only printed to stderr, and each benchmark finds out
// later through the factory or through create.
zvhost::Module& bundle() {
    static zvhost::Module* m = [] {
        auto* mod = new zvhost::Module;
        std::string error;
        if (!mod->load(ZARVELO_BUNDLE_PATH, error)) std::fprintf(stderr, "plugin_bench: %s\n", error.c_str());
        return mod;
    }();
    return *m;
}

// Fills n samples with xorshift32 noise. The same seed always gives the same samples, so runs
// compare alike, and seeds 1 and 2 give the two channels different signals. A zero seed would stay
// zero and yield a constant -0.3.
std::vector<float> noise(int n, uint32_t seed) {
    std::vector<float> v(static_cast<size_t>(n));
    for (float& x : v) {
        seed ^= seed << 13;
        seed ^= seed >> 17;
        seed ^= seed << 5;
        // seed / 2^32 lies in [0, 1), so the sample lies in [-0.3, 0.3). For example, seed 2^31
        // maps to 0.5, then 0.5 * 2 - 1 = 0.
        x = 0.3f * (static_cast<float>(seed) / 4294967296.0f * 2.0f - 1.0f);
    }
    return v;
}

// Times createInstance plus initialize on the first class the factory lists. terminate and release
// run with timing paused, so teardown is left out, but the pause and resume calls themselves are
// still counted.
void BM_PluginCreateInstance(benchmark::State& state) {
    sb::IPluginFactory* f = bundle().factory();
    if (!f) {
        state.SkipWithError("bundle not loaded");
        return;
    }
    sb::PClassInfo ci{};
    f->getClassInfo(0, &ci);
    zvhost::HostContext host;
    for (auto _ : state) {
        void* obj = nullptr;
        f->createInstance(ci.cid, vst::IComponent::iid.toTUID(), &obj);
        auto* c = static_cast<vst::IComponent*>(obj);
        c->initialize(&host);
        benchmark::DoNotOptimize(c);
        state.PauseTiming();
        c->terminate();
        c->release();
        state.ResumeTiming();
    }
}

// Times setupProcessing called again and again on one created instance, with the block size given
// by range(0).
void BM_PluginSetupProcessing(benchmark::State& state) {
    zvhost::HostContext host;
    zvhost::Plugin p;
    std::string error;
    if (!p.create(bundle().factory(), &host, error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    const int block = static_cast<int>(state.range(0));
    for (auto _ : state) {
        vst::ProcessSetup setup{vst::kRealtime, vst::kSample32, block, 48000.0};
        p.processor->setupProcessing(setup);
    }
}

// One stereo block through the plug-in's process entry with an empty chain.
void BM_PluginProcessEmptyChain(benchmark::State& state) {
    const int block = static_cast<int>(state.range(0));
    zvhost::HostContext host;
    zvhost::Plugin p;
    std::string error;
    // create, configure and start must all succeed, in that order; the || stops at the first one
    // that fails.
    if (!p.create(bundle().factory(), &host, error) || !p.configure(2, false, 48000.0, block) || !p.start()) {
        state.SkipWithError("set-up failed");
        return;
    }
    // These are the same seeds as BM_EngineAloneEmptyChain, so both benchmarks process identical
    // blocks.
    const auto l = noise(block, 1), r = noise(block, 2);
    std::vector<float> ol(static_cast<size_t>(block)), orr(static_cast<size_t>(block));
    const float* ip[2] = {l.data(), r.data()};
    float* op[2] = {ol.data(), orr.data()};
    vst::ProcessContext ctx{};
    ctx.state = vst::ProcessContext::kPlaying | vst::ProcessContext::kTempoValid;
    ctx.tempo = 120;
    for (auto _ : state) {
        p.process(ip, nullptr, op, block, &ctx);
        benchmark::DoNotOptimize(ol.data());
    }
    bench::reportPerFrame(state, block);
}

// The same blocks straight into an engine prepared the same way.
void BM_EngineAloneEmptyChain(benchmark::State& state) {
    const int block = static_cast<int>(state.range(0));
    auto engine = std::make_unique<fxp::Engine>();
    bench::setDefaults(*engine);
    // setDefaults comes before init, the same order BM_PluginHostEntryOverhead uses for its
    // reference engine.
    engine->init(bench::kRate, block);
    const auto l = noise(block, 1), r = noise(block, 2);
    std::vector<float> ol(static_cast<size_t>(block)), orr(static_cast<size_t>(block));
    for (auto _ : state) {
        engine->process(l.data(), r.data(), ol.data(), orr.data(), block, nullptr);
        benchmark::DoNotOptimize(ol.data());
    }
    bench::reportPerFrame(state, block);
}

// Both paths in turn on the same input, each block timed on its own, so that
// load from other processes hits both alike: the host entry's share of the
// engine's own cost.
void BM_PluginHostEntryOverhead(benchmark::State& state) {
    const int block = static_cast<int>(state.range(0));
    // range(1) selects the 64-bit entry, which reads l64 and r64. These are copies of the same
    // float noise, so both precisions process equal values.
    const bool wide = state.range(1) != 0;
    zvhost::HostContext host;
    zvhost::Plugin p;
    std::string error;
    if (!p.create(bundle().factory(), &host, error) || !p.configure(2, false, 48000.0, block, wide) || !p.start()) {
        state.SkipWithError("set-up failed");
        return;
    }
    auto engine = std::make_unique<fxp::Engine>();
    bench::setDefaults(*engine);
    engine->init(bench::kRate, block);
    const auto l = noise(block, 1), r = noise(block, 2);
    const std::vector<double> l64(l.begin(), l.end()), r64(r.begin(), r.end());
    std::vector<float> ol(static_cast<size_t>(block)), orr(static_cast<size_t>(block));
    std::vector<double> ol64(static_cast<size_t>(block)), or64(static_cast<size_t>(block));
    const float* ip[2] = {l.data(), r.data()};
    float* op[2] = {ol.data(), orr.data()};
    const double* ip64[2] = {l64.data(), r64.data()};
    double* op64[2] = {ol64.data(), or64.data()};
    vst::ProcessContext ctx{};
    ctx.state = vst::ProcessContext::kPlaying | vst::ProcessContext::kTempoValid;
    ctx.tempo = 120;
    using clock = std::chrono::steady_clock;
    // Running sums in nanoseconds, divided by the iteration count at the end to give the mean per
    // block.
    double plugNs = 0, engineNs = 0;
    for (auto _ : state) {
        const auto t0 = clock::now();
        if (wide)
            p.process64(ip64, nullptr, op64, block, &ctx);
        else
            p.process(ip, nullptr, op, block, &ctx);
        const auto t1 = clock::now();
        engine->process(l.data(), r.data(), ol.data(), orr.data(), block, nullptr);
        const auto t2 = clock::now();
        plugNs += std::chrono::duration<double, std::nano>(t1 - t0).count();
        engineNs += std::chrono::duration<double, std::nano>(t2 - t1).count();
        benchmark::DoNotOptimize(ol.data());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["plugin_ns"] = plugNs / n;
    state.counters["engine_ns"] = engineNs / n;
    // Compares the two sums. For example, a plug-in at 1100 ns against an engine at 1000 ns per
    // block gives 10 %; the figure turns negative when the plug-in path comes out faster.
    state.counters["overhead_pct"] = 100.0 * (plugNs - engineNs) / engineNs;
}

// Heap growth per created, initialised and prepared instance (48 kHz,
// 512-frame blocks), averaged over several instances.
void BM_PluginMemoryPerInstance(benchmark::State& state) {
    // All work runs with timing paused. Only the bytes_per_instance counter matters, which is why
    // the benchmark is registered with Iterations(1).
    constexpr int kInstances = 8;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::unique_ptr<zvhost::Plugin>> plugs;
        std::vector<std::unique_ptr<zvhost::HostContext>> hosts;
        // mallinfo2 (glibc) reports uordblks, the bytes in use in the arena, and hblkhd, the bytes
        // held in mmap'd blocks; their sum is the heap in use.
        const size_t before = mallinfo2().uordblks + mallinfo2().hblkhd;
        for (int i = 0; i < kInstances; ++i) {
            hosts.push_back(std::make_unique<zvhost::HostContext>());
            plugs.push_back(std::make_unique<zvhost::Plugin>());
            std::string error;
            plugs.back()->create(bundle().factory(), hosts.back().get(), error);
            plugs.back()->configure(2, true, 48000.0, 512);
        }
        const size_t after = mallinfo2().uordblks + mallinfo2().hblkhd;
        // The Plugin and HostContext objects are themselves on the heap through make_unique, so
        // their sizes are taken off. For example, 8 MB of growth over 8 instances gives 1 MB per
        // instance, minus this figure.
        const double hostSide = static_cast<double>(sizeof(zvhost::Plugin) + sizeof(zvhost::HostContext));
        state.counters["bytes_per_instance"] =
            (static_cast<double>(after - before) / kInstances) - hostSide;
        // hosts is declared after plugs and would be destroyed first. Clearing plugs here ends
        // each plug-in before the host context it was created with.
        plugs.clear();
        state.ResumeTiming();
    }
}

} // namespace

BENCHMARK(BM_PluginCreateInstance)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PluginSetupProcessing)->Arg(512)->Arg(4096)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PluginProcessEmptyChain)->Arg(64)->Arg(512);
BENCHMARK(BM_EngineAloneEmptyChain)->Arg(64)->Arg(512);
// The pairs are block size and 64-bit flag; only the 512-frame block is also measured through the
// 64-bit entry.
BENCHMARK(BM_PluginHostEntryOverhead)->Args({64, 0})->Args({512, 0})->Args({512, 1})->Args({4096, 0});
BENCHMARK(BM_PluginMemoryPerInstance)->Iterations(1);
