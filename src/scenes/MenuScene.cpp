/*
 * Shows the menu: a short scrolling list of the newest news, buttons to other scenes and a
 * settings dialog. build() creates the nodes and requests the news list, and the reply fills the
 * rows and ends the waiting state. From then on state_ decides who may act: touches and the back
 * key count only in STATE_IDLE, the dialog holds STATE_SETTINGS until it is confirmed, and leaving
 * sets STATE_LEFT for good. What the next scene should show is passed on through GlobalData before
 * the change.
 */
#include "src/scenes/MenuScene.h"

#include "engine/core/Director.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/render/ColorLayer.h"
#include "engine/render/Sprite.h"
#include "engine/ui/ScrollView.h"
#include "src/data/GlobalData.h"
#include "src/net/NetAPI.h"
#include "src/net/ReceiveData.h"
#include "src/net/ReceiveDataBodyGetNewsList.h"
#include "src/scenes/AppUtil.h"
#include "src/scenes/NewsItemView.h"
#include "src/story/AudioHelper.h"
#include "src/story/ConfigLayer.h"
#include "src/ui/ScrollBarView.h"

#include <algorithm>

namespace {

// The menu's buttons that only change the scene: name, phase, transition.
struct MenuExit {
    const char* button;
    int phase;
    int transition;
};

constexpr MenuExit kExits[] = {
    {"bt_return", GlobalData::PHASE_TITLE, AppUtil::SCENE_CHANGE_SLIDE_IN_LEFT},
    {"bt_news", GlobalData::PHASE_NEWS_TOP, AppUtil::SCENE_CHANGE_SLIDE_IN_RIGHT},
    {"bt_help", GlobalData::PHASE_HELP_TOP, AppUtil::SCENE_CHANGE_SLIDE_IN_RIGHT},
    {"bt_take_over", GlobalData::PHASE_TAKE_OVER, AppUtil::SCENE_CHANGE_SLIDE_IN_RIGHT},
    {"bt_cache_clear", GlobalData::PHASE_CACHE_CLEAR, AppUtil::SCENE_CHANGE_SLIDE_IN_RIGHT},
};

// Height as drawn, with the node's scale applied; a missing node counts as 0, which puts the list
// at the top.
float heightOf(const engine::Node* node) {
    return node ? node->getContentSize().height * node->getScaleY() : 0;
}

} // namespace

std::shared_ptr<MenuScene> MenuScene::create() {
    auto scene = std::make_shared<MenuScene>();
    scene->build();
    return scene;
}

MenuScene::MenuScene() {
    setName("MenuScene");
}

MenuScene::~MenuScene() {
    life_.end();
}

void MenuScene::build() {
    auto& director = engine::Director::instance();
    const engine::Size visible = director.getVisibleSize();
    const engine::Vec2 origin = director.getVisibleOrigin();

    // A background that cannot be loaded is skipped and the menu works without it.
    if (auto background = engine::Sprite::create(kBackground)) {
        background->setPosition(origin.x + visible.width / 2, origin.y + visible.height / 2);
        addChild(background, -1);
    }
    auto layout = engine::LayoutLoader::load(kLayout);
    if (layout) {
        root_ = layout.root;
        layout.timeline->play(0, true);
    } else {
        // Without its layout the menu still answers the back key.
        engine::logError(layout.error.toString());
        root_ = engine::Node::create();
    }
    root_->setPosition(origin.x, -origin.y);
    addChild(root_, kRootDepth);

    // The order matters: the buttons are looked up in root_, and the guard needs the finished
    // scroll view.
    buildScrollView();
    wireButtons();
    guard_.build(*this, *scrollView_, kGuardDepth);
    // Only created here; onEnter registers it and onExit removes it.
    keyListener_ = engine::EventListenerKeyboard::create();
    keyListener_->onKeyReleased = [this](engine::KeyCode key, engine::Event*) { onKeyReleased(key); };

    life_.send([this] { NetAPI::getNewsList(life_.bind([this](ReceiveData* data) { onNewsList(data); })); });
}

