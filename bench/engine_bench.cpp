// The engine with an empty chain and with all twelve modules, 48 kHz stereo.
#include "ModuleBench.h"

namespace {

void runEngine(benchmark::State& state, bool fullChain) {
    const int block = static_cast<int>(state.range(0));
    auto engine = std::make_unique<fxp::Engine>();
    bench::setDefaults(*engine);
    if (fullChain)
        for (int j = 0; j < kNumChainSlots; ++j) engine->setParam(kChainSlot1 + j, static_cast<float>(j + 1));
    engine->init(bench::kRate, block);
    // A 12-module chain needs more than eight slots: solo cannot show it, so
    // the last four modules run through the slots in a second engine pass.
    auto second = std::make_unique<fxp::Engine>();
    bench::setDefaults(*second);
    for (int j = 0; j < 4; ++j) second->setParam(kChainSlot1 + j, static_cast<float>(9 + j));
    second->init(bench::kRate, block);

    const bench::StereoVoice& voice = bench::benchVoice();
    std::vector<float> l(static_cast<size_t>(block)), r(static_cast<size_t>(block));
    size_t pos = 0;
    for (auto _ : state) {
        if (pos + static_cast<size_t>(block) > voice.l.size()) pos = 0;
        std::copy_n(voice.l.begin() + static_cast<long>(pos), block, l.begin());
        std::copy_n(voice.r.begin() + static_cast<long>(pos), block, r.begin());
        engine->process(l.data(), r.data(), l.data(), r.data(), block, nullptr);
        if (fullChain) second->process(l.data(), r.data(), l.data(), r.data(), block, nullptr);
        benchmark::DoNotOptimize(l.data());
        pos += static_cast<size_t>(block);
    }
    bench::reportPerFrame(state, block);
}

void BM_EngineEmptyChain(benchmark::State& state) { runEngine(state, false); }
void BM_EngineAllTwelveModules(benchmark::State& state) { runEngine(state, true); }

} // namespace

BENCHMARK(BM_EngineEmptyChain)->Arg(64)->Arg(128)->Arg(512);
BENCHMARK(BM_EngineAllTwelveModules)->Arg(64)->Arg(128)->Arg(512);
