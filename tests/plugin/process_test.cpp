// Host processing: bus layouts, the input mapping, long blocks, the chord
// track and tempo, both sample sizes, the host bypass, extreme rates, a
// second processing thread and an allocation-free audio path.
#include <atomic>
#include <thread>

#include "AllocCounter.h"
#include "PlugFixture.h"

namespace {

using namespace plugtest;

// The sample rate every rig and configured instance here uses unless a test gives its own.
constexpr double kRate = 48000;

// A prepared, started instance with a raw ProcessData the test fills.
struct Rig {
    // The rig configures the main channel count, an optional side-chain, the rate, the block size
    // and 64-bit samples when wide, and then starts. Failures are EXPECTs, so the rig is still
    // built and the test reports them.
    explicit Rig(bool linked, int block = 512, int mainCh = 2, bool side = false, bool wide = false) : in(linked) {
        EXPECT_TRUE(in.plug.configure(mainCh, side, kRate, block, wide));
        EXPECT_TRUE(in.plug.start());
    }
    Instance in;
};

// Two audio inputs (stereo main and stereo side-chain) and one stereo output. Only the side-chain
// is inactive by default, and there is no event bus. Input bus index 2 does not exist.
TEST(PluginBuses, DeclaresMainSideChainAndOutput) {
    Instance in;
    ASSERT_TRUE(in.ok);
    vst::IComponent* c = in.plug.component;
    EXPECT_EQ(c->getBusCount(vst::kAudio, vst::kInput), 2);
    EXPECT_EQ(c->getBusCount(vst::kAudio, vst::kOutput), 1);
    EXPECT_EQ(c->getBusCount(vst::kEvent, vst::kInput), 0);
    struct Case {
        int dir, index, channels, type;
        bool defaultActive;
    } cases[] = {{vst::kInput, 0, 2, vst::kMain, true},
                 {vst::kInput, 1, 2, vst::kAux, false},
                 {vst::kOutput, 0, 2, vst::kMain, true}};
    for (const Case& k : cases) {
        vst::BusInfo b{};
        ASSERT_EQ(c->getBusInfo(vst::kAudio, k.dir, k.index, b), sb::kResultOk);
        EXPECT_EQ(b.channelCount, k.channels);
        EXPECT_EQ(b.busType, k.type);
        EXPECT_EQ((b.flags & vst::BusInfo::kDefaultActive) != 0, k.defaultActive);
    }
    vst::BusInfo b{};
    EXPECT_EQ(c->getBusInfo(vst::kAudio, vst::kInput, 2, b), sb::kInvalidArgument);
}

// Each case starts from stereo, so a refused call must leave the main input stereo. Accepted
// layouts are a mono or stereo main with an optional stereo or empty (0) side-chain, into exactly
// one stereo output.
TEST(PluginBuses, AcceptsExactlyTheDeclaredLayouts) {
    Instance in;
    ASSERT_TRUE(in.ok);
    using namespace vst::SpeakerArr;
    const vst::SpeakerArrangement M = kMono, S = kStereo, C = vst::kSpeakerC;
    struct Case {
        std::vector<vst::SpeakerArrangement> ins, outs;
        bool accepted;
        vst::SpeakerArrangement mainAfter;
    } cases[] = {
        {{M}, {S}, true, M},     {{S}, {S}, true, S},        {{S, S}, {S}, true, S},  {{M, 0}, {S}, true, M},
        {{S, 0}, {S}, true, S},  {{M, S}, {S}, false, S},    {{S, M}, {S}, false, S}, {{S}, {M}, false, S},
        {{C}, {S}, false, S},    {{S, S, S}, {S}, false, S}, {{}, {S}, false, S},     {{0, S}, {S}, false, S},
        {{S}, {S, S}, false, S}, {{S}, {}, false, S},
    };
    for (const Case& k : cases) {
        // Start each case from stereo.
        vst::SpeakerArrangement si[1] = {S}, so[1] = {S};
        ASSERT_EQ(in.plug.processor->setBusArrangements(si, 1, so, 1), sb::kResultTrue);
        auto ins = k.ins, outs = k.outs;
        const auto r = in.plug.processor->setBusArrangements(ins.data(), static_cast<sb::int32>(ins.size()),
                                                             outs.data(), static_cast<sb::int32>(outs.size()));
        EXPECT_EQ(r == sb::kResultTrue, k.accepted) << ins.size() << " ins";
        vst::SpeakerArrangement now = 0;
        ASSERT_EQ(in.plug.processor->getBusArrangement(vst::kInput, 0, now), sb::kResultOk);
        EXPECT_EQ(now, k.mainAfter);
    }
    // Both 32- and 64-bit samples are accepted, and any other size code is refused.
    EXPECT_EQ(in.plug.processor->canProcessSampleSize(vst::kSample32), sb::kResultTrue);
    EXPECT_EQ(in.plug.processor->canProcessSampleSize(vst::kSample64), sb::kResultTrue);
    EXPECT_EQ(in.plug.processor->canProcessSampleSize(2), sb::kResultFalse);
}

// One block through a linked instance with the buses as the case gives them:
// which samples the engine took as left, right and side-chain.
TEST(PluginProcess, InputMappingFollowsTheConnectedChannels) {
    constexpr int n = 256;
    const auto a = noise(n, 1), b = noise(n, 2), s1 = noise(n, 3), s2 = noise(n, 4);
    struct Case {
        const char* what;
        int mainChannels;      // channels the host gives the main bus
        bool rightPointer;     // the main right pointer is non-null
        bool sideActive;       // the host activated the side-chain bus
        int sideChannels;      // channels the host gives the side-chain bus
        bool sideRightPointer; // the side-chain right pointer is non-null
        bool expectStereo;     // engine right = input 1 (else input 0)
        int expectSide;        // 0 none, 1 input 2, 2 average of inputs 2 and 3
    } cases[] = {
        {"mono", 1, false, false, 0, false, false, 0},
        {"stereo", 2, true, false, 0, false, true, 0},
        {"stereo, right pointer null", 2, false, false, 0, false, false, 0},
        {"side-chain bus inactive", 2, true, false, 2, true, true, 0},
        {"stereo side-chain", 2, true, true, 2, true, true, 2},
        {"side-chain left only", 2, true, true, 1, false, true, 1},
        {"side-chain right pointer null", 2, true, true, 2, false, true, 1},
        {"mono main with side-chain", 1, false, true, 2, true, false, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Instance in(true);
        ASSERT_TRUE(in.plug.configure(2, true, kRate, n));
        in.plug.component->activateBus(vst::kAudio, vst::kInput, 1, k.sideActive ? 1 : 0);
        ASSERT_TRUE(in.plug.start());
        std::vector<float> outL(n), outR(n);
        // The host can state two main channels but pass a null right pointer. The engine must then
        // read the left channel for both sides.
        float* mainPtrs[2] = {const_cast<float*>(a.data()), k.rightPointer ? const_cast<float*>(b.data()) : nullptr};
        float* sidePtrs[2] = {const_cast<float*>(s1.data()),
                              k.sideRightPointer ? const_cast<float*>(s2.data()) : nullptr};
        float* outPtrs[2] = {outL.data(), outR.data()};
        vst::AudioBusBuffers ins[2]{}, outs[1]{};
        ins[0].numChannels = k.mainChannels;
        ins[0].channelBuffers32 = mainPtrs;
        ins[1].numChannels = k.sideChannels;
        // With no side-chain channels the bus gets no pointer array at all.
        ins[1].channelBuffers32 = k.sideChannels ? sidePtrs : nullptr;
        outs[0].numChannels = 2;
        outs[0].channelBuffers32 = outPtrs;
        vst::ProcessData d{};
        d.symbolicSampleSize = vst::kSample32;
        d.numSamples = n;
        d.numInputs = 2;
        d.numOutputs = 1;
        d.inputs = ins;
        d.outputs = outs;
        ASSERT_EQ(in.plug.processor->process(d), sb::kResultOk);

        // With an empty chain the engine's output follows its input, so the
        // two output sides tell which input each side read.
        const bool same = outL == outR;
        // Equal outputs mean both engine sides read input 0, which is the expected mono case.
        EXPECT_EQ(same, !k.expectStereo);
        if (!k.expectStereo) {
            EXPECT_NE(outL, std::vector<float>(n, 0.0f));
        }
        const fxp::Engine& e = in.z().engine;
        if (k.expectSide == 0) {
            EXPECT_EQ(e.sidechain, nullptr);
        } else {
            ASSERT_NE(e.sidechain, nullptr);
            for (int i = 0; i < n; ++i) {
                // The stereo side-chain is expected to be summed in double, rounded to float and
                // then halved in float. The comparison is exact, so the plug-in must mix the same
                // way.
                const float want = k.expectSide == 1 ? s1[i] : static_cast<float>(double(s1[i]) + double(s2[i])) * 0.5f;
                ASSERT_EQ(e.scBuf[static_cast<size_t>(i)], want) << i;
            }
        }
    }
}

// The prepared size is the host block clamped to 64..4096: 32 becomes 64 and 8192 becomes 4096.
// Every scratch buffer has exactly that length, and the engine's work buffer has at least that
// length.
TEST(PluginProcess, PreparesTheEngineForABlockSizeInRange) {
    struct Case {
        int hostBlock, prepared;
    } cases[] = {{32, 64}, {64, 64}, {512, 512}, {4096, 4096}, {8192, 4096}};
    for (const Case& k : cases) {
        Rig r(true, k.hostBlock);
        for (const auto& s : r.in.z().scratch) EXPECT_EQ(static_cast<int>(s.size()), k.prepared) << k.hostBlock;
        EXPECT_EQ(static_cast<int>(r.in.z().engine.workL.size()) >= k.prepared, true);
    }
}

// Renders len frames of a voice-like signal in host blocks of the given
// sizes through a fresh instance with DRIVE and SPACE in the chain.
std::vector<float> renderInBlocks(bool linked, int setupBlock, const std::vector<int>& blocks, bool wide = false) {
    // Chain slots 60 and 61 set to 2 and 10 select DRIVE and SPACE, one above their index in the
    // module list. The output holds all left frames followed by all right frames.
    Rig r(linked, setupBlock, 2, false, wide);
    r.in.plug.setPlain(60, 2);  // DRIVE
    r.in.plug.setPlain(61, 10); // SPACE
    int total = 0;
    for (int b : blocks) total += b;
    const auto l = noise(total, 7), rr = noise(total, 8);
    std::vector<float> out(static_cast<size_t>(2 * total));
    int pos = 0;
    for (int b : blocks) {
        // In wide mode the float noise is widened to double, run through process64 and narrowed
        // back, so a 64-bit render can be compared with a 32-bit one sample for sample.
        if (wide) {
            std::vector<double> il(l.begin() + pos, l.begin() + pos + b), ir(rr.begin() + pos, rr.begin() + pos + b);
            std::vector<double> ol(static_cast<size_t>(b)), orr(static_cast<size_t>(b));
            const double* ip[2] = {il.data(), ir.data()};
            double* op[2] = {ol.data(), orr.data()};
            EXPECT_TRUE(r.in.plug.process64(ip, nullptr, op, b));
            for (int i = 0; i < b; ++i) {
                out[static_cast<size_t>(pos + i)] = static_cast<float>(ol[static_cast<size_t>(i)]);
                out[static_cast<size_t>(total + pos + i)] = static_cast<float>(orr[static_cast<size_t>(i)]);
            }
        } else {
            const float* ip[2] = {l.data() + pos, rr.data() + pos};
            float* op[2] = {out.data() + pos, out.data() + total + pos};
            EXPECT_TRUE(r.in.plug.process(ip, nullptr, op, b));
        }
        pos += b;
    }
    return out;
}

// 4096 + 4096 + 1808 = 10000. The check from frame 8192 on covers the last slice on both sides, so
// a non-silent tail shows it was processed and written.
TEST(PluginProcess, LongHostBlockIsProcessedInSlicesOfThePreparedSize) {
    // One block of 10000 frames after a set-up for 4096 must give what
    // blocks of 4096, 4096 and 1808 give, and fill all of both outputs.
    const auto whole = renderInBlocks(true, 4096, {10000});
    const auto slices = renderInBlocks(true, 4096, {4096, 4096, 1808});
    EXPECT_EQ(whole, slices);
    EXPECT_TRUE(allFinite(whole));
    float tail = 0;
    for (int i = 8192; i < 10000; ++i) tail = std::max({tail, std::fabs(whole[i]), std::fabs(whole[10000 + i])});
    EXPECT_GT(tail, 0.01f);
}

TEST(PluginProcess, ProcessBlockSplitsALongBlockIntoEngineCallsOfTheScratchLength) {
    // The base hands ProcessBlock at most the host's announced block, so call
    // it directly: 10000 frames after a 4096 set-up against the three slices.
    auto render = [](const std::vector<int>& blocks) {
        Rig r(true, 4096);
        r.in.plug.setPlain(60, 2);
        r.in.plug.setPlain(61, 10);
        Zarvelo& z = r.in.z();
        const auto l = noise(10000, 7), rr = noise(10000, 8);
        std::vector<double> il(l.begin(), l.end()), ir(rr.begin(), rr.end()), zero(10000, 0.0);
        // The outputs start at 9.0, so any sample ProcessBlock leaves unwritten fails the check
        // below 2.0.
        std::vector<double> ol(10000, 9.0), orr(10000, 9.0);
        int pos = 0;
        for (int b : blocks) {
            // Four inputs: left, right and two zeroed side-chain channels.
            double* ins[4] = {il.data() + pos, ir.data() + pos, zero.data(), zero.data()};
            double* outs[2] = {ol.data() + pos, orr.data() + pos};
            z.ProcessBlock(ins, outs, b);
            pos += b;
        }
        ol.insert(ol.end(), orr.begin(), orr.end());
        return ol;
    };
    const auto whole = render({10000});
    EXPECT_EQ(whole, render({4096, 4096, 1808}));
    for (double v : whole) ASSERT_LT(std::fabs(v), 2.0); // every sample written
}

// Identical blocks, including odd sizes of 300 and 1, must give exactly the same result whether
// the host uses 32- or 64-bit samples.
TEST(PluginProcess, SixtyFourBitProcessingMatchesThirtyTwoBit) {
    const auto f32 = renderInBlocks(false, 512, {512, 512, 300, 512, 1});
    const auto f64 = renderInBlocks(false, 512, {512, 512, 300, 512, 1}, true);
    EXPECT_EQ(f32, f64);
}

// The cases run in order on one instance, so each stopped or invalid row checks that the previous
// row's chord is kept. The key note is taken modulo 12 (14 gives 2, 127 gives 7), and a full
// 0xFFFF mask becomes 2047.
TEST(PluginProcess, ChordTrackReachesTheEngineOnlyWhilePlaying) {
    Rig r(true, 64);
    constexpr int n = 64;
    const auto x = noise(n, 5);
    std::vector<float> o1(n), o2(n);
    const float* ip[2] = {x.data(), x.data()};
    float* op[2] = {o1.data(), o2.data()};
    const sb::uint32 valid = vst::ProcessContext::kChordValid, playing = vst::ProcessContext::kPlaying;
    struct Case {
        const char* what;
        sb::uint32 state;
        int keyNote, mask;
        int root, maskAfter;
    } cases[] = {
        {"valid and playing", valid | playing, 14, 0x0048, 2, 0x48},
        {"valid, stopped: mask kept", valid, 5, 0x0044, -1, 0x48},
        {"not valid", playing, 5, 0x0044, -1, 0x48},
        {"full mask", valid | playing, 0, 0xFFFF, 0, 2047},
        {"key note 127", valid | playing, 127, 0x0044, 7, 0x44},
    };
    for (const Case& k : cases) {
        vst::ProcessContext ctx{};
        ctx.state = k.state | vst::ProcessContext::kTempoValid;
        ctx.tempo = 96;
        ctx.chord.keyNote = static_cast<sb::uint8>(k.keyNote);
        ctx.chord.chordMask = static_cast<sb::int16>(k.mask);
        ASSERT_TRUE(r.in.plug.process(ip, nullptr, op, n, &ctx));
        EXPECT_EQ(r.in.z().engine.hostChordRoot, k.root) << k.what;
        EXPECT_EQ(r.in.z().engine.hostChordMask, k.maskAfter) << k.what;
    }
    // No context at all: no chord, tempo unknown.
    ASSERT_TRUE(r.in.plug.process(ip, nullptr, op, n, nullptr));
    EXPECT_EQ(r.in.z().engine.hostChordRoot, -1);
    EXPECT_EQ(r.in.z().hostTempo.load(), 0.0);
}

// A zero-frame block still publishes the tempo, and the buffers are left untouched.
TEST(PluginProcess, TempoIsPublishedEveryBlockAlsoWithoutFrames) {
    Rig r(true, 64);
    vst::ProcessContext ctx{};
    ctx.state = vst::ProcessContext::kTempoValid;
    ctx.tempo = 133.5;
    float dummy[1] = {};
    const float* ip[2] = {dummy, dummy};
    float* op[2] = {dummy, dummy};
    ASSERT_TRUE(r.in.plug.process(ip, nullptr, op, 0, &ctx));
    EXPECT_EQ(r.in.z().hostTempo.load(), 133.5);
    EXPECT_EQ(dummy[0], 0.0f);
}

// A queued change on id 75 bypasses the block, and each output copies the main input. With a mono
// main both sides copy the left channel. Input is set to -12 dB so that an unbypassed block
// differs from its input.
TEST(PluginProcess, HostBypassPassesTheMainInputThrough) {
    for (int mainCh : {1, 2}) {
        Rig r(false, 256, mainCh);
        r.in.plug.setPlain(kInput, -12); // so that processing changes the sound
        const auto l = noise(256, 11), rr = noise(256, 12);
        std::vector<float> ol(256), orr(256);
        const float* ip[2] = {l.data(), rr.data()};
        float* op[2] = {ol.data(), orr.data()};
        r.in.plug.queueChange(75, 1.0);
        ASSERT_TRUE(r.in.plug.process(ip, nullptr, op, 256));
        EXPECT_EQ(ol, l) << mainCh;
        EXPECT_EQ(orr, mainCh == 2 ? rr : l) << mainCh;
        // After the block the controller reports the bypass as on.
        EXPECT_EQ(r.in.plug.controller->getParamNormalized(75), 1.0);
        r.in.plug.queueChange(75, 0.0);
        ASSERT_TRUE(r.in.plug.process(ip, nullptr, op, 256));
        EXPECT_NE(ol, l);
    }
}

// Without configure and start the outputs, prefilled with 1.0, must be overwritten with zeros.
TEST(PluginProcess, BeforeAnySetUpTheOutputIsSilence) {
    Instance in;
    ASSERT_TRUE(in.ok);
    const auto x = noise(128, 9);
    std::vector<float> ol(128, 1.0f), orr(128, 1.0f);
    const float* ip[2] = {x.data(), x.data()};
    float* op[2] = {ol.data(), orr.data()};
    ASSERT_TRUE(in.plug.process(ip, nullptr, op, 128));
    EXPECT_EQ(ol, std::vector<float>(128, 0.0f));
    EXPECT_EQ(orr, std::vector<float>(128, 0.0f));
}

// Calling ProcessBlock before the plug-in is reset also writes zeros rather than leaving the
// outputs alone.
TEST(PluginProcess, ProcessBlockBeforeOnResetWritesSilence) {
    Instance in(true);
    ASSERT_TRUE(in.ok);
    std::vector<double> x(100, 0.5), ol(100, 1.0), orr(100, 1.0), zero(100, 0.0);
    double* ins[4] = {x.data(), x.data(), zero.data(), zero.data()};
    double* outs[2] = {ol.data(), orr.data()};
    in.z().ProcessBlock(ins, outs, 100);
    EXPECT_EQ(ol, zero);
    EXPECT_EQ(orr, zero);
}

TEST(PluginProcess, EveryRateFromOneKilohertzToOnePointThreeMegahertzStaysFinite) {
    // Every module once, in two chains of six.
    const int chains[2][6] = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
    for (double rate : {1000.0, 8000.0, 22050.0, 44100.0, 96000.0, 192000.0, 384000.0, 768000.0, 1300000.0}) {
        for (const auto& chain : chains) {
            Instance in;
            ASSERT_TRUE(in.ok);
            for (int s = 0; s < 6; ++s) in.plug.setPlain(static_cast<vst::ParamID>(60 + s), chain[s]);
            ASSERT_TRUE(in.plug.configure(2, true, rate, 1024)) << rate;
            ASSERT_TRUE(in.plug.start());
            // Each run lasts a tenth of a second, capped at 32768 frames: 100 frames at 1 kHz, and
            // the cap at 1.3 MHz.
            const int frames = static_cast<int>(std::min(rate * 0.1, 32768.0));
            const auto l = noise(frames, 21, 0.8f), rr = noise(frames, 22, 0.8f), sc = noise(frames, 23, 0.5f);
            std::vector<float> ol(static_cast<size_t>(frames)), orr(static_cast<size_t>(frames));
            for (int pos = 0; pos < frames; pos += 1024) {
                const int b = std::min(1024, frames - pos);
                const float* ip[2] = {l.data() + pos, rr.data() + pos};
                const float* sp[2] = {sc.data() + pos, sc.data() + pos};
                float* op[2] = {ol.data() + pos, orr.data() + pos};
                ASSERT_TRUE(in.plug.process(ip, sp, op, b));
            }
            EXPECT_TRUE(allFinite(ol) && allFinite(orr)) << "rate " << rate << " chain from " << chain[0];
        }
    }
    // Rates no engine can be prepared for are refused, not processed.
    Instance in;
    // A zero, negative or NaN rate must make setupProcessing fail.
    for (double bad : {0.0, -48000.0, std::nan("")}) {
        vst::ProcessSetup setup{vst::kRealtime, vst::kSample32, 512, bad};
        EXPECT_NE(in.plug.processor->setupProcessing(setup), sb::kResultOk) << bad;
    }
}

// A second thread runs ten thousand 64-frame blocks with an empty parameter change list. Only the
// first left and last right samples are checked, to keep the loop cheap.
TEST(PluginProcess, TenThousandCallsFromASecondThreadWhileTheHostEdits) {
    Rig r(false, 64);
    r.in.plug.setPlain(60, 2);
    r.in.plug.setPlain(61, 9);
    std::atomic<bool> done{false};
    std::atomic<int> nonFinite{0};
    std::thread audio([&] {
        const auto x = noise(64, 31);
        std::vector<float> ol(64), orr(64);
        const float* ip[2] = {x.data(), x.data()};
        float* op[2] = {ol.data(), orr.data()};
        zvhost::ParamChanges none;
        vst::AudioBusBuffers ins[2]{}, outs[1]{};
        ins[0].numChannels = 2;
        ins[0].channelBuffers32 = const_cast<float**>(ip);
        outs[0].numChannels = 2;
        outs[0].channelBuffers32 = op;
        vst::ProcessData d{};
        d.symbolicSampleSize = vst::kSample32;
        d.numSamples = 64;
        d.numInputs = 2;
        d.numOutputs = 1;
        d.inputs = ins;
        d.outputs = outs;
        d.inputParameterChanges = &none;
        for (int i = 0; i < 10000; ++i) {
            r.in.plug.processor->process(d);
            if (!std::isfinite(ol[0]) || !std::isfinite(orr[63])) ++nonFinite;
        }
        done = true;
    });
    // The main thread keeps editing and saving, as a host's UI does.
    int edits = 0;
    while (!done.load()) {
        // Meanwhile the main thread cycles through ids 0..74, setting each to one of seven
        // normalised values (0, 1/6, ..., 1), and saves state every fifty edits.
        r.in.plug.controller->setParamNormalized(static_cast<vst::ParamID>(edits % 75), (edits % 7) / 6.0);
        if (edits % 50 == 0) {
            EXPECT_FALSE(r.in.plug.saveState().empty());
        }
        ++edits;
    }
    audio.join();
    EXPECT_EQ(nonFinite.load(), 0);
}

TEST(PluginProcess, AudioPathAllocatesNothing) {
    Instance in;
    ASSERT_TRUE(in.ok);
    // All eight chain slots are filled with modules 1 to 8.
    for (int s = 0; s < 8; ++s) in.plug.setPlain(static_cast<vst::ParamID>(60 + s), s + 1);
    {
        // The hook sees the plug-in's allocations: preparing allocates.
        alloc_hook::CountingScope setup;
        ASSERT_TRUE(in.plug.configure(2, true, kRate, 512));
        // A non-zero count while preparing shows that the hook sees the plug-in's allocations, so
        // zero later means something.
        EXPECT_GT(setup.allocations(), 0u);
    }
    ASSERT_TRUE(in.plug.start());
    const auto l = noise(512, 41), sc = noise(512, 42);
    std::vector<float> ol(512), orr(512);
    const float* ip[2] = {l.data(), l.data()};
    const float* sp[2] = {sc.data(), sc.data()};
    float* op[2] = {ol.data(), orr.data()};
    vst::ProcessContext ctx{};
    ctx.state = vst::ProcessContext::kPlaying | vst::ProcessContext::kTempoValid | vst::ProcessContext::kChordValid;
    ctx.tempo = 120;
    alloc_hook::CountingScope scope;
    for (int i = 0; i < 200; ++i) {
        // Switch chains and bypass on the way, with 64-frame and long blocks.
        if (i == 50) in.plug.queueChange(60, 12.0 / 12.0);
        if (i == 100) in.plug.queueChange(75, 1.0);
        if (i == 110) in.plug.queueChange(75, 0.0);
        // The side-chain is missing on every third block, and blocks alternate between 64 and 512
        // frames.
        ASSERT_TRUE(in.plug.process(ip, i % 3 ? sp : nullptr, op, i % 2 ? 512 : 64, &ctx));
    }
    // Across all 200 blocks, with chain switching and bypass toggling, nothing may be allocated or
    // freed.
    EXPECT_EQ(scope.allocations(), 0u);
    EXPECT_EQ(scope.frees(), 0u);
}

} // namespace
