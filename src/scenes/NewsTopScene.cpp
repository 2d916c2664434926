/*
 * Shows the news as a scrolling list and passes control on to the next scene. create builds the
 * whole tree once, while onEnter and onExit attach and detach the input listeners. Row taps, the
 * back button and the back key all end in leaveFor, where state_ lets only the first one through.
 * touchInProgress_ joins the row touches to the scroll callback: Began sets it, a scroll clears
 * it, and Ended acts only if it is still set.
 */
#include "src/scenes/NewsTopScene.h"

#include "engine/core/Director.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/render/ColorLayer.h"
#include "engine/ui/ScrollView.h"
#include "src/data/GlobalData.h"
#include "src/scenes/AppUtil.h"
#include "src/scenes/NewsItemView.h"
#include "src/story/AudioHelper.h"

#include <algorithm>

std::shared_ptr<NewsTopScene> NewsTopScene::create() {
    auto scene = std::make_shared<NewsTopScene>();
    scene->init();
    return scene;
}

NewsTopScene::NewsTopScene() {
    setName("NewsTopScene");
}

void NewsTopScene::init() {
    const engine::Vec2 origin = engine::Director::instance().getVisibleOrigin();
    auto layout = engine::LayoutLoader::load(kLayout);
    if (layout) {
        root_ = layout.root;
        layout.timeline->play(0, true);
    } else {
        // Without its layout the list still shows and the back key still works.
        engine::logError(layout.error.toString());
        root_ = engine::Node::create();
    }
    // The list is later placed at 2 * origin.y inside root_, so the two offsets net to one
    // origin.y upwards: with 20, root_ moves down 20 and the list up 40 within it.
    root_->setPosition(root_->getPositionX(), root_->getPositionY() - origin.y);
    addChild(root_, kRootDepth);

    backButton_ = root_->findChildByNameRecursive<engine::ui::Widget>("bt_back");
    if (backButton_) {
        // The guard at kRootDepth swallows touches outside the list, the header included. As a
        // sibling above it, the button gets its touches first.
        backButton_->setLocalZOrder(kBackDepth);
        // Captures a plain this: the scene holds the button and the button holds the callback, so
        // a shared pointer here would keep both alive forever.
        backButton_->addTouchEventListener(
            [this](engine::ui::Widget*, engine::ui::Widget::TouchEventType type) { onBackTouched(type); });
    } else {
        engine::logError(std::string(kLayout) + ": no button bt_back");
    }
    keyListener_ = engine::EventListenerKeyboard::create();
    keyListener_->onKeyReleased = [this](engine::KeyCode key, engine::Event*) { onKeyReleased(key); };
    // Needs root_, which both branches above have set.
    createNewsList();
}

void NewsTopScene::createNewsList() {
    auto& director = engine::Director::instance();
    const engine::Size visible = director.getVisibleSize();
    const engine::Vec2 origin = director.getVisibleOrigin();
    // A sorted copy, so later changes to the global map do not alter the rows on screen.
    items_ = NewsItemView::newestFirst(GlobalData::getGlobalData()->newsMap);

    const engine::Size viewSize{visible.width, visible.height - kHeaderHeight};
    // Never shorter than the view, so that a short list still hangs from the top. With a view 1000
    // high, 10 rows give 1400, while 3 rows (420) are raised to 1000.
    const float contentHeight =
        std::max(viewSize.height, NewsItemView::kItemHeight * static_cast<float>(items_.size()));
    auto container = engine::ColorLayer::create(engine::Color4B{0, 0, 0, 0}, visible.width, contentHeight);
    scrollView_ = engine::ui::ScrollView::create(viewSize, container);
    scrollView_->setPosition(0, 2 * origin.y);
    scrollView_->setDirection(engine::ui::ScrollView::Direction::Vertical);
    scrollView_->setZoomScale(1.0f);
    scrollView_->setInnerContainerSize({visible.width, contentHeight});
    root_->addChild(scrollView_, kListDepth);

    for (size_t i = 0; i < items_.size(); ++i) {
        const News& news = items_[i];
        auto item = NewsItemView::create(news, true);
        // y grows upwards, so rows are placed down from the top edge by their bottom. In a content
        // height of 1400, row 0 sits at 1260 and row 9 at 0.
        item->setPosition(0, contentHeight - NewsItemView::kItemHeight * static_cast<float>(i + 1));
        container->addChild(item, 0);
        // Holds one node per record, in the order of items_. itemButtons_ skips rows without a
        // button, so its indexes may not match.
        itemNodes_.push_back(item);
        if (auto button = NewsItemView::selectButton(*item)) {
            // The list scrolls under the rows.
            button->setSwallowTouches(false);
            const int newsId = news.news_id;
            button->addTouchEventListener(
                [this, newsId](engine::ui::Widget* sender, engine::ui::Widget::TouchEventType type) {
                    onItemTouched(sender, type, newsId);
                });
            itemButtons_.push_back(button);
        }
    }
    // Offset 0 would show the bottom of the content. With 1400 in a view of 1000 the offset is
    // -400, which brings the newest row to the top.
    scrollView_->setContentOffset({0, -(contentHeight - viewSize.height)});
    // Only now: setting the offset counts as a scroll.
    scrollView_->setDelegate(this);
    // Comes after the scroll view has its size and position, because build copies both.
    guard_.build(*root_, *scrollView_, kRootDepth);
}

