// User presets: the folder, names, file text and safe writes of the preset
// files, then saving, listing and loading through the plug-in.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <regex>

#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "FakeParams.h"
#include "PlugFixture.h"
#include "PresetFile.h"
#include "PresetHome.h"

namespace {

using namespace plugtest;
namespace fs = std::filesystem;

// given is passed to CleanPresetName; saved is the name expected back.
struct NameCase {
    const char* what;
    std::string given;
    std::string saved;
};

// Blanks are trimmed before the 48-byte cut, so a blank left inside survives at the end: 47 a's +
// " b" is cut to 47 a's + " ". The cut counts bytes, so a two-byte é split at byte 48 keeps only
// its first byte.
TEST(PresetName, CleaningTrimmingAndTheCut) {
    const std::string a47(47, 'a');
    const std::vector<NameCase> cases = {
        {"separators go", "  My/Vocal:Take  ", "MyVocalTake"},
        {"backslash and line breaks go", "A\\B\nC\rD", "ABCD"},
        // clang-format off
        {"control characters and NUL go", std::string("Ta\x01k\x7f" "e\0X\t", 9), "TakeX"},
        // clang-format on
        {"inner blanks stay", " Big  Room ", "Big  Room"},
        {"only blanks", "     ", ""},
        {"only separators", "/:/:", ""},
        {"blanks around separators", " / : ", ""},
        {"sixty letters keep 48", std::string(60, 'x'), std::string(48, 'x')},
        {"cut after trim keeps a blank", a47 + " b", a47 + " "},
        {"cut counts bytes", a47 + "\xc3\xa9", a47 + "\xc3"},
        {"leading blanks do not count", "   " + std::string(48, 'y') + "z", std::string(48, 'y')},
        {"non-ASCII letters stay", "Caf\xc3\xa9 Take", "Caf\xc3\xa9 Take"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fxplug::CleanPresetName(c.given), c.saved) << c.what;
    }
}

// Only the exact names "." and ".." are refused among dotted names. "..x", "..." and ".hidden"
// pass, as do non-ASCII bytes, while separators and control bytes (NUL included) fail.
TEST(PresetName, UnsafeLoadNamesAreRefused) {
    const std::vector<std::pair<std::string, bool>> cases = {
        {"../x", false},
        {"a/b", false},
        {"a\\b", false},
        {".", false},
        {"..", false},
        {"a\nb", false},
        {std::string("a\0b", 3), false},
        {"x\x1f", false},
        {"My Take", true},
        {"..x", true},
        {"...", true},
        {".hidden", true},
        {"Caf\xc3\xa9", true},
    };
    for (const auto& [name, safe] : cases) {
        EXPECT_EQ(fxplug::IsSafePresetName(name), safe) << name;
    }
}

// The expected text is a header plus one "id value" line for ids 0..70, each value with six
// decimals: 72 lines in total, where line i + 1 holds id i.
TEST(PresetText, HeaderAndSeventyOneLines) {
    FakeParams p;
    p.v[68] = -3.5;
    p.v[0] = 33.33;
    p.v[60] = 3;
    const std::string text = fxplug::FormatPresetText(p);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 72u);
    EXPECT_EQ(lines[0], "Zarvelo preset 1");
    const std::regex pairLine(R"((0|[1-9][0-9]*) -?[0-9]+\.[0-9]{6})");
    for (int i = 0; i < 71; ++i) {
        EXPECT_TRUE(std::regex_match(lines[i + 1], pairLine)) << lines[i + 1];
        EXPECT_EQ(lines[i + 1].substr(0, lines[i + 1].find(' ')), std::to_string(i));
    }
    EXPECT_EQ(lines[1], "0 33.330000");
    EXPECT_EQ(lines[50], "49 1.000000");
    EXPECT_EQ(lines[61], "60 3.000000");
    EXPECT_EQ(lines[69], "68 -3.500000");
    EXPECT_EQ(lines[71], "70 100.000000");
}

// writes lists every write the fake parameters receive, in order, so both skipped lines and
// repeated indices show up.
struct TextCase {
    const char* what;
    std::string text;
    bool ok;
    // Writes expected, in order (the final solo write included when ok).
    std::vector<std::pair<int, double>> writes;
};

