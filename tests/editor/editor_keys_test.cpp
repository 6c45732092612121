// Keys in the editor's window: the text field takes the keyboard, and a
// keystroke the host also forwards through onKeyDown is typed once.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "EditorFixture.h"
#include "ParamIds.h"

namespace editortest {
namespace {

// The preset bar's SAVE button, in design units.
constexpr float kSaveX = 534, kSaveY = 43;
// The middle of the preset bar, which opens the preset menu.
constexpr float kBarX = 384, kBarY = 43;

class EditorKeysTest : public EditorTest {
protected:
    void SetUp() override {
        // User presets go to a home folder of this test's own.
        char tmpl[] = "/tmp/zarvelo-editor-keys.XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        home = tmpl;
        const char* old = std::getenv("HOME");
        oldHome = old ? old : "";
        setenv("HOME", home.c_str(), 1);
        EditorTest::SetUp();
    }
    void TearDown() override {
        EditorTest::TearDown();
        setenv("HOME", oldHome.c_str(), 1);
        std::filesystem::remove_all(home);
    }
    // A user preset file of that name somewhere in the home folder.
    bool Saved(const std::string& name) const {
        for (const auto& e : std::filesystem::recursive_directory_iterator(home))
            if (e.path().filename() == name + ".fxpreset") return true;
        return false;
    }
    Window Focus() const {
        Window w = 0;
        int revert = 0;
        XGetInputFocus(host.display, &w, &revert);
        return w;
    }
    std::string home, oldHome;
};

TEST_F(EditorKeysTest, TheNameFieldTakesTheKeyboardEachKeystrokeCountsOnceAndTheSoundLoadsBack) {
    OpenEditor();
    Click(kSaveX, kSaveY);
    host.run(kFramesMs);
    // The field asked for the keyboard: key presses come to our window.
    EXPECT_EQ(Focus(), host.childWindow());

    Key(XK_a, true);  // select the suggested name, to type over it
    Key(XK_z);
    // A host that forwards keys: one it saw alone is typed...
    EXPECT_EQ(host.view()->onKeyDown(u'v', 0, 0), sb::kResultTrue);
    // ...and the one our window saw too is not typed a second time.
    Key(XK_x);
    EXPECT_EQ(host.view()->onKeyDown(u'x', 0, 0), sb::kResultTrue);
    Key(XK_Return);
    host.run(kFramesMs);

    EXPECT_TRUE(Saved("zvx")) << "no preset file zvx.fxpreset";
    EXPECT_FALSE(Saved("zvxx"));
    // The field closed and gave the keyboard back.
    EXPECT_NE(Focus(), host.childWindow());
    // With no field open, keys are the host's: a key nothing uses is
    // answered as not handled, so the host's shortcuts keep working.
    EXPECT_EQ(host.view()->onKeyDown(u'k', 0, 0), sb::kResultFalse);

    // The saved sound comes back from the preset menu: SAVED PRESETS, its
    // first entry.
    const double mix = plugin.getPlain(kMix);
    plugin.setPlain(kMix, mix > 50 ? 10 : 90);
    host.run(kFramesMs);
    ASSERT_NE(plugin.getPlain(kMix), mix);
    Click(kBarX, kBarY);
    host.run(kFramesMs);
    Key(XK_Down);
    Key(XK_Right);
    Key(XK_Return);
    host.run(kFramesMs);
    EXPECT_NEAR(plugin.getPlain(kMix), mix, 1e-4);
}

} // namespace
} // namespace editortest
