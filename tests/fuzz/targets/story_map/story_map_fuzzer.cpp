// The story map's layouts come with the downloaded content: whatever the
// frame, a page or the footer holds (any node kinds under the names the map
// looks for, button names with any numbers, nodes missing, a broken file),
// building the map, turning its pages both ways, pressing its tabs and
// buttons and leaving it never crashes. The first byte picks the file the
// rest replaces; the others are small valid layouts.
#include "engine/audio/RecordingAudioEngine.h"
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Log.h"
#include "engine/core/PendingWork.h"
#include "engine/core/TaskQueue.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"
#include "engine/net/HttpClient.h"
#include "src/data/GlobalData.h"
#include "src/net/Config.h"
#include "src/net/NetAPI.h"
#include "src/net/NetConnection.h"
#include "src/platform/PlatformUtil.h"
#include "src/scenes/AppUtil.h"
#include "src/scenes/StoryMapRules.h"
#include "src/scenes/StoryMapScene.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

#if defined(__clang__)
#define NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define NO_COVERAGE
#endif

constexpr const char* kRoot = R"({"version":1,"root":{"kind":"node","size":[750,1334],"children":[
 {"kind":"imageView","name":"header","size":[750,100],"position":[375,1284]},
 {"kind":"sprite","name":"banner","size":[750,120],"position":[375,1174]},
 {"kind":"button","name":"bt_return","size":[110,70],"position":[70,1284]},
 {"kind":"button","name":"tab_001","size":[240,80],"position":[125,1074]},
 {"kind":"button","name":"tab_002","size":[240,80],"position":[375,1074]},
 {"kind":"sprite","name":"badge_002","size":[30,30],"position":[475,1100]}]}})";
constexpr const char* kPage = R"({"version":1,"root":{"kind":"node","size":[750,1500],"children":[
 {"kind":"button","name":"btn_chapter_1","size":[300,100],"position":[375,1300]},
 {"kind":"button","name":"btn_chapter_2_2","size":[300,100],"position":[375,900]},
 {"kind":"node","children":[{"kind":"button","name":"btn_event_3","size":[300,100],"position":[375,500]},
  {"kind":"sprite","name":"badge_event_3","size":[30,30],"position":[500,540]}]}]}})";
constexpr const char* kFooter = R"({"version":1,"root":{"kind":"node","size":[750,120],"children":[
 {"kind":"imageView","name":"footer","size":[750,120],"position":[375,60]}]}})";

constexpr const char* kRootFiles[] = {"StoryMapScene.csb"};
constexpr const char* kPageFiles[] = {"StoryMapPage_0_01.csb", "StoryMapPage_0_02.csb"};
constexpr const char* kFooterFiles[] = {"StoryMapFooter_0_01.csb", "StoryMapFooter_0_02.csb"};

// Written over in place and then cut to length: ext4 starts writing a file
// that was truncated to nothing and written again out to the disk when it
// is closed (its guard for files replaced that way), a wait in every input.
void write(const std::string& folder, const std::string& file, std::string_view bytes) {
    const std::string path = folder + "/" + file;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    bool written = fd >= 0;
    for (size_t done = 0; written && done < bytes.size();) {
        const ssize_t count = ::write(fd, bytes.data() + done, bytes.size() - done);
        written = count > 0;
        done += written ? static_cast<size_t>(count) : 0;
    }
    written = written && ::ftruncate(fd, static_cast<off_t>(bytes.size())) == 0;
    if (fd >= 0) ::close(fd);
    if (!written) {
        // An input whose files are not what it holds would test something else.
        std::perror(path.c_str());
        std::abort();
    }
}

// The files of one of the three kinds, with the layout every input not
// aimed at them reads.
template <size_t N>
void writeAll(const std::string& folder, const char* const (&files)[N], std::string_view bytes) {
    for (const char* file : files)
        write(folder, file, bytes);
}

void writeKind(const std::string& folder, int kind, std::string_view bytes) {
    if (kind == 0) writeAll(folder, kRootFiles, bytes);
    if (kind == 1) writeAll(folder, kPageFiles, bytes);
    if (kind == 2) writeAll(folder, kFooterFiles, bytes);
}

std::string_view fixedLayout(int kind) {
    return kind == 0 ? kRoot : kind == 1 ? kPage : kFooter;
}

// The hosts, the settings and the map folder with its five small layouts
// are the same for every input: they are made once. An input replaces the
// files of one kind and puts the fixed layout back when it is done, so the
// next input starts from the same folder. The stand-in audio engine keeps
// every effect the buttons play: an input leaves a fresh one behind, so that
// it frees what it played itself (an input that ends with more memory than
// it began with is run twice, and the whole heap is scanned for leaks).
//
// The map reports the events it shows and waits, busy, for the reply; the
// refused connection's reply came back after however many frames the worker
// thread took, so the same bytes took other paths. The game's requests go to
// a client of the target's own, and every reply of the requests sent during a
// frame is handed over before the next one, as from a server that answers at
// once.
struct Fixture {
    std::string folder;
    int replacedKind = -1; // the kind whose files hold an input's bytes
    engine::RecordingAudioEngine* audio = nullptr;
    engine::TaskQueue* replies = nullptr;
    engine::HttpClient* client = nullptr;

