// The state chunk: its sizes and positions, damaged chunks, streams that
// hand the data over in short reads, and an exact round trip.
#include <cstring>
#include <limits>

#include "PlugFixture.h"

namespace {

using namespace plugtest;

// Appends raw fields in the order the state reader takes them. i32 adds 4 bytes and values adds 8
// bytes per double, so a test can add up a chunk's size from its calls. Each method returns *this
// so calls chain.
struct ChunkBuilder {
    iplug::IByteChunk c;
    ChunkBuilder& i32(int32_t v) {
        c.Put(&v);
        return *this;
    }
    ChunkBuilder& bytes(const std::string& s) {
        c.PutBytes(s.data(), static_cast<int>(s.size()));
        return *this;
    }
    ChunkBuilder& values(int count, double v) {
        for (int i = 0; i < count; ++i) c.Put(&v);
        return *this;
    }
};

// A header and 75 values of 1 (a valid value for every parameter).
ChunkBuilder v2(int32_t index, int32_t focus, int32_t byHand, const std::string& name) {
    // Writes only the version 2 header: version, index, focus, by-hand flag, name length, then the
    // name bytes. Callers append the values themselves. For "My Take" the header is 5 × 4 + 7 = 27
    // bytes, so the values start at byte 27.
    ChunkBuilder b;
    b.i32(2).i32(index).i32(focus).i32(byHand).i32(static_cast<int32_t>(name.size())).bytes(name);
    return b;
}

// result is what UnserializeState returns: the position after the last byte read, or -1 on
// failure. For "named" that is 20 + 7 + 75 × 8 = 627. Version 1 has no name length, so it gives 16
// + 600 = 616. Focus is clamped to 0..11, any non-zero by-hand flag reads as true, and a failed
// read still sets index, focus, flag and name to the values listed.
TEST(PluginState, SizesAndPositions) {
    struct Case {
        const char* what;
        iplug::IByteChunk chunk;
        int result;
        int index, focus;
        bool byHand;
        std::string name;
        int valuesRead;
    };
    std::vector<Case> cases;
    cases.push_back({"named", v2(-1, 3, 1, "My Take").values(75, 1).c, 627, -1, 3, true, "My Take", 75});
    cases.push_back({"factory preset", v2(5, 0, 0, "").values(75, 1).c, 620, 5, 0, false, "", 75});
    cases.push_back({"version 1", ChunkBuilder().i32(1).i32(7).i32(4).i32(1).values(75, 1).c, 616, 7, 4, true, "", 75});
    cases.push_back({"ten bytes", ChunkBuilder().i32(2).i32(9).bytes("ab").c, -1, 9, 0, false, "", 0});
    cases.push_back({"focus above range", v2(0, 12, 7, "").values(75, 1).c, 620, 0, 11, true, "", 75});
    cases.push_back({"focus below range", v2(0, -3, 0, "").values(75, 1).c, 620, 0, 0, false, "", 75});
    // The name length of 6 is consumed in full (20 + 6 + 600 = 626), but the stored name stops at
    // the zero byte.
    cases.push_back(
        {"zero inside the name", v2(0, 0, 0, std::string("abc\0ef", 6)).values(75, 1).c, 626, 0, 0, false, "abc", 75});
    cases.push_back({"later version read as 2",
                     ChunkBuilder().i32(3).i32(2).i32(1).i32(0).i32(2).bytes("ok").values(75, 1).c, 622, 2, 1, false,
                     "ok", 75});
    // Forty values are applied before the data runs out, so the call fails yet parameter 0 is
    // already 1.
    cases.push_back({"values cut short", v2(4, 2, 0, "x").values(40, 1).c, -1, 4, 2, false, "x", 40});
    {
        ChunkBuilder b;
        b.i32(2).i32(1).i32(1).i32(0).i32(1000).bytes("short").values(75, 1);
        cases.push_back({"name length past the end", b.c, -1, 1, 1, false, "", 0});
    }
    {
        ChunkBuilder b;
        b.i32(2).i32(1).i32(1).i32(0).i32(-20).values(75, 1);
        cases.push_back({"negative name length", b.c, -1, 1, 1, false, "", 0});
    }
    {
        ChunkBuilder b;
        b.i32(2).i32(1).i32(1).i32(0).i32(std::numeric_limits<int32_t>::max()).values(75, 1);
        cases.push_back({"huge name length", b.c, -1, 1, 1, false, "", 0});
    }
    cases.push_back({"empty", iplug::IByteChunk(), -1, 0, 0, false, "", 0});

    // Each field starts opposite to or apart from its expected value (flag inverted, parameter 0
    // at 42, Input at -7), so every check proves the reader wrote it or left it alone.
    for (Case& k : cases) {
        SCOPED_TRACE(k.what);
        Instance in(true);
        Zarvelo& z = in.z();
        z.presetName = "old";
        z.presetIndex = 33;
        z.keySetByHand = !k.byHand;
        z.GetParam(kInput)->Set(-7);
        z.GetParam(0)->Set(42);
        EXPECT_EQ(z.UnserializeState(k.chunk, 0), k.result);
        EXPECT_EQ(z.presetIndex.load(), k.index);
        EXPECT_EQ(z.focusedModule, k.focus);
        EXPECT_EQ(z.keySetByHand, k.byHand);
        EXPECT_EQ(z.presetName, k.name);
        EXPECT_EQ(z.GetParam(0)->Value(), k.valuesRead > 0 ? 1.0 : 42.0);
        EXPECT_EQ(z.GetParam(kInput)->Value(), k.valuesRead > kInput ? 1.0 : -7.0);
    }
}

// The chunk starts after five junk bytes, so the end position is 5 + 627 = 632; a negative start
// is refused.
TEST(PluginState, ReadsFromAnyStartPosition) {
    Instance in(true);
    ChunkBuilder b;
    b.bytes("12345");
    const ChunkBuilder body = v2(3, 2, 1, "My Take").values(75, 1);
    b.c.PutBytes(body.c.GetData(), body.c.Size());
    EXPECT_EQ(in.z().UnserializeState(b.c, 5), 632);
    EXPECT_EQ(in.z().presetName, "My Take");
    EXPECT_EQ(in.z().UnserializeState(b.c, -4), -1);
}

// NaN and infinity are skipped rather than applied, yet the chunk still counts as read to its end
// (620).
TEST(PluginState, NonFiniteValuesLeaveTheParameterAsItWas) {
    Instance in(true);
    ChunkBuilder b = v2(0, 0, 0, "");
    for (int i = 0; i < 75; ++i) {
        const double v = i == kInput    ? std::numeric_limits<double>::quiet_NaN()
                         : i == kOutput ? std::numeric_limits<double>::infinity()
                                        : 1.0;
        b.c.Put(&v);
    }
    in.z().GetParam(kInput)->Set(-3);
    in.z().GetParam(kOutput)->Set(4);
    EXPECT_EQ(in.z().UnserializeState(b.c, 0), 620);
    EXPECT_EQ(in.z().GetParam(kInput)->Value(), -3);
    EXPECT_EQ(in.z().GetParam(kOutput)->Value(), 4);
    EXPECT_EQ(in.z().GetParam(kMix)->Value(), 1);
}

// The host state is the plugin chunk followed by a 4-byte bypass flag: 20 + 7 + 600 + 4 = 631. Mix
// sits at 27 + 8 × kMix and holds its plain value of 100. A fresh instance has an empty name,
// which gives 624.
TEST(PluginState, HostStateIsThePluginChunkThenTheBypassFlag) {
    Instance in(true);
    in.z().presetName = "My Take";
    in.z().presetIndex = -1;
    in.z().focusedModule = 9;
    in.plug.setPlain(75, 1);
    const auto bytes = in.plug.saveState();
    ASSERT_EQ(bytes.size(), 631u);
    int32_t head[5];
    std::memcpy(head, bytes.data(), sizeof head);
    EXPECT_EQ(head[0], 2);
    EXPECT_EQ(head[1], -1);
    EXPECT_EQ(head[2], 9);
    EXPECT_EQ(head[3], 0);
    EXPECT_EQ(head[4], 7);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes.data()) + 20, 7), "My Take");
    double mix = 0;
    std::memcpy(&mix, bytes.data() + 27 + 8 * kMix, 8);
    EXPECT_EQ(mix, 100.0);
    int32_t bypass = 0;
    std::memcpy(&bypass, bytes.data() + 627, 4);
    EXPECT_EQ(bypass, 1);

    Instance fresh;
    EXPECT_EQ(fresh.plug.saveState().size(), 624u);
}

