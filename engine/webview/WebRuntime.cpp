#include "engine/webview/WebRuntime.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <thread>

#include "engine/core/Log.h"
#include "engine/core/PendingWork.h"
#include "engine/core/ProgramPath.h"
#include "engine/core/Sanitizers.h"
#include "engine/render/FontResolver.h"
#include "engine/webview/PrivateDisplay.h"

namespace engine {

namespace {

PrivateDisplay* displayToStop = nullptr;

void stopDisplayAtExit() {
    if (displayToStop) displayToStop->stop();
}

// Runs a program to its end or for at most `timeoutMs`; its error output
// lands in `output`. True when it ended with status 0 in time.
bool runBounded(std::vector<std::string> args, int timeoutMs, std::string* output) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) return false;
    std::vector<char*> argv;
    argv.reserve(args.size() + 1);
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const int devNull = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        if (devNull >= 0) ::close(devNull);
        return false;
    }
    if (pid == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (devNull >= 0) {
            ::dup2(devNull, 0);
            ::dup2(devNull, 1);
        }
        ::dup2(pipeFds[1], 2);
        ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC); // the app's files and sockets stay with it
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    if (devNull >= 0) ::close(devNull);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                          std::chrono::steady_clock::now());
        if (left.count() <= 0) break;
        pollfd p{pipeFds[0], POLLIN, 0};
        int r = ::poll(&p, 1, static_cast<int>(left.count()));
        if (r < 0 && errno == EINTR) continue;
        if (r <= 0) break;
        char buf[256];
        ssize_t n = ::read(pipeFds[0], buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break; // closed: the program ended
        if (output && output->size() < 2000) output->append(buf, static_cast<size_t>(n));
    }
    ::close(pipeFds[0]);
    int status = 0;
    for (;;) {
        pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
        if (r < 0) return false;
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            if (output) *output += " (no answer within " + std::to_string(timeoutMs) + " ms)";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

// The module's log goes to the program's.
class ModuleLog final : public webmodule::EngineHost {
public:
    void log(webmodule::LogLevel level, const std::string& text) override {
        switch (level) {
        case webmodule::LogLevel::Info: logInfo(text); break;
        case webmodule::LogLevel::Warning: logWarning(text); break;
        case webmodule::LogLevel::Error: logError(text); break;
        }
    }
};

std::string firstLine(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    if (auto nl = text.find('\n'); nl != std::string::npos) text.resize(nl);
    return text;
}

} // namespace

// GTK, GLib, fontconfig and the browser's libraries keep allocations of
// their own until the process ends (GTK cannot be shut down). A program that
// shows a page gets them left out of its leak check (sanitizer builds only;
// weak, so a program's own list takes precedence). The runtime looks the
// hook up by this reserved name.
// NOLINTNEXTLINE(bugprone-reserved-identifier)
extern "C" __attribute__((weak)) const char* __lsan_default_suppressions() {
    return "leak:libjavascriptcoregtk-4.1.so\n"
           "leak:libwebkit2gtk-4.1.so\n"
           "leak:libgtk-3.so\n"
           "leak:libgdk-3.so\n"
           "leak:libglib-2.0.so\n"
           "leak:libgobject-2.0.so\n"
           "leak:libgio-2.0.so\n"
           "leak:libpango\n"
           "leak:libcairo\n"
           "leak:libharfbuzz.so\n"
           "leak:libfontconfig.so\n"
           "leak:libatk\n"
           "leak:libX11.so\n"
           "leak:libxkbcommon.so\n"
           "leak:libsoup-3.0.so\n"
           "leak:libepoxy.so\n"
           "leak:libgdk_pixbuf\n"
           "leak:libgstreamer\n";
}

WebRuntime& WebRuntime::instance() {
    // GTK cannot be shut down and started again, so the runtime stays to the
    // end of the process (its private display is ended at exit).
    static WebRuntime* runtime = new WebRuntime();
    return *runtime;
}

WebRuntime::WebRuntime() {
    available_ = start();
    if (!available_) logError("web view unavailable: " + error_);
}

std::string WebRuntime::privateDisplayName() const {
    return display_ ? display_->name() : std::string();
}

pid_t WebRuntime::privateDisplayPid() const {
    return display_ ? display_->pid() : -1;
}

std::string WebRuntime::modulePath() {
    // The kernel's word for where this program is, never a search path or
    // the current folder: whoever starts the program cannot choose the code
    // it loads.
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec || !exe.is_absolute()) return {};
    return (exe.parent_path() / webmodule::kModuleFileName).string();
}

