// The phase -> scene table of AppUtil::changeScene. Every phase has its
// factory; a new phase may be listed without one while its scene is being
// written, and then shows a placeholder named like the scene it stands for.
#include "src/scenes/AppUtil.h"
#include "src/scenes/CacheClearScene.h"
#include "src/scenes/EventStoryMapScene.h"
#include "src/scenes/HelpDetailScene.h"
#include "src/scenes/HelpItemScene.h"
#include "src/scenes/HelpTopScene.h"
#include "src/scenes/LoadingScene.h"
#include "src/scenes/MenuScene.h"
#include "src/scenes/MyPageScene.h"
#include "src/scenes/NewsTopScene.h"
#include "src/scenes/PlaceholderScene.h"
#include "src/scenes/StoryMapScene.h"
#include "src/scenes/SubLoadingScene.h"
#include "src/scenes/TakeOverScene.h"
#include "src/scenes/TitleScene.h"
#include "src/scenes/TutorialScene.h"
#include "src/scenes/VelmontScene.h"
#include "src/scenes/WebViewScene.h"

#include "src/data/GlobalData.h"

#include <array>

namespace {
using Factory = std::shared_ptr<engine::Scene> (*)();

// One row of the table. phase is the search key; className answers sceneClassName and also names
// the placeholder when create is null.
struct PhaseScene {
    int phase;
    const char* className;
    Factory create; // null: placeholder
};

// The size must equal the number of rows. One row too many does not compile, but a size set too
// large leaves zeroed rows at the end, with phase 0 and a null className. A factory must return
// exactly std::shared_ptr<engine::Scene>, since function pointers do not convert between return
// types; this is why the scenes are entered through createScene.
const std::array<PhaseScene, 16> kPhaseScenes{{
    {GlobalData::PHASE_LOADING, "LoadingScene", &LoadingScene::createScene},
    {GlobalData::PHASE_TITLE, "TitleScene", &TitleScene::createScene},
    {GlobalData::PHASE_TAKE_OVER, "TakeOverScene", &TakeOverScene::createScene},
    {GlobalData::PHASE_MY_PAGE, "MyPageScene", &MyPageScene::createScene},
    {GlobalData::PHASE_MENU, "MenuScene", &MenuScene::createScene},
    {GlobalData::PHASE_SUB_LOADING, "SubLoadingScene", &SubLoadingScene::createScene},
    {GlobalData::PHASE_STORY_PLAY, "VelmontScene", &VelmontScene::createScene},
    {GlobalData::PHASE_STORY_MAP, "StoryMapScene", &StoryMapScene::createScene},
    {GlobalData::PHASE_EVENT_STORY_MAP, "EventStoryMapScene", &EventStoryMapScene::createScene},
    {GlobalData::PHASE_HELP_TOP, "HelpTopScene", &HelpTopScene::createScene},
    {GlobalData::PHASE_HELP_ITEM, "HelpItemScene", &HelpItemScene::createScene},
    {GlobalData::PHASE_HELP_DETAIL, "HelpDetailScene", &HelpDetailScene::createScene},
    {GlobalData::PHASE_NEWS_TOP, "NewsTopScene", &NewsTopScene::createScene},
    {GlobalData::PHASE_WEB_VIEW, "WebViewScene", &WebViewScene::createScene},
    {GlobalData::PHASE_TUTORIAL, "TutorialScene", &TutorialScene::createScene},
    {GlobalData::PHASE_CACHE_CLEAR, "CacheClearScene", &CacheClearScene::createScene},
}};

// Linear search in which the first match wins, so a second row for the same phase would never be
// reached. The pointer refers to the constant table and stays valid.
const PhaseScene* find(int phase) {
    for (const auto& entry : kPhaseScenes) {
        if (entry.phase == phase) {
            return &entry;
        }
    }
    return nullptr;
}
} // namespace

std::string AppUtil::sceneClassName(int phase) {
    const auto* entry = find(phase);
    // An unknown phase gives an empty name, not an error.
    return entry ? entry->className : "";
}

// Tells two cases apart: a phase without a row gives null, which the caller has to handle, while a
// row without a factory still gives a scene.
std::shared_ptr<engine::Scene> AppUtil::createScene(int phase) {
    const auto* entry = find(phase);
    if (!entry) {
        return nullptr;
    }
    if (entry->create) {
        return entry->create();
    }
    return PlaceholderScene::create(entry->phase, entry->className);
}
