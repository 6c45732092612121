// What a DAW gives a plug-in's editor on Linux: a top-level X window as the
// parent of the plug-in's view, a frame that resizes that window when the
// view asks, and a run loop in real time (select() on the registered
// descriptors, timers on the steady clock) that drives the view.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "vst3/controller.h"
#include "vst3/view.h"

typedef struct _XDisplay Display;

namespace zvhost {

namespace sb = Steinberg;
namespace vst = Steinberg::Vst;

// An image grabbed from the screen: 0xAARRGGBB per pixel (alpha 255).
struct Image {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
    uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)]; }
    bool writePNG(const std::string& path) const;
};

class EditorHost : public sb::IPlugFrame, public sb::Linux::IRunLoop {
public:
    // Opens its own connection to the X server named by DISPLAY.
    EditorHost();
    ~EditorHost();
    EditorHost(const EditorHost&) = delete;
    EditorHost& operator=(const EditorHost&) = delete;
    bool connected() const { return display != nullptr; }

    // createView("editor"), the content scale (when > 0) and the frame, then
    // a parent window of the view's size and attached(). False with error
    // set when any step fails.
    bool open(vst::IEditController* controller, std::string& error, float contentScale = 0);
    // removed(), setFrame(null) and the view released; the parent goes.
    void close();
    sb::IPlugView* view() const { return plugView; }

    // Runs the loop for ms milliseconds of real time.
    void run(double ms);
    // Runs the loop until done() is true or ms have passed; true when done.
    bool runUntil(const std::function<bool()>& done, double ms);

    // The view's own window: the first child of the parent, or 0.
    unsigned long childWindow() const;
    unsigned long parentWindow() const { return parent; }
    // The child window's picture as the X server holds it.
    bool grab(Image& out) const;
    // How many times the view drew to its window, and how long ago it last
    // did (the X server's damage reports on the view's window).
    int64_t drawCount() const { return draws; }
    double msSinceLastDraw() const;
    // The size the host last gave its window.
    int width() const { return parentW; }
    int height() const { return parentH; }

    // What the view asked for and what the host did.
    std::vector<sb::ViewRect> resizeRequests;
    int onSizeCalls = 0;
    Display* display = nullptr;

    // --- FUnknown: the host keeps these objects itself ---
    sb::tresult queryInterface(const char* iid, void** obj) override;
    sb::uint32 addRef() override { return 1; }
    sb::uint32 release() override { return 1; }
    // --- IPlugFrame ---
    sb::tresult resizeView(sb::IPlugView* view, sb::ViewRect* newSize) override;
    // --- Linux::IRunLoop ---
    sb::tresult registerEventHandler(sb::Linux::IEventHandler* handler, sb::Linux::FileDescriptor fd) override;
    sb::tresult unregisterEventHandler(sb::Linux::IEventHandler* handler) override;
    sb::tresult registerTimer(sb::Linux::ITimerHandler* handler, sb::Linux::TimerInterval ms) override;
    sb::tresult unregisterTimer(sb::Linux::ITimerHandler* handler) override;

    int handlerCount() const { return static_cast<int>(fds.size()); }
    int timerCount() const { return static_cast<int>(timers.size()); }

private:
    using Clock = std::chrono::steady_clock;
    struct Fd {
        sb::Linux::IEventHandler* handler;
        int fd;
    };
    struct Timer {
        sb::Linux::ITimerHandler* handler;
        Clock::duration interval;
        Clock::time_point due;
    };
    void turn(Clock::time_point until);
    void resizeParent(int w, int h);

    // The X server's damage reports on the view's window tell when it draws.
    unsigned long damage = 0;
    int damageEventBase = 0;
    int64_t draws = 0;
    Clock::time_point lastDraw;

    unsigned long parent = 0;
    int parentW = 0, parentH = 0;
    sb::IPlugView* plugView = nullptr;
    bool resizing = false;
    std::vector<Fd> fds;
    std::vector<Timer> timers;
};

} // namespace zvhost
