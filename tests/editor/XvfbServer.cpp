/*
 * Starts Xvfb as a child process, learns the display number it chose through a pipe passed with
 * -displayfd, points DISPLAY at it and checks that a connection opens. stop terminates and reaps
 * that child. Every failure after the fork calls stop, so no server is left running.
 */
#include "XvfbServer.h"

#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace editortest {

namespace {
// How long Xvfb may take to come up on a busy machine.
constexpr int kStartMs = 20000;
} // namespace

bool XvfbServer::start(int width, int height, std::string& error) {
    int fds[2];
    if (pipe(fds) != 0) {
        error = "pipe failed";
        return false;
    }
    // For the environment's start(2400, 1600) this gives "2400x1600x24".
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    const std::string fdArg = std::to_string(fds[1]);
    pid = fork();
    if (pid < 0) {
        error = "fork failed";
        return false;
    }
    // In the child: keep only the write end, send output to /dev/null and exec. _exit(127) runs
    // only if exec fails, and skips the parent's exit handlers.
    if (pid == 0) {
        close(fds[0]);
        const int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, 1);
            dup2(devnull, 2);
        }
        execlp("Xvfb", "Xvfb", "-displayfd", fdArg.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
               "-noreset", static_cast<char*>(nullptr));
        _exit(127);
    }
    // The parent closes its write end, so a read returns 0 if Xvfb dies without writing.
    close(fds[1]);
    // Xvfb writes the display number it took, then a newline, once it listens.
    std::string number;
    pollfd p{fds[0], POLLIN, 0};
    while (number.find('\n') == std::string::npos) {
        // The timeout bounds each wait, not the whole start.
        if (poll(&p, 1, kStartMs) <= 0) break;
        char buf[16];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (number.empty() || number.find('\n') == std::string::npos) {
        error = "Xvfb did not start (is the xvfb package installed?)";
        stop();
        return false;
    }
    // For example "99\n" becomes ":99".
    name = ":" + number.substr(0, number.find('\n'));
    setenv("DISPLAY", name.c_str(), 1);
    Display* d = XOpenDisplay(name.c_str());
    if (!d) {
        error = "cannot connect to Xvfb on " + name;
        stop();
        return false;
    }
    XCloseDisplay(d);
    return true;
}

void XvfbServer::stop() {
    // A pid of -1 means never started or already stopped, so the destructor's call after stop does
    // nothing.
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    int status = 0;
    waitpid(pid, &status, 0);
    pid = -1;
}

} // namespace editortest
