/*
 * Shows one character's detail picture in a dialog with a close button. disp() loads the layout,
 * puts the picture into it and passes it to open(); the button and the back key both end in
 * pressClose(), and onClosed() hands the result to the caller's callback.
 */
#include "src/scenes/CharacterDetailLayer.h"

#include "engine/core/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/Widget.h"
#include "src/data/GlobalData.h"
#include "src/platform/PlatformUtil.h"
#include "src/story/AudioHelper.h"

#include <cstdio>

namespace {
constexpr int kButtonSound = 1;
}

std::shared_ptr<CharacterDetailLayer> CharacterDetailLayer::create() {
    return std::make_shared<CharacterDetailLayer>();
}

CharacterDetailLayer::CharacterDetailLayer() {
    setName("CharacterDetailLayer");
}

// Title 7 and character 12 give "c007/images/mypage/ch_detail_12.png" after the cache path, which
// is joined without a separator. The path is added outside the buffer, so its length cannot cut
// the name short.
std::string CharacterDetailLayer::pictureFile(int characterId) {
    char file[64];
    std::snprintf(file, sizeof file, "c%03d/images/mypage/ch_detail_%d.png",
                  GlobalData::getGlobalData()->titleId, characterId);
    return PlatformUtil::getCachePath() + file;
}

void CharacterDetailLayer::disp(std::function<void(int)> callback, int characterId) {
    callback_ = std::move(callback);
    buttonFlags_ = kCloseButton;
    auto root = engine::LayoutLoader::createNode(kLayout);
    if (!root) {
        // An empty node is opened in place of a layout that failed to load, so the back key can
        // still close the dialog.
        root = engine::Node::create();
    }
    if (auto contents = root->findChildByNameRecursive<engine::ui::ImageView>("contents")) {
        const std::string file = pictureFile(characterId);
        // A missing picture is only logged; the dialog opens all the same.
        if (!contents->loadTexture(file)) {
            engine::logWarning("character detail: no picture " + file);
        }
    }
    if (auto button = root->findChildByNameRecursive<engine::ui::Widget>("bt_close")) {
        if ((buttonFlags_ & kCloseButton) != 0) {
            button->addTouchEventListener(
                [this](engine::ui::Widget*, engine::ui::Widget::TouchEventType type) {
                    if (type == engine::ui::Widget::TouchEventType::Ended) pressClose();
                });
        } else {
            button->setVisible(false);
        }
    }
    open(root);
}

void CharacterDetailLayer::pressClose() {
    if ((buttonFlags_ & kCloseButton) == 0 || getState() != STATE_IDLE) {
        return;
    }
    AudioHelper::getInstance()->playSE(kButtonSound, 0);
    close(kResultClose);
}

void CharacterDetailLayer::onBackKey() {
    pressClose();
}

void CharacterDetailLayer::onClosed(int result) {
    // The callback is taken out of the member before it runs, so it reports once, and a disp()
    // called from inside it can store a new one without losing it.
    const auto report = std::move(callback_);
    callback_ = nullptr;
    if (report) {
        report(result);
    }
}
