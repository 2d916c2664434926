#pragma once

// The boundary between the programs and the browser engine module
// (libvelmont-webview.so, built beside them and opened on the first web
// view). Only this header is shared: the module links WebKitGTK and nothing
// of the engine, the programs link the engine and nothing of WebKitGTK. Both
// sides are built from the same tree with the same compiler, so the classes
// below may use the standard library; any change to them bumps
// `kWebEngineInterface`, and a module of another version is refused.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace engine::webmodule {

inline constexpr int kWebEngineInterface = 1;

// The file the programs look for beside their executable.
inline constexpr const char* kModuleFileName = "libvelmont-webview.so";
// Entry points, C linkage: the version is asked first, so a stale module is
// refused before any class of it is touched.
inline constexpr const char* kVersionSymbol = "velmont_webview_interface";
inline constexpr const char* kCreateSymbol = "velmont_webview_create";

enum class LogLevel { Info, Warning, Error };

// What the program gives the module's engine.
class EngineHost {
public:
    virtual ~EngineHost() = default;
    virtual void log(LogLevel level, const std::string& text) = 0;
};

// Held while a page's work is under way (the headless host waits for it);
// released by resetting it.
using WorkHold = std::shared_ptr<void>;

// The program's side of one page: its node, reports and waits.
class PageHost {
public:
    virtual ~PageHost() = default;
    // The should-start hook and the scheme rule (traced). May run any code
    // of the game, which may drop the view: see `keepAlive`.
    virtual bool askToStart(const std::string& url) = 0;
    // A finish (ok) or failure report, delivered on the main task queue.
    virtual void report(bool ok, const std::string& url) = 0;
    virtual WorkHold holdWork(const std::string& what) = 0;
    // Keeps the view alive while the page acts on the engine's events;
    // empty when the view is going.
    virtual std::shared_ptr<void> keepAlive() = 0;
    // After the page acted on the engine's events (the node passes on its size).
    virtual void afterEvents() = 0;
};

// One browser page, drawn offscreen.
class Page {
public:
    virtual ~Page() = default;

    // Asks the host first; a refused or invalid address reports failure.
    virtual void loadURL(const std::string& url) = 0;
    // The base address is checked by the host. An empty page with an empty
    // base clears the picture until another page commits.
    virtual void loadHTML(const std::string& html, const std::string& baseUrl) = 0;
    // `quiet`: an error of the script is not logged.
    virtual void runScript(const std::string& script, bool quiet) = 0;
    // The address of the page shown now ("" before the first load).
    virtual std::string currentURL() const = 0;

    // Page pixels of the node's content box (already clamped).
    virtual void resize(int width, int height) = 0;
    // The size GTK has laid the page out at.
    virtual void allocatedSize(int& width, int& height) const = 0;
    // Takes a new picture when the page changed (or the refresh interval
    // passed): `target(w, h)` gives w * h contiguous premultiplied RGBA
    // words (R in the lowest byte), top row first. False when none was taken.
    virtual bool takePicture(const std::function<uint32_t*(int width, int height)>& target) = 0;

    // Input at page pixels; keys as the window host's key codes.
    virtual void focus() = 0;
    virtual void sendButton(double x, double y, int button, bool pressed) = 0;
    virtual void sendMotion(double x, double y, bool buttonDown) = 0;
    virtual void sendScroll(double x, double y, double dx, double dy) = 0;
    // True when the page takes the key (a printable one arrives as text).
    virtual bool sendKey(int keySym, bool pressed, unsigned modifiers) = 0;
};

// The browser engine of the process: GTK and one web context for every page.
class Engine {
public:
    virtual ~Engine() = default;
    // GTK on the display already chosen; false with `error` set.
    virtual bool start(bool sandboxed, std::string* error) = 0;
    // Runs the engine's pending events without blocking, then lets every page act on them.
    virtual void pump() = 0;
    virtual std::unique_ptr<Page> createPage(PageHost& host) = 0;
};

} // namespace engine::webmodule

extern "C" {
using VelmontWebviewInterfaceFn = int (*)();
using VelmontWebviewCreateFn = engine::webmodule::Engine* (*)(engine::webmodule::EngineHost* host);
}