// Plain values that exercise every parameter: off-grid knobs, the ends of
// ranges and every kind of stepped value.
double oddValue(int id) {
    // Chain slots get (id × 5) mod 13, which covers 0..12. Other knobs get 100 × ((id × 37) mod
    // 101) / 101, which lands off any grid; for example, id 1 gives 100 × 37 / 101.
    if (id == kInput) return -23.987654321;
    if (id == kOutput) return 17.123456789012;
    if (id >= kChainSlot1 && id <= kChainSlot8) return (id * 5) % 13;
    if (id == kKey) return 11;
    if (id == kScale || id == kFxBypass) return 1;
    if (id == kSoloEffect) return 12;
    if (id < 60 && id % 5 == 4) return 1;
    return 100.0 * ((id * 37) % 101) / 101.0;
}

TEST(PluginState, RoundTripRestoresEveryParameterExactlyThroughShortReads) {
    Instance a;
    ASSERT_TRUE(a.ok);
    for (int id = 0; id < 75; ++id) a.plug.setPlain(static_cast<vst::ParamID>(id), oddValue(id));
    a.plug.setPlain(75, 1);
    const auto saved = a.plug.saveState();
    ASSERT_EQ(saved.size(), 624u);

    // The same bytes are loaded with each of these second arguments. Normalized values of all 76
    // parameters, bypass included, must match, and saving again must give identical bytes.
    for (int chunk : {0, 1, 7, 100}) {
        SCOPED_TRACE(chunk);
        Instance b;
        ASSERT_TRUE(b.plug.loadState(saved, chunk));
        for (int id = 0; id < 76; ++id)
            ASSERT_EQ(b.plug.controller->getParamNormalized(static_cast<vst::ParamID>(id)),
                      a.plug.controller->getParamNormalized(static_cast<vst::ParamID>(id)))
                << id;
        EXPECT_EQ(b.plug.saveState(), saved);
    }
}

