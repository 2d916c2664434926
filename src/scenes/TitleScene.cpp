/*
 * Shows a scrolling page of titles and brings the user from the terms and registration to a loaded
 * title. state_ says what the screen is doing, and subStep_ whether the work of that state has
 * been started; update() starts the work, and replies, box answers and buttons choose the next
 * state. Buttons and the back key count in STATE_IDLE. The first title list, requested while the
 * scene is built, wires the buttons and decides whether terms are needed. Choosing a title or the
 * chapter played last fills the global state, loads the title's data behind a white cover and
 * leaves through the sub loading phase.
 */
#include "src/scenes/TitleScene.h"

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/Log.h"
#include "engine/render/ColorLayer.h"
#include "engine/ui/ScrollView.h"
#include "src/data/GlobalData.h"
#include "src/data/LocalSettings.h"
#include "src/net/NetAPI.h"
#include "src/net/ReceiveData.h"
#include "src/net/ReceiveDataBodyAllData.h"
#include "src/net/ReceiveDataBodyGetTitleInfoList.h"
#include "src/net/ReceiveDataBodyRegister.h"
#include "src/net/ReceiveDataBodyUpdateAgreement.h"
#include "src/platform/CommonUtil.h"
#include "src/platform/NVCAgreementBridge.h"
#include "src/platform/NativeBridge.h"
#include "src/platform/PlatformUtil.h"
#include "src/platform/ServiceSettings.h"
#include "src/scenes/AppUtil.h"
#include "src/scenes/SceneNodes.h"
#include "src/story/AudioHelper.h"
#include "src/ui/InputBlockLayer.h"
#include "src/ui/ScrollBarView.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
using scene_nodes::heightOf;

constexpr int kButtonSound = 1;
// The view overlaps header and footer by a point each.
constexpr float kViewOverlap = 2;

// Takes a format with one int in it. Text beyond 95 characters is cut off, and the result is still
// terminated.
std::string formatted(const char* format, int value) {
    char text[96];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// Seconds of a broken-down time read as UTC: both sides of a comparison
// are server clock texts, so no zone applies.
std::time_t secondsOf(std::tm time) {
    // Works on a copy, since timegm may rewrite the fields it is given.
    time.tm_isdst = 0;
    return timegm(&time);
}

using scene_nodes::isEnded;
} // namespace

// Building waits until make_shared has returned, because a node cannot hand out shared pointers to
// itself from its constructor.
std::shared_ptr<TitleScene> TitleScene::create() {
    auto scene = std::make_shared<TitleScene>();
    scene->build();
    return scene;
}

TitleScene::TitleScene() {
    setName("TitleScene");
}

// build() already sends a request, so a scene that was never entered, and so never gets onExit(),
// must end life_ here.
TitleScene::~TitleScene() {
    life_.end();
}

// Compares the version the user accepted with that of the terms file; equal versions need no new
// consent.
bool TitleScene::isNewAgreement() {
    const GlobalData& data = *GlobalData::getGlobalData();
    return data.agreementVersion < data.agreementFileVersion;
}

// The start belongs to the period and the end does not: a title running from 10:00 to 12:00 is
// open at 10:00:00 and closed at 12:00:00, so periods that follow one another never overlap.
bool TitleScene::isTitleOpen(const Title& title, const std::tm& now) {
    const std::time_t at = secondsOf(now);
    return secondsOf(title.start_time) <= at && at < secondsOf(title.end_time);
}

int TitleScene::storyMapTabOf(const Chapter& chapter, int route) {
    // Checked before the cast below, which would turn a negative route into a huge index. A route
    // outside the table falls back to tab 1.
    if (route < 0 || route >= Chapter::kRouteCount) {
        return 1;
    }
    return chapter.tab_no[static_cast<size_t>(route)];
}

// ---- building ---------------------------------------------------------------

