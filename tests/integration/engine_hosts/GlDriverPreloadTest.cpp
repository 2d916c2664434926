// The GL driver's libraries opened ahead of the window (GlDriverPreload).
// GlDriverPreloadUnused runs in a process that never opens GL, and
// GlDriverPreloadUsed in one of its own (CMakeLists.txt), since whether a
// library is still loaded is a question about the whole process.

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "HostScenes.h"
#include "engine/backends/sdl/SdlHost.h"
#include "engine/backends/sdl/SdlRendererPreload.h"

using namespace engine;

namespace {

// RTLD_NOLOAD makes dlopen give a handle only for a library the process already holds, so asking
// never loads anything. That handle still counts as a reference. Without the dlclose the question
// itself would keep the library in memory, and later checks would report it as loaded.
bool isLoaded(const std::string& path) {
    void* handle = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (!handle) return false;
    dlclose(handle);
    return true;
}

// Really loads the library and lets it go again, so it can leave a trace in the process. The tests
// that need a clean start therefore call isLoaded right after this probe.
bool mesaInstalled() {
    void* handle = dlopen("libGLX_mesa.so.0", RTLD_LAZY | RTLD_LOCAL);
    if (!handle) return false;
    dlclose(handle);
    return true;
}

// A window of two frames opened as the programs open it: the GL driver
// preloaded ahead of it, the preload finished once it is open.
struct PreloadedWindow {
    // Members are destroyed in reverse order, so the host and its window go before the preload.
    GlDriverPreload preload;
    SdlHost host;

