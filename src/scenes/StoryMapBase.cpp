/*
 * Builds a story map scene from layout files and runs it as a small state machine. build() makes
 * the frame, tabs, footer, map pages and listeners; onEnter() registers those listeners, so
 * build() must have run before the scene is entered. From then on state_ decides what input does:
 * swipes, tabs, map buttons and the back key are heeded in STATE_IDLE alone. Page turns and
 * viewers hold STATE_BUSY until they report back, and update() counts the frames before the scene
 * opens to input or is left through leave().
 */
#include "src/scenes/StoryMapBase.h"

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/Log.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/render/ColorLayer.h"
#include "engine/render/Sprite.h"
#include "engine/ui/ImageView.h"
#include "engine/ui/PageView.h"
#include "engine/ui/ScrollView.h"
#include "src/data/GlobalData.h"
#include "src/platform/PlatformUtil.h"
#include "src/scenes/AppUtil.h"
#include "src/scenes/SceneNodes.h"
#include "src/scenes/StoryMapRules.h"
#include "src/scenes/StoryMapViewers.h"
#include "src/story/AudioHelper.h"
#include "src/ui/EventListenerGesture.h"
#include "src/ui/InputBlockLayer.h"
#include "src/ui/ScrollBarView.h"

#include <cstdio>

namespace {
using scene_nodes::heightOf;

constexpr int kButtonSound = 1;
constexpr engine::Color4B kPlateColour{255, 233, 233, 255};
constexpr float kTabBarHeight = 14;
// The scroll bar shows once the content is taller than the view by more than this.
constexpr float kScrollBarSlack = 3;
// The plate behind a page reaches this far below its content.
constexpr float kPlateOverhang = 3;
// The map area overlaps its neighbours by a point each way.
constexpr float kMapAreaExtra = 2;

// Gives the node name used in the layouts: 3 becomes "tab_003".
std::string tabName(int number) {
    char name[16];
    std::snprintf(name, sizeof name, "tab_%03d", number);
    return name;
}

// Walks with its own stack instead of recursion and does not visit the start node. Siblings are
// visited last to first before the walk goes deeper: with children A and B it visits B, A, A's
// children, then B's. visit must not add or remove children of the node being walked, since the
// loop holds iterators into that list.
void forEachDescendant(engine::Node& node, const std::function<void(engine::Node&)>& visit) {
    std::vector<engine::Node*> stack{&node};
    while (!stack.empty()) {
        engine::Node* current = stack.back();
        stack.pop_back();
        const auto& children = current->getChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it) {
            visit(**it);
            stack.push_back(it->get());
        }
    }
}

} // namespace

StoryMapBase::~StoryMapBase() {
    // A scene that was built but never entered gets no onExit(), so the life is ended here as
    // well.
    life_.end();
}

std::string StoryMapBase::contentRoot() const {
    return PlatformUtil::getCachePath();
}

std::string StoryMapBase::mapFolder() const {
    char folder[32];
    // Title 7 gives "c007/images/map". It is appended as it stands, so contentRoot() must end in a
    // slash.
    std::snprintf(folder, sizeof folder, "c%03d/images/map", GlobalData::getGlobalData()->titleId);
    return contentRoot() + folder;
}

engine::ui::ScrollView* StoryMapBase::getScrollView(size_t page) const {
    return page < pages_.size() ? pages_[page].scrollView.get() : nullptr;
}

ScrollBarView* StoryMapBase::getScrollBar(size_t page) const {
    // Null for a page out of range, and also for a page whose content is too short to need a bar.
    return page < pages_.size() ? pages_[page].scrollBar.get() : nullptr;
}