void MenuScene::buildScrollView() {
    auto& director = engine::Director::instance();
    const engine::Size visible = director.getVisibleSize();
    const engine::Vec2 origin = director.getVisibleOrigin();
    const auto header = root_->findChildByNameRecursive("header");
    if (!header) {
        engine::logWarning(std::string(kLayout) + ": no node header; the news start at the top");
    }
    const engine::Size viewSize{visible.width, kViewHeight};
    // Never lower than the view itself. With rows 100 high, 5 rows and a view of 400, the content
    // is 500 high.
    const float contentHeight = std::max(viewSize.height, NewsItemView::kItemHeight * kShownNews);
    container_ = engine::ColorLayer::create(engine::Color4B{0, 0, 0, 0}, viewSize.width, contentHeight);
    scrollView_ = engine::ui::ScrollView::create(viewSize, container_);
    // Measured down from the top of the visible area, so the view's upper edge meets the lower
    // edge of the header.
    scrollView_->setPosition(origin.x, origin.y + visible.height - heightOf(header.get()) - kViewHeight);
    scrollView_->setDirection(engine::ui::ScrollView::Direction::Vertical);
    scrollView_->setZoomScale(1.0f);
    scrollView_->setInnerContainerSize({viewSize.width, contentHeight});
    addChild(scrollView_, kListDepth);
    // Offset 0 would show the bottom of the content. For 500 of content in a view of 400 the
    // offset is -100, which lines up the two top edges.
    scrollView_->setContentOffset({0, -(contentHeight - viewSize.height)});
    scrollView_->setDelegate(this);
    scrollBar_ = ScrollBarView::create(scrollView_.get(), ScrollBarView::BAR_TYPE_VERTICAL_INSIDE);
}

void MenuScene::wireButtons() {
    for (const MenuExit& exit : kExits) {
        auto button = root_->findChildByNameRecursive<engine::ui::Widget>(exit.button);
        // A missing button is logged and skipped, so the remaining ones still get their listeners.
        if (!button) {
            engine::logError(std::string(kLayout) + ": no button " + exit.button);
            continue;
        }
        button->addTouchEventListener(
            [this, exit](engine::ui::Widget*, engine::ui::Widget::TouchEventType type) {
                // Acts on release only. Touches while the news are awaited, while the settings are
                // open or after leaving has begun are dropped.
                if (type != engine::ui::Widget::TouchEventType::Ended || state_ != STATE_IDLE) {
                    return;
                }
                GlobalData& global = *GlobalData::getGlobalData();
                // Resets the id left by an earlier choice, so the list scenes do not start from an
                // old selection.
                if (exit.phase == GlobalData::PHASE_NEWS_TOP) {
                    global.setNewsId(0);
                } else if (exit.phase == GlobalData::PHASE_HELP_TOP) {
                    global.setHelpId(0);
                }
                leaveFor(exit.phase, exit.transition);
            });
    }
    if (auto setting = root_->findChildByNameRecursive<engine::ui::Widget>("bt_setting")) {
        setting->addTouchEventListener([this](engine::ui::Widget*, engine::ui::Widget::TouchEventType type) {
            if (type == engine::ui::Widget::TouchEventType::Ended && state_ == STATE_IDLE) {
                openSettings();
            }
        });
    } else {
        engine::logError(std::string(kLayout) + ": no button bt_setting");
    }
    // The device-reset button of the layout is not offered.
    if (auto reset = root_->findChildByNameRecursive<engine::ui::Widget>("bt_reset")) {
        reset->setVisible(false);
        reset->setTouchEnabled(false);
    }
}

void MenuScene::onEnter() {
    engine::Scene::onEnter();
    guard_.listen();
    engine::Director::instance().getEventDispatcher().addEventListenerWithSceneGraphPriority(keyListener_,
                                                                                             this);
    scheduleUpdate();
}

void MenuScene::onExit() {
    // Callbacks end first, then the listeners registered in onEnter are taken back.
    life_.end();
    unscheduleUpdate();
    guard_.stopListening();
    engine::Director::instance().getEventDispatcher().removeEventListener(keyListener_);
    engine::Scene::onExit();
}

void MenuScene::update(float dt) {
    AppUtil::update(dt);
}

void MenuScene::scrollViewDidScroll(engine::ui::ScrollView*) {
    if (scrollBar_) {
        scrollBar_->refresh();
    }
}

void MenuScene::onNewsList(ReceiveData* data) {
    if (data->errorCode != 0) {
        // The menu still leads everywhere; it only has no news to show.
        engine::logWarning("menu: the news list was refused, error " + std::to_string(data->errorCode));
    } else if (const auto* body = data->getBody<ReceiveDataBodyGetNewsList>()) {
        GlobalData& global = *GlobalData::getGlobalData();
        // The reply is the whole list: items an earlier reply had and this one lacks have expired.
        global.newsMap = body->newsMap;
        global.setNumNews(0);
    }
    // Runs after a refusal too and then draws whatever newsMap already holds.
    showNews();
    // Only the waiting state is released; a reply arriving in another state must not unlock the
    // menu.
    if (state_ == STATE_WAITING) {
        state_ = STATE_IDLE;
    }
}