void TitleScene::build() {
    auto& director = engine::Director::instance();
    const engine::Size visible = director.getVisibleSize();
    const engine::Vec2 origin = director.getVisibleOrigin();

    // The cover for loading a title; it stays hidden until showWhite() fades it in.
    white_ = engine::ColorLayer::create(engine::Color4B{255, 255, 255, 255}, visible.width, visible.height);
    white_->setPosition(origin);
    white_->setVisible(false);
    addChild(white_, kWhiteDepth);
    inputBlock_ = InputBlockLayer::create(true);
    addChild(inputBlock_, kInputBlockDepth);

    root_ = scene_nodes::loadLooped(kLayout);
    // An empty node stands in for a missing layout, so the lookups by name below find nothing
    // instead of going through a null pointer.
    if (!root_) root_ = engine::Node::create();
    addChild(root_, kLayoutDepth);

    buildScrollView();
    placeEdges();
    wireFixedButtons();

    // Input waits for the first title list: the buttons are wired by it.
    inputBlock_->validate();
    life_.send([this] {
        NetAPI::getTitleInfoList(life_.bind([this](ReceiveData* data) { onFirstTitleList(data); }));
    });
}

void TitleScene::buildScrollView() {
    auto& director = engine::Director::instance();
    const engine::Size visible = director.getVisibleSize();
    const engine::Vec2 origin = director.getVisibleOrigin();
    const float header = heightOf(root_->findChildByNameRecursive("header").get());
    const float footer = heightOf(root_->findChildByNameRecursive("footer").get());
    // With a visible height of 1136, a header of 100 and a footer of 80, the view is 1136 - 180 +
    // 2 = 958 high.
    const engine::Size viewSize{visible.width, visible.height - header - footer + kViewOverlap};

    // Unlike the frame around it, the page is read from the cache folder, so it can be absent
    // while the rest of the screen loads.
    const std::string pageFile = PlatformUtil::getCachePath() + kPageLayout;
    page_ = scene_nodes::loadLooped(pageFile);
    if (!page_) {
        // Without its page the screen still answers the menu and the back key.
        page_ = engine::Node::create();
        page_->setContentSize(viewSize);
    }
    scrollView_ = engine::ui::ScrollView::create(viewSize, page_);
    scrollView_->setDirection(engine::ui::ScrollView::Direction::Vertical);
    scrollView_->setZoomScale(1.0f);
    scrollView_->setDelegate(this);
    scrollView_->setPosition(origin.x + (visible.width - viewSize.width) / 2, footer + origin.y);
    scrollView_->setInnerContainerSize(page_->getContentSize());
    addChild(scrollView_, kScrollDepth);
    // Starts at the top of the page: a page of 2000 in a view of 958 is moved by -1042. A page of
    // 900 gets +58, which also lines its top up with the top of the view.
    scrollView_->setContentOffset({0, -(page_->getContentSize().height - viewSize.height)});
    scrollBar_ = ScrollBarView::create(scrollView_.get(), ScrollBarView::BAR_TYPE_VERTICAL_INSIDE);
    if (scrollBar_) {
        scrollBar_->refresh();
    }
}

// On a screen taller than the design, the edges keep to the visible area.
void TitleScene::placeEdges() {
    const float originY = engine::Director::instance().getVisibleOrigin().y;
    const auto shift = [this](const char* name, float dy) {
        if (auto node = root_->findChildByNameRecursive(name)) {
            node->setPosition(node->getPositionX(), node->getPositionY() + dy);
        }
    };
    // With a visible origin of -50 the header and menu button move up by 50, and the footer and
    // last button move down by 50. An origin of zero moves nothing.
    shift("header", -originY);
    shift("bt_menu", -originY);
    shift("bt_last", originY);
    shift("footer", originY);
}

void TitleScene::wireFixedButtons() {
    // Finds the buttons without giving them listeners; wireTitleButtons() does that once the title
    // list is in. A button the layout lacks stays null and is checked for at each later use.
    menuButton_ = root_->findChildByNameRecursive<engine::ui::Widget>("bt_menu");
    lastButton_ = root_->findChildByNameRecursive<engine::ui::Widget>("bt_last");
    tutorialButton_ = page_->findChildByNameRecursive<engine::ui::Widget>("bt_tutorial");
    if (lastButton_) {
        // Live once the title list has named a chapter played last.
        lastButton_->setEnabled(false);
        lastButton_->setBright(false);
    }
}

