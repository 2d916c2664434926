/*
 * Builds the paged tutorial screen from a layout and lets the player turn pages by swipe or
 * button, or go back to the title. Setup runs once at creation: it finds the page view, places the
 * dots and buttons, and goes idle as its last step. A button press only asks the page view to
 * scroll; the view's turning event then refreshes the dots and arrows, so swipes and presses share
 * one path. The return button and the back key both end in the same handler, which leaves the idle
 * state before it asks for the scene change.
 */
#include "src/scenes/TutorialScene.h"

#include "src/scenes/SceneNodes.h"

#include "engine/core/Director.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/ui/Widget.h"
#include "src/data/GlobalData.h"
#include "src/scenes/AppUtil.h"
#include "src/story/AudioHelper.h"

#include <cstdio>
#include <string>

namespace {
constexpr int kButtonSound = 1;

using scene_nodes::isEnded;

void shiftY(engine::Node& node, float dy) {
    node.setPosition(node.getPositionX(), node.getPositionY() + dy);
}

// Switches touch and look together, so a dim button takes no press either. A layout without the
// button passes null, which is ignored.
void setLive(engine::ui::Widget* button, bool live) {
    if (button) {
        button->setTouchEnabled(live);
        button->setBright(live);
    }
}
} // namespace

std::shared_ptr<TutorialScene> TutorialScene::create() {
    auto layer = std::make_shared<TutorialScene>();
    layer->init();
    return layer;
}

std::shared_ptr<engine::Scene> TutorialScene::createScene() {
    auto scene = engine::Scene::create();
    scene->setName("TutorialScene");
    scene->addChild(create());
    return scene;
}

TutorialScene::TutorialScene() {
    setName("TutorialScene");
}

void TutorialScene::init() {
    root_ = engine::LayoutLoader::createNode(kLayout);
    if (!root_) {
        root_ = engine::Node::create(); // the loader logged why; the back key still leads out
    }
    addChild(root_);

    pages_ = root_->findChildByNameRecursive<engine::ui::PageView>(kPageViewName);
    if (pages_) {
        pages_->setCustomScrollThreshold(kTurnThreshold);
        pages_->addEventListener([this](engine::ui::PageView* sender, engine::ui::PageView::EventType type) {
            pageViewCallBack(sender, type);
        });
    } else {
        engine::logError(std::string(kLayout) + ": no page view \"" + kPageViewName + "\"; nothing to turn");
    }
    // The order matters: this call fills prev_ and next_, which updateCtrlButtons then reads.
    // Swapped, both would still be null and the arrows would keep the layout's own state.
    placeButtons();
    updateCtrlButtons(pages_.get());

    keyListener_ = engine::EventListenerKeyboard::create();
    keyListener_->onKeyReleased = [this](engine::KeyCode key, engine::Event*) { onKeyReleased(key); };
    state_ = STATE_IDLE;
}

// Nodes at the bottom move up by the visible origin and those at the top move down by it, which
// keeps both inside the visible area. With an origin of 40, a dot at y 100 goes to 140 and a
// header at y 900 to 860.
void TutorialScene::placeButtons() {
    const float originY = engine::Director::instance().getVisibleOrigin().y;
    const size_t pageCount = pages_ ? pages_->getPageCount() : 0;
    for (size_t i = 0; i < pageCount; ++i) {
        char name[16];
        // Pages count from 0 but dot names from 1, so page 0 looks for "button01".
        std::snprintf(name, sizeof name, kDotFormat, static_cast<int>(i + 1));
        auto dot = root_->findChildByNameRecursive<engine::ui::Widget>(name);
        if (dot) {
            shiftY(*dot, originY);
            dot->setTouchEnabled(false);
        }
        // A missing dot is stored as null, which keeps each index in dots_ equal to its page
        // index.
        dots_.push_back(dot);
    }
    updateDots(currentPage());

    prev_ = root_->findChildByNameRecursive<engine::ui::Widget>("bt_prev");
    next_ = root_->findChildByNameRecursive<engine::ui::Widget>("bt_next");
    return_ = root_->findChildByNameRecursive<engine::ui::Widget>("bt_return");
    for (auto* button : {prev_.get(), next_.get()}) {
        if (button) {
            shiftY(*button, originY);
        }
    }
    if (prev_) {
        prev_->addTouchEventListener([this](engine::ui::Widget*, engine::ui::Widget::TouchEventType type) {
            if (isEnded(type)) {
                onPrev();
            }
        });
    }
    if (next_) {
        next_->addTouchEventListener([this](engine::ui::Widget*, engine::ui::Widget::TouchEventType type) {
            if (isEnded(type)) {
                onNext();
            }
        });
    }
    if (auto header = root_->findChildByNameRecursive("header")) {
        shiftY(*header, -originY);
    }
    if (return_) {
        shiftY(*return_, -originY);
        return_->addTouchEventListener([this](engine::ui::Widget*, engine::ui::Widget::TouchEventType type) {
            if (isEnded(type)) {
                onReturn();
            }
        });
    } else {
        engine::logError(std::string(kLayout) + ": no \"bt_return\"; the back key leads out");
    }
}

