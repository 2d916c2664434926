// The window host's side of the system: background and foreground, and the
// system browser (a recorder script stands in for the desktop's opener, so
// no browser starts). Runs under a virtual X display (see CMakeLists.txt).

#include <SDL.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/backends/sdl/SdlHost.h"
#include "engine/core/Application.h"
#include "engine/core/HostServices.h"
#include "engine/core/Scene.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Keeps the lifecycle calls in the order they arrive, so a test can compare the whole sequence and
// notice a repeated or missing call.
class RecordingApplication final : public Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override { log.push_back("background"); }
    void applicationWillEnterForeground() override { log.push_back("foreground"); }
    std::vector<std::string> log;
};

// Only queues the event; the host acts on it in its next runFrame. The window ID ties the event to
// this window.
void pushWindowEvent(SDL_Window* window, Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = SDL_GetWindowID(window);
    e.window.event = event;
    SDL_PushEvent(&e);
}

class SdlHostLifecycle : public ::testing::Test {
protected:
    // The order matters: the first frame takes in what the window's opening queued, the pushed
    // pair then puts the host in a known restored and focused state, and the recorder is installed
    // last so that its log starts empty.
    void SetUp() override {
        ASSERT_TRUE(host.open());
        host.director().runWithScene(Scene::create());
        ASSERT_TRUE(host.runFrame());
        // Whatever the virtual display said about the focus so far is past.
        pushWindowEvent(host.window(), SDL_WINDOWEVENT_RESTORED);
        pushWindowEvent(host.window(), SDL_WINDOWEVENT_FOCUS_GAINED);
        ASSERT_TRUE(host.runFrame());
        Application::install(&app);
    }
    // Runs before the fixture's members are destroyed, so no pointer to app stays installed while
    // app and then host go away.
    void TearDown() override { Application::install(nullptr); }

    SdlHost host;
    RecordingApplication app;
};

TEST_F(SdlHostLifecycle, MinimiseAndRestoreReachTheApplicationAndStopTheFrames) {
    int callbacks = 0;
    host.onEnterBackground = [&] { ++callbacks; };
    pushWindowEvent(host.window(), SDL_WINDOWEVENT_MINIMIZED);
    ASSERT_TRUE(host.runFrame());
    EXPECT_EQ(app.log, (std::vector<std::string>{"background"}));
    EXPECT_EQ(callbacks, 1);
    EXPECT_TRUE(host.isInBackground());
    // Taken while in the background: the next runFrame still returns true but must leave this
    // count alone, and the first frame after the restore adds exactly one.
    const uint64_t frames = host.director().getTotalFrames();
    ASSERT_TRUE(host.runFrame());
    EXPECT_EQ(host.director().getTotalFrames(), frames);
    pushWindowEvent(host.window(), SDL_WINDOWEVENT_RESTORED);
    ASSERT_TRUE(host.runFrame());
    EXPECT_EQ(app.log, (std::vector<std::string>{"background", "foreground"}));
    EXPECT_EQ(host.director().getTotalFrames(), frames + 1);
}

TEST_F(SdlHostLifecycle, FocusLossIsTheBackgroundTooAndTheAppReturnsOnlyWhenBothAreBack) {
    // Two reasons for the background are raised in one frame, yet only one "background" is logged.
    // Restoring clears one of them and logs nothing; "foreground" comes once the focus is back as
    // well.
    pushWindowEvent(host.window(), SDL_WINDOWEVENT_FOCUS_LOST);
    pushWindowEvent(host.window(), SDL_WINDOWEVENT_MINIMIZED);
    ASSERT_TRUE(host.runFrame());
    pushWindowEvent(host.window(), SDL_WINDOWEVENT_RESTORED);
    ASSERT_TRUE(host.runFrame());
    EXPECT_EQ(app.log, (std::vector<std::string>{"background"}));
    pushWindowEvent(host.window(), SDL_WINDOWEVENT_FOCUS_GAINED);
    ASSERT_TRUE(host.runFrame());
    EXPECT_EQ(app.log, (std::vector<std::string>{"background", "foreground"}));
}

