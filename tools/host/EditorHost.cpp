/*
 * Hosts a plug-in's editor view in its own top-level X window and acts as both the view's frame
 * and its Linux run loop. open() creates the view, sizes a parent window to match it, attaches the
 * view and watches the view's child window with XDamage. turn() is the single loop step behind
 * run() and runUntil(). It waits in select() on the registered descriptors until the earliest
 * timer or the deadline, calls ready handlers and due timers, then drains the X connection and
 * counts damage reports as draws. Each handler holds an extra reference from registration until it
 * is unregistered or close() runs. grab() and Image::writePNG() turn the view's window into a PNG.
 */
#include "EditorHost.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <cairo/cairo.h>
#include <sys/select.h>

#include <algorithm>
#include <cstring>

namespace zvhost {

// Fails when the image is empty. Image pixels are packed rows of width*4 bytes, while the cairo
// surface's stride may be larger, so rows are copied one at a time. ARGB32 has the same 0xAARRGGBB
// word layout, and because alpha is always 255 the premultiplied format needs no conversion.
bool Image::writePNG(const std::string& path) const {
    if (width <= 0 || height <= 0) return false;
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    // cairo needs a flush before its data is written directly and mark_dirty afterwards, or it may
    // ignore the new pixels.
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < height; ++y)
        std::memcpy(data + static_cast<size_t>(y) * static_cast<size_t>(stride), &pixels[static_cast<size_t>(y) * static_cast<size_t>(width)],
                    static_cast<size_t>(width) * 4);
    cairo_surface_mark_dirty(s);
    const bool ok = cairo_surface_write_to_png(s, path.c_str()) == CAIRO_STATUS_SUCCESS;
    // The surface is destroyed whether or not the write succeeded.
    cairo_surface_destroy(s);
    return ok;
}

// display stays null when no X server can be reached. open() checks this and connected() reports
// it.
EditorHost::EditorHost() { display = XOpenDisplay(nullptr); }

EditorHost::~EditorHost() {
    // close() runs first because it still needs the display to destroy the damage object and the
    // window.
    close();
    if (display) XCloseDisplay(display);
}

// Reference counting is a no-op here (addRef and release return 1), so nothing is counted when a
// pointer is handed out. Both FUnknown and IPlugFrame resolve to the IPlugFrame base.
sb::tresult EditorHost::queryInterface(const char* iid, void** obj) {
    if (!obj) return sb::kInvalidArgument;
    if (sb::FUnknown::iid.matches(iid) || sb::IPlugFrame::iid.matches(iid)) {
        *obj = static_cast<sb::IPlugFrame*>(this);
        return sb::kResultOk;
    }
    // The run loop is offered on the frame, as DAWs do.
    if (sb::Linux::IRunLoop::iid.matches(iid)) {
        *obj = static_cast<sb::Linux::IRunLoop*>(this);
        return sb::kResultOk;
    }
    *obj = nullptr;
    return sb::kNoInterface;
}

