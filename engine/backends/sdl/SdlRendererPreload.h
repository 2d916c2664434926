#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace engine {

// Opens the GL driver's libraries on a worker while the program does its
// other start-up work, so that the GL renderer's creation finds them loaded.
// With Mesa the driver links libLLVM, whose relocation and page faults are
// most of the renderer's creation; here they overlap with whatever the main
// thread waits for (the X server, the disk), and deep binding lets the
// driver's libraries find each other before the program's hundred (less
// loader work even on one core).
//
// Harmless where the libraries are not used (another renderer, another GL
// vendor, no GL at all): finish() drops the worker's references, so what the
// renderer did not open itself is unloaded again.
class GlDriverPreload {
public:
    using Getenv = std::function<const char*(const char*)>;

    GlDriverPreload() = default;
    GlDriverPreload(const GlDriverPreload&) = delete;
    GlDriverPreload& operator=(const GlDriverPreload&) = delete;
    // Calls finish().
    ~GlDriverPreload();

    // Whether the window host's renderer will open the X11 GL libraries: not
    // with the software renderer, another video or render driver, a GL
    // library of the user's choice, without a display, or with
    // VELMONT_GL_PRELOAD=0.
    static bool wanted(bool softwareRendering, const Getenv& getenv);
    static bool wanted(bool softwareRendering);

    // What SDL's X11 GL renderer opens on Mesa, in order: the GL library,
    // Mesa's GLX vendor library, the DRI driver (all of Mesa's drivers are
    // one file under several names, so one of them is all of them).
    static std::vector<std::string> defaultLibraries();
    // A name that starts with this is in the DRI driver folder: the first of
    // LIBGL_DRIVERS_PATH, else "dri" beside the library opened before it.
    static constexpr const char* kDriverFolder = "dri/";

    // Starts the worker, which opens `libraries` in order and stops at the
    // first that fails (nothing when no thread can start). Once per object.
    void start(std::vector<std::string> libraries = defaultLibraries(), Getenv getenv = {});
    // Waits for the worker and closes what it opened (the renderer's own
    // references keep what it uses). Call once the renderer exists.
    void finish();
    // Waits for the worker, keeping what it opened.
    void waitUntilOpened();

    // After finish(): the libraries the worker opened, and its time.
    const std::vector<std::string>& opened() const { return openedNames_; }
    std::chrono::microseconds elapsed() const { return elapsed_; }

private:
    void run(const std::vector<std::string>& libraries, const Getenv& getenv);

    std::thread worker_;
    std::vector<void*> handles_;
    std::vector<std::string> openedNames_;
    std::chrono::microseconds elapsed_{0};
};

} // namespace engine
