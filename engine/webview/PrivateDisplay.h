#pragma once

#include <string>
#include <sys/types.h>

namespace engine {

// A virtual X display of this process alone (Xvfb on a free display number,
// reachable only with a random cookie, no TCP), for the browser engine on a
// machine without a screen. The server is ended with the object and, should
// the process die first, by the kernel (parent-death signal).
class PrivateDisplay {
public:
    PrivateDisplay() = default;
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    struct Options {
        std::string screen = "1024x768x24"; // WIDTHxHEIGHTxDEPTH
        // Pages are drawn by the CPU, and Mesa in the server only costs
        // memory; a window host on the display needs GLX for its renderer.
        bool glx = false;
    };

    // Starts the server and waits (at most `timeoutMs`) until it accepts
    // clients. False with `error` set when it cannot.
    bool start(int timeoutMs, std::string* error) { return start(timeoutMs, error, Options{}); }
    bool start(int timeoutMs, std::string* error, const Options& options);
    void stop();

    bool running() const { return pid_ > 0; }
    // ":N"
    const std::string& name() const { return name_; }
    // The cookie file clients use (XAUTHORITY).
    const std::string& authorityFile() const { return authFile_; }
    pid_t pid() const { return pid_; }

private:
    pid_t pid_ = -1;
    std::string name_;
    std::string dir_;
    std::string authFile_;
};

} // namespace engine
