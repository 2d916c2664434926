// The story map's layouts come with the downloaded content: whatever the
// frame, a page or the footer holds (any node kinds under the names the map
// looks for, button names with any numbers, nodes missing, a broken file),
// building the map, turning its pages both ways, pressing its tabs and
// buttons and leaving it never crashes. The first byte picks the file the
// rest replaces; the others are small valid layouts.
#include "engine/core/Director.h"
#include "engine/core/EventDispatcher.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"
#include "src/data/GlobalData.h"
#include "src/net/Config.h"
#include "src/net/NetAPI.h"
#include "src/platform/PlatformUtil.h"
#include "src/scenes/AppUtil.h"
#include "src/scenes/StoryMapRules.h"
#include "src/scenes/StoryMapScene.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <unistd.h>

namespace {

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

const std::string& mapFolder() {
    static const std::string dir = [] {
        const auto root =
            std::filesystem::temp_directory_path() / ("velmont-fuzz-story-map-" + std::to_string(::getpid()));
        engine::FileUtils::instance().setWritablePath(root.string() + "/");
        engine::FileUtils::instance().setSearchPaths({PlatformUtil::getCachePath()});
        engine::SettingsStore::openInstance(":memory:");
        // Nothing listens there: an event report fails at once and goes to
        // the (silent) error callback.
        std::string error;
        Config::setAppUrl("http://127.0.0.1:9/application", error);
        NetAPI::setNetAPIErrorCallback([](int) {});
        AppUtil::setChangeSceneHook([](int, int) { return false; });
        const auto folder = std::filesystem::path(PlatformUtil::getCachePath()) / "c001/images/map";
        std::filesystem::create_directories(folder);
        return folder.string();
    }();
    return dir;
}

void write(const std::string& file, std::string_view bytes) {
    std::ofstream(mapFolder() + "/" + file, std::ios::binary | std::ios::trunc)
        .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    const std::string_view fuzzed(reinterpret_cast<const char*>(data) + 1, size - 1);
    const int target = data[0] % 3;
    write("StoryMapScene.csb", target == 0 ? fuzzed : kRoot);
    for (const char* file : {"StoryMapPage_0_01.csb", "StoryMapPage_0_02.csb"})
        write(file, target == 1 ? fuzzed : kPage);
    for (const char* file : {"StoryMapFooter_0_01.csb", "StoryMapFooter_0_02.csb"})
        write(file, target == 2 ? fuzzed : kFooter);

    GlobalData& global = *GlobalData::getGlobalData();
    global = GlobalData();
    global.setTitleId(1);
    global.setCharacterId(0);
    global.setStoryMapTabNo(static_cast<int>(size % 5));
    ChapterInfo open;
    open.chapter_id = 1;
    global.chapterInfoList.push_back(open);

    auto& director = engine::Director::instance();
    director.reset();
    {
        auto map = StoryMapScene::create();
        director.runWithScene(map);
        auto& events = director.getEventDispatcher();
        const engine::Vec2 points[] = {{375, 819}, {125, 1074}, {375, 1074},
                                       {375, 500}, {70, 1284},  {375, 667}};
        for (int frame = 0; frame < 140; ++frame) {
            director.tick(1.0f / 60);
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
    }
    director.reset();
    return 0;
}