const std::string kHeader = "Zarvelo preset 1\n";

// Only a case-sensitive prefix of the header is checked, so "Zarvelo presets" and version 2 pass.
// Each success ends with solo (74) set to 0. Out-of-range indices are skipped, but unreadable text
// ends the reading. Values are clamped and snapped: 68 → 24, 4 → 3, and -15 for id 7 becomes 0. "2
// 50,5" writes 50 before the comma stops the reading, and ids 71..74 are never loaded.
TEST(PresetText, ReadingRules) {
    const std::vector<TextCase> cases = {
        {"empty file", "", false, {}},
        {"wrong letter case", "zarvelo Preset 1\n0 10\n", false, {}},
        {"other product", "Zarvelo presets\n", true, {{74, 0}}}, // only the prefix is examined
        {"no header line", "0 10.000000\n", false, {}},
        {"header only", kHeader, true, {{74, 0}}},
        {"header without line feed", "Zarvelo preset 1", true, {{74, 0}}},
        {"other version digit", "Zarvelo preset 2\n0 10.000000\n", true, {{0, 10}, {74, 0}}},
        {"out-of-range indices skipped", kHeader + "75 1\n-1 2\n3 40\n", true, {{3, 40}, {74, 0}}},
        {"letters end the reading", kHeader + "1 20\nabc\n2 30\n", true, {{1, 20}, {74, 0}}},
        {"half a pair ends the reading", kHeader + "1 20\n2\n", true, {{1, 20}, {74, 0}}},
        {"snapping and clamping", kHeader + "68 99\n4 2.6\n69 -30\n", true, {{68, 24}, {4, 3}, {69, -24}, {74, 0}}},
        {"duplicate index, later wins", kHeader + "70 10\n70 20\n", true, {{70, 10}, {70, 20}, {74, 0}}},
        {"any white space between numbers", kHeader + "  5\t\t40.5 \n\n\n6\n7\n", true, {{5, 40.5}, {6, 7}, {74, 0}}},
        {"signs and exponents", kHeader + "+7 -1.5e1\n8 +2E1\n", true, {{7, 0}, {8, 20}, {74, 0}}},
        {"two signs end the reading", kHeader + "1 20\n2 +-5\n--3 30\n", true, {{1, 20}, {74, 0}}},
        {"smallest int is skipped", kHeader + "-2147483648 5\n3 30\n", true, {{3, 30}, {74, 0}}},
        {"not a number ends the reading", kHeader + "1 20\n2 nan\n3 30\n", true, {{1, 20}, {74, 0}}},
        {"infinity ends the reading", kHeader + "1 20\n2 inf\n3 30\n", true, {{1, 20}, {74, 0}}},
        {"overflowing value ends the reading", kHeader + "1 20\n2 1e999\n3 30\n", true, {{1, 20}, {74, 0}}},
        {"overflowing index ends the reading", kHeader + "1 20\n99999999999 5\n3 30\n", true, {{1, 20}, {74, 0}}},
        {"comma decimal ends the reading", kHeader + "1 20\n2 50,5\n3 30\n", true, {{1, 20}, {2, 50}, {74, 0}}},
        {"bypass, key, scale and solo are not loaded", kHeader + "71 1\n72 5\n73 1\n74 3\n", true, {{74, 0}}},
        // The header line is taken 63 bytes at most; the rest of a longer
        // line is read as pairs.
        {"long header line",
         "Zarvelo preset 1" + std::string(47, ' ') + "7 12\n8 13\n",
         true,
         {{7, 12}, {8, 13}, {74, 0}}},
    };
    for (const auto& c : cases) {
        FakeParams p;
        EXPECT_EQ(fxplug::ApplyPresetText(c.text, p), c.ok) << c.what;
        EXPECT_EQ(p.writes, c.writes) << c.what;
    }
}

