// How the editor's window reads X keys and pointer buttons.
#include <gtest/gtest.h>
// After gtest: Xlib's macros (None, Bool) would break its templates.
#include <X11/Xlib.h>
#include <X11/keysym.h>

#include "X11Window.h"

namespace {

using namespace iplug::igraphics;

// Each case gives KeyPressFromX11 a keysym, the character X produced for it and the modifier mask,
// then checks the kit's virtual key, the character kept and the Shift, Control and Alt flags.
// Printable keys keep their character with kVK_NONE, space gets both, and editing or navigation
// keys get a virtual key with a zero character.
TEST(X11Input, KeysymsBecomeTheKitsKeys) {
    struct Case {
        unsigned long sym;
        char32_t utf32;
        // X modifier mask; Mod1Mask is expected to come out as the A flag.
        unsigned state;
        int vk;
        char32_t wantUtf32;
        bool s, c, a;
    };
    // The 0x010020AC entry is a keysym in X's Unicode range (0x01000000 plus the code point
    // U+20AC), paired with that character. Keypad Enter and keypad Right must map like their main
    // keys, and ISO_Left_Tab, the keysym X gives for Shift+Tab, must read as Tab with Shift set.
    const Case cases[] = {
        {XK_a, U'a', 0, kVK_NONE, U'a', false, false, false},
        {XK_A, U'A', ShiftMask, kVK_NONE, U'A', true, false, false},
        {XK_z, U'z', ControlMask, kVK_NONE, U'z', false, true, false},
        {XK_x, U'x', Mod1Mask, kVK_NONE, U'x', false, false, true},
        {XK_udiaeresis, U'\u00FC', 0, kVK_NONE, U'\u00FC', false, false, false},
        {0x010020AC, U'\u20AC', 0, kVK_NONE, U'\u20AC', false, false, false},
        {XK_space, U' ', 0, kVK_SPACE, U' ', false, false, false},
        {XK_Return, 0, 0, kVK_RETURN, 0, false, false, false},
        {XK_KP_Enter, 0, 0, kVK_RETURN, 0, false, false, false},
        {XK_BackSpace, 0, 0, kVK_BACK, 0, false, false, false},
        {XK_Delete, 0, 0, kVK_DELETE, 0, false, false, false},
        {XK_Escape, 0, 0, kVK_ESCAPE, 0, false, false, false},
        {XK_Tab, 0, 0, kVK_TAB, 0, false, false, false},
        {XK_ISO_Left_Tab, 0, ShiftMask, kVK_TAB, 0, true, false, false},
        {XK_Left, 0, 0, kVK_LEFT, 0, false, false, false},
        {XK_KP_Right, 0, 0, kVK_RIGHT, 0, false, false, false},
        {XK_Up, 0, 0, kVK_UP, 0, false, false, false},
        {XK_Down, 0, 0, kVK_DOWN, 0, false, false, false},
        {XK_Home, 0, 0, kVK_HOME, 0, false, false, false},
        {XK_End, 0, 0, kVK_END, 0, false, false, false},
        {XK_Page_Up, 0, 0, kVK_PRIOR, 0, false, false, false},
        {XK_Page_Down, 0, 0, kVK_NEXT, 0, false, false, false},
    };
    for (const Case& c : cases) {
        const IKeyPress k = KeyPressFromX11(c.sym, c.utf32, c.state);
        // Failures are labelled with the keysym in hex so the failing case can be found in the
        // table.
        EXPECT_EQ(k.VK, c.vk) << std::hex << c.sym;
        EXPECT_EQ(k.utf32, c.wantUtf32) << std::hex << c.sym;
        EXPECT_EQ(k.S, c.s) << std::hex << c.sym;
        EXPECT_EQ(k.C, c.c) << std::hex << c.sym;
        EXPECT_EQ(k.A, c.a) << std::hex << c.sym;
    }
}

// MouseModFromX11 takes the X state mask and a button number. Button1 sets L, Button3 sets R, and
// Button2 sets neither. With button 0, as in a motion event, the held buttons are read from
// Button1Mask and Button3Mask in the state.
TEST(X11Input, ButtonThreeIsTheRightButtonAndControlIsOnlyControl) {
    struct Case {
        unsigned state, button;
        bool l, r, s, c, a;
    };
    const Case cases[] = {
        {0, Button1, true, false, false, false, false},
        {0, Button3, false, true, false, false, false},
        // Control-click is a Control-click, not a right click.
        {ControlMask, Button1, true, false, false, true, false},
        {ShiftMask | Mod1Mask, Button1, true, false, true, false, true},
        // Motion: the buttons held come from the state.
        {Button1Mask, 0, true, false, false, false, false},
        {Button3Mask | ShiftMask, 0, false, true, true, false, false},
        {0, Button2, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        const IMouseMod m = MouseModFromX11(c.state, c.button);
        EXPECT_EQ(m.L, c.l);
        EXPECT_EQ(m.R, c.r);
        EXPECT_EQ(m.S, c.s);
        EXPECT_EQ(m.C, c.c);
        EXPECT_EQ(m.A, c.a);
    }
}

} // namespace