bool WebRuntime::loadModule() {
    const std::string path = modulePath();
    if (path.empty()) {
        error_ = "the browser engine module cannot be found: this program's own path is unknown";
        return false;
    }
    // Never closed: GTK cannot be shut down. Lazy: the browser's libraries
    // bind only the functions a page calls; the module's own are bound at
    // once (-z now), so a module its libraries cannot serve fails here, with
    // the reason. Deep binding: the browser's libraries find each other
    // first instead of after the program's hundred, which halves the time of
    // the open (the address sanitizer cannot follow it, so not there).
    const int mode = RTLD_LAZY | RTLD_LOCAL | (kAddressSanitizerBuild ? 0 : RTLD_DEEPBIND);
    const auto opening = std::chrono::steady_clock::now();
    void* module = ::dlopen(path.c_str(), mode);
    log(LogLevel::Debug, "web view: module " + path + " opened in " +
                             std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                std::chrono::steady_clock::now() - opening)
                                                .count()) +
                             " ms");
    if (!module) {
        const char* why = ::dlerror();
        error_ =
            "the browser engine module " + path + " cannot be opened (" + (why ? why : "unknown error") + ")";
        return false;
    }
    auto version = reinterpret_cast<VelmontWebviewInterfaceFn>(::dlsym(module, webmodule::kVersionSymbol));
    auto create = reinterpret_cast<VelmontWebviewCreateFn>(::dlsym(module, webmodule::kCreateSymbol));
    if (!version || !create) {
        error_ = "the browser engine module " + path + " is not a web view module (no " +
                 webmodule::kVersionSymbol + " or " + webmodule::kCreateSymbol + ")";
        return false;
    }
    if (const int found = version(); found != webmodule::kWebEngineInterface) {
        error_ = "the browser engine module " + path + " is stale: interface " + std::to_string(found) +
                 ", this program needs " + std::to_string(webmodule::kWebEngineInterface) +
                 " (build the program and the module together)";
        return false;
    }
    static ModuleLog moduleLog;
    engine_ = create(&moduleLog);
    if (!engine_) {
        error_ = "the browser engine module " + path + " did not start";
        return false;
    }
    return true;
}

bool WebRuntime::prepareSandbox() {
    // The page's processes run in bubblewrap's sandbox. A machine where it
    // cannot start (a container without user namespaces) gets no pages,
    // unless its owner switches the sandbox off knowingly.
    const char* setting = std::getenv("VELMONT_WEBVIEW_SANDBOX");
    if (setting && std::strcmp(setting, "off") == 0) {
        logWarning("web view: the browser sandbox is off (VELMONT_WEBVIEW_SANDBOX=off)");
        sandboxed_ = false;
        return true;
    }
    const std::string bwrap = findProgram("bwrap").value_or("");
    if (bwrap.empty()) {
        error_ = "the browser sandbox cannot start: bubblewrap (bwrap) is not installed "
                 "(VELMONT_WEBVIEW_SANDBOX=off runs pages without it)";
        return false;
    }
    std::string output;
    std::string trueProgram = findProgram("true").value_or("");
    if (trueProgram.empty()) trueProgram = "/bin/true";
    if (!runBounded({bwrap, "--ro-bind", "/", "/", "--proc", "/proc", "--dev", "/dev", "--unshare-all",
                     "--die-with-parent", trueProgram},
                    5000, &output)) {
        error_ = "the browser sandbox cannot start here (bubblewrap: " + firstLine(output) +
                 "); VELMONT_WEBVIEW_SANDBOX=off runs pages without it";
        return false;
    }
    // With a session bus the sandbox reaches it through a filtering proxy.
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (bus && *bus && !findProgram("xdg-dbus-proxy")) {
        error_ = "the browser sandbox cannot reach the session bus: xdg-dbus-proxy is not installed";
        return false;
    }
    sandboxed_ = true;
    return true;
}

bool WebRuntime::start() {
    // First: without the module there is nothing to start a display for.
    if (!loadModule()) return false;
    const char* x11 = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!x11 || !*x11) && (!wayland || !*wayland)) {
        display_ = std::make_unique<PrivateDisplay>();
        std::string why;
        if (!display_->start(5000, &why)) {
            error_ = "no display for the browser engine: " + why;
            display_.reset();
            return false;
        }
        displayToStop = display_.get();
        // Registered before GTK starts, so it runs after GTK's own exit handlers.
        std::atexit(stopDisplayAtExit);
        ::setenv("DISPLAY", display_->name().c_str(), 1);
        ::setenv("XAUTHORITY", display_->authorityFile().c_str(), 1);
        ::setenv("GDK_BACKEND", "x11", 1);
        logInfo("web view: private display " + display_->name());
    }
    // No accessibility bus and no settings daemon: neither is needed to show
    // a page, and without a session bus reaching for them only logs noise.
    ::setenv("NO_AT_BRIDGE", "1", 0);
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (!bus || !*bus) ::setenv("GSETTINGS_BACKEND", "memory", 0);

    if (!prepareSandbox()) return false;
    FontResolver::shareFontconfigWithToolkit();
    if (!engine_->start(sandboxed_, &error_)) return false;
    PendingWork::addPump([engine = engine_] { engine->pump(); });
    return true;
}

std::unique_ptr<webmodule::Page> WebRuntime::createPage(webmodule::PageHost& host) {
    if (!available_) return nullptr;
    return engine_->createPage(host);
}

} // namespace engine