void StoryMapBase::build() {
    auto& director = engine::Director::instance();
    const engine::Size visible = director.getVisibleSize();
    const engine::Vec2 origin = director.getVisibleOrigin();

    // Taken before the first layout is loaded, so the title's map folder is among the search paths
    // while the layouts are built.
    mapSearchPath_.acquire(mapFolder());

    fadeLayer_ = engine::ColorLayer::create(engine::Color4B{0, 0, 0, 255}, visible.width, visible.height);
    fadeLayer_->setPosition(origin);
    // Stays hidden until a chapter is chosen; update() then fades it in.
    fadeLayer_->setVisible(false);
    addChild(fadeLayer_, kFadeDepth);
    inputBlock_ = InputBlockLayer::create(false);
    addChild(inputBlock_, kInputBlockDepth);

    rootLayout_ = loadLayout(rootLayoutFile());
    if (!rootLayout_) {
        // The map still works without its frame: one page, no tabs.
        rootLayout_ = engine::Node::create();
    }
    rootLayout_->setPosition(0, -origin.y);
    addChild(rootLayout_, kLayoutDepth);

    // The order of these steps counts. The tabs must be known before the map area is measured, as
    // must the footer, whose height is taken off; buildPageView() then needs both the measured
    // size and tabCount_.
    findTabs();
    currentTab_ = initialTab();
    buildFooter();
    measureMapArea();

    if (auto back = rootLayout_->findChildByNameRecursive<engine::ui::Widget>("bt_return")) {
        back->addTouchEventListener([this](engine::ui::Widget*, engine::ui::Widget::TouchEventType type) {
            // Acts on release and while idle only, so a second press cannot start the countdown
            // again.
            if (type != engine::ui::Widget::TouchEventType::Ended || state_ != STATE_IDLE) {
                return;
            }
            AudioHelper::getInstance()->playSE(kButtonSound, 0);
            backToMyPage();
        });
    }

    buildPageView();
    pageView_->setContentSize(mapAreaSize_);
    // Setting the index is a jump that reports nothing, so pageViewCallBack() does not run for the
    // first page and the tabs are refreshed by hand.
    pageView_->setCurrentPageIndex(initialPage());
    refreshTabs(false);

    buildListeners();
    inputBlock_->invalidate();
}

std::shared_ptr<engine::Node> StoryMapBase::loadLayout(const std::string& file) {
    // Each file is parsed once and its result kept, failures included: a bad file is logged again
    // on the next call but not read again. The node tree is built anew per call, so two pages may
    // use the same file.
    auto parsed = parsedLayouts_.find(file);
    if (parsed == parsedLayouts_.end()) {
        parsed = parsedLayouts_.emplace(file, engine::LayoutLoader::parse(file)).first;
    }
    if (!parsed->second.layout) {
        engine::logError(parsed->second.error.toString());
        // Callers must cope with null: build() and buildPage() put an empty node in its place, and
        // replaceFooter() goes without a footer.
        return nullptr;
    }
    auto layout = engine::LayoutLoader::build(*parsed->second.layout, file, {});
    if (!layout) {
        engine::logError(layout.error.toString());
        return nullptr;
    }
    layout.timeline->play(0, true);
    return layout.root;
}

void StoryMapBase::findTabs() {
    for (int number = 1; number <= story_map::kMaxTabs; ++number) {
        auto tab = rootLayout_->findChildByNameRecursive<engine::ui::Widget>(tabName(number));
        if (!tab) {
            continue;
        }
        // The touch is passed on, so a swipe that begins on a tab can still be seen as one.
        tab->setSwallowTouches(false);
        tab->addTouchEventListener(
            [this](engine::ui::Widget* sender, engine::ui::Widget::TouchEventType type) {
                onTabTouched(sender, type);
            });
        tabs_[number] = tab;
    }
    // Counts the unbroken run from tab 1 and stops at the first gap. With tabs 1, 2 and 4 in the
    // layout, tabs_ holds three entries but tabCount_ is 2, and the pages are made for 2.
    tabCount_ = 0;
    while (tabCount_ < story_map::kMaxTabs && tabs_.contains(tabCount_ + 1)) {
        ++tabCount_;
    }
}

