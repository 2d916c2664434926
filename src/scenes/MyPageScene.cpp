#include "src/scenes/MyPageScene.h"

#include "engine/core/Director.h"
#include "engine/core/Log.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Button.h"
#include "engine/ui/PageView.h"
#include "engine/ui/ScrollView.h"
#include "src/data/GlobalData.h"
#include "src/data/LocalSettings.h"
#include "src/net/NetAPI.h"
#include "src/net/ReceiveData.h"
#include "src/net/ReceiveDataBodyLogin.h"
#include "src/net/ReceiveDataBodyUpdateEvent.h"
#include "src/platform/PlatformUtil.h"
#include "src/scenes/AppUtil.h"
#include "src/scenes/CharacterDetailLayer.h"
#include "src/scenes/NameChangeLayer.h"
#include "src/scenes/SceneNodes.h"
#include "src/scenes/StoryMapBase.h"
#include "src/scenes/StoryMapRules.h"
#include "src/scenes/TitleScene.h"
#include "src/story/AudioHelper.h"
#include "src/story/ConfigLayer.h"
#include "src/ui/InputBlockLayer.h"
#include "src/ui/ScrollBarView.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

namespace {
using scene_nodes::heightOf;
using scene_nodes::loadLooped;
using scene_nodes::setNodeText;

constexpr int kButtonSound = 1;
constexpr uint8_t kDimmedOpacity = 128;

// The header's nodes that follow the top edge of the visible area.
constexpr const char* kTopNodes[] = {"header", "tab_ch_select", "tab_event_story", "badge_event_story",
                                     "bt_title"};
// The buttons of the scene; each acts only while the scene is idle.
constexpr const char* kButtons[] = {"bt_title",       "bt_storymap",   "bt_character",
                                    "bt_continue",    "bt_setting",    "bt_help",
                                    "bt_name_change", "tab_ch_select", "tab_event_story"};

constexpr const char* kContinueTextures[] = {"images/mypage/bt_continue02.png",
                                             "images/mypage/bt_continue02_on.png",
                                             "images/mypage/bt_continue02_ng.png"};
constexpr const char* kStartTextures[] = {"images/mypage/bt_ch_start.png", "images/mypage/bt_ch_start_on.png",
                                          "images/mypage/bt_ch_start_ng.png"};

std::string titleFile(const char* format) {
    char file[96];
    std::snprintf(file, sizeof file, format, GlobalData::getGlobalData()->titleId);
    return PlatformUtil::getCachePath() + file;
}

// The page indicator of real page `number` (from 1).
std::string indicatorName(int number) {
    char name[24];
    std::snprintf(name, sizeof name, "button%02d", number);
    return name;
}

void setLive(engine::Node* node, bool live) {
    if (auto* widget = dynamic_cast<engine::ui::Widget*>(node)) {
        widget->setEnabled(live);
        widget->setBright(live);
    }
}

std::string nicknameOf(int titleId) {
    const auto& nicknames = GlobalData::getGlobalData()->userInfo.nicknames;
    auto it = nicknames.find(titleId);
    return it == nicknames.end() ? std::string() : it->second;
}

} // namespace

std::shared_ptr<MyPageScene> MyPageScene::create() {
    auto scene = std::make_shared<MyPageScene>();
    scene->build();
    return scene;
}

std::shared_ptr<engine::Scene> MyPageScene::createScene() {
    return create();
}

MyPageScene::MyPageScene() {
    setName("MyPageScene");
}

MyPageScene::~MyPageScene() {
    life_.end();
}

engine::Node* MyPageScene::getCharactersContent() const {
    return charactersView_ ? charactersView_->getContainer() : nullptr;
}

engine::Node* MyPageScene::getEventsContent() const {
    return eventsView_ ? eventsView_->getContainer() : nullptr;
}

std::shared_ptr<engine::Node> MyPageScene::findNode(const std::string& name) const {
    for (engine::Node* place : {root_.get(), getCharactersContent(), getEventsContent()}) {
        if (!place) {
            continue;
        }
        if (auto node = place->findChildByNameRecursive(name)) {
            return node;
        }
    }
    return nullptr;
}