// LOCPATH points the C library at a locale folder for the test. The locale is put back to "C"
// before any ASSERT, so a failed check cannot leave the comma locale in force for later tests.
TEST(PresetText, CommaLocaleRoundTrip) {
    const char* locpath = ZARVELO_TEST_LOCPATH;
    ::setenv("LOCPATH", locpath, 1);
    if (std::setlocale(LC_ALL, "de_DE.UTF-8") == nullptr) {
        ::unsetenv("LOCPATH");
        GTEST_SKIP() << "no comma locale could be built in " << locpath;
    }
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 0.5);
    const std::string written = [] {
        FakeParams p;
        p.v[0] = 12.25;
        p.v[68] = -3.5;
        return fxplug::FormatPresetText(p);
    }();
    FakeParams loaded;
    const bool ok = fxplug::ApplyPresetText(written, loaded);
    std::setlocale(LC_ALL, "C");
    ::unsetenv("LOCPATH");

    // The probe was formatted under the comma locale, so "0,5" confirms that the writing and
    // reading above really ran with a decimal comma. The writes must still use points, and all 72
    // writes (71 values plus solo) must arrive.
    ASSERT_STREQ(probe, "0,5") << "the locale in force does not use a decimal comma";
    EXPECT_NE(written.find("\n0 12.250000\n"), std::string::npos);
    EXPECT_NE(written.find("\n68 -3.500000\n"), std::string::npos);
    EXPECT_NE(written.find("\n70 100.000000\n"), std::string::npos);
    ASSERT_TRUE(ok);
    EXPECT_EQ(loaded.writes.size(), 72u);
    EXPECT_EQ(loaded.v[0], 12.25);
    EXPECT_EQ(loaded.v[68], -3.5);
}

// Each level from .vst3 down is checked, so no level can be missing; the second call must return
// the same folder without error.
TEST(PresetFolder, EveryMissingLevelIsCreated) {
    PresetHome home;
    EXPECT_EQ(fxplug::UserPresetFolder(), home.Folder());
    for (const char* level : {".vst3", ".vst3/presets", ".vst3/presets/Norvask", ".vst3/presets/Norvask/Zarvelo"}) {
        EXPECT_TRUE(fs::is_directory(home.root / level)) << level;
    }
    // A second call finds everything in place.
    EXPECT_EQ(fxplug::UserPresetFolder(), home.Folder());
}

TEST(PresetFolder, IsTheVst3PresetFolderOfTheVendorAndPlugIn) {
    EXPECT_EQ(fxplug::PresetFolderBelowHome(), ".vst3/presets/Norvask/Zarvelo");
    PresetHome home;
    EXPECT_EQ(fxplug::HomeFolder(), home.root.string());
    EXPECT_EQ(fxplug::UserPresetFolder(), home.root.string() + "/.vst3/presets/Norvask/Zarvelo");
}

