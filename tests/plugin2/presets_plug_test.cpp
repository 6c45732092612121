/*
 * Drives the Zarvelo plug-in through the PlugTest fixture and checks factory and user preset
 * handling. The checks cover which parameters change and which are sent to the handler as
 * gestures, and in what order. They also cover how the preset name, preset index and focused
 * module change, and how many UI refreshes happen. User preset tests run inside a PresetHome, so
 * files land in a temporary folder. They cover name cleaning, names that would leave the folder, a
 * failed write, hand-edited files, listing, and the case where HOME is unset.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <signal.h>
#include <sys/resource.h>

#include "PlugFixture.h"
#include "PresetFile.h"
#include "PresetHome.h"

namespace {

using namespace plugtest;
namespace fs = std::filesystem;

// Snapshot of every parameter value in index order, used to compare whole plug-in states.
std::vector<double> AllValues(const Zarvelo& plug) {
    std::vector<double> v;
    for (int i = 0; i < kNumParams; ++i) v.push_back(plug.GetParam(i)->Value());
    return v;
}

TEST_F(PlugTest, FactoryPresetOutsideTheTableChangesNothing) {
    OpenEditor();
    plug->GetParam(0)->Set(12);
    plug->presetName = "Mine";
    plug->focusedModule = 4;
    const auto before = AllValues(*plug);
    // Both indices fall outside the table. The load must return before any gesture, refresh, or
    // change to name, index or focus.
    for (int index : {42, -1}) {
        plug->LoadFactoryPreset(index);
        EXPECT_EQ(AllValues(*plug), before);
        EXPECT_TRUE(handler.events.empty());
        EXPECT_EQ(plug->presetIndex.load(), 0);
        EXPECT_EQ(plug->presetName, "Mine");
        EXPECT_EQ(plug->focusedModule, 4);
        EXPECT_EQ(ui.refreshes(), 0);
    }
}

struct FactoryCase {
    int index;
    std::vector<int> slots;
    int focus; // focusedModule after loading, from 4
};

void PrintTo(const FactoryCase& c, std::ostream* os) { *os << "preset " << c.index; }

class FactoryPreset : public PlugTest, public ::testing::WithParamInterface<FactoryCase> {};

TEST_P(FactoryPreset, LoadsTheRecordAsGesturesAndLeavesTheKeyAlone) {
    const FactoryCase& c = GetParam();
    OpenEditor();
    // Module Rider in slot 0 and Mega in slot 2, with a gap between them, so the load has to
    // rewrite gaps too.
    SetSlots({fxp::kRider + 1, 0, fxp::kMega + 1});
    plug->GetParam(kFxBypass)->Set(1);
    plug->GetParam(kSoloEffect)->Set(3);
    plug->GetParam(kKey)->Set(5);
    plug->GetParam(kScale)->Set(1);
    plug->GetParam(kInput)->Set(-6);
    // Key, scale, input and the hand-set flag are chosen so the checks below show that a factory
    // load leaves them alone.
    plug->keySetByHand = true;
    plug->presetName = "Mine";
    plug->presetIndex = -1;
    plug->focusedModule = 4;

    plug->LoadFactoryPreset(c.index);
    std::vector<int> slots = c.slots;
    slots.resize(8, 0);
    EXPECT_EQ(Slots(), slots);
    EXPECT_EQ(Value(kFxBypass), 0);
    EXPECT_EQ(Value(kSoloEffect), 0);
    EXPECT_EQ(Value(kMix), 100);
    EXPECT_EQ(Value(kKey), 5);
    EXPECT_EQ(Value(kScale), 1);
    EXPECT_EQ(Value(kInput), -6);
    EXPECT_TRUE(plug->keySetByHand);
    EXPECT_EQ(plug->presetIndex.load(), c.index);
    EXPECT_EQ(plug->presetName, "");
    // Focus moves to the last module of the loaded chain. Preset 0 has an empty chain and keeps 4.
    EXPECT_EQ(plug->focusedModule, c.focus);
    // SetChain refreshes, then the load itself.
    EXPECT_EQ(ui.refreshes(), 2);

    // 60 defaults, five per entry, Mix, FX Bypass, Solo, then the slots that
    // changed: every one a complete gesture.
    const auto ids = GestureIds();
    // Counts the slots whose value differs from the setup above, since only those are sent. For
    // preset 3: slot 0 goes from Rider to Phone, slot 1 from 0 to Drive, and slot 2 from Mega to
    // 0. That gives 3 slot gestures and 60 + 10 + 3 + 3 = 76 in all.
    size_t slotWrites = 0;
    for (int s = 0; s < 8; ++s) {
        const int before = s == 0 ? fxp::kRider + 1 : s == 2 ? fxp::kMega + 1 : 0;
        slotWrites += before != slots[s];
    }
    ASSERT_EQ(ids.size(), 60 + 5 * c.slots.size() + 3 + slotWrites);
    EXPECT_EQ(ids[60 + 5 * c.slots.size()], kMix);
    // Slot gestures come after every parameter and master gesture.
    for (size_t i = ids.size() - slotWrites; i < ids.size(); ++i) {
        EXPECT_GE(ids[i], kChainSlot1);
        EXPECT_LE(ids[i], kChainSlot8);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Presets, FactoryPreset,
    ::testing::Values(FactoryCase{0, {}, 4}, FactoryCase{3, {fxp::kPhone + 1, fxp::kDrive + 1}, fxp::kDrive},
                      FactoryCase{37,
                                  {fxp::kRider + 1, fxp::kClarity + 1, fxp::kDoubler + 1, fxp::kAir + 1,
                                   fxp::kSpace + 1},
                                  fxp::kSpace}),
    [](const auto& info) { return "Preset" + std::to_string(info.param.index); });

// The second load of 37 finds its five-module chain already in place. It sends 60 + 25 + 3 = 88
// gestures and no slot gestures.
TEST_F(PlugTest, FactoryPresetWithTheCurrentChainWritesNoSlot) {
    plug->LoadFactoryPreset(37);
    handler.events.clear();
    plug->LoadFactoryPreset(37);
    for (int id : GestureIds()) {
        EXPECT_TRUE(id < kChainSlot1 || id > kChainSlot8) << id;
    }
    EXPECT_EQ(GestureIds().size(), 60u + 25u + 3u);
}

class UserPresets : public PlugTest {
protected:
    // As a member, home is built after the PlugTest base and destroyed before it. HOME and the
    // working folder therefore point into the temporary folder for the whole test body.
    PresetHome home;
    std::string File(const std::string& name) const { return home.Folder() + "/" + name + ".fxpreset"; }
};

TEST_F(UserPresets, SaveCleansTheNameAndMarksTheUserPreset) {
    OpenEditor();
    // Surrounding spaces are trimmed and '/' and ':' are dropped, so "  My/Vocal:Take  " is saved
    // as MyVocalTake.
    ASSERT_TRUE(plug->SaveUserPreset("  My/Vocal:Take  "));
    EXPECT_TRUE(fs::exists(File("MyVocalTake")));
    EXPECT_EQ(plug->presetName, "MyVocalTake");
    EXPECT_EQ(plug->presetIndex.load(), -1);
    EXPECT_EQ(ui.refreshes(), 1);
    // A save only writes the file, refreshes once and records the name. It sends nothing to the
    // handler.
    EXPECT_TRUE(handler.events.empty()) << "saving changes no parameter";

    plug->GetParam(0)->Set(12.5);
    ASSERT_TRUE(plug->SaveUserPreset("MyVocalTake")); // replaced without asking
    // Each stored parameter appears on its own line as index and value with six decimals.
    EXPECT_NE(PresetHome::Read(File("MyVocalTake")).find("\n0 12.500000\n"), std::string::npos);
    EXPECT_EQ(plug->ListUserPresets(), (std::vector<std::string>{"MyVocalTake"}));
}

TEST_F(UserPresets, NamesWithNothingLeftAreRefused) {
    plug->presetName = "Before";
    plug->presetIndex = 3;
    // Every one of these names is empty after cleaning. Each must be refused and leave the name,
    // the index and the folder unchanged.
    for (const char* name : {"", "     ", "/:/:", "\n\r"}) {
        EXPECT_FALSE(plug->SaveUserPreset(name)) << name;
    }
    EXPECT_EQ(plug->presetName, "Before");
    EXPECT_EQ(plug->presetIndex.load(), 3);
    EXPECT_TRUE(plug->ListUserPresets().empty());
}

TEST_F(UserPresets, FailedSaveKeepsTheOldFileAndReportsIt) {
    ASSERT_TRUE(plug->SaveUserPreset("Take"));
    const std::string old = PresetHome::Read(File("Take"));
    plug->presetName = "Other";
    plug->presetIndex = 2;
    plug->GetParam(0)->Set(1);

    // Lowers the file size limit to 100 bytes so that writing the preset fails. SIGXFSZ is ignored
    // so the write returns an error instead of ending the process. Both are restored right after
    // the save, before any check can stop the test.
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
    // The existing file must read back byte for byte, so a failed save must not leave it truncated
    // or partly written. The name and index must also keep their values from before the save.
    EXPECT_EQ(PresetHome::Read(File("Take")), old);
    EXPECT_EQ(plug->presetName, "Other");
    EXPECT_EQ(plug->presetIndex.load(), 2);
}

TEST_F(UserPresets, SaveAndLoadRoundTripEveryStoredParameter) {
    plug->LoadFactoryPreset(37);
    plug->GetParam(kInput)->Set(-3.5);
    plug->GetParam(kOutput)->Set(2.25);
    plug->GetParam(27)->Set(33.33);
    const auto saved = AllValues(*plug);
    ASSERT_TRUE(plug->SaveUserPreset("Lead"));

    plug->LoadFactoryPreset(3);
    // Values set after the save that a user preset load should not take from the file.
    plug->GetParam(kFxBypass)->Set(1);
    plug->GetParam(kKey)->Set(7);
    plug->GetParam(kScale)->Set(1);
    plug->GetParam(kSoloEffect)->Set(4);
    plug->focusedModule = 0;
    OpenEditor();
    handler.events.clear();
    ASSERT_TRUE(plug->LoadUserPreset("Lead"));
    const auto loaded = AllValues(*plug);
    // Parameters 0 through kMix come from the file, 71 values in all.
    for (int i = 0; i <= kMix; ++i) EXPECT_DOUBLE_EQ(loaded[i], saved[i]) << i;
    EXPECT_EQ(loaded[kFxBypass], 1);
    EXPECT_EQ(loaded[kKey], 7);
    EXPECT_EQ(loaded[kScale], 1);
    // Bypass, key and scale keep their current values, while the solo is reset to 0.
    EXPECT_EQ(loaded[kSoloEffect], 0);
    // Focus follows the saved chain, whose last module, from preset 37, is Space.
    EXPECT_EQ(plug->focusedModule, fxp::kSpace);
    EXPECT_EQ(plug->presetName, "Lead");
    EXPECT_EQ(plug->presetIndex.load(), -1);
    EXPECT_EQ(ui.refreshes(), 1);
    // 71 values from the file and the solo, in file order.
    const auto ids = GestureIds();
    // The 71 file values in index order, then the solo reset, each sent as a gesture.
    ASSERT_EQ(ids.size(), 72u);
    for (int i = 0; i <= kMix; ++i) EXPECT_EQ(ids[i], i);
    EXPECT_EQ(ids[71], kSoloEffect);
}

// The header must match "Zarvelo preset" exactly, and version 2 is also read. Each body line is an
// index and a value. Indices 75 and -1 are skipped, and the unreadable line xyz stops reading, so
// "6 50" is never applied and 6 keeps 45 from preset 0. Value 99 for slot 68 is clamped to 24, and
// 2.6 for parameter 4 becomes 3. A stored slot value of 10 focuses module 9.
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
        // Each case starts from the same known state, so the checks show exactly what the load
        // changed. On failure, that state must survive with no gestures.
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

TEST_F(UserPresets, NamesThatLeaveTheFolderAreRefused) {
    // A preset outside the folder that a crafted name would reach.
    PresetHome::Write(fs::path(home.Folder()).parent_path() / "x.fxpreset", "Zarvelo preset 1\n0 1\n");
    // The name "." plus the extension would open this "..fxpreset" file if it were not refused.
    PresetHome::Write(fs::path(home.Folder()) / "..fxpreset", "Zarvelo preset 1\n0 2\n");
    for (const char* name : {"../x", "..", ".", "sub/x", "..\\x"}) {
        EXPECT_FALSE(plug->LoadUserPreset(name)) << name;
    }
    // A name with an embedded NUL byte is refused as well.
    EXPECT_FALSE(plug->LoadUserPreset(std::string("x\0y", 3)));
    EXPECT_FALSE(plug->LoadUserPreset("Missing"));
    EXPECT_TRUE(handler.events.empty());
    // Parameter 0 still reads 50, so neither planted file, which set it to 1 or 2, was loaded.
    EXPECT_EQ(Value(0), 50);
}

TEST_F(UserPresets, ListingThroughThePlugIn) {
    const std::string dir = Zarvelo::UserPresetDir();
    EXPECT_EQ(dir, home.Folder());
    for (const char* f : {"a.fxpreset", ".fxpreset", "b.FXPRESET", "c.fxpreset.bak", "Beta.fxpreset"}) {
        PresetHome::Write(fs::path(dir) / f, "Zarvelo preset 1\n");
    }
    // Only names ending in lowercase ".fxpreset" with something before the extension are listed.
    // The expected order puts a before Beta, which plain byte order would not.
    EXPECT_EQ(plug->ListUserPresets(), (std::vector<std::string>{"a", "Beta"}));
    ASSERT_TRUE(plug->SaveUserPreset("Gamma"));
    EXPECT_TRUE(fs::exists(home.root / ".vst3/presets/Norvask/Zarvelo/Gamma.fxpreset"));
    EXPECT_EQ(plug->ListUserPresets(), (std::vector<std::string>{"a", "Beta", "Gamma"}));
}

// A host started without HOME: the user database names the home, and saving
// and listing happen in the preset folder there.
TEST_F(UserPresets, WithoutHomeTheUserDatabasesHomeIsUsed) {
    ::unsetenv("HOME");
    // HOME was unset just above, but home's destructor still restores the value it saved when the
    // fixture was built.
    UserDatabaseHome database;
    EXPECT_EQ(Zarvelo::UserPresetDir(), database.Folder());
    // The test is skipped rather than failed when that real folder cannot be written.
    if (!database.Writable()) GTEST_SKIP() << database.home << " cannot be written";
    const std::string name = database.TakeName("Zarvelo test take");
    plug->GetParam(0)->Set(12.5);
    ASSERT_TRUE(plug->SaveUserPreset(name));
    EXPECT_NE(PresetHome::Read(database.Folder() + "/" + name + ".fxpreset").find("\n0 12.500000\n"),
              std::string::npos);
    const auto names = plug->ListUserPresets();
    EXPECT_NE(std::find(names.begin(), names.end(), name), names.end());
    // Setting 50 first makes the load's restoring of 12.5 observable.
    plug->GetParam(0)->Set(50);
    ASSERT_TRUE(plug->LoadUserPreset(name));
    EXPECT_EQ(Value(0), 12.5);
}

} // namespace