// ---- building ---------------------------------------------------------------

void MyPageScene::build() {
    GlobalData& global = *GlobalData::getGlobalData();
    tab_ = my_page::clampTab(global.myPageTabNo);
    currentCharacterId_ = global.characterId;

    char folder[32];
    std::snprintf(folder, sizeof folder, "c%03d/images/mypage", global.titleId);
    searchPath_.acquire(PlatformUtil::getCachePath() + folder);

    const engine::Vec2 origin = engine::Director::instance().getVisibleOrigin();
    root_ = loadLooped(titleFile(kRootLayout));
    if (!root_) {
        root_ = engine::Node::create();
    }
    addChild(root_, kLayoutDepth);
    placeHeader(origin);

    buildScrollViews();
    wireButtons();
    updateTabs();
    buildBackground();
    buildCarousel();
    updateCtrlButtons();

    state_ = STATE_ENTRY;
    step_ = STEP_NAME_INPUT;
    inputBlock_ = InputBlockLayer::create(true);
    addChild(inputBlock_, kInputBlockDepth);
    buildGuard();
}

void MyPageScene::placeHeader(const engine::Vec2& origin) {
    for (const char* name : kTopNodes) {
        if (auto node = root_->findChildByNameRecursive(name)) {
            node->setPositionY(node->getPositionY() - origin.y);
        }
    }
}

void MyPageScene::buildScrollViews() {
    auto characters = loadLooped(kCharactersLayout);
    auto events = loadLooped(titleFile(kEventsLayout));
    charactersView_ =
        buildScrollView(characters ? characters : engine::Node::create(), TAB_CHARACTERS, charactersBar_);
    eventsView_ = buildScrollView(events ? events : engine::Node::create(), TAB_EVENTS, eventsBar_);
}

std::shared_ptr<engine::ui::ScrollView>
MyPageScene::buildScrollView(const std::shared_ptr<engine::Node>& content, int tag,
                             std::shared_ptr<ScrollBarView>& bar) {
    auto& director = engine::Director::instance();
    const engine::Size visible = director.getVisibleSize();
    const engine::Vec2 origin = director.getVisibleOrigin();
    const float header = heightOf(root_->findChildByNameRecursive("header").get());
    const engine::Size size{visible.width, visible.height - header - kTabBarHeight + kViewOverlap};

    content->setTag(tag);
    const float contentHeight = content->getContentSize().height;
    auto view = engine::ui::ScrollView::create(size, content);
    view->setDirection(engine::ui::ScrollView::Direction::Vertical);
    view->setZoomScale(1);
    view->setPosition(origin.x + (visible.width - size.width) / 2, origin.y);
    addChild(view, kScrollViewDepth);
    view->scrollToTop();
    if (contentHeight - size.height > kScrollBarSlack) {
        bar = ScrollBarView::create(view.get(), ScrollBarView::BAR_TYPE_VERTICAL_INSIDE);
        if (bar) {
            std::weak_ptr<ScrollBarView> shown = bar;
            view->setScrollCallback([shown](engine::ui::ScrollView*) {
                if (auto live = shown.lock()) {
                    live->refresh();
                }
            });
        }
    }
    return view;
}

void MyPageScene::buildBackground() {
    auto& director = engine::Director::instance();
    const engine::Size visible = director.getVisibleSize();
    const engine::Vec2 origin = director.getVisibleOrigin();
    auto background = engine::Sprite::create(kBackground);
    if (!background) {
        engine::logWarning(std::string("my page: no background ") + kBackground);
        return;
    }
    const engine::Size size = background->getContentSize();
    const float viewHeight = charactersView_ ? charactersView_->getViewSize().height : visible.height;
    background->setAnchorPoint({1, 0.5f});
    background->setPosition(origin.x + visible.width,
                            origin.y + viewHeight + kBackgroundLift - size.height / 2);
    addChild(background, kBackgroundDepth);
}