// HOME wins when it is set and non-empty. Otherwise the database home is used when non-empty, and
// otherwise ".", the working folder.
TEST(PresetFolder, HomeIsHomeThenTheUserDatabaseThenTheWorkingFolder) {
    struct Case {
        const char* variable;
        const char* database;
        const char* home;
    };
    const Case cases[] = {
        {"/home/a", "/home/b", "/home/a"},
        {"/home/a", nullptr, "/home/a"},
        {"", "/home/b", "/home/b"},
        {nullptr, "/home/b", "/home/b"},
        {nullptr, "", "."},
        {nullptr, nullptr, "."},
        {"", nullptr, "."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(fxplug::ChooseHomeFolder(c.variable, c.database), c.home)
            << (c.variable ? c.variable : "unset") << " / " << (c.database ? c.database : "no entry");
    }
}

// Unset and empty HOME are tried in turn, and both must fall back to the database home. Folder
// creation is only checked where that home can be written.
TEST(PresetFolder, UnsetOrEmptyHomeMeansTheUserDatabasesHome) {
    PresetHome home;
    UserDatabaseHome database;
    for (bool empty : {false, true}) {
        if (empty) {
            ::setenv("HOME", "", 1);
        } else {
            ::unsetenv("HOME");
        }
        EXPECT_EQ(fxplug::HomeFolder(), database.home) << "empty " << empty;
        EXPECT_EQ(fxplug::UserPresetFolder(), database.Folder()) << "empty " << empty;
        if (database.Writable()) {
            EXPECT_TRUE(fs::is_directory(database.Folder())) << "empty " << empty;
        }
    }
}

// A user the user database does not know (as in a container started with a
// bare uid): without HOME the folder is made in the working folder. Run in a
// child process that takes such a uid, so needs root.
TEST(PresetFolder, WithoutHomeOrUserEntryTheWorkingFolderIsUsed) {
    if (::geteuid() != 0) GTEST_SKIP() << "needs root to take a uid without a user entry";
    PresetHome home;
    // Searches upward from 60000 for the first uid with no user database entry.
    uid_t unknown = 60000;
    while (::getpwuid(unknown) != nullptr) ++unknown;
    // Opens the folder to every user so the child, once running as the unknown uid, can create the
    // preset levels; the final check expects them below home.root.
    fs::permissions(home.root, fs::perms::all);
    ::unsetenv("HOME");
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    // The child sends its result through the pipe instead of using EXPECT, and it leaves with
    // _exit. Exit 2 means setuid failed and exit 3 means a short write; the parent requires exit
    // 0.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(pipeFds[0]);
        if (::setuid(unknown) != 0) ::_exit(2);
        const std::string folder = fxplug::UserPresetFolder();
        const bool made = fs::is_directory(folder);
        const std::string report = folder + (made ? "\nmade" : "\nmissing");
        const bool sent = ::write(pipeFds[1], report.data(), report.size()) == static_cast<ssize_t>(report.size());
        ::_exit(sent ? 0 : 3);
    }
    ::close(pipeFds[1]);
    std::string report;
    char buf[512];
    // Reading goes on until end of file, which comes once the child exits, because the parent
    // closed its own write end first.
    for (ssize_t n; (n = ::read(pipeFds[0], buf, sizeof buf)) > 0;) report.append(buf, static_cast<size_t>(n));
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(report, "./.vst3/presets/Norvask/Zarvelo\nmade");
    EXPECT_TRUE(fs::is_directory(home.root / ".vst3/presets/Norvask/Zarvelo"));
}

// Only names ending in the lowercase ".fxpreset" are kept, and the bare ".fxpreset" is dropped. A
// directory with that suffix is still listed. Sorting ignores case, so "alpha" comes before
// "Beta", and a missing folder lists nothing.
TEST(PresetFolder, ListingKeepsOnlyTheSuffixInCaseInsensitiveOrder) {
    PresetHome home;
    const std::string dir = fxplug::UserPresetFolder();
    EXPECT_TRUE(fxplug::ListPresetNames(dir).empty());
    for (const char* f : {"a.fxpreset", ".fxpreset", "b.FXPRESET", "c.fxpreset.bak", "Beta.fxpreset", "alpha.fxpreset",
                          "Zed.fxpreset", "x.fxpreset~"}) {
        PresetHome::Write(fs::path(dir) / f, "Zarvelo preset 1\n");
    }
    fs::create_directory(fs::path(dir) / "folder.fxpreset");
    EXPECT_EQ(fxplug::ListPresetNames(dir), (std::vector<std::string>{"a", "alpha", "Beta", "folder", "Zed"}));
    EXPECT_TRUE(fxplug::ListPresetNames(dir + "/missing").empty());
}

