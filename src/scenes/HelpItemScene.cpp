/*
 * Fills the shared help list with the children of the entry named by the global help id. The base
 * class handles rows, touches and leaving; this class supplies the entries, the heading, the
 * target of a press and the way back.
 */
#include "src/scenes/HelpItemScene.h"

#include "engine/ui/Text.h"
#include "src/data/GlobalData.h"
#include "src/scenes/AppUtil.h"
#include "src/scenes/HelpEntries.h"

std::shared_ptr<HelpItemScene> HelpItemScene::create() {
    auto layer = std::make_shared<HelpItemScene>();
    layer->createHelp();
    return layer;
}

std::shared_ptr<engine::Scene> HelpItemScene::createScene() {
    return sceneHolding(create());
}

HelpItemScene::HelpItemScene() : HelpListLayer("HelpItemScene") {}

void HelpItemScene::createHelp() {
    const GlobalData& global = *GlobalData::getGlobalData();
    // The global id is read but not changed, and the parent is kept as a copy.
    parent_ = HelpEntries::find(global.helpMap, global.helpId);
    build(parent_ ? HelpEntries::children(global.helpMap, parent_->help_id) : std::vector<Help>());
    // Comes after build(), which loads the layout that the heading is searched in.
    showHeading();
}

void HelpItemScene::showHeading() {
    if (!parent_ || !rootLayout()) {
        return;
    }
    if (auto caption = rootLayout()->findChildByNameRecursive<engine::ui::Text>("txt_selected_caption")) {
        caption->setFontName(kFont);
        caption->setString(parent_->caption);
    }
    if (auto base = rootLayout()->findChildByNameRecursive("img_selected_caption_base")) {
        base->setVisible(true);
    }
}

void HelpItemScene::openEntry(const Help& help) {
    // Stored before leaving, because the detail page looks its entry up by this id while it is
    // being built.
    GlobalData::getGlobalData()->setHelpId(help.help_id);
    leaveFor(GlobalData::PHASE_HELP_DETAIL, AppUtil::SCENE_CHANGE_SLIDE_IN_RIGHT);
}

int HelpItemScene::backPhase() const {
    return GlobalData::getGlobalData()->helpItemReturnPhase;
}