void StoryMapBase::measureMapArea() {
    const engine::Size visible = engine::Director::instance().getVisibleSize();
    float height = visible.height;
    auto header = rootLayout_->findChildByNameRecursive("header");
    auto banner = rootLayout_->findChildByNameRecursive("banner");
    // decorateHeader() returns the height to take off for the banner, which need not be the banner
    // node's own.
    float bannerHeight = decorateHeader(header.get(), banner.get());
    // What is left of the screen goes to the map. With 1136 in all, header 100, banner 80, tabs 60
    // and footer 96, 800 remain, and the overlap makes it 802.
    height -= heightOf(header.get()) + bannerHeight;

    // The map is ordered by number, so this is the highest tab. One tab's height is taken off,
    // however many there are.
    std::shared_ptr<engine::ui::Widget> lastTab = tabs_.empty() ? nullptr : tabs_.rbegin()->second;
    if (lastTab) {
        height -= heightOf(lastTab.get());
        auto bar =
            engine::ColorLayer::create(kPlateColour, rootLayout_->getContentSize().width, kTabBarHeight);
        bar->setPosition(0, lastTab->getPositionY() - heightOf(lastTab.get()) / 2);
        if (auto* parent = lastTab->getParent()) {
            parent->addChild(bar);
        }
    }
    if (footerLayout_) {
        height -= heightOf(footerLayout_->findChildByNameRecursive("footer").get());
    }
    mapAreaSize_ = engine::Size{visible.width, height + kMapAreaExtra};
}

void StoryMapBase::buildPageView() {
    auto& director = engine::Director::instance();
    const engine::Size visible = director.getVisibleSize();
    const engine::Vec2 origin = director.getVisibleOrigin();
    float footerHeight =
        footerLayout_ ? heightOf(footerLayout_->findChildByNameRecursive("footer").get()) : 0.0f;

    pageView_ = engine::ui::PageView::create();
    // Dragging is off, so pages turn through turnTo() alone, which sets the busy state first.
    pageView_->setDragEnabled(false);
    pageView_->setContentSize(mapAreaSize_);
    // The overlap is split evenly. With a footer of 96 and a plain height of 800, the area would
    // span 96 to 896; one point lower and two higher, it spans 95 to 897.
    pageView_->setPosition(origin.x + (visible.width - mapAreaSize_.width) / 2, origin.y - 1 + footerHeight);
    pageView_->addEventListener(
        [this](engine::ui::PageView*, engine::ui::PageView::EventType) { pageViewCallBack(); });
    addChild(pageView_, kPageViewDepth);

    auto tags = story_map::pageTags(tabCount_);
    // Sized once before the pages are built, because buildPage() keeps a reference into the vector
    // while it works.
    pages_.resize(tags.size());
    for (size_t index = 0; index < tags.size(); ++index) {
        buildPage(index, tags[index]);
    }
}

void StoryMapBase::buildPage(size_t index, int tag) {
    Page& entry = pages_[index];
    entry.tag = tag;
    entry.page = engine::Node::create();
    entry.page->setTag(tag);
    entry.page->setContentSize(mapAreaSize_);
    pageView_->addPage(entry.page);

    auto content = loadLayout(pageLayoutFile(tag));
    if (!content) {
        // A page whose layout fails stays in the view as an empty one, so the indexes of the pages
        // after it do not shift.
        content = engine::Node::create();
        content->setContentSize(mapAreaSize_);
    }
    const engine::Size contentSize = content->getContentSize();
    auto plate =
        engine::ColorLayer::create(kPlateColour, contentSize.width, contentSize.height + kPlateOverhang);
    plate->setPosition(0, -kPlateOverhang);
    content->addChild(plate, -1);

    entry.scrollView = engine::ui::ScrollView::create(mapAreaSize_, content);
    entry.scrollView->setDirection(engine::ui::ScrollView::Direction::Vertical);
    entry.scrollView->setZoomScale(1);
    entry.scrollView->setPosition(0, 0);
    entry.page->addChild(entry.scrollView);
    // Must come before wireMapButtons(), which may scroll on to the current chapter; the other way
    // round that position would be lost.
    entry.scrollView->scrollToTop();
    // In an area 802 high, content of 805 gets no bar and content of 806 does.
    if (contentSize.height - mapAreaSize_.height > kScrollBarSlack) {
        entry.scrollBar =
            ScrollBarView::create(entry.scrollView.get(), ScrollBarView::BAR_TYPE_VERTICAL_INSIDE);
        if (entry.scrollBar) {
            // The scroll view stores this callback, so a strong pointer would keep the bar alive
            // as long as the view.
            std::weak_ptr<ScrollBarView> bar = entry.scrollBar;
            entry.scrollView->setScrollCallback([bar](engine::ui::ScrollView*) {
                if (auto shown = bar.lock()) {
                    shown->refresh();
                }
            });
        }
    }
    wireMapButtons(*content, *entry.scrollView);
}