void MyPageScene::buildCarousel() {
    engine::Node* content = getCharactersContent();
    auto carousel = loadLooped(titleFile(kCarouselLayout));
    if (!content || !carousel) {
        return;
    }
    content->addChild(carousel, kCarouselDepth);
    pageView_ = carousel->findChildByNameRecursive<engine::ui::PageView>("pages");
    if (!pageView_) {
        engine::logError("my page: the carousel layout has no page view \"pages\"");
        return;
    }
    pageView_->setCustomScrollThreshold(kPageTurnShare);
    carousel_.pageCount = static_cast<int>(pageView_->getPageCount());
    pageTags_.clear();
    for (const auto& page : pageView_->getPages()) {
        pageTags_.push_back(page->getTag());
    }
    const int start = carousel_.startPage(pageTags_, currentCharacterId_);
    pageView_->setCurrentPageIndex(start);
    if (start >= 0 && static_cast<size_t>(start) < pageTags_.size()) {
        currentCharacterId_ = pageTags_[static_cast<size_t>(start)];
    }
    pageView_->addEventListener(
        [this](engine::ui::PageView*, engine::ui::PageView::EventType) { pageViewCallBack(); });

    for (int number = 1; number <= carousel_.indicatorCount(); ++number) {
        const std::string name = indicatorName(number);
        if (auto indicator = carousel->findChildByNameRecursive<engine::ui::Widget>(name)) {
            indicator->setTouchEnabled(false);
        }
    }
    refreshIndicators();
    for (const char* name : {"bt_prev", "bt_next"}) {
        if (auto button = carousel->findChildByNameRecursive<engine::ui::Widget>(name)) {
            button->setSwallowTouches(true);
            const int by = std::string(name) == "bt_prev" ? -1 : 1;
            button->addTouchEventListener(
                [this, by](engine::ui::Widget*, engine::ui::Widget::TouchEventType type) {
                    if (type == engine::ui::Widget::TouchEventType::Ended && state_ == STATE_IDLE)
                        turnPage(by);
                });
        }
    }
}

void MyPageScene::buildGuard() {
    if (charactersView_) {
        guard_.build(*this, *charactersView_, kGuardDepth);
    }
}

void MyPageScene::wireButtons() {
    for (const char* name : kButtons) {
        wireButton(findNode(name), false);
    }
    if (auto character = findNode("bt_character")) {
        character->setLocalZOrder(2);
    }
    for (engine::Node* content : {getCharactersContent(), getEventsContent()}) {
        if (!content) {
            continue;
        }
        std::vector<engine::Node*> stack{content};
        while (!stack.empty()) {
            engine::Node* node = stack.back();
            stack.pop_back();
            for (const auto& child : node->getChildren()) {
                stack.push_back(child.get());
                if (child->getName().starts_with("btn_event_")) {
                    wireButton(child, false);
                }
            }
        }
    }
}

void MyPageScene::wireButton(const std::shared_ptr<engine::Node>& node, bool swallow) {
    auto button = std::dynamic_pointer_cast<engine::ui::Widget>(node);
    if (!button) {
        return;
    }
    button->setSwallowTouches(swallow);
    button->addTouchEventListener(
        [this](engine::ui::Widget* sender, engine::ui::Widget::TouchEventType type) {
            onButtonTouched(sender, type);
        });
}

void MyPageScene::onButtonTouched(engine::ui::Widget* button, engine::ui::Widget::TouchEventType type) {
    if (type == engine::ui::Widget::TouchEventType::Ended) {
        press(button->getName());
    }
}

void MyPageScene::onEnter() {
    engine::Scene::onEnter();
    guard_.listen();
    scheduleUpdate();
}

void MyPageScene::onExit() {
    life_.end();
    unscheduleUpdate();
    guard_.stopListening();
    engine::Scene::onExit();
}

// ---- per frame ----------------------------------------------------------------

void MyPageScene::update(float dt) {
    AppUtil::update(dt);
    switch (state_) {
    case STATE_ENTRY: runEntryStep(); break;
    case STATE_PROLOGUE_CHECK: checkPrologue(); break;
    case STATE_COUNTDOWN:
        if (--countdown_ <= 0) {
            state_ = STATE_LEFT;
            AppUtil::changeScene(GlobalData::PHASE_STORY_PLAY, AppUtil::SCENE_CHANGE_FADE_BLACK);
        }
        break;
    default: break;
    }
}

