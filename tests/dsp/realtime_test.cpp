// The audio-thread rules, proven: processing allocates nothing whatever the
// block size and parameter changes, and runs with flush-to-zero on.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

#include <xmmintrin.h>

#include "AllocCounter.h"
#include "Blocks.h"
#include "DenormalGuard.h"
#include "Engine.h"
#include "TestSignals.h"

using namespace fxp;

namespace {

void randomParams(Engine& e, Xorshift32& rng) {
    auto knob = [&](float lo, float hi) { return lo + (hi - lo) * rng.uniform(); };
    for (int m = 0; m < kNumModules; ++m) {
        for (int k = 0; k < 4; ++k) e.setParam(moduleParam(m, k), knob(0.0f, 100.0f));
        e.setParam(styleParam(m), static_cast<float>(rng.next() % static_cast<unsigned>(Mods().m[m].styleCount)));
    }
    for (int j = 0; j < kNumChainSlots; ++j) e.setParam(kChainSlot1 + j, static_cast<float>(rng.next() % 13));
    e.setParam(kSoloEffect, rng.next() % 4 == 0 ? static_cast<float>(rng.next() % 13) : 0.0f);
    e.setParam(kInput, knob(-24.0f, 24.0f));
    e.setParam(kOutput, knob(-24.0f, 6.0f));
    e.setParam(kMix, knob(0.0f, 100.0f));
    e.setParam(kFxBypass, static_cast<float>(rng.next() % 2));
    e.setParam(kKey, static_cast<float>(rng.next() % 12));
    e.setParam(kScale, static_cast<float>(rng.next() % 2));
}

} // namespace

TEST(RealTime, ProcessAllocatesNothingForAnyBlockSizeAndParameters) {
    auto e = std::make_unique<Engine>();
    Xorshift32 rng{1234};
    randomParams(*e, rng);
    e->init(48000.0f, 4096);
    const auto voice = sig::voice(48000.0f, sig::melodyInKey(4, 1, 6, 2), {});
    const auto pad = sig::chordPad(48000.0f, 4, 1, static_cast<int>(voice.size()));
    std::vector<float> l(4096), r(4096);
    size_t pos = 0;
    size_t allocations = 0;
    int sizes = 0;
    for (int n = 1; n <= 4096; n += (n < 300 ? 1 : 37)) {
        if (pos + static_cast<size_t>(n) > voice.size()) pos = 0;
        if (sizes % 7 == 0) randomParams(*e, rng);
        if (sizes % 53 == 0) e->keyRestart.store(true);
        e->hostChordRoot = sizes % 3 == 0 ? static_cast<int>(rng.next() % 12) : -1;
        e->hostChordMask = 0x90;
        const bool withSidechain = sizes % 2 == 0;
        {
            alloc_hook::CountingScope scope;
            e->process(&voice[pos], &voice[pos], l.data(), r.data(), n, withSidechain ? &pad[pos] : nullptr);
            allocations += scope.allocations() + scope.frees();
        }
        for (int i = 0; i < n; ++i) ASSERT_TRUE(std::isfinite(l[i]) && std::isfinite(r[i])) << n;
        pos += static_cast<size_t>(n);
        ++sizes;
    }
    EXPECT_EQ(allocations, 0u);
    EXPECT_GT(sizes, 400);
}

TEST(RealTime, FlushToZeroIsOnInsideProcessAndRestoredAfter) {
    auto e = std::make_unique<Engine>();
    e->setParam(kMix, 100.0f);
    e->init(48000.0f, 64);
    // The low six bits are sticky exception flags, which any float compare
    // may raise; the control part is what must be restored.
    constexpr unsigned kControlBits = ~0x3fu;
    const unsigned before = _mm_getcsr() & kControlBits;
    ASSERT_FALSE(flushToZeroOn());
    // A denormal input reads as zero only with denormals-are-zero on: the
    // empty chain otherwise passes it through unchanged.
    std::vector<float> in(64, 1e-39f), l(64, 1.0f), r(64, 1.0f);
    ASSERT_NE(in[0], 0.0f);
    e->process(in.data(), in.data(), l.data(), r.data(), 64, nullptr);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(l[i], 0.0f);
    EXPECT_EQ(_mm_getcsr() & kControlBits, before);
    // And the guard on its own.
    {
        DenormalGuard guard;
        EXPECT_TRUE(flushToZeroOn());
    }
    EXPECT_EQ(_mm_getcsr() & kControlBits, before);
}
