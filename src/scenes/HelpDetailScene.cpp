/*
 * Shows one help entry picked by the global help id, as scrolling text lines or as the legal page.
 * create() builds everything once: the frame, the caption, the content for the entry's type and
 * the key listener, which onEnter() later registers and onExit() removes. The back button and the
 * back key both end in onBack(), where state_ lets only the first press through. The entry is kept
 * as a copy, so the page does not depend on the help map after it is built.
 */
#include "src/scenes/HelpDetailScene.h"

#include "src/scenes/SceneNodes.h"

#include "engine/core/Director.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/Scene.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/render/ColorLayer.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "engine/ui/Widget.h"
#include "src/data/GlobalData.h"
#include "src/platform/CommonUtil.h"
#include "src/scenes/AppUtil.h"
#include "src/scenes/HelpEntries.h"
#include "src/scenes/HelpListLayer.h"
#include "src/story/AudioHelper.h"

#include <algorithm>

namespace {
constexpr int kButtonSound = 1;
constexpr int kScrollDepth = 1;

using scene_nodes::isEnded;
} // namespace

std::shared_ptr<HelpDetailScene> HelpDetailScene::create() {
    auto layer = std::make_shared<HelpDetailScene>();
    layer->createDetail();
    return layer;
}

std::shared_ptr<engine::Scene> HelpDetailScene::createScene() {
    auto scene = engine::Scene::create();
    scene->setName("HelpDetailScene");
    scene->addChild(create());
    return scene;
}

HelpDetailScene::HelpDetailScene() {
    setName("HelpDetailScene");
}

// Decided from the kept entry, not from the global help id, which createDetail() has already moved
// to the parent.
int HelpDetailScene::backPhase() const {
    return entry_ && entry_->parent_help_id != 0 ? GlobalData::PHASE_HELP_ITEM : GlobalData::PHASE_HELP_TOP;
}

void HelpDetailScene::createDetail() {
    root_ = HelpListLayer::loadFrame(kLayout, [this] { onBack(); });
    addChild(root_);

    GlobalData& global = *GlobalData::getGlobalData();
    // The lookup must come before setHelpId(), which overwrites the id it uses. For entry 12 under
    // parent 3, entry_ holds 12 and the global id becomes 3.
    entry_ = HelpEntries::find(global.helpMap, global.helpId);
    global.setHelpId(entry_ ? entry_->parent_help_id : 0);

    if (auto caption = root_->findChildByNameRecursive<engine::ui::Text>("txt_selected_caption")) {
        caption->setFontName(kFont);
        caption->setString(entry_ ? entry_->caption : std::string());
    }
    if (entry_ && entry_->type == HelpEntries::TYPE_LIST) {
        buildText();
    } else if (entry_ && entry_->type == HelpEntries::TYPE_LEGAL) {
        buildLegal();
    }

    keyListener_ = engine::EventListenerKeyboard::create();
    keyListener_->onKeyReleased = [this](engine::KeyCode key, engine::Event*) { onKeyReleased(key); };
}

// Adds a vertical scroll view below a frame of `frameHeight` and returns its container for the
// caller to fill. The container is at least as high as the view, so short content still starts at
// the top. With a visible height of 1136 and a frame of 260 the view is 876 high: 10 lines of 45
// need 450 and get 876, while 30 lines get 1350.
std::shared_ptr<engine::Node> HelpDetailScene::addScrollView(float frameHeight, float contentHeight) {
    auto& director = engine::Director::instance();
    const engine::Size visible = director.getVisibleSize();
    const engine::Size viewSize{visible.width, visible.height - frameHeight};
    const float height = std::max(viewSize.height, contentHeight);
    auto container = engine::ColorLayer::create(engine::Color4B{0, 0, 0, 0}, visible.width, height);
    scrollView_ = engine::ui::ScrollView::create(viewSize, container);
    scrollView_->setDirection(engine::ui::ScrollView::Direction::Vertical);
    scrollView_->setZoomScale(1.0f);
    // loadFrame() lowered the root by one origin, so two origins here leave the view one origin
    // above the layout's own position.
    scrollView_->setPosition(0, 2 * director.getVisibleOrigin().y);
    scrollView_->setInnerContainerSize({visible.width, height});
    root_->addChild(scrollView_, kScrollDepth);
    // Heights count from the bottom, so the container is pushed down by what overflows to show its
    // top first. A height of 1350 in a view of 876 gives -474; content that fits gives 0.
    scrollView_->setContentOffset({0, -(height - viewSize.height)});
    return container;
}

