// SPACE per style, 48 kHz stereo, 128-frame blocks.
#include <memory>

#include "ModuleBench.h"
#include "Space.h"

namespace {

void BM_Space(benchmark::State& state) {
    auto s = std::make_unique<fxp::Space>();
    s->init(bench::kRate);
    fxp::ModCtl c;
    c.k0 = 0.5f;
    c.k1 = 0.7f;
    c.k2 = 0.5f;
    c.style = static_cast<int>(state.range(0));
    bench::runBlocks(state, [&](float* l, float* r, int n) {
        s->update(c);
        s->process(l, r, n);
    });
}

} // namespace

// ROOM, PLATE, HALL, DARK CHAMBER.
BENCHMARK(BM_Space)->DenseRange(0, 3)->MinTime(1.0);