void MyPageScene::runEntryStep() {
    switch (step_) {
    case STEP_NAME_INPUT: nameInput(); break;
    case STEP_LOGIN: login(); break;
    case STEP_UPDATE_EVENT: updateEvent(); break;
    default: state_ = STATE_PROLOGUE_CHECK; break;
    }
}

void MyPageScene::nameInput() {
    if (!nicknameOf(GlobalData::getGlobalData()->titleId).empty()) {
        ++step_;
        return;
    }
    state_ = STATE_WAITING;
    inputBlock_->invalidate();
    auto dialog = NameChangeLayer::create();
    addChild(dialog, kDialogDepth);
    dialog->disp(life_.bind([this](int, const std::string&) { onFirstNameClosed(); }), "");
}

void MyPageScene::onFirstNameClosed() {
    inputBlock_->validate();
    // A refused name leaves the title without one: the step asks again.
    state_ = STATE_ENTRY;
    if (!nicknameOf(GlobalData::getGlobalData()->titleId).empty()) {
        ++step_;
    }
}

void MyPageScene::login() {
    state_ = STATE_WAITING;
    life_.send([this] { NetAPI::login(life_.bind([this](ReceiveData* data) { onLogin(data); })); });
}

void MyPageScene::onLogin(ReceiveData* data) {
    if (!data || state_ != STATE_WAITING) {
        return;
    }
    if (data->errorCode == kErrorTakenOver) {
        PlatformUtil::messageBox(life_.bind([this](int result) { onTakenOverClosed(result); }),
                                 kTakenOverTitle, kTakenOverMessage,
                                 PlatformUtil::kButtonFirst | PlatformUtil::kButtonSecond);
        return;
    }
    const auto* body = data->getBody<ReceiveDataBodyLogin>();
    if (data->errorCode != 0 || !body) {
        // Without a session nothing of the title works: the title scene starts over.
        engine::logError("my page: the login was refused, error " + std::to_string(data->errorCode));
        state_ = STATE_LEFT;
        NetAPI::raiseCondition(NetAPI::kConditionNoConnection);
        return;
    }
    GlobalData& global = *GlobalData::getGlobalData();
    global.userInfo = body->userInfo;
    global.setSessionId(body->sessionId);
    state_ = STATE_ENTRY;
    ++step_;
}

void MyPageScene::onTakenOverClosed(int result) {
    if (result == PlatformUtil::kButtonFirst) {
        LocalSettings().setUid("");
        GlobalData::getGlobalData()->setUid("");
    }
    leaveTo(GlobalData::PHASE_TITLE, AppUtil::SCENE_CHANGE_FADE_BLACK, true);
}

void MyPageScene::updateEvent() {
    if (eventIdList_.empty()) {
        ++step_;
        return;
    }
    state_ = STATE_WAITING;
    sendEventUpdates(my_page::eventUpdateBatches(shownEventIds_), [this] {
        state_ = STATE_ENTRY;
        ++step_;
    });
}

void MyPageScene::checkPrologue() {
    GlobalData& global = *GlobalData::getGlobalData();
    const int title = global.titleId;
    if (!my_page::isPrologueUnfinished(global, title)) {
        inputBlock_->invalidate();
        state_ = STATE_IDLE;
        return;
    }
    inputBlock_->validate();
    global.setChapterId(GlobalData::getMinChapterIdByTitleId(title));
    global.setBranchNo(1);
    global.setCharacterId(GlobalData::getMinCharacterIdByTitleId(title));
    global.setMyPageTabNo(TAB_CHARACTERS);
    global.setStoryMapTabNo(1);
    global.setEventId(0);
    countdown_ = kPrologueCountdown;
    state_ = STATE_COUNTDOWN;
}

// ---- event updates --------------------------------------------------------------