// If a step fails after createView, plugView stays set and close() or the destructor releases it
// later. The content scale is applied before the size is read.
bool EditorHost::open(vst::IEditController* controller, std::string& error, float contentScale) {
    if (!display) {
        error = "no X server (DISPLAY)";
        return false;
    }
    if (!controller) {
        error = "no controller";
        return false;
    }
    plugView = controller->createView("editor");
    if (!plugView) {
        error = "createView(\"editor\") returned null";
        return false;
    }
    if (plugView->isPlatformTypeSupported(sb::kPlatformTypeX11EmbedWindowID) != sb::kResultTrue) {
        error = "the view does not support X11EmbedWindowID";
        return false;
    }
    if (contentScale > 0) {
        void* p = nullptr;
        if (plugView->queryInterface(sb::IPlugViewContentScaleSupport::iid.toTUID(), &p) != sb::kResultOk || !p) {
            error = "the view has no IPlugViewContentScaleSupport";
            return false;
        }
        auto* scale = static_cast<sb::IPlugViewContentScaleSupport*>(p);
        scale->setContentScaleFactor(contentScale);
        scale->release();
    }
    // The frame is set before getSize and attached() so the view can already reach resizeView and,
    // through queryInterface, the run loop.
    plugView->setFrame(this);
    sb::ViewRect r;
    if (plugView->getSize(&r) != sb::kResultTrue || r.getWidth() <= 0 || r.getHeight() <= 0) {
        error = "getSize failed";
        return false;
    }
    parentW = r.getWidth();
    parentH = r.getHeight();
    const int screen = DefaultScreen(display);
    XSetWindowAttributes attrs{};
    attrs.background_pixel = BlackPixel(display, screen);
    // Only structure events are asked for on the parent. The draw reports come from the damage
    // object on the child.
    attrs.event_mask = StructureNotifyMask;
    parent = XCreateWindow(display, RootWindow(display, screen), 0, 0, static_cast<unsigned>(parentW),
                           static_cast<unsigned>(parentH), 0, CopyFromParent, InputOutput, CopyFromParent,
                           CWBackPixel | CWEventMask, &attrs);
    XStoreName(display, parent, "Zarvelo editor (ZvHost)");
    XMapWindow(display, parent);
    // The sync makes sure the server has created and mapped the window before its id is passed to
    // the view.
    XSync(display, False);
    if (plugView->attached(reinterpret_cast<void*>(parent), sb::kPlatformTypeX11EmbedWindowID) != sb::kResultTrue) {
        error = "attached failed";
        return false;
    }
    XSync(display, False);
    int errorBase = 0;
    // The child window is looked up only after another sync. Without the Damage extension or a
    // child, draws stays 0. The query also fills in damageEventBase, which turn() uses to
    // recognise the reports.
    if (const Window child = childWindow(); child && XDamageQueryExtension(display, &damageEventBase, &errorBase))
        damage = XDamageCreate(display, child, XDamageReportNonEmpty);
    // Setting lastDraw here means msSinceLastDraw counts from open() until the first damage report
    // arrives.
    lastDraw = Clock::now();
    XSync(display, False);
    return true;
}

void EditorHost::close() {
    // Before the view's window goes, which would take the damage with it.
    if (damage) {
        XDamageDestroy(display, damage);
        XSync(display, False);
        damage = 0;
    }
    if (plugView) {
        // removed() is called only when a parent window was created, because the view can only
        // have been attached to one.
        if (parent) plugView->removed();
        plugView->setFrame(nullptr);
        plugView->release();
        plugView = nullptr;
    }
    if (parent && display) {
        XDestroyWindow(display, parent);
        XSync(display, False);
    }
    // parent is reset even when there is no display, so a second close() does nothing with the
    // window.
    parent = 0;
    // A view that forgot to unregister leaves its handlers here; they are
    // dropped with the references the loop holds.
    for (Fd& f : fds) f.handler->release();
    for (Timer& t : timers) t.handler->release();
    fds.clear();
    timers.clear();
}

// Records the new size and syncs, so the window has been resized on the server before the view's
// onSize runs.
void EditorHost::resizeParent(int w, int h) {
    parentW = w;
    parentH = h;
    XResizeWindow(display, parent, static_cast<unsigned>(w), static_cast<unsigned>(h));
    XSync(display, False);
}

// Every request is recorded, including those that are turned down. A call made while a resize is
// in progress, for example from inside onSize, returns kResultFalse. A request for the current
// size succeeds without calling onSize. The rect passed to onSize always starts at 0,0.
sb::tresult EditorHost::resizeView(sb::IPlugView* view, sb::ViewRect* newSize) {
    if (!view || view != plugView || !newSize) return sb::kInvalidArgument;
    resizeRequests.push_back(*newSize);
    if (resizing) return sb::kResultFalse;
    sb::ViewRect now;
    view->getSize(&now);
    if (now.getWidth() == newSize->getWidth() && now.getHeight() == newSize->getHeight()) return sb::kResultTrue;
    resizing = true;
    resizeParent(newSize->getWidth(), newSize->getHeight());
    sb::ViewRect r{0, 0, newSize->getWidth(), newSize->getHeight()};
    view->onSize(&r);
    ++onSizeCalls;
    resizing = false;
    return sb::kResultTrue;
}