// Sorts widgets by the prefix of their names and decides from the global data whether each can be
// pressed. This is done once, when the page is built, so later changes to that data do not reach
// the buttons. Widgets with other names keep what the layout gave them.
void StoryMapBase::wireMapButtons(engine::Node& content, engine::ui::ScrollView& view) {
    const GlobalData& data = *GlobalData::getGlobalData();
    engine::Node* scrollTarget = nullptr;
    forEachDescendant(content, [&](engine::Node& node) {
        auto* button = dynamic_cast<engine::ui::Widget*>(&node);
        if (!button) {
            return;
        }
        const std::string& name = button->getName();
        bool live = false;
        if (name.starts_with("btn_chapter_")) {
            auto chapter = story_map::parseChapterButton(name);
            live = story_map::isChapterOpen(data, chapter.chapterId, chapter.branchNo);
            // The first match in walk order wins. Id 0 means no chapter and must not match, even
            // when the global data holds 0 as well.
            if (!scrollTarget && chapter.chapterId != 0 && chapter.chapterId == data.chapterId &&
                chapter.branchNo == data.branchNo) {
                scrollTarget = button;
            }
        } else if (name.starts_with("btn_letter_")) {
            live = story_map::isLetterOwned(data, story_map::parseNumberAfter(name, "btn_letter_"));
        } else if (name.starts_with("btn_still_")) {
            live = story_map::isStillOwned(data, story_map::parseNumberAfter(name, "btn_still_"));
        } else if (name.starts_with("btn_summary_")) {
            live = true;
        } else if (name.starts_with("btn_event_") && handlesEventButtons()) {
            // Without handlesEventButtons() an event button falls through to the last branch and
            // gets no listener.
            live = true;
            int event = story_map::parseNumberAfter(name, "btn_event_");
            if (!scrollTarget && event != 0 && event == data.eventId) {
                scrollTarget = button;
            }
        } else {
            return;
        }
        // The first call stops the touches and the second changes the look; both are needed for a
        // closed button to seem closed.
        button->setEnabled(live);
        button->setBright(live);
        // Passed on, so a drag that begins on a button can still scroll the map.
        button->setSwallowTouches(false);
        button->addTouchEventListener(
            [this](engine::ui::Widget* sender, engine::ui::Widget::TouchEventType type) {
                onMapButtonTouched(sender, type);
            });
    });
    if (scrollTarget && scrollTarget->getParent()) {
        // A button's position is in its parent's space, and the parent may lie deep in the layout.
        // The way through world space gives its place in the content, which is what the scroll
        // offset is worked out from.
        engine::Vec2 at = content.convertToNodeSpace(
            scrollTarget->getParent()->convertToWorldSpace(scrollTarget->getPosition()));
        float offset =
            story_map::scrollIntoViewOffset(view.getViewSize().height, content.getContentSize().height, at.y);
        view.setContentOffset({0, offset});
    }
}