void MyPageScene::sendEventUpdates(std::vector<std::string> batches, std::function<void()> done) {
    pendingEventBatches_ = std::move(batches);
    eventBatchesDone_ = std::move(done);
    sendNextEventBatch();
}

void MyPageScene::sendNextEventBatch() {
    if (pendingEventBatches_.empty()) {
        auto done = std::move(eventBatchesDone_);
        eventBatchesDone_ = nullptr;
        if (done) {
            done();
        }
        return;
    }
    const std::string ids = pendingEventBatches_.front();
    pendingEventBatches_.erase(pendingEventBatches_.begin());
    life_.send([this, ids] {
        NetAPI::updateEvent(life_.bind([this](ReceiveData* data) { onEventsReported(data); }), ids);
    });
}

void MyPageScene::onEventsReported(ReceiveData* data) {
    if (!data || data->errorCode != 0) {
        engine::logWarning("my page: the event update was refused, error " +
                           std::to_string(data ? data->errorCode : -1));
    } else if (const auto* body = data->getBody<ReceiveDataBodyUpdateEvent>()) {
        GlobalData::getGlobalData()->mergeEventInfoList(body->eventInfoList);
    }
    sendNextEventBatch();
}

// ---- tabs, carousel, buttons ----------------------------------------------------

void MyPageScene::updateTabs() {
    const GlobalData& global = *GlobalData::getGlobalData();
    setLive(findNode("tab_ch_select").get(), tab_ == TAB_EVENTS);
    if (auto tab = std::dynamic_pointer_cast<engine::ui::Widget>(findNode("tab_ch_select"))) {
        tab->setTouchEnabled(tab_ == TAB_EVENTS);
    }
    if (auto tab = std::dynamic_pointer_cast<engine::ui::Widget>(findNode("tab_event_story"))) {
        tab->setTouchEnabled(tab_ == TAB_CHARACTERS);
        tab->setBright(tab_ == TAB_CHARACTERS);
    }
    if (charactersView_) charactersView_->setVisible(tab_ == TAB_CHARACTERS);
    if (eventsView_) eventsView_->setVisible(tab_ == TAB_EVENTS);

    std::vector<int> shown;
    bool anyNew = false;
    for (const auto& entry : scene_nodes::eventBadgesOf(getEventsContent())) {
        const bool isNew = global.isEventInfoNew(entry.eventId);
        if (tab_ == TAB_EVENTS) {
            StoryMapBase::setBlinking(*entry.badge, isNew);
            if (isNew) {
                shown.push_back(entry.eventId);
            }
        } else {
            anyNew = anyNew || isNew;
        }
    }
    shownEventIds_ = shown;
    eventIdList_ = story_map::joinIds(shown);
    if (auto badge = findNode("badge_event_story")) {
        StoryMapBase::setBlinking(*badge, tab_ == TAB_CHARACTERS && anyNew);
    }
    if (!shown.empty() && state_ == STATE_IDLE) {
        state_ = STATE_DIALOG;
        sendEventUpdates(my_page::eventUpdateBatches(shown), [this] { backToIdle(); });
    }
}

void MyPageScene::pageViewCallBack() {
    if (!pageView_) {
        return;
    }
    const int page = static_cast<int>(pageView_->getCurrentPageIndex());
    const int settled = carousel_.settled(page);
    if (settled != page) {
        // A jump, not a turn: it reports nothing, so the turn is handled once.
        pageView_->setCurrentPageIndex(settled);
    }
    if (settled >= 0 && static_cast<size_t>(settled) < pageTags_.size()) {
        currentCharacterId_ = pageTags_[static_cast<size_t>(settled)];
    }
    refreshIndicators();
    updateCtrlButtons();
}

void MyPageScene::refreshIndicators() {
    if (!pageView_) {
        return;
    }
    const int current = carousel_.indicatorOf(static_cast<int>(pageView_->getCurrentPageIndex()));
    for (int number = 1; number <= carousel_.indicatorCount(); ++number) {
        const std::string name = indicatorName(number);
        auto indicator = getCharactersContent()->findChildByNameRecursive(name);
        if (!indicator) {
            continue;
        }
        if (auto* widget = dynamic_cast<engine::ui::Widget*>(indicator.get())) {
            widget->setBright(number == current);
        } else {
            indicator->setOpacity(number == current ? 255 : kDimmedOpacity);
        }
    }
}

