// An X server of the test's own: Xvfb on a display number it picks itself
// (reported through -displayfd), so tests never meet another X server and
// need none on the machine. DISPLAY points at it while it runs.
#pragma once

#include <sys/types.h>

#include <string>

namespace editortest {

class XvfbServer {
public:
    XvfbServer() = default;
    ~XvfbServer() { stop(); }
    XvfbServer(const XvfbServer&) = delete;
    XvfbServer& operator=(const XvfbServer&) = delete;

    // Starts Xvfb with one screen of width x height at 24 bits and waits
    // until it accepts connections; false with error set otherwise.
    bool start(int width, int height, std::string& error);
    void stop();
    const std::string& display() const { return name; }

private:
    pid_t pid = -1;
    std::string name;
};

} // namespace editortest
