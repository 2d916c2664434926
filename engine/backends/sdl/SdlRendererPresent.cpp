#include "engine/backends/sdl/SdlRendererPresent.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <string_view>

#include "engine/render/DrawRecording.h"

namespace engine {

namespace {
bool hasExtension(const char* list, std::string_view name) {
    if (!list) return false;
    std::string_view rest(list);
    while (!rest.empty()) {
        const auto end = rest.find(' ');
        if (rest.substr(0, end) == name) return true;
        if (end == std::string_view::npos) break;
        rest.remove_prefix(end + 1);
    }
    return false;
}
} // namespace

std::unique_ptr<SdlPartialPresent> SdlPartialPresent::create(SDL_Window* window) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) || !SDL_GetWindowWMInfo(window, &info) ||
        info.subsystem != SDL_SYSWM_X11)
        return nullptr;
    // Looked up through SDL's GL library: the program does not link libGL.
    using QueryExtensions = const char* (*)(Display*, int);
    auto* query = reinterpret_cast<QueryExtensions>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
    auto* copy = reinterpret_cast<CopySubBuffer>(SDL_GL_GetProcAddress("glXCopySubBufferMESA"));
    Display* display = info.info.x11.display;
    if (!query || !copy || !hasExtension(query(display, DefaultScreen(display)), "GLX_MESA_copy_sub_buffer"))
        return nullptr;
    // Only Mesa's software rasterisers: there a swap is a copy of the whole
    // window, and the back buffer stays as it was across swaps, which
    // SdlHost::presentInBackBuffer relies on. GPU drivers swap cheaply and
    // are left to do so.
    using GetString = const unsigned char* (*)(unsigned);
    auto* getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    constexpr unsigned kGlRenderer = 0x1F01;
    const auto* renderer = getString ? reinterpret_cast<const char*>(getString(kGlRenderer)) : nullptr;
    const std::string_view name = renderer ? renderer : "";
    if (name.find("llvmpipe") == std::string_view::npos && name.find("softpipe") == std::string_view::npos)
        return nullptr;
    return std::unique_ptr<SdlPartialPresent>(new SdlPartialPresent(display, info.info.x11.window, copy));
#else
    (void)window;
    return nullptr;
#endif
}

void SdlPartialPresent::show(std::span<const PixelBox> boxes, int windowHeight) const {
    // GL counts rows from the bottom.
    for (const auto& box : boxes)
        if (!box.empty())
            copy_(display_, drawable_, box.x0, windowHeight - box.y1, box.x1 - box.x0, box.y1 - box.y0);
}

} // namespace engine