// Needs entry_ to be set; createDetail() checks that before the call.
void HelpDetailScene::buildText() {
    const auto texts = CommonUtil::splitString(entry_->description, kLineBreak, 0);
    auto container = addScrollView(kTextFrameHeight, kLineHeight * static_cast<float>(texts.size()));
    const float height = container->getContentSize().height;
    for (size_t i = 0; i < texts.size(); ++i) {
        auto line = engine::LayoutLoader::createNode(kLineLayout);
        if (!line) {
            // An empty node stands in, so lines_ keeps one node per text and the later lines keep
            // their places.
            line = engine::Node::create(); // logged by the loader
        }
        if (auto text = line->findChildByNameRecursive<engine::ui::Text>("txt_detail")) {
            text->setFontName(kFont);
            text->setString(texts[i]);
        }
        // The first line hangs one line height below the top edge and the others follow downwards:
        // in a container of 876 they sit at 831, 786, 741 and so on.
        line->setPosition(0, height - kLineHeight - kLineHeight * static_cast<float>(i));
        container->addChild(line);
        lines_.push_back(line);
    }
}

void HelpDetailScene::buildLegal() {
    auto container = addScrollView(kLegalFrameHeight, kLegalPageHeight);
    legal_ = engine::LayoutLoader::createNode(kLegalLayout);
    if (!legal_) {
        legal_ = engine::Node::create(); // logged by the loader
    }
    legal_->setPosition(0, 0);
    container->addChild(legal_);
    if (auto inquiry = legal_->findChildByNameRecursive<engine::ui::Widget>("bt_otoiawase")) {
        // The button covers part of the scrolling page, so touches are passed on and a drag that
        // begins on it can still scroll.
        inquiry->setSwallowTouches(false);
        inquiry->addTouchEventListener([this](engine::ui::Widget*, engine::ui::Widget::TouchEventType type) {
            if (isEnded(type)) {
                onInquiry();
            }
        });
    }
}

void HelpDetailScene::onEnter() {
    engine::Layer::onEnter();
    // The listener is created in createDetail(), so the page must be built before it enters a
    // scene.
    engine::Director::instance().getEventDispatcher().addEventListenerWithSceneGraphPriority(keyListener_,
                                                                                             this);
    scheduleUpdate();
}

void HelpDetailScene::onExit() {
    unscheduleUpdate();
    engine::Director::instance().getEventDispatcher().removeEventListener(keyListener_);
    engine::Layer::onExit();
}

void HelpDetailScene::update(float dt) {
    AppUtil::update(dt);
}

void HelpDetailScene::onBack() {
    if (state_ != STATE_IDLE) {
        return;
    }
    AudioHelper::getInstance()->playSE(kButtonSound, 0);
    // Set before the scene change, so a second press of the button or key during the transition is
    // ignored.
    state_ = STATE_LEAVING;
    AppUtil::changeScene(backPhase(), AppUtil::SCENE_CHANGE_SLIDE_IN_LEFT);
}

void HelpDetailScene::onInquiry() const {
    // The state stays idle afterwards, so the inquiry page can be opened again from here.
    if (state_ == STATE_IDLE) {
        HelpEntries::openInquiry();
    }
}

void HelpDetailScene::onKeyReleased(engine::KeyCode key) {
    if (key == engine::KeyCode::Back) {
        onBack();
    }
}