void StoryMapBase::buildListeners() {
    guard_ = engine::Node::create();
    guard_->setContentSize(mapAreaSize_);
    guard_->setPosition(pageView_->getPosition());
    addChild(guard_, kGuardDepth);
    guardListener_ = engine::EventListenerTouchOneByOne::create();
    guardListener_->setSwallowTouches(true);
    // The guard covers the map area and claims touches outside it, so what lies behind the guard
    // there is not pressed. With an area 640 x 802, a touch at height 400 is let through and one
    // at 810 is swallowed. The edges count as inside.
    guardListener_->onTouchBegan = [this](engine::Touch* touch, engine::Event*) {
        engine::Vec2 at = guard_->convertToNodeSpace(touch->getLocation());
        const engine::Size& size = guard_->getContentSize();
        bool inside = at.x >= 0 && at.y >= 0 && at.x <= size.width && at.y <= size.height;
        return !inside;
    };

    keyListener_ = engine::EventListenerKeyboard::create();
    keyListener_->onKeyReleased = [this](engine::KeyCode key, engine::Event*) { onKeyReleased(key); };

    gestureListener_ = EventListenerGesture::create();
    gestureListener_->setLongTapThreshouldSeconds(kLongTapSeconds);
    gestureListener_->setSwipeThreshouldDistance(kSwipeDistance);
    gestureListener_->onSwipe = [this](EventListenerGesture::SwipeDirection direction) {
        onSwipe(static_cast<int>(direction));
    };
}

void StoryMapBase::onEnter() {
    engine::Scene::onEnter();
    auto& dispatcher = engine::Director::instance().getEventDispatcher();
    dispatcher.addEventListenerWithSceneGraphPriority(guardListener_, guard_.get());
    dispatcher.addEventListenerWithSceneGraphPriority(keyListener_, this);
    dispatcher.addEventListenerWithSceneGraphPriority(gestureListener_, this);
    scheduleUpdate();
}

void StoryMapBase::onExit() {
    // Ended before the base class takes the children down, so that a viewer going with the scene
    // does not call back into it.
    life_.end();
    unscheduleUpdate();
    auto& dispatcher = engine::Director::instance().getEventDispatcher();
    dispatcher.removeEventListener(guardListener_);
    dispatcher.removeEventListener(keyListener_);
    dispatcher.removeEventListener(gestureListener_);
    engine::Scene::onExit();
}

void StoryMapBase::update(float dt) {
    AppUtil::update(dt);
    switch (state_) {
    case STATE_START:
        // Input stays shut for the first kStartFrames updates, since this state is not STATE_IDLE.
        if (++counter_ >= kStartFrames) {
            counter_ = 0;
            state_ = STATE_IDLE;
        }
        break;
    case STATE_CHAPTER_CHOSEN:
        fadeLayer_->setVisible(true);
        fadeLayer_->setOpacity(0);
        fadeLayer_->runAction(engine::FadeIn::create(kFadeSeconds));
        // Counts from zero so the fade has time to show. This state lasts a single update; the
        // wait itself happens in STATE_COUNTDOWN.
        counter_ = 0;
        state_ = STATE_COUNTDOWN;
        break;
    case STATE_COUNTDOWN:
        // The test is "more than": with a limit of 30, a count begun at 0 leaves on the 31st
        // update, while one begun at 30 leaves on the next.
        if (++counter_ > kCountdownFrames) {
            // Set before leave(), so the scene is left once and whatever leave() sets off finds
            // input shut.
            state_ = STATE_LEFT;
            leave();
        }
        break;
    case STATE_IDLE:
    case STATE_BUSY:
    case STATE_LEFT:
    default: break;
    }
}

