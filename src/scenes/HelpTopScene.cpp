/*
 * Builds the top-level help list from the help map and turns a touched entry into a scene change,
 * handing the choice on through GlobalData.
 */
#include "src/scenes/HelpTopScene.h"

#include "src/data/GlobalData.h"
#include "src/scenes/AppUtil.h"
#include "src/scenes/HelpEntries.h"

std::shared_ptr<HelpTopScene> HelpTopScene::create() {
    auto layer = std::make_shared<HelpTopScene>();
    layer->createHelp();
    return layer;
}

std::shared_ptr<engine::Scene> HelpTopScene::createScene() {
    return sceneHolding(create());
}

HelpTopScene::HelpTopScene() : HelpListLayer("HelpTopScene") {}

void HelpTopScene::createHelp() {
    build(HelpEntries::top(GlobalData::getGlobalData()->helpMap));
}

void HelpTopScene::openEntry(const Help& help) {
    // Id and return phase are stored before the scene change is requested, so both are in place by
    // then. TYPE_LIST opens the item list; other types go to the detail.
    GlobalData& global = *GlobalData::getGlobalData();
    global.setHelpId(help.help_id);
    global.setHelpItemReturnPhase(GlobalData::PHASE_HELP_TOP);
    leaveFor(help.type == HelpEntries::TYPE_LIST ? GlobalData::PHASE_HELP_ITEM
                                                 : GlobalData::PHASE_HELP_DETAIL,
             AppUtil::SCENE_CHANGE_SLIDE_IN_RIGHT);
}

int HelpTopScene::backPhase() const {
    return GlobalData::PHASE_MENU;
}
