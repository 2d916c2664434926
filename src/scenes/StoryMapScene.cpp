/*
 * Supplies the story map of the current character: layout and picture names built from the
 * character id and tab, badges for new events, and the choice of the next scene. updateTabs does
 * most of the work: it sets the badges, gathers the new events on the current tab, reports them
 * and swaps the footer. While a report is under way the state is busy, and onEventsReported
 * returns it to idle. A chosen chapter or event is only remembered until leave() reads it.
 */
#include "src/scenes/StoryMapScene.h"

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "src/data/GlobalData.h"
#include "src/net/NetAPI.h"
#include "src/net/ReceiveData.h"
#include "src/net/ReceiveDataBodyUpdateEvent.h"
#include "src/scenes/AppUtil.h"
#include "src/scenes/SceneNodes.h"
#include "src/scenes/StoryMapRules.h"

#include <algorithm>
#include <cstdio>

// build() waits until the object is complete, because virtual calls made from a base constructor
// would not reach the overrides of this class.
std::shared_ptr<StoryMapScene> StoryMapScene::create() {
    auto scene = std::make_shared<StoryMapScene>();
    scene->build();
    return scene;
}

std::shared_ptr<engine::Scene> StoryMapScene::createScene() {
    return create();
}

StoryMapScene::StoryMapScene() {
    setName("StoryMapScene");
}

std::string StoryMapScene::rootLayoutFile() const {
    return mapFolder() + "/StoryMapScene.csb";
}

// Character 12 and tag 3 give "/StoryMapPage_12_03.csb" under the map folder.
std::string StoryMapScene::pageLayoutFile(int tag) const {
    char file[64];
    std::snprintf(file, sizeof file, "/StoryMapPage_%d_%02d.csb", GlobalData::getGlobalData()->characterId,
                  tag);
    return mapFolder() + file;
}

// Without pages no badges are found, so the id list stays empty and no event request goes out.
void StoryMapScene::buildFooter() {
    // The pages do not exist yet: this only builds the footer.
    updateTabs(true);
}

float StoryMapScene::decorateHeader(engine::Node*, engine::Node* banner) {
    if (!banner) {
        return 0;
    }
    char file[48];
    std::snprintf(file, sizeof file, "/ch_header_%d.png", GlobalData::getGlobalData()->characterId);
    if (!setPicture(*banner, mapFolder() + file)) {
        engine::logWarning("story map: no banner picture " + mapFolder() + file);
    }
    // The height counts even when the picture could not be set, since the banner node is still
    // there.
    return scene_nodes::heightOf(banner);
}

// The stored number may exceed this map's tabs: 5 on a map with three tabs starts on 3.
int StoryMapScene::initialTab() const {
    return story_map::clampTab(GlobalData::getGlobalData()->storyMapTabNo, getTabCount());
}

int StoryMapScene::initialPage() const {
    return getTabCount() > 0 ? getCurrentTab() : 0;
}

void StoryMapScene::storeCurrentTab() {
    GlobalData::getGlobalData()->setStoryMapTabNo(getCurrentTab());
}

// The first and last tabs are each shown by two pages, so one event can appear here twice, once
// per badge node. Both nodes are needed so that the copy blinks like the real page.
std::vector<scene_nodes::EventBadge> StoryMapScene::eventBadgesOf(int tag) const {
    std::vector<scene_nodes::EventBadge> found;
    for (engine::Node* content : pageContentsOf(tag)) {
        auto badges = scene_nodes::eventBadgesOf(content);
        found.insert(found.end(), badges.begin(), badges.end());
    }
    return found;
}

void StoryMapScene::updateTabs(bool refresh) {
    const GlobalData& data = *GlobalData::getGlobalData();
    setTabLooks();
    std::vector<int> shown;
    for (const auto& [number, tab] : tabs()) {
        auto badges = eventBadgesOf(number);
        if (number == getCurrentTab()) {
            for (const auto& entry : badges) {
                bool isNew = data.isEventInfoNew(entry.eventId);
                setBlinking(*entry.badge, isNew);
                // The copy of a page repeats its event ids; each id is reported once.
                if (isNew && std::find(shown.begin(), shown.end(), entry.eventId) == shown.end()) {
                    shown.push_back(entry.eventId);
                }
            }
        }
        char name[16];
        std::snprintf(name, sizeof name, "badge_%03d", number);
        auto tabBadge = getRootLayout() ? getRootLayout()->findChildByNameRecursive(name) : nullptr;
        if (!tabBadge) {
            continue;
        }
        // The current tab's own badge stays off, as its new events already blink on the page in
        // view.
        bool anyNew = number != getCurrentTab() &&
                      std::any_of(badges.begin(), badges.end(), [&](const scene_nodes::EventBadge& e) {
                          return data.isEventInfoNew(e.eventId);
                      });
        setBlinking(*tabBadge, anyNew);
    }
    // Kept in a member because the request below captures only this and reads the list when it
    // runs.
    shownEventIds_ = story_map::joinIds(shown);
    if (!refresh) {
        return;
    }
    if (!shownEventIds_.empty()) {
        setState(STATE_BUSY);
        life_.send([this] {
            NetAPI::updateEvent(life_.bind([this](ReceiveData* reply) { onEventsReported(reply); }),
                                shownEventIds_);
        });
    }
    char footer[48];
    std::snprintf(footer, sizeof footer, "/StoryMapFooter_%d_%02d.csb", data.characterId, getCurrentTab());
    replaceFooter(mapFolder() + footer);
}

void StoryMapScene::onEventsReported(ReceiveData* reply) {
    if (reply->errorCode != 0) {
        engine::logWarning("story map: the event update was refused, error " +
                           std::to_string(reply->errorCode));
    } else if (const auto* body = reply->getBody<ReceiveDataBodyUpdateEvent>()) {
        GlobalData::getGlobalData()->mergeEventInfoList(body->eventInfoList);
    }
    // A refused update also returns to idle, otherwise the map would stay busy. If the state has
    // moved on, for example to the countdown, the reply must not reset it or the counter.
    if (getState() == STATE_BUSY) {
        setState(STATE_IDLE);
        setCounter(0);
    }
}

void StoryMapScene::onEventChosen(int eventId) {
    chosenEventId_ = eventId;
    // Starting at the limit makes the scene change on the next frame, without the fade's wait.
    startCountdown(kCountdownFrames);
}

void StoryMapScene::leave() {
    GlobalData& data = *GlobalData::getGlobalData();
    // A chapter takes precedence over an event, and with neither chosen the my page follows. The
    // ids are stored before the scene change is requested, so that they are in place for the next
    // scene.
    if (getChosenChapterId() != 0) {
        data.setChapterId(getChosenChapterId());
        data.setBranchNo(getChosenBranchNo());
        AppUtil::changeScene(GlobalData::PHASE_STORY_PLAY, AppUtil::SCENE_CHANGE_FADE_BLACK);
    } else if (chosenEventId_ != 0) {
        data.setEventId(chosenEventId_);
        AppUtil::changeScene(GlobalData::PHASE_EVENT_STORY_MAP, AppUtil::SCENE_CHANGE_FADE_BLACK);
    } else {
        AppUtil::changeScene(GlobalData::PHASE_MY_PAGE, AppUtil::SCENE_CHANGE_FADE_BLACK);
    }
}