void StoryMapBase::pageViewCallBack() {
    // A turn that ends after the choice to leave must not put the state back to idle, which would
    // stop the countdown.
    if (state_ == STATE_LEFT || state_ == STATE_COUNTDOWN || state_ == STATE_CHAPTER_CHOSEN) {
        return;
    }
    auto page = static_cast<int>(pageView_->getCurrentPageIndex());
    int settled = story_map::settledPage(page, tabCount_);
    if (settled != page) {
        // A jump, not a turn: it reports nothing, so the turn is handled once.
        pageView_->setCurrentPageIndex(settled);
    }
    if (settled >= 0 && static_cast<size_t>(settled) < pages_.size()) {
        // The tab comes from the page's tag, not its index, as the two need not agree.
        currentTab_ = pages_[static_cast<size_t>(settled)].tag;
    }
    storeCurrentTab();
    // Ends the busy state that turnTo() began.
    state_ = STATE_IDLE;
    refreshTabs(true);
}

void StoryMapBase::backToMyPage() {
    // Zero stands for no choice, so an earlier chapter or event is not carried along.
    chosenChapterId_ = 0;
    chosenEventId_ = 0;
    // Starting at the limit skips the wait: the next update leaves, without the fade a chapter
    // gets.
    startCountdown(kCountdownFrames);
}

void StoryMapBase::startCountdown(int counter) {
    counter_ = counter;
    state_ = STATE_COUNTDOWN;
}

void StoryMapBase::onSwipe(int direction) {
    if (state_ != STATE_IDLE) {
        return;
    }
    int target = story_map::swipeTarget(direction, static_cast<int>(pageView_->getCurrentPageIndex()),
                                        static_cast<int>(pageView_->getPageCount()));
    // A negative target means there is no page to turn to.
    if (target >= 0) {
        turnTo(target);
    }
}

void StoryMapBase::turnTo(int page) {
    // Nothing but the page view's report returns this to idle, so the page must be one that makes
    // the view turn. That is why onTabTouched() settles without a turn when the page is already in
    // sight.
    state_ = STATE_BUSY;
    pageView_->scrollToPage(page);
}

void StoryMapBase::onTabTouched(engine::ui::Widget* tab, engine::ui::Widget::TouchEventType type) {
    if (type != engine::ui::Widget::TouchEventType::Ended || state_ != STATE_IDLE) {
        return;
    }
    int number = story_map::parseNumberAfter(tab->getName(), "tab_");
    switch (story_map::tabPress(number, currentTab_, static_cast<int>(pageView_->getCurrentPageIndex()),
                                static_cast<int>(pageView_->getPageCount()))) {
    case story_map::TabPress::Ignore: return;
    case story_map::TabPress::Settle:
        // Nothing to turn to: the page in sight already is that tab's.
        AudioHelper::getInstance()->playSE(kButtonSound, 0);
        setTabLooks();
        return;
    case story_map::TabPress::Turn:
        AudioHelper::getInstance()->playSE(kButtonSound, 0);
        // Set and stored before the turn ends; pageViewCallBack() sets it again from the page it
        // lands on. The tab's number serves as the page index here.
        currentTab_ = number;
        storeCurrentTab();
        turnTo(number);
        return;
    }
}

void StoryMapBase::setTabLooks() {
    for (const auto& [number, tab] : tabs_) {
        // The current tab takes no touches and has the other look, so it cannot be chosen twice.
        bool live = number != currentTab_;
        tab->setTouchEnabled(live);
        tab->setBright(live);
    }
}

void StoryMapBase::onMapButtonTouched(engine::ui::Widget* button, engine::ui::Widget::TouchEventType type) {
    if (type != engine::ui::Widget::TouchEventType::Ended || state_ != STATE_IDLE) {
        return;
    }
    const std::string name = button->getName();
    AudioHelper::getInstance()->playSE(kButtonSound, 0);
    if (name.starts_with("btn_chapter_")) {
        auto chapter = story_map::parseChapterButton(name);
        chosenChapterId_ = chapter.chapterId;
        chosenBranchNo_ = chapter.branchNo;
        // A name that yields chapter 0 leaves the state idle: the press sounds and nothing
        // follows. Otherwise the next update() starts the fade.
        if (chosenChapterId_ != 0) {
            state_ = STATE_CHAPTER_CHOSEN;
        }
    } else if (name.starts_with("btn_event_")) {
        int event = story_map::parseNumberAfter(name, "btn_event_");
        if (event != 0) {
            onEventChosen(event);
        }
    } else {
        // Letters, stills and summaries come here.
        openViewer(name);
    }
}