void MenuScene::showNews() {
    // Old rows go first, so a repeated call replaces the list instead of stacking a second one on
    // it. newsItems_ and newsIds_ are refilled together and share their indexes.
    for (const auto& item : newsItems_) {
        item->removeFromParent();
    }
    newsItems_.clear();
    newsIds_.clear();
    const float contentHeight =
        std::max(scrollView_->getViewSize().height, NewsItemView::kItemHeight * kShownNews);
    // Size, inner size and offset are set again together, which also returns the list to its top.
    container_->setContentSize({scrollView_->getViewSize().width, contentHeight});
    scrollView_->setInnerContainerSize({scrollView_->getViewSize().width, contentHeight});
    scrollView_->setContentOffset({0, -(contentHeight - scrollView_->getViewSize().height)});
    if (scrollBar_) {
        scrollBar_->refresh();
    }
    const auto news = NewsItemView::newestFirst(GlobalData::getGlobalData()->newsMap);
    // Fewer news than kShownNews just leave empty space below the last row.
    const size_t shown = std::min(news.size(), static_cast<size_t>(kShownNews));
    for (size_t i = 0; i < shown; ++i) {
        auto item = NewsItemView::create(news[i], false);
        // The y axis points up, so rows are placed from the top down: with rows of 100 in 500 of
        // content, row 0 is at 400 and row 4 at 0.
        item->setPosition(0, contentHeight - NewsItemView::kItemHeight * static_cast<float>(i + 1));
        container_->addChild(item, 0);
        newsItems_.push_back(item);
        newsIds_.push_back(news[i].news_id);
        if (auto button = NewsItemView::selectButton(*item)) {
            // Lets the touch pass on to the scroll view as well, so a drag that starts on a row
            // can still scroll.
            button->setSwallowTouches(false);
            // Copied for the listener, because news is local to this call.
            const int newsId = news[i].news_id;
            button->addTouchEventListener(
                [this, newsId](engine::ui::Widget* sender, engine::ui::Widget::TouchEventType type) {
                    onNewsTouched(sender, type, newsId);
                });
        }
    }
}

void MenuScene::onNewsTouched(engine::ui::Widget* button, engine::ui::Widget::TouchEventType type,
                              int newsId) {
    if (type == engine::ui::Widget::TouchEventType::Began) {
        // Remembers where the press began; a release counts only on that same button. A new press
        // simply replaces the old one.
        pressedNews_ = button;
        return;
    }
    if (type != engine::ui::Widget::TouchEventType::Ended || button != pressedNews_ || state_ != STATE_IDLE) {
        return;
    }
    pressedNews_ = nullptr;
    button->setHighlighted(true);
    GlobalData& global = *GlobalData::getGlobalData();
    // Both values are stored before leaveFor, so they are in place when the scene change is
    // requested.
    global.setNewsId(newsId);
    global.setNewsDetailReturnPhase(GlobalData::PHASE_MENU);
    leaveFor(GlobalData::PHASE_WEB_VIEW, AppUtil::SCENE_CHANGE_SLIDE_IN_RIGHT);
}

// Does not check the state itself; the caller has to be in STATE_IDLE.
void MenuScene::openSettings() {
    AudioHelper::getInstance()->playSE(kButtonSound, 0);
    // Set before the dialog exists, so the menu's buttons and the back key are already locked
    // while it opens.
    state_ = STATE_SETTINGS;
    settings_ = ConfigLayer::create();
    settings_->setPosition(engine::Director::instance().getVisibleOrigin());
    addChild(settings_, kSettingsDepth);
    settings_->disp(life_.bind([this](int code, int value) { onSettingsResult(code, value); }),
                    ConfigLayer::VARIANT_REDUCED);
}

// The sound results take effect at once and leave the dialog's state alone. Only RESULT_OK lets go
// of the dialog and hands input back to the menu.
void MenuScene::onSettingsResult(int code, int value) {
    switch (code) {
    case ConfigLayer::RESULT_BGM: AudioHelper::getInstance()->setSoundSwitchBGM(value != 0); break;
    case ConfigLayer::RESULT_SE: AudioHelper::getInstance()->setSoundSwitchSE(value != 0); break;
    case ConfigLayer::RESULT_OK:
        settings_.reset();
        // Checked so that a late result cannot bring a menu in another state back to idle.
        if (state_ == STATE_SETTINGS) {
            state_ = STATE_IDLE;
        }
        break;
    default: break;
    }
}

void MenuScene::onKeyReleased(engine::KeyCode key) {
    if (key == engine::KeyCode::Back && state_ == STATE_IDLE) {
        leaveFor(GlobalData::PHASE_TITLE, AppUtil::SCENE_CHANGE_SLIDE_IN_LEFT);
    }
}

void MenuScene::leaveFor(int phase, int transition) {
    // The one gate for every exit: the first caller moves the state to STATE_LEFT, and a second
    // one in the same frame returns here without sound or scene change.
    if (state_ != STATE_IDLE) {
        return;
    }
    state_ = STATE_LEFT;
    AudioHelper::getInstance()->playSE(kButtonSound, 0);
    AppUtil::changeScene(phase, transition);
}