    void freshAudio() {
        auto made = std::make_unique<engine::RecordingAudioEngine>();
        audio = made.get();
        engine::AudioEngine::setInstance(std::move(made));
    }

    // How often the wait looks depends on the worker's timing: it is kept
    // out of the coverage, which would otherwise differ for the same bytes.
    NO_COVERAGE void deliverReplies() const {
        const size_t sent = client->pending();
        // The worker lets go of a request's work token once its reply is queued.
        for (int waited = 0; replies->pending() < sent || engine::PendingWork::count() > 0; ++waited) {
            if (waited == 100000) { // 10 s
                std::fputs("story_map: no reply from 127.0.0.1:9 within 10 s\n", stderr);
                std::abort();
            }
            ::usleep(100);
        }
        replies->drain();
    }
};

Fixture& setUpOnce() {
    static Fixture fixture = [] {
        static const auto root =
            std::filesystem::temp_directory_path() / ("velmont-fuzz-story-map-" + std::to_string(::getpid()));
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(root, ignored);
        });
        engine::FileUtils::instance().setWritablePath(root.string() + "/");
        // Every input logs about ten lines (pictures the layouts name but the
        // folder lacks, broken layouts); they are written only when a run
        // asks for them with VELMONT_LOG.
        engine::setLogToStderr(std::getenv("VELMONT_LOG") != nullptr);
        engine::FileUtils::instance().setSearchPaths({PlatformUtil::getCachePath()});
        engine::SettingsStore::openInstance(":memory:");
        // Nothing listens there: an event report fails at once and goes to
        // the (silent) error callback.
        std::string error;
        Config::setAppUrl("http://127.0.0.1:9/application", error);
        NetAPI::setNetAPIErrorCallback([](int) {});
        // Made once and never destroyed: the worker thread outlives every input.
        auto* replies = new engine::TaskQueue();
        auto* client = new engine::HttpClient(*replies);
        NetConnection::setHttpClient(client);
        AppUtil::setChangeSceneHook([](int, int) { return false; });
        const auto folder = std::filesystem::path(PlatformUtil::getCachePath()) / "c001/images/map";
        std::filesystem::create_directories(folder);
        Fixture made{folder.string()};
        made.replies = replies;
        made.client = client;
        for (int kind = 0; kind < 3; ++kind)
            writeKind(made.folder, kind, fixedLayout(kind));
        made.freshAudio();
        return made;
    }();
    return fixture;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view fuzzed(reinterpret_cast<const char*>(data) + 1, size - 1);
    const int target = data[0] % 3;
    Fixture& fixture = setUpOnce();
    auto& director = engine::Director::instance();
    // Bytes or a scene an earlier input left behind would make this
    // input's result depend on it.
    if (fixture.replacedKind != -1 || director.getRunningScene() ||
        &engine::AudioEngine::instance() != fixture.audio || !fixture.audio->calls().empty())
        std::abort();
    writeKind(fixture.folder, target, fuzzed);
    fixture.replacedKind = target;

    GlobalData& global = *GlobalData::getGlobalData();
    global = GlobalData();
    global.setTitleId(1);
    global.setCharacterId(0);
    global.setStoryMapTabNo(static_cast<int>(size % 5));
    ChapterInfo open;
    open.chapter_id = 1;
    global.chapterInfoList.push_back(open);

    director.reset();
    {
        auto map = StoryMapScene::create();
        director.runWithScene(map);
        auto& events = director.getEventDispatcher();
        const engine::Vec2 points[] = {{375, 819}, {125, 1074}, {375, 1074},
                                       {375, 500}, {70, 1284},  {375, 667}};
        for (int frame = 0; frame < 140; ++frame) {
            director.tick(1.0f / 60);
            fixture.deliverReplies();
            // The map asked for the next scene: a player can reach nothing
            // more of it, and the frames and taps left would only repeat
            // what the input already ran.
            if (map->getState() == StoryMapBase::STATE_LEFT) break;
            if (frame < 60) continue;
            const engine::Vec2 at = points[static_cast<size_t>(frame) % std::size(points)];
            events.dispatchTouch(engine::EventDispatcher::TouchPhase::Began, 1, at);
            events.dispatchTouch(engine::EventDispatcher::TouchPhase::Ended, 1, at);
            if (frame % 25 == 0)
                map->onSwipe(frame % 50 == 0 ? story_map::kSwipeLeft : story_map::kSwipeRight);
            if (frame % 33 == 0) map->updateTabs(true);
        }
        map->backToMyPage();
        director.tick(1.0f / 60);
        fixture.deliverReplies();
    }
    director.reset();
    // Missing pictures are reported once per input, as in the interpreter target.
    engine::forgetLoggedOnce();
    writeKind(fixture.folder, target, fixedLayout(target));
    fixture.replacedKind = -1;
    fixture.freshAudio();
    return 0;
}