void MyPageScene::turnPage(int by) {
    if (!pageView_ || pageView_->isScrolling()) {
        return;
    }
    const int target = static_cast<int>(pageView_->getCurrentPageIndex()) + by;
    if (target < 0 || target >= carousel_.pageCount) {
        return;
    }
    AudioHelper::getInstance()->playSE(kButtonSound, 0);
    pageView_->scrollToPage(target);
}

bool MyPageScene::isCurrentPageClosed() const {
    if (!pageView_) {
        return false;
    }
    engine::Node* page =
        pageView_->getPage(static_cast<size_t>(std::max<ptrdiff_t>(0, pageView_->getCurrentPageIndex())));
    if (!page) {
        return false;
    }
    auto soon = page->findChildByNameRecursive("coming_soon");
    return soon && soon->isVisible();
}

void MyPageScene::updateCtrlButtons() {
    const GlobalData& global = *GlobalData::getGlobalData();
    const int character = currentCharacterId_;
    const my_page::ContinueChoice choice =
        my_page::continueChoice(global.chapterInfoList, global.chapterMap, character);
    continueChapterId_ = choice.chapterId;
    continueRoute_ = choice.route;
    const bool hasContinue = choice.chapterId != 0;

    auto characterIt = global.characterMap.find(character - 1);
    const Character* record = characterIt == global.characterMap.end() ? nullptr : &characterIt->second;
    // A start with nothing to start (no start chapter in the master data) is no start.
    const bool startable =
        hasContinue ||
        (record && my_page::findChapter(global.chapterMap, record->start_chapter_id) != nullptr);
    const bool closed = isCurrentPageClosed();

    auto continueButton = std::dynamic_pointer_cast<engine::ui::Button>(findNode("bt_continue"));
    if (continueButton) {
        const auto& textures = hasContinue && !closed ? kContinueTextures : kStartTextures;
        continueButton->loadTextures(textures[0], textures[1], textures[2]);
        setLive(continueButton.get(), !closed && startable && (hasContinue || choice.chapterCount > 0));
    }
    setNodeText(findNode("label_last_chapter1").get(), closed ? std::string() : choice.label);
    setNodeText(findNode("label_last_chapter0").get(),
                !closed && hasContinue && record ? record->name : std::string());
    if (auto badge = findNode("badge_storymap")) {
        StoryMapBase::setBlinking(*badge, !closed && GlobalData::isNewEventByCharacterId(character));
    }
    setLive(findNode("bt_storymap").get(), !closed);
}

void MyPageScene::press(const std::string& name) {
    if (state_ != STATE_IDLE) {
        return;
    }
    AudioHelper::getInstance()->playSE(kButtonSound, 0);
    if (name == "bt_title") {
        leaveTo(GlobalData::PHASE_TITLE, AppUtil::SCENE_CHANGE_FADE_BLACK, true);
    } else if (name == "bt_storymap") {
        openStoryMap();
    } else if (name == "bt_character") {
        openCharacterDetail();
    } else if (name == "bt_continue") {
        startContinue();
    } else if (name == "bt_setting") {
        openSettings();
    } else if (name == "bt_help") {
        openHelp();
    } else if (name == "bt_name_change") {
        openNameChange();
    } else if (name == "tab_ch_select") {
        selectTab(TAB_CHARACTERS);
    } else if (name == "tab_event_story") {
        selectTab(TAB_EVENTS);
    } else if (name.starts_with("btn_event_")) {
        openEvent(story_map::parseNumberAfter(name, "btn_event_"));
    }
}

void MyPageScene::leaveTo(int phase, int transition, bool block) {
    if (block) {
        inputBlock_->validate();
    }
    state_ = STATE_LEFT;
    AppUtil::changeScene(phase, transition);
}