// A folder with a recorder in place of the opener: it writes how many
// arguments it got, its parent's pid and each argument in brackets.
class SdlHostBrowser : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes that run at the same time out of each other's
        // folders; the removal below clears what an earlier process with the same id may have
        // left.
        dir = fs::temp_directory_path() / ("velmont-opener-" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        recorder = dir / "recorder";
        // The stream is a temporary, so the script is closed before it is made executable and
        // started. The script writes to a .tmp file and renames it at the end, so a reader that
        // waits for the record to exist finds it complete.
        std::ofstream(recorder)
            << "#!/bin/sh\n"
            << "out='" << (dir / "record").string() << "'\n"
            << "{ printf '%s\\n' \"$#\" \"$PPID\"; for a in \"$@\"; do printf '[%s]\\n' \"$a\"; "
               "done; } > \"$out.tmp\"\n"
            << "mv \"$out.tmp\" \"$out\"\n";
        fs::permissions(recorder, fs::perms::owner_all);
    }
    void TearDown() override {
        // The error code overload keeps a failed removal from throwing out of the teardown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // What the recorder wrote, once it has (the opener runs detached).
    std::vector<std::string> record() const {
        // Polls for at most ten seconds. If no record appears the result is empty, and the
        // callers' check for three lines fails instead of the test hanging.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!fs::exists(dir / "record") && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        std::ifstream in(dir / "record");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }
    SdlHost::Options withOpener(const std::string& opener) const {
        SdlHost::Options options;
        options.urlOpener = opener;
        return options;
    }

    fs::path dir;
    fs::path recorder;
};

TEST_F(SdlHostBrowser, TheOpenerGetsTheExactAddressAsItsOnlyArgument) {
    SdlHost host(withOpener(recorder.string()));
    ASSERT_TRUE(host.open());
    const std::string mark = (dir / "ran").string();
    // Spaces, both kinds of quotes and four ways of running a command in a shell. If a shell ever
    // interpreted the address, touch would create the mark file, which the last check looks for.
    const std::string url = "https://example.com/a b?q='x'\"y\";touch " + mark + ";$(touch " + mark +
                            ")&`touch " + mark + "`|| touch " + mark;
    std::string error;
    ASSERT_TRUE(HostServices::current().openUrl(url, &error)) << error;
    const std::vector<std::string> lines = record();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "1");
    // Detached: the opener is not our child.
    EXPECT_NE(lines[1], std::to_string(::getpid()));
    EXPECT_EQ(lines[2], "[" + url + "]");
    EXPECT_FALSE(fs::exists(mark));
}

TEST_F(SdlHostBrowser, AnOpenerFoundInThePathIsUsed) {
    const char* previous = std::getenv("PATH");
    // Copied at once, because the setenv below may invalidate the pointer that getenv returned.
    // The system folders stay in the new PATH since the recorder itself calls mv.
    const std::string saved = previous ? previous : "";
    ::setenv("PATH", (":" + dir.string() + ":/usr/bin:/bin").c_str(), 1);
    SdlHost host(withOpener("recorder"));
    ASSERT_TRUE(host.open());
    std::string error;
    const bool opened = HostServices::current().openUrl("http://127.0.0.1:1/page", &error);
    ::setenv("PATH", saved.c_str(), 1);
    // Checked only after PATH is back, because a failed ASSERT leaves the test immediately.
    ASSERT_TRUE(opened) << error;
    const std::vector<std::string> lines = record();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "[http://127.0.0.1:1/page]");
}

TEST_F(SdlHostBrowser, OtherSchemesNeverReachTheOpener) {
    SdlHost host(withOpener(recorder.string()));
    ASSERT_TRUE(host.open());
    std::string error;
    EXPECT_FALSE(HostServices::current().openUrl("file:///etc/passwd", &error));
    EXPECT_EQ(error, "only http and https addresses open in the browser, not 'file:///etc/passwd'");
    EXPECT_FALSE(HostServices::current().openUrl("flwk:terms", &error));
    // Nothing was started that could still write.
    EXPECT_FALSE(fs::exists(dir / "record"));
}

TEST_F(SdlHostBrowser, AMissingOrBrokenOpenerIsReported) {
    // Two ways to be unusable: "broken" may be executed but is neither a binary nor a script with
    // an interpreter line, so it fails only when started; "plain" is a proper script without the
    // permission to run.
    std::ofstream(dir / "broken") << "not a program";
    fs::permissions(dir / "broken", fs::perms::owner_all);
    std::ofstream(dir / "plain") << "#!/bin/sh\n";
    struct Case {
        std::string opener;
        std::string error;
    };
    // The first three cases fail while the opener is looked up and share one message. The last
    // passes the lookup, so its message carries the system's reason for the failed start.
    const std::vector<Case> cases = {
        {(dir / "none").string(), "the opener '" + (dir / "none").string() +
                                      "' was not found or cannot be run; cannot show https://example.com"},
        {"velmont-no-such-opener", "the opener 'velmont-no-such-opener' was not found or cannot be run; "
                                   "cannot show https://example.com"},
        {(dir / "plain").string(), "the opener '" + (dir / "plain").string() +
                                       "' was not found or cannot be run; cannot show https://example.com"},
        {(dir / "broken").string(),
         "cannot start the opener '" + (dir / "broken").string() + "': Exec format error"},
    };
    for (const Case& c : cases) {
        // The opener is fixed by the options at construction, so each case needs its own host.
        SdlHost host(withOpener(c.opener));
        ASSERT_TRUE(host.open());
        std::string error;
        EXPECT_FALSE(HostServices::current().openUrl("https://example.com", &error)) << c.opener;
        EXPECT_EQ(error, c.error);
    }
}

} // namespace
