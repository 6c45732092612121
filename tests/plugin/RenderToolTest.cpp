// zarvelo-render end to end: it lists the host's parameters, renders through
// the bundle, and saves and restores the state through files.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include <unistd.h>

#include "PluginTestUtil.h"

namespace {

// Status as pclose reports it, and everything the tool printed on either stream.
struct ToolRun {
    int status;
    std::string out;
};

// Joins stderr into stdout so a failing run's messages reach the assertion text. The args pass to
// the shell unquoted, so callers quote names that hold spaces, as in "SPACE Style=HALL".
ToolRun run(const std::string& args) {
    const std::string cmd = std::string(ZARVELO_RENDER_PATH) + " --plugin " + ptest::bundlePath() + " " + args + " 2>&1";
    ToolRun r{-1, ""};
    FILE* p = popen(cmd.c_str(), "r");
    // A failed popen leaves status at -1, which every check against 0 rejects.
    if (!p) return r;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
    r.status = pclose(p);
    return r;
}

// The samples of a float WAV file as written by the tool.
std::vector<float> wavSamples(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    // Uses the first "data" tag and needs its four-byte length right after it; without both the
    // result is empty.
    const size_t at = bytes.find("data");
    if (at == std::string::npos || at + 8 > bytes.size()) return {};
    uint32_t len = 0;
    std::memcpy(&len, bytes.data() + at + 4, 4);
    // Sized from the declared length at four bytes per float, but copied only up to the end of the
    // file, so a short file leaves trailing zeros.
    std::vector<float> v(len / 4);
    std::memcpy(v.data(), bytes.data() + at + 8, std::min<size_t>(len, bytes.size() - at - 8));
    return v;
}

struct RenderTool : ::testing::Test {
    void SetUp() override {
        // The process id keeps concurrent test processes apart; TearDown removes the whole tree.
        dir = std::filesystem::temp_directory_path() / ("zv-render-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    void TearDown() override { std::filesystem::remove_all(dir); }
    std::string file(const char* name) const { return (dir / name).string(); }
    std::filesystem::path dir;
};

TEST_F(RenderTool, ListsTheHostParameters) {
    const ToolRun r = run("--list-params");
    ASSERT_EQ(r.status, 0) << r.out;
    int lines = 0;
    for (char c : r.out) lines += c == '\n';
    // One line per parameter, tab-separated: index, name, units, steps and default, with a bypass
    // flag on the host-bypass entry.
    EXPECT_EQ(lines, 76);
    EXPECT_NE(r.out.find("49\tSPACE Style\tunits=\"\"\tsteps=3\tdefault=1\n"), std::string::npos);
    EXPECT_NE(r.out.find("75\tBypass\tunits=\"\"\tsteps=1\tdefault=0\tbypass\n"), std::string::npos);
}

TEST_F(RenderTool, StateFileRestoresTheSoundAndEveryValue) {
    const ToolRun first = run("--demo-voice 0.5 --chain DRIVE,SPACE --set Input=-3 --set \"SPACE Style=HALL\" --set 45=61.75 --out " +
                          file("a.wav") + " --state-out " + file("a.state"));
    ASSERT_EQ(first.status, 0) << first.out;
    EXPECT_EQ(std::filesystem::file_size(file("a.state")), 624u);

    const ToolRun dump = run("--state-in " + file("a.state") + " --dump-params");
    ASSERT_EQ(dump.status, 0) << dump.out;
    // Each line holds index, name, raw value and display text; the raw 61.75 displays as 61.8.
    for (const char* line : {"60\tChain Slot 1\t2\tDRIVE\n", "61\tChain Slot 2\t10\tSPACE\n", "68\tInput\t-3\t-3.0\n",
                             "49\tSPACE Style\t2\tHALL\n", "45\tSPACE Color\t61.75\t61.8\n"})
        EXPECT_NE(dump.out.find(line), std::string::npos) << line;

    // The same state, other block size and sample size: the same sound.
    const ToolRun again = run("--demo-voice 0.5 --state-in " + file("a.state") + " --64 --block 64 --out " + file("b.wav"));
    ASSERT_EQ(again.status, 0) << again.out;
    const auto a = wavSamples(file("a.wav")), b = wavSamples(file("b.wav"));
    // Float vectors compare exactly, sample by sample.
    ASSERT_EQ(a.size(), 2u * 24000u);
    EXPECT_EQ(a, b);
}

TEST_F(RenderTool, TakesASideChainFileAndRefusesBadArguments) {
    ASSERT_EQ(run("--demo-voice 0.2 --out " + file("side.wav")).status, 0);
    const ToolRun r = run("--demo-voice 0.2 --side " + file("side.wav") + " --chain RIDER --out " + file("o.wav"));
    EXPECT_EQ(r.status, 0) << r.out;
    // An unknown name, a value Key rejects and a missing state file must each end in a nonzero
    // status.
    EXPECT_NE(run("--demo-voice 0.2 --set Nonsense=1 --out " + file("x.wav")).status, 0);
    EXPECT_NE(run("--demo-voice 0.2 --set Key=H --out " + file("x.wav")).status, 0);
    EXPECT_NE(run("--state-in " + file("missing.state")).status, 0);
}

} // namespace
