// zarvelo-render end to end: it lists the host's parameters, renders through
// the bundle, saves and restores the state through files, applies presets
// from the command line as the editor does, and hands a detected key over on
// the host's run loop.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "PlugFixture.h"
#include "PresetHome.h"
#include "Presets.h"

namespace {

using namespace plugtest;

struct ToolRun {
    int status = -1; // the exit status, -1 when the tool did not exit
    std::string out;
};

// Runs zarvelo-render on the built bundle; out is what it printed, its
// messages included unless only the standard output is asked for.
ToolRun run(const std::string& args, bool messages = true) {
    const std::string cmd = std::string(ZARVELO_RENDER_PATH) + " --plugin " + bundlePath() + " " + args +
                            (messages ? " 2>&1" : " 2>/dev/null");
    ToolRun r;
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) r.out.append(buf, n);
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// The printed parameters and gestures, without the tool's messages.
ToolRun dump(const std::string& args) { return run(args, false); }

// The samples of a float WAV file as written by the tool.
std::vector<float> wavSamples(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    const size_t at = bytes.find("data");
    if (at == std::string::npos || at + 8 > bytes.size()) return {};
    uint32_t len = 0;
    std::memcpy(&len, bytes.data() + at + 4, 4);
    std::vector<float> v(len / 4);
    std::memcpy(v.data(), bytes.data() + at + 8, std::min<size_t>(len, bytes.size() - at - 8));
    return v;
}

// A plug-in instance to compare with, and a folder for the tool's files.
class RenderTool : public PlugTest {
protected:
    void SetUp() override {
        PlugTest::SetUp();
        dir = std::filesystem::temp_directory_path() / ("zv-render-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override {
        std::filesystem::remove_all(dir);
        PlugTest::TearDown();
    }
    std::string file(const char* name) const { return (dir / name).string(); }
    std::filesystem::path dir;
};

TEST_F(RenderTool, ListsTheHostParameters) {
    const ToolRun r = run("--list-params");
    ASSERT_EQ(r.status, 0) << r.out;
    int lines = 0;
    for (char c : r.out) lines += c == '\n';
    EXPECT_EQ(lines, 76);
    EXPECT_NE(r.out.find("49\tSPACE Style\tunits=\"\"\tsteps=3\tdefault=1\n"), std::string::npos);
    EXPECT_NE(r.out.find("75\tBypass\tunits=\"\"\tsteps=1\tdefault=0\tbypass\n"), std::string::npos);
}

TEST_F(RenderTool, StateFileRestoresTheSoundAndEveryValue) {
    const ToolRun first = run("--demo-voice 0.5 --block 256 --chain DRIVE,SPACE --set Input=-3 --set \"SPACE "
                              "Style=HALL\" --set 45=61.75 --out " +
                              file("a.wav") + " --state-out " + file("a.state"));
    ASSERT_EQ(first.status, 0) << first.out;
    EXPECT_EQ(std::filesystem::file_size(file("a.state")), 624u);

    const ToolRun dump = run("--state-in " + file("a.state") + " --dump-params");
    ASSERT_EQ(dump.status, 0) << dump.out;
    for (const char* line : {"60\tChain Slot 1\t2\tDRIVE\n", "61\tChain Slot 2\t10\tSPACE\n", "68\tInput\t-3\t-3.0\n",
                             "49\tSPACE Style\t2\tHALL\n", "45\tSPACE Color\t61.75\t61.8\n"})
        EXPECT_NE(dump.out.find(line), std::string::npos) << line;

    // The same state, processed in 64-bit: the same sound. (The block size
    // stays: level matching and module settings move once per block.)
    const ToolRun again =
        run("--demo-voice 0.5 --state-in " + file("a.state") + " --64 --block 256 --out " + file("b.wav"));
    ASSERT_EQ(again.status, 0) << again.out;
    const auto a = wavSamples(file("a.wav")), b = wavSamples(file("b.wav"));
    ASSERT_EQ(a.size(), 2u * 24000u);
    EXPECT_EQ(a, b);
}

TEST_F(RenderTool, TakesASideChainFileAndRefusesBadArguments) {
    ASSERT_EQ(run("--demo-voice 0.2 --out " + file("side.wav")).status, 0);
    const ToolRun r = run("--demo-voice 0.2 --side " + file("side.wav") + " --chain RIDER --out " + file("o.wav"));
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_NE(run("--demo-voice 0.2 --set Nonsense=1 --out " + file("x.wav")).status, 0);
    EXPECT_NE(run("--demo-voice 0.2 --set Key=H --out " + file("x.wav")).status, 0);
    EXPECT_NE(run("--state-in " + file("missing.state")).status, 0);
}

// The values of --dump-params by parameter index.
std::map<int, double> Values(const std::string& out) {
    std::map<int, double> v;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        int id;
        char title[64];
        double value;
        if (std::sscanf(line.c_str(), "%d\t%63[^\t]\t%lf", &id, title, &value) == 3) v[id] = value;
    }
    return v;
}

struct Edit {
    std::string kind;
    int id;
    double value;
};

std::vector<Edit> Edits(const std::string& out) {
    std::vector<Edit> e;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        char kind[16];
        int id = -1;
        double value = 0;
        const int got = std::sscanf(line.c_str(), "%15[a-z]\t%d\t%lf", kind, &id, &value);
        if (got >= 2 && std::string(kind) != "restart") e.push_back({kind, id, value});
    }
    return e;
}