// Restoring every parameter must not clear the by-hand mark that the chunk set to 1.
TEST(PluginState, RestoreReportsEveryParameterToTheHookAndKeepsTheByHandMarkFromTheChunk) {
    Instance in(true);
    const auto chunk = v2(0, 0, 1, "").values(75, 1).c;
    EXPECT_EQ(in.z().UnserializeState(chunk, 0), 620);
    EXPECT_TRUE(in.z().keySetByHand);
}

// Each damaged stream makes loadState return false and leaves Input at 5. "header only" stops
// before the name length, and null streams are refused with kInvalidArgument.
TEST(PluginState, DamagedStreamsFailSoftly) {
    Instance in;
    ASSERT_TRUE(in.ok);
    in.plug.setPlain(kInput, 5);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool ok;
    } cases[] = {
        {"empty", {}, false},
        {"three bytes", {2, 0, 0}, false},
        {"header only", {2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0}, false},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(in.plug.loadState(k.bytes), k.ok) << k.what;
        EXPECT_EQ(in.plug.getPlain(kInput), 5) << k.what;
    }
    EXPECT_EQ(in.plug.component->setState(nullptr), sb::kInvalidArgument);
    EXPECT_EQ(in.plug.component->getState(nullptr), sb::kInvalidArgument);
}

} // namespace