void TitleScene::wireTitleButtons() {
    // Listeners of an earlier wiring go first, so a button whose title is no longer in the map
    // does not keep reacting.
    for (auto& [id, button] : titleButtons_) {
        button->addTouchEventListener(nullptr);
    }
    titleButtons_.clear();
    const GlobalData& global = *GlobalData::getGlobalData();
    std::vector<const Title*> titles;
    for (const auto& [key, title] : global.titleMap) {
        titles.push_back(&title);
    }
    // Gives the buttons a fixed order by id, whatever order the map is walked in.
    std::sort(titles.begin(), titles.end(),
              [](const Title* a, const Title* b) { return a->title_id < b->title_id; });
    // Read once and copied, so that all titles are judged at the same moment.
    const std::tm now = *CommonUtil::getCurrentNetworkTime();
    for (const Title* title : titles) {
        auto button = page_->findChildByNameRecursive<engine::ui::Widget>(
            formatted(kTitleButtonFormat, title->title_id));
        // A title the page has no button for cannot be chosen here and is skipped.
        if (!button) {
            continue;
        }
        const bool open = isTitleOpen(*title, now);
        button->setEnabled(open);
        button->setBright(open);
        // onTitleButton() reads the chosen title's id back from the tag.
        button->setTag(title->title_id);
        // Lets the touch through to the scroll view, so the page can be dragged with a finger that
        // came down on a button.
        button->setSwallowTouches(false);
        button->addTouchEventListener(
            [this](engine::ui::Widget* sender, engine::ui::Widget::TouchEventType type) {
                onTitleButton(sender, type);
            });
        titleButtons_[title->title_id] = button;
    }

    if (menuButton_) {
        menuButton_->addTouchEventListener(
            [this](engine::ui::Widget*, engine::ui::Widget::TouchEventType type) { onMenuButton(type); });
    }
    if (lastButton_) {
        // Chapter id 0 means that nothing has been played yet. applyTitleList() must have filled
        // lastChapterInfo_ before this.
        const bool played = lastChapterInfo_.chapter_id != 0;
        lastButton_->setEnabled(played);
        lastButton_->setBright(played);
        lastButton_->addTouchEventListener(
            [this](engine::ui::Widget*, engine::ui::Widget::TouchEventType type) { onLastButton(type); });
    }
    if (tutorialButton_) {
        tutorialButton_->setSwallowTouches(false);
        tutorialButton_->addTouchEventListener(
            [this](engine::ui::Widget*, engine::ui::Widget::TouchEventType type) { onTutorialButton(type); });
    }
}

// Page buttons that scrolled under the header or the footer cannot be
// pressed: a touch that begins outside the view stops here.
void TitleScene::buildGuard() {
    if (guard_) {
        return;
    }
    guard_ = engine::Node::create();
    // The guard covers the same rectangle as the scroll view, so the touch test can work in the
    // guard's own coordinates.
    guard_->setContentSize(scrollView_->getViewSize());
    guard_->setPosition(scrollView_->getPosition());
    addChild(guard_, kGuardDepth);
    guardListener_ = engine::EventListenerTouchOneByOne::create();
    // Swallowing applies to touches that onTouchBegan claims by returning true. In a view 640 by
    // 958, a touch at y 1000 is claimed and stopped; one at y 500 returns false and goes on to the
    // page.
    guardListener_->setSwallowTouches(true);
    guardListener_->onTouchBegan = [this](engine::Touch* touch, engine::Event*) {
        const engine::Vec2 at = guard_->convertToNodeSpace(touch->getLocation());
        const engine::Size& size = guard_->getContentSize();
        return !(at.x >= 0 && at.y >= 0 && at.x <= size.width && at.y <= size.height);
    };
    keyListener_ = engine::EventListenerKeyboard::create();
    keyListener_->onKeyReleased = [this](engine::KeyCode key, engine::Event*) { onKeyReleased(key); };
    // The title list may arrive before or after the scene is entered. A running scene adds the
    // listeners here, and one not yet entered leaves that to onEnter(), so they are added once
    // either way.
    if (isRunning()) {
        auto& dispatcher = engine::Director::instance().getEventDispatcher();
        dispatcher.addEventListenerWithSceneGraphPriority(guardListener_, guard_.get());
        dispatcher.addEventListenerWithSceneGraphPriority(keyListener_, this);
    }
}

