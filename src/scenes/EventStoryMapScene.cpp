/*
 * Supplies the story map base with the files of one event's map and decides where the player goes
 * afterwards. File names join the map folder with the global event id, so that id must be set
 * before create() builds the scene. On the way out, leave() passes the choice to the next scene
 * through the global data.
 */
#include "src/scenes/EventStoryMapScene.h"

#include "engine/core/Log.h"
#include "src/data/GlobalData.h"
#include "src/scenes/AppUtil.h"
#include "src/scenes/SceneNodes.h"

#include <cstdio>

namespace {

// `format` must take exactly one int. Event 7 with "/ev_header_%04d.png" gives
// "/ev_header_0007.png"; a result over 63 characters is cut off.
std::string eventNumbered(const char* format) {
    char file[64];
    std::snprintf(file, sizeof file, format, GlobalData::getGlobalData()->eventId);
    return file;
}
} // namespace

std::shared_ptr<EventStoryMapScene> EventStoryMapScene::create() {
    auto scene = std::make_shared<EventStoryMapScene>();
    // Built after construction, because a virtual call made from a base constructor would not
    // reach this class's overrides.
    scene->build();
    return scene;
}

std::shared_ptr<engine::Scene> EventStoryMapScene::createScene() {
    return create();
}

EventStoryMapScene::EventStoryMapScene() {
    setName("EventStoryMapScene");
}

std::string EventStoryMapScene::rootLayoutFile() const {
    return mapFolder() + "/EventStoryMapScene.csb";
}

std::string EventStoryMapScene::pageLayoutFile(int) const {
    return mapFolder() + eventNumbered("/EventStoryMapPage_%04d.csb");
}

void EventStoryMapScene::buildFooter() {
    replaceFooter(mapFolder() + eventNumbered("/EventStoryMapFooter_%04d.csb"));
}

// Gives the banner's height, or 0 without a banner. A picture that can't be set is only logged,
// and the height is still read from the node.
float EventStoryMapScene::decorateHeader(engine::Node* header, engine::Node* banner) {
    if (header && GlobalData::getGlobalData()->characterId != 0) {
        std::string file = mapFolder() + "/title_special_story_map01.png";
        if (!setPicture(*header, file)) {
            engine::logWarning("event story map: no header picture " + file);
        }
    }
    if (!banner) {
        return 0;
    }
    std::string file = mapFolder() + eventNumbered("/ev_header_%04d.png");
    if (!setPicture(*banner, file)) {
        engine::logWarning("event story map: no banner picture " + file);
    }
    return scene_nodes::heightOf(banner);
}

void EventStoryMapScene::leave() {
    GlobalData& data = *GlobalData::getGlobalData();
    // Chapter id 0 means nothing was chosen. The ids are stored before the scene change so that
    // the next scene can read them.
    if (getChosenChapterId() != 0) {
        data.setChapterId(getChosenChapterId());
        data.setBranchNo(getChosenBranchNo());
        AppUtil::changeScene(GlobalData::PHASE_STORY_PLAY, AppUtil::SCENE_CHANGE_FADE_BLACK);
        return;
    }
    data.setEventId(0);
    AppUtil::changeScene(data.characterId != 0 ? GlobalData::PHASE_STORY_MAP : GlobalData::PHASE_MY_PAGE,
                         AppUtil::SCENE_CHANGE_FADE_BLACK);
}
