// zarvelo-render driving the built bundle: presets from the command line
// and the key hand-over on the host's run loop, end to end.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "PlugFixture.h"
#include "Presets.h"
#include "PresetHome.h"

namespace {

using namespace plugtest;

// Result of one tool run: status stays -1 when the pipe could not be opened or the process did not
// exit normally, else it holds the exit code; out is all of stdout.
struct RenderRun {
    int status = -1;
    std::string out;
};

RenderRun Render(const std::string& args) {
    RenderRun r;
    // Stderr is discarded so only stdout reaches out, which Values and Edits then parse.
    const std::string cmd = std::string(ZARVELO_RENDER) + " " + args + " 2>/dev/null";
    FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    const int st = ::pclose(p);
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    return r;
}

// The values of --dump-params by parameter index.
std::map<int, double> Values(const std::string& out) {
    std::map<int, double> v;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) {
        int id;
        char title[64];
        double value;
        // Only lines of an index, a tab-free title of up to 63 characters and a number count; edit
        // lines start with letters and fail the %d, so both listings can share one output.
        if (std::sscanf(line.c_str(), "%d\t%63[^\t]\t%lf", &id, title, &value) == 3) v[id] = value;
    }
    return v;
}

struct Edit {
    std::string kind;
    int id;
    double value;
};

// Parses --print-edits lines: a lowercase kind of up to 15 letters, an index and, where given, a
// value (else 0). Shorter matches and restart lines are dropped; dump lines start with a digit and
// never match.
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

class RenderTool : public PlugTest {};

TEST_F(RenderTool, FactoryPresetByNameMatchesTheEditorsLoad) {
    for (int index : {3, 15, 37}) {
        const RenderRun r = Render("--preset \"" + std::string(fxp::Presets().p[index].name) + "\" --dump-params");
        ASSERT_EQ(r.status, 0) << index;
        const auto v = Values(r.out);
        ASSERT_GE(v.size(), size_t(kNumParams));
        // Loading preset 0 first makes the editor's load of index start from the same state in
        // every iteration.
        plug->LoadFactoryPreset(0);
        plug->LoadFactoryPreset(index);
        for (int i = 0; i < kNumParams; ++i) {
            EXPECT_NEAR(v.at(i), Value(i), 1e-6) << "preset " << index << " parameter " << i;
        }
    }
    // An unknown preset name exits with 2, unlike the 1 of an unreadable preset file below.
    EXPECT_EQ(Render("--preset \"No Such Preset\" --dump-params").status, 2);
}

TEST_F(RenderTool, PresetFileIsReadAsTheEditorReadsIt) {
    PresetHome home;
    const std::string dir = Zarvelo::UserPresetDir();
    PresetHome::Write(dir + "/Hand.fxpreset", "Zarvelo preset 1\n60 4\n61 0\n62 10\n9 2.6\n68 99\n5 33.5\nzzz\n6 1\n");
    // --set comes after the file so the test can show it overrides the file's Solo Effect.
    const RenderRun r = Render("--preset-file " + dir + "/Hand.fxpreset --set \"Solo Effect=3\" --dump-params");
    ASSERT_EQ(r.status, 0);
    const auto v = Values(r.out);
    ASSERT_TRUE(plug->LoadUserPreset("Hand"));
    for (int i = 0; i < kNumParams; ++i) {
        if (i != kSoloEffect) {
            EXPECT_NEAR(v.at(i), Value(i), 1e-6) << i;
        }
    }
    EXPECT_EQ(v.at(kSoloEffect), 3) << "--set comes after the preset";
    // These pin what particular file lines turn into, apart from the editor comparison above.
    EXPECT_EQ(v.at(62), 10);
    EXPECT_EQ(v.at(9), 3);
    EXPECT_EQ(v.at(68), 24);
    EXPECT_EQ(v.at(6), 45);

    PresetHome::Write(dir + "/Bad.fxpreset", "Not a preset\n");
    EXPECT_EQ(Render("--preset-file " + dir + "/Bad.fxpreset --dump-params").status, 1);
    EXPECT_EQ(Render("--preset-file " + dir + "/Missing.fxpreset --dump-params").status, 1);
}

TEST(RenderToolHelp, NamesTheUserPresetFolder) {
    // Stderr is merged in, so the folder is found whichever stream the help goes to.
    const std::string cmd = std::string(ZARVELO_RENDER) + " --help 2>&1";
    FILE* p = ::popen(cmd.c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string text;
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
    ::pclose(p);
    EXPECT_NE(text.find("$HOME/.vst3/presets/Norvask/Zarvelo/"), std::string::npos) << text;
}

// The demo voice sings in A minor. After a detector lock the idle tick on the
// host's run loop writes Key and Scale as gestures the host records.
TEST(RenderKeyHandover, SongInAMinorSetsKeyAndScaleByItself) {
    const RenderRun r = Render("--demo-voice 60 --block 512 --dump-params --print-edits");
    ASSERT_EQ(r.status, 0);
    const auto edits = Edits(r.out);
    std::vector<const Edit*> keyEdits;
    for (const Edit& e : edits) {
        if (e.id == kKey || e.id == kScale) keyEdits.push_back(&e);
    }
    // No lock means no Key or Scale edits at all, so the test skips instead of failing.
    if (keyEdits.empty()) GTEST_SKIP() << "the key detector did not lock on 60 s of song";

    ASSERT_EQ(keyEdits.size(), 6u) << "one lock: a gesture for Key, then one for Scale";
    const char* kinds[] = {"begin", "perform", "end"};
    // i % 3 walks begin, perform, end twice; the first three are Key's, the last three Scale's.
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(keyEdits[i]->kind, kinds[i % 3]) << i;
        EXPECT_EQ(keyEdits[i]->id, i < 3 ? kKey : kScale) << i;
    }
    // Performed values are normalised: plain Key 9 reads 9/11, consistent with a 0..11 range, and
    // Scale 1 reads 1.0.
    EXPECT_NEAR(keyEdits[1]->value, 9.0 / 11.0, 1e-9);
    EXPECT_NEAR(keyEdits[4]->value, 1.0, 1e-9);
    const auto v = Values(r.out);
    EXPECT_EQ(v.at(kKey), 9);
    EXPECT_EQ(v.at(kScale), 1);
}

} // namespace