void TitleScene::onEnter() {
    engine::Scene::onEnter();
    // Both listeners are made together in buildGuard(), so testing one covers the other. Before
    // the first title list there is nothing to add.
    if (guardListener_) {
        auto& dispatcher = engine::Director::instance().getEventDispatcher();
        dispatcher.addEventListenerWithSceneGraphPriority(guardListener_, guard_.get());
        dispatcher.addEventListenerWithSceneGraphPriority(keyListener_, this);
    }
    scheduleUpdate();
}

void TitleScene::onExit() {
    // Ends first, because server replies, box answers and the terms callbacks are all bound
    // through life_ and must not act on a scene that is going away.
    life_.end();
    bridge_.reset();
    unscheduleUpdate();
    auto& dispatcher = engine::Director::instance().getEventDispatcher();
    if (guardListener_) {
        dispatcher.removeEventListener(guardListener_);
    }
    if (keyListener_) {
        dispatcher.removeEventListener(keyListener_);
    }
    engine::Scene::onExit();
}

void TitleScene::scrollViewDidScroll(engine::ui::ScrollView*) {
    if (scrollBar_) {
        scrollBar_->refresh();
    }
}

// ---- the state machine --------------------------------------------------------

void TitleScene::update(float dt) {
    // Runs every frame whatever the state, also while the scene waits or is on its way out.
    AppUtil::update(dt);
    GlobalData& global = *GlobalData::getGlobalData();
    switch (state_) {
    case STATE_AGREEMENT:
        if (subStep_ == 0) {
            // Raised before the page is shown: a cancel sets subStep_ back to 0 to have the page
            // shown again, and a later assignment here would undo that.
            subStep_ = 1;
            showAgreement();
        }
        break;
    case STATE_REGISTER:
        if (subStep_ == 0) {
            // onRegist() accepts a reply only while subStep_ is 1, so this comes before the
            // request.
            subStep_ = 1;
            inputBlock_->validate();
            life_.send([this, &global] {
                NetAPI::regist(life_.bind([this](ReceiveData* data) { onRegist(data); }),
                               platform::NativeBridge::getUUID(), "", global.agreementFileVersion);
            });
        }
        break;
    case STATE_TITLE_LIST:
        if (subStep_ == 0) {
            subStep_ = 1;
            inputBlock_->validate();
            life_.send([this] {
                NetAPI::getTitleInfoList(life_.bind([this](ReceiveData* data) { onTitleList(data); }));
            });
        }
        break;
    case STATE_UPDATE_AGREEMENT:
        // Leaves the state at once instead of using subStep_; onUpdateAgreement() therefore looks
        // for STATE_WAITING.
        state_ = STATE_WAITING;
        inputBlock_->validate();
        life_.send([this, &global] {
            NetAPI::updateAgreement(life_.bind([this](ReceiveData* data) { onUpdateAgreement(data); }),
                                    global.agreementFileVersion);
        });
        break;
    case STATE_TITLE_CHOSEN:
        // Counts updates, not time, and keeps the pressed button highlighted meanwhile. With a
        // limit of 10, the tenth update moves on.
        if (++frames_ >= kChosenFrames) {
            frames_ = 0;
            state_ = STATE_ENTER_TITLE;
            subStep_ = 0;
        }
        break;
    case STATE_ENTER_TITLE:
        // A title chosen from the page begins at its first chapter and branch, without a character
        // or event. The id must be set before STATE_LOAD, since loadAllData() reads it from the
        // global state.
        global.setTitleId(chosenTitleId_);
        global.setChapterId(1);
        global.setBranchNo(1);
        global.setCharacterId(0);
        global.setMyPageTabNo(0);
        global.setStoryMapTabNo(1);
        global.setEventId(0);
        state_ = STATE_LOAD;
        // Sends endFunc() to the my page phase and not straight into the story.
        continue_ = false;
        subStep_ = 0;
        showWhite();
        break;
    case STATE_LOAD:
        // This state is passed twice: with subStep_ 0 it sends the request, and after onAllData()
        // has raised subStep_ to 1 it goes on to endFunc().
        if (subStep_ == 0) {
            loadAllData();
        } else {
            endFunc();
        }
        break;
    case STATE_TO_MY_PAGE: prepareSubLoading(GlobalData::PHASE_MY_PAGE); break;
    case STATE_TO_STORY: prepareSubLoading(GlobalData::PHASE_STORY_PLAY); break;
    case STATE_WAITING:
    case STATE_IDLE:
    case STATE_WAIT_ALL_DATA:
    case STATE_LEFT:
    default: break;
    }
}