// Writing "Take" twice must replace the file, and the folder must then hold only that file, with
// no temporary left behind. Applying the file resets solo to 0 even though solo started at 5, and
// a missing path or a directory fails.
TEST(PresetFile, WriteReplacesAndReadsBack) {
    PresetHome home;
    const std::string dir = fxplug::UserPresetFolder();
    FakeParams p;
    p.v[9] = 4;
    p.v[60] = 2;
    ASSERT_TRUE(fxplug::WritePresetFile(dir, "Take", fxplug::FormatPresetText(p)));
    p.v[9] = 3;
    ASSERT_TRUE(fxplug::WritePresetFile(dir, "Take", fxplug::FormatPresetText(p)));
    const std::string text = PresetHome::Read(dir + "/Take.fxpreset");
    EXPECT_EQ(text, fxplug::FormatPresetText(p));
    // Nothing but the preset is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);

    FakeParams loaded;
    loaded.v[9] = 0;
    loaded.v[kSoloEffect] = 5;
    ASSERT_TRUE(fxplug::ApplyPresetFile(dir + "/Take.fxpreset", loaded));
    EXPECT_EQ(loaded.v[9], 3);
    EXPECT_EQ(loaded.v[60], 2);
    EXPECT_EQ(loaded.v[kSoloEffect], 0);
    EXPECT_FALSE(fxplug::ApplyPresetFile(dir + "/Missing.fxpreset", loaded));
    EXPECT_FALSE(fxplug::ApplyPresetFile(dir, loaded));
}

// With a 100-byte file size limit, the preset text cannot be written in full. SIGXFSZ is ignored
// so the oversize write fails with an error instead of killing the process, and the limit and
// handler are restored before checking.
TEST(PresetFile, FailedWriteKeepsTheOldFile) {
    PresetHome home;
    const std::string dir = fxplug::UserPresetFolder();
    FakeParams p;
    const std::string old = fxplug::FormatPresetText(p);
    ASSERT_TRUE(fxplug::WritePresetFile(dir, "Take", old));
    p.v[0] = 1;

    // A full disk, as far as this process can tell: files may not grow
    // past 100 bytes.
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = fxplug::WritePresetFile(dir, "Take", fxplug::FormatPresetText(p));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_EQ(PresetHome::Read(dir + "/Take.fxpreset"), old);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator()), 1);
    // A folder that cannot hold files fails at once.
    EXPECT_FALSE(fxplug::WritePresetFile(dir + "/missing", "Take", old));
}

class UserPresets : public PlugTest {
protected:
    PresetHome home;
    std::string File(const std::string& name) const { return home.Folder() + "/" + name + ".fxpreset"; }
};

// A save cleans the name, marks the preset as a user one (index -1) and refreshes the editor once.
// It sends no parameter events.
TEST_F(UserPresets, SaveCleansTheNameAndMarksTheUserPreset) {
    OpenEditor();
    ASSERT_TRUE(plug->SaveUserPreset("  My/Vocal:Take  "));
    EXPECT_TRUE(fs::exists(File("MyVocalTake")));
    EXPECT_EQ(plug->presetName, "MyVocalTake");
    EXPECT_EQ(plug->presetIndex.load(), -1);
    EXPECT_EQ(ui.refreshes(), 1);
    EXPECT_TRUE(handler.events.empty()) << "saving changes no parameter";

    plug->GetParam(0)->Set(12.5);
    ASSERT_TRUE(plug->SaveUserPreset("MyVocalTake")); // replaced without asking
    EXPECT_NE(PresetHome::Read(File("MyVocalTake")).find("\n0 12.500000\n"), std::string::npos);
    EXPECT_EQ(plug->ListUserPresets(), (std::vector<std::string>{"MyVocalTake"}));
}

// Every one of these names cleans down to nothing, so each save is refused and the earlier name
// and index stay.
TEST_F(UserPresets, NamesWithNothingLeftAreRefused) {
    plug->presetName = "Before";
    plug->presetIndex = 3;
    for (const char* name : {"", "     ", "/:/:", "\n\r"}) {
        EXPECT_FALSE(plug->SaveUserPreset(name)) << name;
    }
    EXPECT_EQ(plug->presetName, "Before");
    EXPECT_EQ(plug->presetIndex.load(), 3);
    EXPECT_TRUE(plug->ListUserPresets().empty());
}

// The same 100-byte limit makes the plugin's save fail. The old file must survive, and neither
// presetName nor presetIndex may take the new values.
TEST_F(UserPresets, FailedSaveKeepsTheOldFileAndReportsIt) {
    ASSERT_TRUE(plug->SaveUserPreset("Take"));
    const std::string old = PresetHome::Read(File("Take"));
    plug->presetName = "Other";
    plug->presetIndex = 2;
    plug->GetParam(0)->Set(1);

    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    const bool ok = plug->SaveUserPreset("Take");
    ::setrlimit(RLIMIT_FSIZE, &saved);
    ::signal(SIGXFSZ, oldHandler);

    EXPECT_FALSE(ok);
    EXPECT_EQ(PresetHome::Read(File("Take")), old);
    EXPECT_EQ(plug->presetName, "Other");
    EXPECT_EQ(plug->presetIndex.load(), 2);
}