sb::tresult EditorHost::registerEventHandler(sb::Linux::IEventHandler* handler, sb::Linux::FileDescriptor fd) {
    if (!handler || fd < 0) return sb::kInvalidArgument;
    // A descriptor can be registered only once. One handler may still hold several descriptors,
    // and then each one needs its own unregister call, since only the first match is removed.
    for (const Fd& f : fds)
        if (f.fd == fd) return sb::kInvalidArgument;
    handler->addRef();
    fds.push_back({handler, fd});
    return sb::kResultOk;
}

sb::tresult EditorHost::unregisterEventHandler(sb::Linux::IEventHandler* handler) {
    for (auto it = fds.begin(); it != fds.end(); ++it)
        if (it->handler == handler) {
            fds.erase(it);
            handler->release();
            return sb::kResultOk;
        }
    return sb::kInvalidArgument;
}

sb::tresult EditorHost::registerTimer(sb::Linux::ITimerHandler* handler, sb::Linux::TimerInterval ms) {
    // An interval of 0 is turned down. The first call comes one interval after registration on the
    // steady clock.
    if (!handler || ms == 0) return sb::kInvalidArgument;
    handler->addRef();
    const Clock::duration interval = std::chrono::milliseconds(ms);
    timers.push_back({handler, interval, Clock::now() + interval});
    return sb::kResultOk;
}

sb::tresult EditorHost::unregisterTimer(sb::Linux::ITimerHandler* handler) {
    for (auto it = timers.begin(); it != timers.end(); ++it)
        if (it->handler == handler) {
            timers.erase(it);
            handler->release();
            return sb::kResultOk;
        }
    return sb::kInvalidArgument;
}

void EditorHost::turn(Clock::time_point until) {
    Clock::time_point wake = until;
    // The wait ends at the earliest of the deadline and every timer's due time.
    for (const Timer& t : timers) wake = std::min(wake, t.due);
    fd_set readable;
    FD_ZERO(&readable);
    // With no descriptors, maxFd stays -1 and select gets nfds 0, so it simply sleeps for the
    // timeout.
    int maxFd = -1;
    for (const Fd& f : fds) {
        FD_SET(f.fd, &readable);
        maxFd = std::max(maxFd, f.fd);
    }
    // Clamped at zero so that an overdue timer makes select poll instead of being given a negative
    // timeout.
    const auto wait = std::max(Clock::duration::zero(), wake - Clock::now());
    const auto us = std::chrono::duration_cast<std::chrono::microseconds>(wait).count();
    timeval tv{static_cast<time_t>(us / 1000000), static_cast<suseconds_t>(us % 1000000)};
    const int n = select(maxFd + 1, &readable, nullptr, nullptr, &tv);
    // If select returns 0 or an error, the descriptor handlers are skipped and the step goes
    // straight on to the timers.
    if (n > 0) {
        // Handlers are called from a copy: a callback may (un)register.
        const std::vector<Fd> ready = fds;
        for (const Fd& f : ready) {
            if (!FD_ISSET(f.fd, &readable)) continue;
            // A handler that an earlier callback in this turn unregistered is skipped. The addRef
            // and release around the call keep it alive if it unregisters itself.
            const bool still = std::any_of(fds.begin(), fds.end(), [&](const Fd& g) { return g.handler == f.handler; });
            if (!still) continue;
            f.handler->addRef();
            f.handler->onFDIsSet(f.fd);
            f.handler->release();
        }
    }
    const Clock::time_point now = Clock::now();
    // Due handlers are collected before any is called, so a timer registered inside a callback
    // cannot fire in this turn, and changes to the list do not disturb the loop over it.
    std::vector<sb::Linux::ITimerHandler*> due;
    for (Timer& t : timers)
        if (t.due <= now) {
            due.push_back(t.handler);
            // A late loop does not fire a timer twice to catch up.
            t.due = std::max(t.due + t.interval, now);
        }
    for (sb::Linux::ITimerHandler* h : due) {
        const bool still = std::any_of(timers.begin(), timers.end(), [&](const Timer& t) { return t.handler == h; });
        if (!still) continue;
        h->addRef();
        h->onTimer();
        h->release();
    }
    // The host's own connection: only the damage reports matter.
    while (display && XPending(display) > 0) {
        XEvent ev;
        XNextEvent(display, &ev);
        // Every other event is thrown away. Subtracting all damage empties the region, so with
        // XDamageReportNonEmpty the next draw sends a new notify.
        if (damage && ev.type == damageEventBase + XDamageNotify) {
            ++draws;
            lastDraw = Clock::now();
            XDamageSubtract(display, damage, None, None);
        }
    }
}