// ---- terms --------------------------------------------------------------------

void TitleScene::showAgreement() {
    // Each showing gets a new bridge, which the answer callbacks drop again.
    bridge_ = std::make_unique<platform::NVCAgreementBridge>();
    auto& listener = bridge_->getListener();
    listener.setCallbackAgree(life_.bind([this] { onAgreementAgree(); }));
    listener.setCallbackDecline(life_.bind([this] { onAgreementDecline(); }));
    // A page closed without an answer asks again: there is no way on without one.
    auto again = life_.bind([this] {
        bridge_.reset();
        state_ = STATE_AGREEMENT;
        // With subStep_ back at 0, the next update() shows the page again.
        subStep_ = 0;
    });
    listener.setCallbackCancel(again);
    listener.setCallbackDismiss(again);
    bridge_->showForce(GlobalData::getGlobalData()->agreementFileVersion,
                       platform::ServiceSettings::instance().termsPageUrl);
}

void TitleScene::onAgreementAgree() {
    bridge_.reset();
    const GlobalData& global = *GlobalData::getGlobalData();
    // A known user who accepts newer terms has the version updated; everyone else registers. That
    // includes a stored uid whose terms are current, which gets here when the title list came
    // without a session.
    state_ = !global.uid.empty() && isNewAgreement() ? STATE_UPDATE_AGREEMENT : STATE_REGISTER;
    subStep_ = 0;
}

void TitleScene::onAgreementDecline() {
    bridge_.reset();
    // Without the terms there is no app to use. The page is not shown again
    // while the app winds down.
    state_ = STATE_LEFT;
    subStep_ = 0;
    engine::Director::instance().end();
}

// ---- replies --------------------------------------------------------------------

// The title map, the user's title records and the help list go to the
// global state; the chapter played last stays with the scene.
void TitleScene::applyTitleList(ReceiveData& data) {
    // A reply without a body leaves the earlier lists and last chapter as they were.
    auto* body = data.getBody<ReceiveDataBodyGetTitleInfoList>();
    if (!body) {
        return;
    }
    GlobalData& global = *GlobalData::getGlobalData();
    global.titleMap = body->titleMap;
    global.titleInfoList = body->titleInfoList;
    global.helpMap = body->helpMap;
    lastChapter_ = body->lastChapter;
    lastChapterInfo_ = body->lastChapterInfo;
}

// The session of a title list reply replaces the one before. Without one
// (the terms wait) or with the account taken over, the state has moved on
// and the caller stops.
bool TitleScene::takeSession(ReceiveData& data) {
    GlobalData& global = *GlobalData::getGlobalData();
    // Cleared before the reply is judged, so a refused one does not leave the old session in use.
    global.setSessionId("");
    subStep_ = 0;
    // Tested before the session, because an error also yields an empty session and would lead to
    // the terms without forgetting the moved account.
    if (data.errorCode == kErrorTakenOver) {
        showTakenOverRestart();
        return false;
    }
    const auto* body = data.getBody<ReceiveDataBodyGetTitleInfoList>();
    const std::string session = data.errorCode == 0 && body ? body->sessionId : std::string();
    if (session.empty()) {
        state_ = STATE_AGREEMENT;
        return false;
    }
    global.setSessionId(session);
    return true;
}

