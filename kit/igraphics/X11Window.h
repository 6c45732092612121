// The editor's own X window inside the host's parent window: it turns X
// events into the drawing context's mouse and key calls (in design units),
// owns the Cairo image the editor is drawn into, and copies the repainted
// part of that image to the screen after each frame.
//
// Main thread only. The window opens its own connection to the X server;
// whoever owns it puts ConnectionFd() on the host's run loop and calls
// ProcessEvents() when it is readable and Frame() at the frame rate.
#pragma once

#include <functional>
#include <memory>

#include "IGraphicsStructs.h"

typedef struct _XDisplay Display;

namespace iplug::igraphics {

class CairoBackend;
class IGraphics;

class X11Window {
public:
    X11Window();
    ~X11Window();
    X11Window(const X11Window&) = delete;
    X11Window& operator=(const X11Window&) = delete;

    // Creates the child window of width x height physical pixels in parent
    // (an XID) and maps it; false when the X server cannot be reached.
    bool Open(unsigned long parent, int width, int height);
    // Destroys the window and closes the connection; safe to call twice.
    void Close();
    bool IsOpen() const { return mDisplay != nullptr; }

    // The drawing context events go to and frames come from (not owned).
    void SetGraphics(IGraphics* graphics) { mGraphics = graphics; }
    // The image the editor draws into, as big as the window.
    CairoBackend& Backend() { return *mBackend; }

    // The descriptor of the X connection, or -1.
    int ConnectionFd() const;
    // Handles every event already queued; never waits for more.
    void ProcessEvents();
    // Draws what the drawing context has dirty and shows it.
    void Frame();
    // Resizes the window and its image (physical pixels); everything is
    // redrawn by the next frame.
    void SetSize(int width, int height);
    int Width() const { return mWidth; }
    int Height() const { return mHeight; }
    unsigned long WindowID() const { return mWindow; }
    Display* GetDisplay() const { return mDisplay; }

    // What controls ask of the window.
    void HideCursor(bool hide);
    void SetKeyboardFocus(bool focus);
    // Ends the implicit pointer grab of a press, so a menu of the host can
    // take the pointer.
    void ReleasePointer();
    // The last pointer position over the window, in design units.
    float MouseX() const { return mMouseX; }
    float MouseY() const { return mMouseY; }

    // Key presses of the window go through this hook (so that the view can
    // tell them from the same keystroke forwarded by the host); true when
    // the editor used the key.
    std::function<bool(const IKeyPress& key)> mKeyFunc;

private:
    void handleEvent(void* event);
    void copyToScreen(int x, int y, int w, int h);
    float toDesign(int physical) const;

    std::unique_ptr<CairoBackend> mBackend;
    IGraphics* mGraphics = nullptr;
    Display* mDisplay = nullptr;
    unsigned long mWindow = 0;
    unsigned long mParent = 0;
    unsigned long mBlankCursor = 0;
    unsigned long mFocusBefore = 0;
    int mFocusRevertBefore = 0;
    void* mGC = nullptr;
    int mWidth = 0, mHeight = 0;
    float mMouseX = 0, mMouseY = 0;
    bool mCursorHidden = false;
    bool mHasFocus = false;
    unsigned int mHeldButton = 0;
};

// The editor's key for an X keysym and the character it produced (UTF-32,
// 0 for none); modifiers from the X state mask.
IKeyPress KeyPressFromX11(unsigned long keysym, char32_t utf32, unsigned int state);
// IMouseMod from an X state mask and the button of the event (0 for none).
IMouseMod MouseModFromX11(unsigned int state, unsigned int button);

} // namespace iplug::igraphics
