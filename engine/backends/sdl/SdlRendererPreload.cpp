#include "engine/backends/sdl/SdlRendererPreload.h"

#include <dlfcn.h>
#include <link.h>

#include <cstdlib>
#include <string_view>
#include <system_error>
#include <utility>

#include "engine/core/Log.h"
#include "engine/core/Sanitizers.h"

namespace engine {

namespace {

bool isSet(const char* value) {
    return value && *value;
}

// The folder of a library the loader opened, with a slash.
std::string folderOf(void* handle) {
    link_map* map = nullptr;
    if (!handle || dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || !map || !map->l_name) return {};
    const std::string_view path(map->l_name);
    const auto slash = path.rfind('/');
    if (slash == std::string_view::npos) return {};
    return std::string(path.substr(0, slash + 1));
}

} // namespace

GlDriverPreload::~GlDriverPreload() {
    finish();
}

bool GlDriverPreload::wanted(bool softwareRendering, const Getenv& getenv) {
    if (softwareRendering) return false;
    if (const char* setting = getenv("VELMONT_GL_PRELOAD"); setting && std::string_view(setting) == "0")
        return false;
    // SDL opens the X11 GL library only for its X11 video driver and its
    // OpenGL renderer (the default there).
    if (!isSet(getenv("DISPLAY"))) return false;
    if (const char* video = getenv("SDL_VIDEODRIVER"); isSet(video) && std::string_view(video) != "x11")
        return false;
    if (const char* render = getenv("SDL_RENDER_DRIVER");
        isSet(render) && std::string_view(render) != "opengl")
        return false;
    // A GL library of the user's choice replaces libGL.
    if (isSet(getenv("SDL_OPENGL_LIBRARY")) || isSet(getenv("SDL_VIDEO_GL_DRIVER"))) return false;
    return true;
}

bool GlDriverPreload::wanted(bool softwareRendering) {
    return wanted(softwareRendering, [](const char* name) { return std::getenv(name); });
}

std::vector<std::string> GlDriverPreload::defaultLibraries() {
    return {"libGL.so.1", "libGLX_mesa.so.0", std::string(kDriverFolder) + "swrast_dri.so"};
}

void GlDriverPreload::start(std::vector<std::string> libraries, Getenv getenv) {
    if (worker_.joinable() || !handles_.empty()) return;
    if (!getenv) getenv = [](const char* name) { return std::getenv(name); };
    try {
        worker_ = std::thread(
            [this, libraries = std::move(libraries), getenv = std::move(getenv)] { run(libraries, getenv); });
    } catch (const std::system_error&) {
        // Only a head start: without a thread the renderer opens them itself.
    }
}

// On the worker: touches nothing but its own members until finish() joins it.
void GlDriverPreload::run(const std::vector<std::string>& libraries, const Getenv& getenv) {
    const auto started = std::chrono::steady_clock::now();
    // Deep binding: each library's symbols are looked up in its own
    // dependencies before the program's, which takes opening them (mostly
    // libLLVM's relocation) from about 30 to 20 ms (the address sanitizer
    // refuses it).
    const int mode = RTLD_NOW | RTLD_LOCAL | (kAddressSanitizerBuild ? 0 : RTLD_DEEPBIND);
    std::string previousFolder;
    for (const auto& name : libraries) {
        std::string path = name;
        if (name.starts_with(kDriverFolder)) {
            std::string folder;
            if (const char* paths = getenv("LIBGL_DRIVERS_PATH"); isSet(paths)) {
                const std::string_view list(paths);
                folder = std::string(list.substr(0, list.find(':'))) + "/";
            } else if (!previousFolder.empty()) {
                folder = previousFolder + kDriverFolder;
            } else {
                break;
            }
            path = folder + name.substr(std::string_view(kDriverFolder).size());
        }
        void* handle = dlopen(path.c_str(), mode);
        if (!handle) break;
        handles_.push_back(handle);
        openedNames_.push_back(path);
        previousFolder = folderOf(handle);
    }
    elapsed_ =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
}

void GlDriverPreload::finish() {
    waitUntilOpened();
    // Last opened first: a library goes only after what depends on it.
    for (auto it = handles_.rbegin(); it != handles_.rend(); ++it)
        dlclose(*it);
    handles_.clear();
}

void GlDriverPreload::waitUntilOpened() {
    if (worker_.joinable()) {
        worker_.join();
        std::string names;
        for (const auto& name : openedNames_)
            names += (names.empty() ? "" : ", ") + name;
        log(LogLevel::Debug, "GL driver preload: " + (names.empty() ? std::string("nothing opened") : names) +
                                 " in " + std::to_string(elapsed_.count() / 1000) + " ms");
    }
}

} // namespace engine