// Values 0..kMix come back exactly. Bypass, key and scale keep the values set after the save, solo
// returns to 0, and focus moves to kSpace. Gestures arrive in file order: ids 0..70, then solo, 72
// in all.
TEST_F(UserPresets, SaveAndLoadRoundTripEveryStoredParameter) {
    plug->LoadFactoryPreset(37);
    plug->GetParam(kInput)->Set(-3.5);
    plug->GetParam(kOutput)->Set(2.25);
    plug->GetParam(27)->Set(33.33);
    const auto saved = AllValues(*plug);
    ASSERT_TRUE(plug->SaveUserPreset("Lead"));

    plug->LoadFactoryPreset(3);
    plug->GetParam(kFxBypass)->Set(1);
    plug->GetParam(kKey)->Set(7);
    plug->GetParam(kScale)->Set(1);
    plug->GetParam(kSoloEffect)->Set(4);
    plug->focusedModule = 0;
    OpenEditor();
    handler.events.clear();
    ASSERT_TRUE(plug->LoadUserPreset("Lead"));
    const auto loaded = AllValues(*plug);
    for (int i = 0; i <= kMix; ++i) EXPECT_DOUBLE_EQ(loaded[i], saved[i]) << i;
    EXPECT_EQ(loaded[kFxBypass], 1);
    EXPECT_EQ(loaded[kKey], 7);
    EXPECT_EQ(loaded[kScale], 1);
    EXPECT_EQ(loaded[kSoloEffect], 0);
    EXPECT_EQ(plug->focusedModule, fxp::kSpace);
    EXPECT_EQ(plug->presetName, "Lead");
    EXPECT_EQ(plug->presetIndex.load(), -1);
    EXPECT_EQ(ui.refreshes(), 1);
    // 71 values from the file and the solo, in file order.
    const auto ids = GestureIds();
    ASSERT_EQ(ids.size(), 72u);
    for (int i = 0; i <= kMix; ++i) EXPECT_EQ(ids[i], i);
    EXPECT_EQ(ids[71], kSoloEffect);
}

// Each case starts from factory preset 0 with solo 3, focus 6, name "Before" and index 5. In
// "skips and stops", id 6 keeps its factory 45 because "xyz" ends the reading first. In the slot
// cases, focus follows the last filled slot, giving 9 for a slot holding 10.
TEST_F(UserPresets, LoadingHandEditedFiles) {
    struct Case {
        const char* what;
        std::string text;
        bool ok;
        std::vector<std::pair<int, double>> values; // checked after the load
        int focus;                                  // from 6
    };
    const std::string h = "Zarvelo preset 1\n";
    const std::vector<Case> cases = {
        {"header only", h, true, {{kSoloEffect, 0}}, 6},
        {"slots keep their gaps", h + "60 4\n61 0\n62 10\n", true, {{60, 4}, {61, 0}, {62, 10}}, 9},
        {"last filled slot is focused", h + "60 4\n61 10\n", true, {{60, 4}, {61, 10}}, 9},
        {"snapped and clamped", h + "68 99\n4 2.6\n", true, {{68, 24}, {4, 3}}, 6},
        {"skips and stops", h + "75 1\n-1 2\n5 40\nxyz\n6 50\n", true, {{5, 40}, {6, 45}}, 6},
        {"version 2 is read", "Zarvelo preset 2\n5 41\n", true, {{5, 41}}, 6},
        {"wrong case fails", "ZARVELO preset 1\n5 42\n", false, {{5, 50}, {kSoloEffect, 3}}, 6},
        {"empty file fails", "", false, {{kSoloEffect, 3}}, 6},
    };
    for (const Case& c : cases) {
        plug->LoadFactoryPreset(0);
        plug->GetParam(kSoloEffect)->Set(3);
        plug->focusedModule = 6;
        plug->presetName = "Before";
        plug->presetIndex = 5;
        handler.events.clear();
        PresetHome::Write(File("Hand"), c.text);
        EXPECT_EQ(plug->LoadUserPreset("Hand"), c.ok) << c.what;
        for (const auto& [index, value] : c.values) EXPECT_DOUBLE_EQ(Value(index), value) << c.what << " " << index;
        EXPECT_EQ(plug->focusedModule, c.focus) << c.what;
        EXPECT_EQ(plug->presetName, c.ok ? "Hand" : "Before") << c.what;
        EXPECT_EQ(plug->presetIndex.load(), c.ok ? -1 : 5) << c.what;
        if (!c.ok) {
            EXPECT_TRUE(handler.events.empty()) << c.what;
        }
    }
}