void NewsTopScene::onEnter() {
    engine::Scene::onEnter();
    guard_.listen();
    engine::Director::instance().getEventDispatcher().addEventListenerWithSceneGraphPriority(keyListener_,
                                                                                             this);
    scheduleUpdate();
}

void NewsTopScene::onExit() {
    unscheduleUpdate();
    guard_.stopListening();
    engine::Director::instance().getEventDispatcher().removeEventListener(keyListener_);
    engine::Scene::onExit();
}

void NewsTopScene::update(float dt) {
    AppUtil::update(dt);
}

// A scroll cancels the tap under way.
void NewsTopScene::scrollViewDidScroll(engine::ui::ScrollView*) {
    // The pressed button is not recorded, so every one gets its normal look back.
    for (const auto& button : itemButtons_) {
        button->setBright(true);
    }
    touchInProgress_ = false;
}

void NewsTopScene::onItemTouched(engine::ui::Widget* button, engine::ui::Widget::TouchEventType type,
                                 int newsId) {
    switch (type) {
    case engine::ui::Widget::TouchEventType::Began: touchInProgress_ = true; break;
    case engine::ui::Widget::TouchEventType::Moved:
        // After a scroll has cancelled the tap, further moves of the same touch must not leave the
        // button looking pressed.
        if (!touchInProgress_) {
            button->setBright(true);
        }
        break;
    case engine::ui::Widget::TouchEventType::Ended:
        // leaveFor refuses a second change by itself, but testing state_ here also keeps a late
        // tap from overwriting the news id and return phase stored below.
        if (!touchInProgress_ || state_ != STATE_IDLE) {
            break;
        }
        touchInProgress_ = false;
        GlobalData::getGlobalData()->setNewsId(newsId);
        GlobalData::getGlobalData()->setNewsDetailReturnPhase(GlobalData::PHASE_NEWS_TOP);
        leaveFor(GlobalData::PHASE_WEB_VIEW, AppUtil::SCENE_CHANGE_FADE_BLACK);
        break;
    case engine::ui::Widget::TouchEventType::Canceled: touchInProgress_ = false; break;
    }
}

void NewsTopScene::onBackTouched(engine::ui::Widget::TouchEventType type) {
    if (type == engine::ui::Widget::TouchEventType::Ended) {
        leaveFor(GlobalData::PHASE_MENU, AppUtil::SCENE_CHANGE_SLIDE_IN_LEFT);
    }
}

void NewsTopScene::onKeyReleased(engine::KeyCode key) {
    if (key == engine::KeyCode::Back) {
        leaveFor(GlobalData::PHASE_MENU, AppUtil::SCENE_CHANGE_SLIDE_IN_LEFT);
    }
}

// The single way out. state_ changes before changeScene is called, so a call arriving meanwhile is
// refused, and the button sound plays only for the accepted one. Nothing sets STATE_IDLE again, so
// a scene that has been left stays inert.
void NewsTopScene::leaveFor(int phase, int transition) {
    if (state_ != STATE_IDLE) {
        return;
    }
    state_ = STATE_LEFT;
    AudioHelper::getInstance()->playSE(kButtonSound, 0);
    AppUtil::changeScene(phase, transition);
}