void TitleScene::onFirstTitleList(ReceiveData* data) {
    if (!data || titleListApplied_) {
        return;
    }
    // Later calls stop at the test above, so the buttons are wired from one list.
    titleListApplied_ = true;
    // Must come before the wiring, which reads the global title map and lastChapterInfo_.
    applyTitleList(*data);
    wireTitleButtons();
    buildGuard();
    inputBlock_->invalidate();
    if (!takeSession(*data)) {
        return;
    }
    // A valid session does not excuse the user from newer terms; accepting them then leads to
    // STATE_UPDATE_AGREEMENT.
    state_ = isNewAgreement() ? STATE_AGREEMENT : STATE_IDLE;
}

void TitleScene::onRegist(ReceiveData* data) {
    if (!data || state_ != STATE_REGISTER || subStep_ != 1) {
        return;
    }
    const auto* body = data->getBody<ReceiveDataBodyRegister>();
    // An empty uid counts as a refusal even without an error code, since an empty uid stands for
    // "no user" elsewhere in the scene.
    if (data->errorCode != 0 || !body || body->user.uid.empty()) {
        // The server would not register this device; nothing here can mend that.
        engine::logError("registration refused with error " + std::to_string(data->errorCode));
        inputBlock_->invalidate();
        // Moves away from STATE_REGISTER, so the refused request is neither repeated nor answered
        // a second time.
        state_ = STATE_WAITING;
        NetAPI::raiseCondition(NetAPI::kConditionNoConnection);
        return;
    }
    GlobalData& global = *GlobalData::getGlobalData();
    LocalSettings settings;
    // The stored settings and the global state must change together; isNewAgreement() and
    // onAgreementAgree() read the global values.
    settings.setUid(body->user.uid);
    global.setUid(body->user.uid);
    settings.setAgreementVersion(body->agreementVersion);
    global.setAgreementVersion(body->agreementVersion);
    // The new user needs a session and title records of their own, so the list is requested again.
    state_ = STATE_TITLE_LIST;
    subStep_ = 0;
}

void TitleScene::onTitleList(ReceiveData* data) {
    if (!data || state_ != STATE_TITLE_LIST || subStep_ != 1) {
        return;
    }
    applyTitleList(*data);
    inputBlock_->invalidate();
    if (!takeSession(*data)) {
        return;
    }
    // The title buttons keep the wiring and open state of the first list; the last button alone is
    // refreshed, as its chapter depends on the user.
    if (lastButton_) {
        const bool played = lastChapterInfo_.chapter_id != 0;
        lastButton_->setEnabled(played);
        lastButton_->setBright(played);
    }
    state_ = STATE_IDLE;
}

void TitleScene::onUpdateAgreement(ReceiveData* data) {
    if (!data || state_ != STATE_WAITING) {
        return;
    }
    inputBlock_->invalidate();
    const auto* body = data->getBody<ReceiveDataBodyUpdateAgreement>();
    // On a refusal neither copy of the version changes, and state_ stays at STATE_WAITING, so
    // update() does not send the request again.
    if (data->errorCode != 0 || !body) {
        engine::logError("agreement update refused with error " + std::to_string(data->errorCode));
        NetAPI::raiseCondition(NetAPI::kConditionNoConnection);
        return;
    }
    // The version recorded is the one the server confirmed in its reply, not the one that was
    // sent.
    LocalSettings().setAgreementVersion(body->agreementVersion);
    GlobalData::getGlobalData()->setAgreementVersion(body->agreementVersion);
    state_ = STATE_IDLE;
    subStep_ = 0;
}

void TitleScene::loadAllData() {
    // Set before sending, so a reply that comes at once already passes the state test in
    // onAllData().
    state_ = STATE_WAIT_ALL_DATA;
    const int titleId = GlobalData::getGlobalData()->titleId;
    life_.send([this, titleId] {
        NetAPI::getAllData(life_.bind([this](ReceiveData* data) { onAllData(data); }), titleId);
    });
}