    explicit PreloadedWindow(bool software) : host(options(software)) {}
    bool open() {
        // The result of open() is kept until finish() has run, so the preload is finished whether
        // or not the window opened. Callers can then look at opened() without a worker still
        // adding to it.
        preload.start();
        const bool opened = host.open();
        preload.finish();
        return opened;
    }
    // The count of 2 comes from maxFrames in options(), which is also what makes run() return by
    // itself.
    void drawsFrames() {
        host.director().runWithScene(makeComparisonScene());
        EXPECT_EQ(host.run(), 2u);
        EXPECT_FALSE(host.capture().empty());
    }
    static SdlHost::Options options(bool software) {
        SdlHost::Options options;
        options.softwareRendering = software;
        options.maxFrames = 2;
        return options;
    }
};

using Environment = std::map<std::string, std::string>;
// The pointer handed back points into the copy held by the returned function, so it is good only
// as long as that function lives. A name that is not in the map gives nullptr, as getenv does,
// which keeps "unset" apart from "set but empty". The cases "no display" and "an empty display"
// rely on that difference.
GlDriverPreload::Getenv lookup(const Environment& environment) {
    // A copy: the worker asks after the caller's map is gone.
    return [environment](const char* name) -> const char* {
        const auto it = environment.find(name);
        return it == environment.end() ? nullptr : it->second.c_str();
    };
}

TEST(GlDriverPreloadDecision, OnlyWhereTheWindowOpensTheX11GlLibraries) {
    struct Case {
        const char* what;
        bool software;
        Environment environment;
        bool wanted;
    };
    // Each row hands its whole environment over as a map instead of changing the real one, so no
    // row can affect the next. A row that expects false usually keeps DISPLAY set to ":1", so that
    // only the one other setting can be the reason for the refusal.
    const Case cases[] = {
        {"the GL renderer on X11", false, {{"DISPLAY", ":1"}}, true},
        {"OpenGL asked for by name", false, {{"DISPLAY", ":1"}, {"SDL_RENDER_DRIVER", "opengl"}}, true},
        {"X11 asked for by name", false, {{"DISPLAY", ":1"}, {"SDL_VIDEODRIVER", "x11"}}, true},
        {"the software renderer", true, {{"DISPLAY", ":1"}}, false},
        {"no display", false, {}, false},
        {"an empty display", false, {{"DISPLAY", ""}}, false},
        {"another video driver", false, {{"DISPLAY", ":1"}, {"SDL_VIDEODRIVER", "wayland"}}, false},
        {"SDL's software render driver",
         false,
         {{"DISPLAY", ":1"}, {"SDL_RENDER_DRIVER", "software"}},
         false},
        {"GL ES (EGL)", false, {{"DISPLAY", ":1"}, {"SDL_RENDER_DRIVER", "opengles2"}}, false},
        {"a GL library of the user's",
         false,
         {{"DISPLAY", ":1"}, {"SDL_OPENGL_LIBRARY", "/opt/gl/libGL.so"}},
         false},
        {"turned off", false, {{"DISPLAY", ":1"}, {"VELMONT_GL_PRELOAD", "0"}}, false},
        {"turned on", false, {{"DISPLAY", ":1"}, {"VELMONT_GL_PRELOAD", "1"}}, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GlDriverPreload::wanted(c.software, lookup(c.environment)), c.wanted) << c.what;
}

TEST(GlDriverPreloadUnused, NothingOfItStaysWhenTheWindowDrawsInMemory) {
    if (!mesaInstalled()) GTEST_SKIP() << "no Mesa GL here";
    // If the library were already in the process, the later check that it is gone would say
    // nothing about the preload.
    ASSERT_FALSE(isLoaded("libGLX_mesa.so.0")) << "this process must not have opened GL before";
    PreloadedWindow window(true);
    ASSERT_TRUE(window.open());
    // opened() still lists the paths after finish(), which is what lets the loop ask about each
    // one. The count is asserted first, because an empty list would let the loop pass without
    // checking anything.
    ASSERT_EQ(window.preload.opened().size(), 3u) << "the GL library, Mesa's and its driver";
    for (const auto& path : window.preload.opened())
        EXPECT_FALSE(isLoaded(path)) << path << " is still loaded";
    window.drawsFrames();
}

// The second library is never tried once the first fails, so the list stays empty. The result is
// the same with or without Mesa on the machine, so this test needs no skip.
TEST(GlDriverPreloadUnused, AMissingLibraryStopsIt) {
    GlDriverPreload preload;
    preload.start({"libvelmont-no-such-gl.so.1", "libGLX_mesa.so.0"});
    preload.finish();
    EXPECT_TRUE(preload.opened().empty());
    EXPECT_FALSE(isLoaded("libGLX_mesa.so.0"));
}

TEST(GlDriverPreloadUnused, TheDriverIsFoundBesideMesaOrInTheDriverPath) {
    if (!mesaInstalled()) GTEST_SKIP() << "no Mesa GL here";
    {
        GlDriverPreload preload;
        // The empty lookup keeps a LIBGL_DRIVERS_PATH set on the test machine from changing which
        // driver is found.
        preload.start(GlDriverPreload::defaultLibraries(), lookup({}));
        preload.finish();
        ASSERT_EQ(preload.opened().size(), 3u);
        const std::filesystem::path driver = preload.opened()[2];
        EXPECT_EQ(driver.filename(), "swrast_dri.so");
        EXPECT_EQ(driver.parent_path().filename(), "dri");
        EXPECT_TRUE(std::filesystem::exists(driver));
    }
    // The first folder of the path is the one Mesa looks in first.
    const Environment elsewhere{{"LIBGL_DRIVERS_PATH", "/nonexistent/velmont-dri:/usr/lib"}};
    GlDriverPreload preload;
    preload.start(GlDriverPreload::defaultLibraries(), lookup(elsewhere));
    preload.finish();
    // Only the driver is missing from the list: the two GL libraries are still opened, so the
    // count falls from 3 to 2. The search does not go on to /usr/lib, the second folder of the
    // path.
    ASSERT_EQ(preload.opened().size(), 2u) << "no driver in /nonexistent/velmont-dri";
    for (const auto& path : preload.opened())
        EXPECT_FALSE(isLoaded(path)) << path << " is still loaded";
}

TEST(GlDriverPreloadUsed, TheGlRendererKeepsWhatItUses) {
    if (!mesaInstalled()) GTEST_SKIP() << "no Mesa GL here";
    ASSERT_FALSE(isLoaded("libGLX_mesa.so.0")) << "this process must not have opened GL before";
    PreloadedWindow window(false);
    ASSERT_TRUE(window.open());
    // rfind with position 0 can match only at the start, so this is a prefix test: "opengl" and
    // "opengles2" pass, "software" skips.
    if (window.host.rendererName().rfind("opengl", 0) != 0)
        GTEST_SKIP() << "no GL renderer: " << window.host.rendererName();
    ASSERT_EQ(window.preload.opened().size(), 3u);
    // This is the reverse of the unused case: finish() has run here too, but the libraries must
    // survive it because the renderer is still working with them.
    for (const auto& path : window.preload.opened())
        EXPECT_TRUE(isLoaded(path)) << path << " was unloaded under the renderer";
    window.drawsFrames();
}

} // namespace