// Real files wait where crafted names would lead: the parent folder's x.fxpreset, and
// "..fxpreset", reached by the name ".". None may load, so parameter 0 keeps its 50 and no events
// are sent.
TEST_F(UserPresets, NamesThatLeaveTheFolderAreRefused) {
    // A preset outside the folder that a crafted name would reach.
    PresetHome::Write(fs::path(home.Folder()).parent_path() / "x.fxpreset", "Zarvelo preset 1\n0 1\n");
    PresetHome::Write(fs::path(home.Folder()) / "..fxpreset", "Zarvelo preset 1\n0 2\n");
    for (const char* name : {"../x", "..", ".", "sub/x", "..\\x"}) {
        EXPECT_FALSE(plug->LoadUserPreset(name)) << name;
    }
    EXPECT_FALSE(plug->LoadUserPreset(std::string("x\0y", 3)));
    EXPECT_FALSE(plug->LoadUserPreset("Missing"));
    EXPECT_TRUE(handler.events.empty());
    EXPECT_EQ(Value(0), 50);
}

// Only "a" and "Beta" have the exact lowercase suffix and a non-empty stem. A save through the
// plugin then adds to the listing.
TEST_F(UserPresets, ListingThroughThePlugIn) {
    const std::string dir = Zarvelo::UserPresetDir();
    EXPECT_EQ(dir, home.Folder());
    for (const char* f : {"a.fxpreset", ".fxpreset", "b.FXPRESET", "c.fxpreset.bak", "Beta.fxpreset"}) {
        PresetHome::Write(fs::path(dir) / f, "Zarvelo preset 1\n");
    }
    EXPECT_EQ(plug->ListUserPresets(), (std::vector<std::string>{"a", "Beta"}));
    ASSERT_TRUE(plug->SaveUserPreset("Gamma"));
    EXPECT_TRUE(fs::exists(home.root / ".vst3/presets/Norvask/Zarvelo/Gamma.fxpreset"));
    EXPECT_EQ(plug->ListUserPresets(), (std::vector<std::string>{"a", "Beta", "Gamma"}));
}

// A host started without HOME: the user database names the home, and saving
// and listing happen in the preset folder there.
TEST_F(UserPresets, WithoutHomeTheUserDatabasesHomeIsUsed) {
    ::unsetenv("HOME");
    UserDatabaseHome database;
    EXPECT_EQ(Zarvelo::UserPresetDir(), database.Folder());
    if (!database.Writable()) GTEST_SKIP() << database.home << " cannot be written";
    const std::string name = database.TakeName("Zarvelo test take");
    plug->GetParam(0)->Set(12.5);
    ASSERT_TRUE(plug->SaveUserPreset(name));
    EXPECT_NE(PresetHome::Read(database.Folder() + "/" + name + ".fxpreset").find("\n0 12.500000\n"),
              std::string::npos);
    const auto names = plug->ListUserPresets();
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end());
    // Parameter 0 is moved away from 12.5 first, so the load visibly brings the saved value back.
    plug->GetParam(0)->Set(50);
    ASSERT_TRUE(plug->LoadUserPreset(name));
    EXPECT_EQ(Value(0), 12.5);
}

} // namespace