void TutorialScene::onEnter() {
    engine::Layer::onEnter();
    engine::Director::instance().getEventDispatcher().addEventListenerWithSceneGraphPriority(keyListener_,
                                                                                             this);
    scheduleUpdate();
}

// Undoes onEnter in reverse order, so the key listener, whose callback holds a plain this, is
// registered only while the layer is on stage.
void TutorialScene::onExit() {
    unscheduleUpdate();
    engine::Director::instance().getEventDispatcher().removeEventListener(keyListener_);
    engine::Layer::onExit();
}

void TutorialScene::update(float dt) {
    AppUtil::update(dt);
}

ptrdiff_t TutorialScene::currentPage() const {
    return pages_ ? pages_->getCurrentPageIndex() : -1;
}

// The cast comes before the subtraction, so an empty view gives -1 and not a huge unsigned number.
ptrdiff_t TutorialScene::lastPage() const {
    return pages_ ? static_cast<ptrdiff_t>(pages_->getPageCount()) - 1 : -1;
}

// With three pages, page 0 enables only next, page 1 both and page 2 only previous. A null view
// gives -1 for both values, which disables both.
void TutorialScene::updateCtrlButtons(engine::ui::PageView* view) {
    const ptrdiff_t current = view ? view->getCurrentPageIndex() : -1;
    const ptrdiff_t last = view ? static_cast<ptrdiff_t>(view->getPageCount()) - 1 : -1;
    setLive(prev_.get(), current > 0);
    setLive(next_.get(), current >= 0 && current < last);
}

void TutorialScene::updateDots(ptrdiff_t current) {
    for (size_t i = 0; i < dots_.size(); ++i) {
        if (dots_[i]) {
            dots_[i]->setBright(static_cast<ptrdiff_t>(i) != current);
        }
    }
}

void TutorialScene::pageViewCallBack(engine::ui::PageView* sender, engine::ui::PageView::EventType type) {
    if (type != engine::ui::PageView::EventType::Turning || !sender) {
        return;
    }
    updateDots(sender->getCurrentPageIndex());
    updateCtrlButtons(sender);
}

void TutorialScene::onPrev() {
    // currentPage() is -1 without a page view, so this test also keeps the null pages_ from being
    // used below.
    if (state_ != STATE_IDLE || currentPage() <= 0) {
        return;
    }
    AudioHelper::getInstance()->playSE(kButtonSound, 0);
    pages_->scrollToPage(currentPage() - 1);
}

void TutorialScene::onNext() {
    if (state_ != STATE_IDLE || currentPage() < 0 || currentPage() >= lastPage()) {
        return;
    }
    AudioHelper::getInstance()->playSE(kButtonSound, 0);
    pages_->scrollToPage(currentPage() + 1);
}

void TutorialScene::onReturn() {
    if (state_ != STATE_IDLE) {
        return;
    }
    AudioHelper::getInstance()->playSE(kButtonSound, 0);
    // Set before the scene change is requested, so a further press on any button or the back key
    // is dropped by the idle checks.
    state_ = STATE_LEAVING;
    AppUtil::changeScene(GlobalData::PHASE_TITLE, AppUtil::SCENE_CHANGE_SLIDE_IN_LEFT);
}

void TutorialScene::onKeyReleased(engine::KeyCode key) {
    if (key == engine::KeyCode::Back) {
        onReturn();
    }
}
