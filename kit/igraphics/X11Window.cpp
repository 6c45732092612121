/*
 * Connects the editor to X11. Open creates a child of the host's parent window on a private
 * display connection. ProcessEvents drains the queue without blocking, and handleEvent turns
 * button, motion, leave and key events into the drawing context's calls in design units. Frame
 * scales the context's repainted area to physical pixels and copies that part of the Cairo surface
 * to the window through copyToScreen. A left or right press is remembered in mHeldButton until its
 * own release, so motion becomes a drag and other releases are dropped. Close gives back focus and
 * frees the cursor, GC and window before closing the connection.
 */
#include "X11Window.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cmath>

#include "CairoBackend.h"
#include "IGraphics.h"

namespace iplug::igraphics {

namespace {

// Selected at creation through CWEventMask; handleEvent acts on exposures, button presses and
// releases, motion, leaving and key presses, and drops every other event.
constexpr long kEventMask = ExposureMask | ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            EnterWindowMask | LeaveWindowMask | KeyPressMask | KeyReleaseMask | FocusChangeMask |
                            StructureNotifyMask;

// The character a keysym stands for: Latin-1 keysyms are their own code
// point, and X encodes every other Unicode character as 0x01000000 + code.
char32_t keysymToUtf32(KeySym sym) {
    // Printable ASCII and printable Latin-1 map to themselves; control codes fall through every
    // later test and return 0.
    if ((sym >= 0x20 && sym <= 0x7E) || (sym >= 0xA0 && sym <= 0xFF)) return static_cast<char32_t>(sym);
    // Only the Unicode keysyms above Latin-1 are taken here, so keysym 0x010020AC gives U+20AC.
    if (sym >= 0x01000100 && sym <= 0x0110FFFF) return static_cast<char32_t>(sym - 0x01000000);
    // The keypad digit keysyms are consecutive, so XK_KP_7 gives U'0' + 7.
    if (sym >= XK_KP_0 && sym <= XK_KP_9) return static_cast<char32_t>(U'0' + (sym - XK_KP_0));
    switch (sym) {
    case XK_KP_Decimal: return U'.';
    case XK_KP_Add: return U'+';
    case XK_KP_Subtract: return U'-';
    case XK_KP_Multiply: return U'*';
    case XK_KP_Divide: return U'/';
    case XK_KP_Space: return U' ';
    // Any other keysym, such as a function or modifier key, produces no character.
    default: return 0;
    }
}

} // namespace

// Mod1 is read as Alt. The keypad and main-block editing keys map to the same VK, and
// XK_ISO_Left_Tab (Shift+Tab) counts as Tab; keys not listed keep kVK_NONE and only their
// character.
IKeyPress KeyPressFromX11(unsigned long keysym, char32_t utf32, unsigned int state) {
    IKeyPress k;
    k.S = (state & ShiftMask) != 0;
    k.C = (state & ControlMask) != 0;
    k.A = (state & Mod1Mask) != 0;
    switch (keysym) {
    case XK_BackSpace: k.VK = kVK_BACK; break;
    case XK_Tab:
    case XK_ISO_Left_Tab: k.VK = kVK_TAB; break;
    case XK_Return:
    case XK_KP_Enter: k.VK = kVK_RETURN; break;
    case XK_Escape: k.VK = kVK_ESCAPE; break;
    case XK_space: k.VK = kVK_SPACE; break;
    case XK_End:
    case XK_KP_End: k.VK = kVK_END; break;
    case XK_Home:
    case XK_KP_Home: k.VK = kVK_HOME; break;
    case XK_Left:
    case XK_KP_Left: k.VK = kVK_LEFT; break;
    case XK_Up:
    case XK_KP_Up: k.VK = kVK_UP; break;
    case XK_Right:
    case XK_KP_Right: k.VK = kVK_RIGHT; break;
    case XK_Down:
    case XK_KP_Down: k.VK = kVK_DOWN; break;
    case XK_Page_Up:
    case XK_KP_Page_Up: k.VK = kVK_PRIOR; break;
    case XK_Page_Down:
    case XK_KP_Page_Down: k.VK = kVK_NEXT; break;
    case XK_Delete:
    case XK_KP_Delete: k.VK = kVK_DELETE; break;
    default: break;
    }
    // Editing keys produce no character of their own, whatever the layout says.
    k.utf32 = (k.VK == kVK_NONE || k.VK == kVK_SPACE) ? utf32 : 0;
    // Space always carries ' ' as its character, even when the caller passed 0.
    if (k.VK == kVK_SPACE) k.utf32 = U' ';
    return k;
}

// The event's own button counts as held. With button 0 (motion, wheel) the state mask tells
// whether left or right is down. Only Button1 and Button3 set L and R.
IMouseMod MouseModFromX11(unsigned int state, unsigned int button) {
    IMouseMod m;
    m.L = button == Button1 || (button == 0 && (state & Button1Mask));
    m.R = button == Button3 || (button == 0 && (state & Button3Mask));
    m.S = (state & ShiftMask) != 0;
    m.C = (state & ControlMask) != 0;
    m.A = (state & Mod1Mask) != 0;
    return m;
}

// The surface exists before Open, so Backend and SetSize work on a closed window.
X11Window::X11Window() : mBackend(std::make_unique<CairoBackend>()) {}

X11Window::~X11Window() { Close(); }

// A call while already open returns true and changes nothing, even with another parent or size.
// Sizes below 1 are raised to 1 because X rejects zero-sized windows.
bool X11Window::Open(unsigned long parent, int width, int height) {
    if (mDisplay) return true;
    mDisplay = XOpenDisplay(nullptr);
    if (!mDisplay) return false;
    mParent = parent;
    mWidth = std::max(width, 1);
    mHeight = std::max(height, 1);

    XSetWindowAttributes attrs{};
    attrs.event_mask = kEventMask;
    // The image covers the window: the server need not paint it first.
    attrs.background_pixmap = None;
    // On a resize the server keeps the old pixels at the top-left instead of discarding them,
    // until the next frame repaints.
    attrs.bit_gravity = NorthWestGravity;
    mWindow = XCreateWindow(mDisplay, static_cast<Window>(parent), 0, 0, static_cast<unsigned>(mWidth),
                            static_cast<unsigned>(mHeight), 0, CopyFromParent, InputOutput, CopyFromParent,
                            CWEventMask | CWBackPixmap | CWBitGravity, &attrs);
    // XEmbed: version 0, mapped. Some hosts look for it before they embed.
    const Atom xembed = XInternAtom(mDisplay, "_XEMBED_INFO", False);
    // Format 32 makes Xlib read each element as a C long, so the array is long rather than int.
    const long info[2] = {0, 1};
    XChangeProperty(mDisplay, mWindow, xembed, xembed, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(info), 2);
    // One default GC serves every XPutImage in copyToScreen.
    mGC = XCreateGC(mDisplay, mWindow, 0, nullptr);

    // An empty 1x1 bitmap is the pointer while a drag hides it.
    char empty = 0;
    // The same all-zero bitmap is source and mask; with every mask bit clear no pixel shows, so
    // the colours do not matter.
    const Pixmap blank = XCreateBitmapFromData(mDisplay, mWindow, &empty, 1, 1);
    XColor black{};
    mBlankCursor = XCreatePixmapCursor(mDisplay, blank, blank, &black, &black, 0, 0);
    // The cursor keeps its own copy of the shape, so the bitmap can be freed at once.
    XFreePixmap(mDisplay, blank);

    // The surface is sized in physical pixels, like the window.
    mBackend->SetSurfaceSize(mWidth, mHeight);
    XMapWindow(mDisplay, mWindow);
    // Waits until the server has created and mapped the window before WindowID is handed to the
    // host.
    XSync(mDisplay, False);
    return true;
}

// The members are reset afterwards, so a later Open starts fresh and a second Close returns at
// once.
void X11Window::Close() {
    if (!mDisplay) return;
    // Handing back the keyboard needs the window and the connection, so it comes first.
    if (mHasFocus) SetKeyboardFocus(false);
    if (mBlankCursor) XFreeCursor(mDisplay, mBlankCursor);
    if (mGC) XFreeGC(mDisplay, static_cast<GC>(mGC));
    if (mWindow) XDestroyWindow(mDisplay, mWindow);
    XSync(mDisplay, False);
    XCloseDisplay(mDisplay);
    mDisplay = nullptr;
    mWindow = 0;
    mGC = nullptr;
    mBlankCursor = 0;
    mCursorHidden = false;
    mHeldButton = 0;
}

// -1 while closed lets the owner skip registering a descriptor.
int X11Window::ConnectionFd() const { return mDisplay ? ConnectionNumber(mDisplay) : -1; }

// Divides by the context's total scale: x 300 at scale 1.5 gives 200 design units. Without a
// context, or with a scale that is not positive, the divisor is 1.
float X11Window::toDesign(int physical) const {
    const float s = mGraphics ? mGraphics->GetTotalScale() : 1.f;
    return static_cast<float>(physical) / (s > 0 ? s : 1.f);
}

void X11Window::ProcessEvents() {
    if (!mDisplay) return;
    // Only what is already queued or readable now: XPending reads without
    // blocking, so a host that calls us with nothing to read costs nothing.
    while (mDisplay && XPending(mDisplay) > 0) {
        XEvent ev;
        XNextEvent(mDisplay, &ev);
        handleEvent(&ev);
    }
}

void X11Window::handleEvent(void* event) {
    XEvent& ev = *static_cast<XEvent*>(event);
    // Only events of this window are handled.
    if (ev.xany.window != mWindow) return;
    switch (ev.type) {
    case Expose:
        // The image is finished: an expose only copies it.
        copyToScreen(ev.xexpose.x, ev.xexpose.y, ev.xexpose.width, ev.xexpose.height);
        // count is the number of exposures still to follow in the series, so a single flush is
        // sent after the last rectangle.
        if (ev.xexpose.count == 0) XFlush(mDisplay);
        break;
    case ButtonPress: {
        const XButtonEvent& b = ev.xbutton;
        // The position is stored before the null check, so MouseX and MouseY stay current even
        // without a context.
        const float x = toDesign(b.x), y = toDesign(b.y);
        mMouseX = x;
        mMouseY = y;
        if (!mGraphics) break;
        // Buttons 4 and 5 are wheel steps, reported as +1 and -1; they never set mHeldButton.
        if (b.button == Button4 || b.button == Button5) {
            mGraphics->OnMouseWheel(x, y, MouseModFromX11(b.state, 0), b.button == Button4 ? 1.f : -1.f);
        } else if (b.button == Button1 || b.button == Button3) {
            // A second button pressed during a drag is ignored, so one press at a time is in
            // progress and only its release ends it.
            if (mHeldButton) break;
            mHeldButton = b.button;
            // X timestamps are milliseconds, passed on as seconds: 12500 becomes 12.5.
            mGraphics->OnMouseDown(x, y, MouseModFromX11(b.state, b.button), static_cast<double>(b.time) / 1000.0);
        }
        break;
    }
    case ButtonRelease: {
        const XButtonEvent& b = ev.xbutton;
        // Releases of any other button, including the wheel's, are dropped.
        if (b.button != mHeldButton) break;
        mHeldButton = 0;
        const float x = toDesign(b.x), y = toDesign(b.y);
        mMouseX = x;
        mMouseY = y;
        if (mGraphics) mGraphics->OnMouseUp(x, y, MouseModFromX11(b.state, b.button));
        break;
    }
    case MotionNotify: {
        const XMotionEvent& m = ev.xmotion;
        const float x = toDesign(m.x), y = toDesign(m.y);
        // Deltas are taken against the last stored position, which presses, releases and key
        // events also update.
        const float dX = x - mMouseX, dY = y - mMouseY;
        mMouseX = x;
        mMouseY = y;
        if (!mGraphics) break;
        // While a button is held the motion is a drag, with modifiers naming that button;
        // otherwise it is a hover with no button.
        if (mHeldButton)
            mGraphics->OnMouseDrag(x, y, dX, dY, MouseModFromX11(m.state, mHeldButton));
        else
            mGraphics->OnMouseOver(x, y, MouseModFromX11(m.state, 0));
        break;
    }
    case LeaveNotify:
        // During a press the implicit grab keeps events coming while the pointer is outside, so no
        // OnMouseOut is sent then.
        if (mGraphics && !mHeldButton) mGraphics->OnMouseOut();
        break;
    case KeyPress: {
        XKeyEvent& k = ev.xkey;
        KeySym sym = NoSymbol;
        char text[16];
        // Only the keysym is used; the character comes from keysymToUtf32, not from the text
        // buffer.
        XLookupString(&k, text, sizeof text, &sym, nullptr);
        // Key events carry the pointer position, which is passed on to OnKeyDown.
        mMouseX = toDesign(k.x);
        mMouseY = toDesign(k.y);
        const IKeyPress key = KeyPressFromX11(sym, keysymToUtf32(sym), k.state);
        // Keys with neither a known VK nor a character, such as modifiers, are not sent.
        if (key.VK == kVK_NONE && key.utf32 == 0) break;
        // When the hook is set it takes every key and OnKeyDown is not called; its return value is
        // not used here.
        if (mKeyFunc)
            mKeyFunc(key);
        else if (mGraphics)
            mGraphics->OnKeyDown(mMouseX, mMouseY, key);
        break;
    }
    default: break;
    }
}

// Clamping keeps the visible part of a rectangle that is partly outside: x -3 with w 10 on a
// 100-wide surface copies 7 columns, starting at column 0.
void X11Window::copyToScreen(int x, int y, int w, int h) {
    const int sw = mBackend->SurfaceWidth(), sh = mBackend->SurfaceHeight();
    const int x0 = std::clamp(x, 0, sw), y0 = std::clamp(y, 0, sh);
    const int x1 = std::clamp(x + w, 0, sw), y1 = std::clamp(y + h, 0, sh);
    if (!mDisplay || x1 <= x0 || y1 <= y0 || !mBackend->Data()) return;
    const int screen = DefaultScreen(mDisplay);
    // Premultiplied ARGB32 in native order is what a 24-bit TrueColor
    // visual reads from a 32-bit-per-pixel ZPixmap; the image points into
    // the renderer's own pixels and is never freed through Xlib.
    XImage* img = XCreateImage(mDisplay, DefaultVisual(mDisplay, screen), static_cast<unsigned>(DefaultDepth(mDisplay, screen)),
                               ZPixmap, 0, const_cast<char*>(reinterpret_cast<const char*>(mBackend->Data())),
                               static_cast<unsigned>(sw), static_cast<unsigned>(sh), 32, mBackend->Stride());
    if (!img) return;
    // Source and destination offsets are equal because the image is the whole surface laid over
    // the window at its origin.
    XPutImage(mDisplay, mWindow, static_cast<GC>(mGC), img, x0, y0, x0, y0, static_cast<unsigned>(x1 - x0),
              static_cast<unsigned>(y1 - y0));
    img->data = nullptr;
    XDestroyImage(img);
}

// The area from OnFrame is in design units; an empty one means nothing is copied or flushed.
void X11Window::Frame() {
    if (!mDisplay || !mGraphics) return;
    const IRECT area = mGraphics->OnFrame();
    if (area.Empty()) return;
    const float s = mGraphics->GetTotalScale();
    // Antialiased edges reach one pixel beyond the rounded rectangle.
    const int x0 = static_cast<int>(std::floor(area.L * s)) - 1;
    const int y0 = static_cast<int>(std::floor(area.T * s)) - 1;
    const int x1 = static_cast<int>(std::ceil(area.R * s)) + 1;
    const int y1 = static_cast<int>(std::ceil(area.B * s)) + 1;
    copyToScreen(x0, y0, x1 - x0, y1 - y0);
    // Sends the copy without waiting for the server to finish it.
    XFlush(mDisplay);
}

// Equal sizes after clamping return early, so a repeated size causes no redraw. While closed, the
// surface and sizes still change; only the server resize is skipped.
void X11Window::SetSize(int width, int height) {
    width = std::max(width, 1);
    height = std::max(height, 1);
    if (width == mWidth && height == mHeight) return;
    mWidth = width;
    mHeight = height;
    mBackend->SetSurfaceSize(width, height);
    // So that the next Frame repaints the whole surface at its new size.
    if (mGraphics) mGraphics->SetAllControlsDirty();
    if (!mDisplay) return;
    XResizeWindow(mDisplay, mWindow, static_cast<unsigned>(width), static_cast<unsigned>(height));
    XSync(mDisplay, False);
}

// A repeat of the current state is a no-op; mCursorHidden records which cursor is defined.
void X11Window::HideCursor(bool hide) {
    if (!mDisplay || hide == mCursorHidden) return;
    mCursorHidden = hide;
    if (hide)
        XDefineCursor(mDisplay, mWindow, mBlankCursor);
    else
        XUndefineCursor(mDisplay, mWindow);
    XFlush(mDisplay);
}

void X11Window::SetKeyboardFocus(bool focus) {
    if (!mDisplay || focus == mHasFocus) return;
    mHasFocus = focus;
    if (focus) {
        Window before = None;
        XGetInputFocus(mDisplay, &before, &mFocusRevertBefore);
        mFocusBefore = before;
        // RevertToParent hands the focus to the parent if this window stops being viewable.
        XSetInputFocus(mDisplay, mWindow, RevertToParent, CurrentTime);
    } else {
        // Give the keyboard back. An X error here would end the host (Xlib's
        // default handler exits), and focusing a window that is gone or not
        // shown is one: the window that had the keyboard may be gone, so the
        // host's parent takes it while it is shown, else the pointer's window.
        Window now = None;
        int revert = 0;
        XGetInputFocus(mDisplay, &now, &revert);
        // Focus is moved only while this window still holds it, so focus the user has already
        // moved elsewhere is left alone.
        if (now == mWindow) {
            XWindowAttributes pa{};
            // None and PointerRoot are 0 and 1 in X, so a larger value means a real window held
            // the focus before. The short-circuit skips the attribute query otherwise.
            const bool parentShown = mFocusBefore > PointerRoot &&
                                     XGetWindowAttributes(mDisplay, static_cast<Window>(mParent), &pa) &&
                                     pa.map_state == IsViewable;
            XSetInputFocus(mDisplay, parentShown ? static_cast<Window>(mParent) : PointerRoot, RevertToParent,
                           CurrentTime);
        }
    }
    XFlush(mDisplay);
}

void X11Window::ReleasePointer() {
    if (!mDisplay) return;
    // Releases the grab X took at the press. Clearing mHeldButton makes handleEvent drop that
    // button's later release, so no OnMouseUp follows.
    XUngrabPointer(mDisplay, CurrentTime);
    XFlush(mDisplay);
    mHeldButton = 0;
}

} // namespace iplug::igraphics