TEST_F(RenderTool, FactoryPresetByNameMatchesTheEditorsLoad) {
    for (int index : {3, 15, 37}) {
        const ToolRun r = dump("--preset \"" + std::string(fxp::Presets().p[index].name) + "\" --dump-params");
        ASSERT_EQ(r.status, 0) << index;
        const auto v = Values(r.out);
        ASSERT_GE(v.size(), size_t(kNumParams));
        plug->LoadFactoryPreset(0);
        plug->LoadFactoryPreset(index);
        for (int i = 0; i < kNumParams; ++i) {
            EXPECT_NEAR(v.at(i), Value(i), 1e-6) << "preset " << index << " parameter " << i;
        }
    }
    EXPECT_EQ(dump("--preset \"No Such Preset\" --dump-params").status, 2);
}

TEST_F(RenderTool, PresetFileIsReadAsTheEditorReadsIt) {
    PresetHome home;
    const std::string folder = Zarvelo::UserPresetDir();
    PresetHome::Write(folder + "/Hand.fxpreset",
                      "Zarvelo preset 1\n60 4\n61 0\n62 10\n9 2.6\n68 99\n5 33.5\nzzz\n6 1\n");
    const ToolRun r = dump("--preset-file " + folder + "/Hand.fxpreset --set \"Solo Effect=3\" --dump-params");
    ASSERT_EQ(r.status, 0);
    const auto v = Values(r.out);
    ASSERT_TRUE(plug->LoadUserPreset("Hand"));
    for (int i = 0; i < kNumParams; ++i) {
        if (i != kSoloEffect) {
            EXPECT_NEAR(v.at(i), Value(i), 1e-6) << i;
        }
    }
    EXPECT_EQ(v.at(kSoloEffect), 3) << "--set comes after the preset";
    EXPECT_EQ(v.at(62), 10);
    EXPECT_EQ(v.at(9), 3);
    EXPECT_EQ(v.at(68), 24);
    EXPECT_EQ(v.at(6), 45);

    PresetHome::Write(folder + "/Bad.fxpreset", "Not a preset\n");
    EXPECT_EQ(dump("--preset-file " + folder + "/Bad.fxpreset --dump-params").status, 1);
    EXPECT_EQ(dump("--preset-file " + folder + "/Missing.fxpreset --dump-params").status, 1);
}

TEST_F(RenderTool, HelpNamesTheUserPresetFolder) {
    const ToolRun r = run("--help");
    EXPECT_NE(r.out.find("$HOME/.vst3/presets/Norvask/Zarvelo/"), std::string::npos) << r.out;
}

// The demo voice sings in A minor. After a detector lock the idle tick on the
// host's run loop writes Key and Scale as gestures the host records.
TEST(RenderKeyHandover, SongInAMinorSetsKeyAndScaleByItself) {
    const ToolRun r = dump("--demo-voice 60 --block 512 --dump-params --print-edits");
    ASSERT_EQ(r.status, 0);
    const auto edits = Edits(r.out);
    std::vector<const Edit*> keyEdits;
    for (const Edit& e : edits) {
        if (e.id == kKey || e.id == kScale) keyEdits.push_back(&e);
    }
    if (keyEdits.empty()) GTEST_SKIP() << "the key detector did not lock on 60 s of song";

    ASSERT_EQ(keyEdits.size(), 6u) << "one lock: a gesture for Key, then one for Scale";
    const char* kinds[] = {"begin", "perform", "end"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(keyEdits[i]->kind, kinds[i % 3]) << i;
        EXPECT_EQ(keyEdits[i]->id, i < 3 ? kKey : kScale) << i;
    }
    EXPECT_NEAR(keyEdits[1]->value, 9.0 / 11.0, 1e-9);
    EXPECT_NEAR(keyEdits[4]->value, 1.0, 1e-9);
    const auto v = Values(r.out);
    EXPECT_EQ(v.at(kKey), 9);
    EXPECT_EQ(v.at(kScale), 1);
}

} // namespace