void EditorHost::run(double ms) {
    // Each turn waits at most until the deadline, so the loop stops shortly after it.
    const Clock::time_point until = Clock::now() + std::chrono::microseconds(static_cast<int64_t>(ms * 1000));
    while (Clock::now() < until) turn(until);
}

bool EditorHost::runUntil(const std::function<bool()>& done, double ms) {
    const Clock::time_point until = Clock::now() + std::chrono::microseconds(static_cast<int64_t>(ms * 1000));
    while (!done()) {
        if (Clock::now() >= until) return false;
        // done() is checked after every turn, and a turn never waits longer than 10 ms. The result
        // is false when the time runs out before done() becomes true.
        turn(std::min(until, Clock::now() + std::chrono::milliseconds(10)));
    }
    return true;
}

double EditorHost::msSinceLastDraw() const {
    return std::chrono::duration<double, std::milli>(Clock::now() - lastDraw).count();
}

// Only the first child counts. The result is 0 when there is no parent, no child or the query
// fails, and the children list is freed.
unsigned long EditorHost::childWindow() const {
    if (!display || !parent) return 0;
    Window root = 0, par = 0;
    Window* children = nullptr;
    unsigned int n = 0;
    if (!XQueryTree(display, parent, &root, &par, &children, &n)) return 0;
    const unsigned long child = n > 0 ? children[0] : 0;
    if (children) XFree(children);
    return child;
}

bool EditorHost::grab(Image& out) const {
    const Window child = childWindow();
    if (!child) return false;
    XWindowAttributes wa;
    // The image is read at the child's current size on the server, which can differ from parentW
    // and parentH.
    if (!XGetWindowAttributes(display, child, &wa) || wa.width <= 0 || wa.height <= 0) return false;
    XImage* img = XGetImage(display, child, 0, 0, static_cast<unsigned>(wa.width), static_cast<unsigned>(wa.height),
                            AllPlanes, ZPixmap);
    if (!img) return false;
    out.width = wa.width;
    out.height = wa.height;
    out.pixels.resize(static_cast<size_t>(wa.width) * static_cast<size_t>(wa.height));
    // When the server's pixels are 32-bit little-endian with red, green and blue masks in 0xRRGGBB
    // order, the row words are used as they are. Otherwise each pixel is read with XGetPixel,
    // which is slower.
    const bool direct = img->bits_per_pixel == 32 && img->red_mask == 0xFF0000 && img->green_mask == 0xFF00 &&
                        img->blue_mask == 0xFF && img->byte_order == LSBFirst;
    for (int y = 0; y < wa.height; ++y) {
        uint32_t* dst = &out.pixels[static_cast<size_t>(y) * static_cast<size_t>(wa.width)];
        // bytes_per_line is the server image's row stride and can be larger than width*4.
        const auto* row = reinterpret_cast<const uint32_t*>(img->data + static_cast<size_t>(y) * static_cast<size_t>(img->bytes_per_line));
        for (int x = 0; x < wa.width; ++x)
            dst[x] = 0xFF000000u | ((direct ? row[x] : static_cast<uint32_t>(XGetPixel(img, x, y))) & 0xFFFFFFu);
    }
    XDestroyImage(img);
    return true;
}

} // namespace zvhost