void TitleScene::onAllData(ReceiveData* data) {
    if (!data || state_ != STATE_WAIT_ALL_DATA) {
        return;
    }
    // Handled before the general error, which would just return to the titles without offering a
    // new start.
    if (data->errorCode == kErrorTakenOver) {
        // Stays in the waiting state until the box is answered.
        PlatformUtil::messageBox(life_.bind([this](int result) { onTakenOverResetClosed(result); }),
                                 kTakenOverTitle, kTakenOverReset,
                                 PlatformUtil::kButtonFirst | PlatformUtil::kButtonSecond);
        return;
    }
    auto* body = data->getBody<ReceiveDataBodyAllData>();
    if (data->errorCode != 0 || !body) {
        // Nothing of the title was loaded: back to the choice of titles.
        engine::logError("title data refused with error " + std::to_string(data->errorCode));
        hideWhite();
        state_ = STATE_IDLE;
        subStep_ = 0;
        return;
    }
    GlobalData& global = *GlobalData::getGlobalData();
    // The large collections are moved out of the reply, so its body must not be read for them
    // afterwards; userInfo and userFlagInfo are copied.
    global.chapterMap = std::move(body->chapterMap);
    global.characterMap = std::move(body->characterMap);
    global.userInfo = body->userInfo;
    global.chapterInfoList = std::move(body->chapterInfoList);
    global.stillInfoList = std::move(body->stillInfoList);
    global.letterInfoList = std::move(body->letterInfoList);
    global.eventInfoList = std::move(body->eventInfoList);
    global.userFlagInfo = body->userFlagInfo;
    state_ = STATE_LOAD;
    // Goes from 0 to 1, which makes the next update() call endFunc() instead of requesting the
    // data again.
    ++subStep_;
}

void TitleScene::endFunc() {
    // continue_ is true after the last button, which resumes the story, and false after a title
    // button.
    state_ = continue_ ? STATE_TO_STORY : STATE_TO_MY_PAGE;
}

// ---- "taken over" ---------------------------------------------------------------

void TitleScene::showTakenOverRestart() {
    // Set before the box opens, so buttons stay without effect until it is answered. The box has
    // one button, hence the ignored result.
    state_ = STATE_WAITING;
    PlatformUtil::messageBox(life_.bind([this](int) { onTakenOverRestartClosed(); }), kTakenOverTitle,
                             kTakenOverRestart, PlatformUtil::kButtonFirst);
}

void TitleScene::onTakenOverRestartClosed() {
    // With the uid gone, accepting the terms leads onAgreementAgree() to registration and not to
    // an agreement update.
    forgetUser();
    state_ = STATE_AGREEMENT;
    subStep_ = 0;
}

void TitleScene::onTakenOverResetClosed(int result) {
    hideWhite();
    if (result == PlatformUtil::kButtonFirst) {
        // A new start from the terms, as a new user.
        forgetUser();
        state_ = STATE_AGREEMENT;
    } else {
        // Any answer but the first button keeps the uid and returns to the choice of titles.
        state_ = STATE_IDLE;
    }
    subStep_ = 0;
}

void TitleScene::forgetUser() {
    // Clears the stored and the global uid together. The agreement version may stay, because
    // onAgreementAgree() registers whenever the uid is empty.
    LocalSettings().setUid("");
    GlobalData::getGlobalData()->setUid("");
}

// ---- leaving ----------------------------------------------------------------------

void TitleScene::showWhite() {
    // Stops a fade still running from an earlier load; the cover then starts fully transparent for
    // the new one.
    white_->stopAllActions();
    white_->setVisible(true);
    white_->setOpacity(0);
    white_->runAction(engine::FadeIn::create(kWhiteFadeSeconds));
}

void TitleScene::hideWhite() {
    white_->stopAllActions();
    white_->setVisible(false);
}

void TitleScene::prepareSubLoading(int afterPhase) {
    GlobalData& global = *GlobalData::getGlobalData();
    const std::string root = PlatformUtil::getCachePath();
    const int title = global.titleId;
    // The layout, manifest and folder names are all made from the global title id, so it must be
    // set by now. afterPhase is handed on as the phase to follow sub loading.
    global.setSubLoadingSceneName(root + formatted(kSubLoadingLayoutFormat, title));
    global.setSubLoadingManifest(root + formatted(kSubLoadingManifestFormat, title));
    global.setSubLoadingAssets(root + formatted(kTitleFolderFormat, title));
    global.setAfterSubLoadingPhase(afterPhase);
    leaveFor(GlobalData::PHASE_SUB_LOADING);
}