void MyPageScene::openStoryMap() {
    GlobalData& global = *GlobalData::getGlobalData();
    global.setCharacterId(currentCharacterId_);
    global.setMyPageTabNo(tab_);
    global.setStoryMapTabNo(2);
    global.setEventId(0);
    leaveTo(GlobalData::PHASE_STORY_MAP, AppUtil::SCENE_CHANGE_FADE_BLACK, true);
}

void MyPageScene::openCharacterDetail() {
    state_ = STATE_DIALOG;
    auto dialog = CharacterDetailLayer::create();
    addChild(dialog, kDialogDepth);
    dialog->disp(life_.bind([this](int) { backToIdle(); }), currentCharacterId_);
}

void MyPageScene::startContinue() {
    GlobalData& global = *GlobalData::getGlobalData();
    int chapterId = continueChapterId_;
    int route = continueRoute_;
    if (chapterId == 0) {
        auto it = global.characterMap.find(currentCharacterId_ - 1);
        chapterId = it == global.characterMap.end() ? 0 : it->second.start_chapter_id;
        route = 0;
    }
    const Chapter* chapter = my_page::findChapter(global.chapterMap, chapterId);
    if (!chapter) {
        engine::logWarning("my page: chapter " + std::to_string(chapterId) + " is not in the master data");
        return;
    }
    global.setChapterId(chapterId);
    global.setBranchNo(route + 1);
    global.setCharacterId(currentCharacterId_);
    global.setMyPageTabNo(tab_);
    global.setStoryMapTabNo(TitleScene::storyMapTabOf(*chapter, route));
    global.setEventId(chapter->event_id);
    leaveTo(GlobalData::PHASE_STORY_PLAY, AppUtil::SCENE_CHANGE_FADE_BLACK, true);
}

void MyPageScene::openSettings() {
    state_ = STATE_DIALOG;
    auto panel = ConfigLayer::create();
    panel->setPosition(engine::Director::instance().getVisibleOrigin());
    addChild(panel, kSettingsDepth);
    panel->disp(life_.bind([this](int code, int value) { onSettingsResult(code, value); }),
                ConfigLayer::VARIANT_REDUCED);
}

void MyPageScene::onSettingsResult(int code, int value) {
    switch (code) {
    case ConfigLayer::RESULT_BGM: AudioHelper::getInstance()->setSoundSwitchBGM(value != 0); break;
    case ConfigLayer::RESULT_SE: AudioHelper::getInstance()->setSoundSwitchSE(value != 0); break;
    case ConfigLayer::RESULT_OK: backToIdle(); break;
    default: break;
    }
}

void MyPageScene::openHelp() {
    GlobalData& global = *GlobalData::getGlobalData();
    global.setCharacterId(currentCharacterId_);
    global.setMyPageTabNo(tab_);
    global.setHelpItemReturnPhase(GlobalData::PHASE_MY_PAGE);
    global.setHelpId(global.titleId + kHelpIdOffset);
    leaveTo(GlobalData::PHASE_HELP_ITEM, AppUtil::SCENE_CHANGE_SLIDE_IN_RIGHT, false);
}

void MyPageScene::openNameChange() {
    state_ = STATE_DIALOG;
    auto dialog = NameChangeLayer::create();
    addChild(dialog, kDialogDepth);
    dialog->disp(life_.bind([this](int, const std::string&) { backToIdle(); }),
                 nicknameOf(GlobalData::getGlobalData()->titleId));
}

void MyPageScene::openEvent(int eventId) {
    if (eventId == 0) {
        return;
    }
    GlobalData& global = *GlobalData::getGlobalData();
    global.setCharacterId(0);
    global.setMyPageTabNo(tab_);
    global.setEventId(eventId);
    leaveTo(GlobalData::PHASE_EVENT_STORY_MAP, AppUtil::SCENE_CHANGE_FADE_BLACK, true);
}

void MyPageScene::selectTab(int tab) {
    tab_ = tab;
    GlobalData::getGlobalData()->setMyPageTabNo(tab_);
    updateTabs();
}

void MyPageScene::backToIdle() {
    if (state_ == STATE_DIALOG) {
        state_ = STATE_IDLE;
    }
}