void StoryMapBase::openViewer(const std::string& name) {
    auto viewer = StoryMapViewers::targetOf(name);
    if (!viewer) {
        return;
    }
    // Set before open(), because a viewer that closes at once reports inside that call. Set
    // afterwards, it would overwrite the idle state and leave input shut.
    state_ = STATE_BUSY;
    if (!StoryMapViewers::open(*this, viewer->kind, viewer->id, life_.bind([this] { onViewerClosed(); }))) {
        // No viewer opened, so none will report; the state is put back here.
        state_ = STATE_IDLE;
    }
}

void StoryMapBase::onViewerClosed() {
    // Returns to idle from busy alone, so a late report cannot undo a departure under way.
    if (state_ == STATE_BUSY) {
        state_ = STATE_IDLE;
    }
}

void StoryMapBase::onKeyReleased(engine::KeyCode key) {
    // With a viewer open the state is busy, so the back key is left to the viewer and does not
    // leave the map too.
    if (key != engine::KeyCode::Back || state_ != STATE_IDLE) {
        return;
    }
    AudioHelper::getInstance()->playSE(kButtonSound, 0);
    backToMyPage();
}

void StoryMapBase::replaceFooter(const std::string& file) {
    // The old footer goes first, so a file that fails to load leaves none. The map area is not
    // measured again here: a footer changed after build() must be as high as the one before.
    if (footerLayout_) {
        footerLayout_->removeFromParent();
        footerLayout_.reset();
    }
    footerLayout_ = loadLayout(file);
    if (!footerLayout_) {
        return;
    }
    footerLayout_->setPosition(0, engine::Director::instance().getVisibleOrigin().y);
    addChild(footerLayout_, kFooterDepth);
}

std::vector<engine::Node*> StoryMapBase::pageContentsOf(int tag) const {
    // A list, because more than one page may carry the same tag, and a change to a map has to
    // reach each of them. The pointers belong to the pages and are valid as long as those are.
    std::vector<engine::Node*> contents;
    for (const auto& page : pages_) {
        if (page.tag == tag && page.scrollView && page.scrollView->getContainer()) {
            contents.push_back(page.scrollView->getContainer());
        }
    }
    return contents;
}

bool StoryMapBase::setPicture(engine::Node& node, const std::string& file) {
    if (auto* sprite = dynamic_cast<engine::Sprite*>(&node)) {
        return sprite->setTexture(file);
    }
    if (auto* image = dynamic_cast<engine::ui::ImageView*>(&node)) {
        return image->loadTexture(file);
    }
    // A node of another kind is left as it is and reported like a picture that failed to load.
    return false;
}

void StoryMapBase::setBlinking(engine::Node& node, bool shown) {
    if (!shown) {
        node.stopActionByTag(kBlinkActionTag);
        // The blink may have been stopped half way through a fade, so full opacity is restored for
        // the next showing.
        node.setOpacity(255);
        node.setVisible(false);
        return;
    }
    node.setVisible(true);
    // A blink already running is kept, since starting over on each call would make it jump.
    if (node.getActionByTag(kBlinkActionTag)) {
        return;
    }
    // One round fades out and in again, each taking kBlinkSeconds, so the period is twice that.
    auto blink = engine::RepeatForever::create(
        engine::Sequence::create(engine::EaseIn::create(engine::FadeOut::create(kBlinkSeconds), kBlinkRate),
                                 engine::EaseOut::create(engine::FadeIn::create(kBlinkSeconds), kBlinkRate)));
    // The tag is how the checks above find this action again; without it blinks would pile up and
    // could not be stopped.
    blink->setTag(kBlinkActionTag);
    node.runAction(blink);
}