void TitleScene::leaveFor(int phase) {
    // Without this, the next update() in STATE_TO_MY_PAGE or STATE_TO_STORY would ask for the
    // scene change again.
    state_ = STATE_LEFT;
    AppUtil::changeScene(phase, phase == GlobalData::PHASE_SUB_LOADING
                                    ? AppUtil::SCENE_CHANGE_FADE_BLACK
                                    : AppUtil::SCENE_CHANGE_SLIDE_IN_RIGHT);
}

// ---- buttons and keys ---------------------------------------------------------------

void TitleScene::onTitleButton(engine::ui::Widget* button, engine::ui::Widget::TouchEventType type) {
    // The press is remembered in any state; whether it counts is decided on release.
    if (type == engine::ui::Widget::TouchEventType::Began) {
        pressedTitle_ = button;
        return;
    }
    // A release counts for the button pressed last: with one finger on A and then another on B,
    // letting go of A does nothing.
    if (!isEnded(type) || button != pressedTitle_ || state_ != STATE_IDLE) {
        return;
    }
    button->setHighlighted(true);
    state_ = STATE_TITLE_CHOSEN;
    subStep_ = 0;
    frames_ = 0;
    chosenTitleId_ = button->getTag();
    AudioHelper::getInstance()->playSE(kButtonSound, 0);
}

// Resumes the chapter played last. It goes directly to STATE_LOAD, because STATE_ENTER_TITLE would
// overwrite the chapter, branch and tabs set here with those of a fresh start.
void TitleScene::onLastButton(engine::ui::Widget::TouchEventType type) {
    if (!isEnded(type) || state_ != STATE_IDLE || lastChapterInfo_.chapter_id == 0) {
        return;
    }
    AudioHelper::getInstance()->playSE(kButtonSound, 0);
    GlobalData& global = *GlobalData::getGlobalData();
    const int route = lastChapterInfo_.route;
    global.setTitleId(lastChapter_.title_id);
    global.setChapterId(lastChapter_.chapter_id);
    // Routes count from 0 and branches from 1, so route 0 is branch 1.
    global.setBranchNo(route + 1);
    global.setCharacterId(lastChapter_.character_id);
    // A chapter without a character (id 0) selects tab 1, any other tab 0.
    global.setMyPageTabNo(lastChapter_.character_id == 0 ? 1 : 0);
    global.setStoryMapTabNo(storyMapTabOf(lastChapter_, route));
    global.setEventId(lastChapter_.event_id);
    state_ = STATE_LOAD;
    continue_ = true;
    subStep_ = 0;
    showWhite();
}

void TitleScene::onMenuButton(engine::ui::Widget::TouchEventType type) {
    if (!isEnded(type) || state_ != STATE_IDLE) {
        return;
    }
    AudioHelper::getInstance()->playSE(kButtonSound, 0);
    leaveFor(GlobalData::PHASE_MENU);
}

void TitleScene::onTutorialButton(engine::ui::Widget::TouchEventType type) {
    if (!isEnded(type) || state_ != STATE_IDLE) {
        return;
    }
    AudioHelper::getInstance()->playSE(kButtonSound, 0);
    leaveFor(GlobalData::PHASE_TUTORIAL);
}

void TitleScene::onKeyReleased(engine::KeyCode key) {
    // Back is ignored outside STATE_IDLE, so it cannot interrupt a load, a pending reply or an
    // open box.
    if (key != engine::KeyCode::Back || state_ != STATE_IDLE) {
        return;
    }
    // One exit box at a time: the screen waits for its answer.
    state_ = STATE_WAITING;
    PlatformUtil::messageBox(life_.bind([this](int result) { onExitBoxClosed(result); }), kExitTitle,
                             kExitMessage, PlatformUtil::kButtonFirst | PlatformUtil::kButtonSecond);
}

void TitleScene::onExitBoxClosed(int result) {
    if (result == PlatformUtil::kButtonFirst) {
        // Keeps update() and the buttons still while the app shuts down; any other answer makes
        // the screen usable again.
        state_ = STATE_LEFT;
        engine::Director::instance().end();
        return;
    }
    state_ = STATE_IDLE;
}
