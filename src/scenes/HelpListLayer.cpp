/*
 * Builds a scrolling list of help entries inside a frame and routes presses on its rows. A
 * subclass calls build() once with its entries; onRow() then opens an entry through the subclass,
 * shows the agreement viewer on top, or opens the inquiry page. state_ gates all input: rows and
 * back act only when idle, an open viewer blocks them until it closes, and leaving is never
 * undone. onEnter() and onExit() register and remove the listeners that build() made.
 */
#include "src/scenes/HelpListLayer.h"

#include "src/scenes/SceneNodes.h"

#include "engine/core/Director.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/Log.h"
#include "engine/core/Scene.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/render/ColorLayer.h"
#include "engine/ui/ScrollView.h"
#include "engine/ui/Text.h"
#include "src/scenes/AgreementLayer.h"
#include "src/scenes/AppUtil.h"
#include "src/scenes/HelpEntries.h"
#include "src/story/AudioHelper.h"

#include <algorithm>

namespace {
constexpr int kButtonSound = 1;
constexpr int kRootDepth = 2;
constexpr int kScrollDepth = 1;
// Inside the frame the guard lies above the scroll view at 1, and the back button at 3 is ordered
// above the guard's depth so that it can still be pressed.
constexpr int kGuardDepth = 2;
constexpr int kBackDepth = 3;

using scene_nodes::isEnded;
} // namespace

HelpListLayer::HelpListLayer(const char* name) {
    setName(name);
}

HelpListLayer::~HelpListLayer() {
    // onExit() ends the life too; this covers a layer destroyed without ever having entered a
    // scene.
    life_.end();
}

std::shared_ptr<engine::Scene> HelpListLayer::sceneHolding(std::shared_ptr<HelpListLayer> layer) {
    auto scene = engine::Scene::create();
    // The name is read before the layer is moved into the scene, after which the pointer is empty.
    scene->setName(layer->getName());
    scene->addChild(std::move(layer));
    return scene;
}

// Loads a frame layout and wires its back button to `onBack`. The button keeps the callback, so
// whatever it captures must live as long as the returned node can receive touches. If the layout
// fails to load, an empty node is returned, so callers need no null check.
std::shared_ptr<engine::Node> HelpListLayer::loadFrame(const char* layout, std::function<void()> onBack) {
    auto root = engine::LayoutLoader::createNode(layout);
    if (!root) {
        root = engine::Node::create(); // the loader logged why
    }
    // Lowers the frame by the visible origin. Children placed in it must add that origin back, as
    // the scroll views do.
    root->setPosition(root->getPositionX(),
                      root->getPositionY() - engine::Director::instance().getVisibleOrigin().y);
    if (auto back = root->findChildByNameRecursive<engine::ui::Widget>("bt_back")) {
        back->setLocalZOrder(kBackDepth);
        back->addTouchEventListener(
            [onBack = std::move(onBack)](engine::ui::Widget*, engine::ui::Widget::TouchEventType type) {
                if (isEnded(type)) {
                    onBack();
                }
            });
    } else {
        engine::logError(std::string(layout) + ": no \"bt_back\"; the back key leads out");
    }
    return root;
}

void HelpListLayer::build(std::vector<Help> entries) {
    // The order matters: the scroll view takes its height from entries_ and is added to root_, and
    // the guard needs both root_ and the scroll view.
    entries_ = std::move(entries);
    root_ = loadFrame(kLayout, [this] { onBack(); });
    addChild(root_, kRootDepth);
    buildScrollView();
    buildListeners();
}

void HelpListLayer::buildScrollView() {
    auto& director = engine::Director::instance();
    const engine::Size visible = director.getVisibleSize();
    const float originY = director.getVisibleOrigin().y;
    const engine::Size viewSize{visible.width, visible.height - kFrameHeight};
    // At least the view's height, so that a short list still starts at the top. With a view of
    // 800, rows that total 1000 give 1000, and rows that total 300 give 800.
    const float height = std::max(viewSize.height, kRowPitch * static_cast<float>(entries_.size()));

    auto container = engine::ColorLayer::create(engine::Color4B{0, 0, 0, 0}, visible.width, height);
    scrollView_ = engine::ui::ScrollView::create(viewSize, container);
    scrollView_->setDirection(engine::ui::ScrollView::Direction::Vertical);
    scrollView_->setZoomScale(1.0f);
    // One origin makes up for the shift in loadFrame(), the other lifts the view to the visible
    // area.
    scrollView_->setPosition(0, 2 * originY);
    scrollView_->setInnerContainerSize({visible.width, height});
    root_->addChild(scrollView_, kScrollDepth);
    // Shows the first row: a container of 1000 in a view of 800 is moved down by 200, and a list
    // that fits is not moved.
    scrollView_->setContentOffset({0, -(height - viewSize.height)});

    for (size_t i = 0; i < entries_.size(); ++i) {
        auto row = engine::LayoutLoader::createNode(kItemLayout);
        if (!row) {
            row = engine::Node::create(); // logged by the loader; the row stays empty
        }
        if (auto caption = row->findChildByNameRecursive<engine::ui::Text>("txt_caption")) {
            caption->setFontName(kFont);
            caption->setString(entries_[i].caption);
        }
        if (auto select = row->findChildByNameRecursive<engine::ui::Widget>("bt_select")) {
            // The view must see the touch too, so that a drag scrolls it.
            select->setSwallowTouches(false);
            select->addTouchEventListener(
                [this, i](engine::ui::Widget*, engine::ui::Widget::TouchEventType type) {
                    if (isEnded(type)) {
                        onRow(i);
                    }
                });
        }
        // Rows are placed downwards from the top edge, the first one pitch below it, since y grows
        // upwards.
        row->setPosition(0, height - kRowPitch - kRowPitch * static_cast<float>(i));
        container->addChild(row);
        rows_.push_back(row);
    }
}

// Rows scrolled under the frame cannot be pressed there.
void HelpListLayer::buildListeners() {
    // The guard is built on the finished scroll view, so it must follow buildScrollView().
    guard_.build(*root_, *scrollView_, kGuardDepth);
    keyListener_ = engine::EventListenerKeyboard::create();
    keyListener_->onKeyReleased = [this](engine::KeyCode key, engine::Event*) { onKeyReleased(key); };
}

void HelpListLayer::onEnter() {
    engine::Layer::onEnter();
    guard_.listen();
    engine::Director::instance().getEventDispatcher().addEventListenerWithSceneGraphPriority(keyListener_,
                                                                                             this);
    scheduleUpdate();
}

void HelpListLayer::onExit() {
    // Ended first, so that a viewer closing from now on no longer calls back into this layer.
    life_.end();
    unscheduleUpdate();
    guard_.stopListening();
    engine::Director::instance().getEventDispatcher().removeEventListener(keyListener_);
    engine::Layer::onExit();
}

void HelpListLayer::update(float dt) {
    AppUtil::update(dt);
}

void HelpListLayer::leaveFor(int phase, int transition) {
    // Nothing sets the state back from here, so further rows and back presses are ignored while
    // the scene changes.
    state_ = STATE_LEAVING;
    AppUtil::changeScene(phase, transition);
}

void HelpListLayer::onRow(size_t index) {
    // Also stops presses that reach a row while the viewer is open.
    if (state_ != STATE_IDLE || index >= entries_.size()) {
        return;
    }
    const Help& help = entries_[index];
    switch (help.type) {
    case HelpEntries::TYPE_LIST:
    case HelpEntries::TYPE_LEGAL:
        AudioHelper::getInstance()->playSE(kButtonSound, 0);
        openEntry(help);
        break;
    case HelpEntries::TYPE_TERMS:
        AudioHelper::getInstance()->playSE(kButtonSound, 0);
        showViewer(AgreementLayer::kKindAgreementAgain);
        break;
    case HelpEntries::TYPE_PRIVACY:
        AudioHelper::getInstance()->playSE(kButtonSound, 0);
        showViewer(AgreementLayer::kKindPrivacy);
        break;
    // Opens outside the app, so the state stays idle and the list can be used at once on return.
    case HelpEntries::TYPE_INQUIRY: HelpEntries::openInquiry(); break;
    default: break; // a type this app does not know opens nothing
    }
}

void HelpListLayer::onBack() {
    // A back press while the viewer is open must not leave the list underneath it.
    if (state_ != STATE_IDLE) {
        return;
    }
    AudioHelper::getInstance()->playSE(kButtonSound, 0);
    leaveFor(backPhase(), AppUtil::SCENE_CHANGE_SLIDE_IN_LEFT);
}

void HelpListLayer::onKeyReleased(engine::KeyCode key) {
    if (key == engine::KeyCode::Back) {
        onBack();
    }
}

void HelpListLayer::showViewer(const char* kind) {
    // Blocks the list before the viewer appears; onViewerClosed() lifts the block. The callback is
    // bound to life_, so it does nothing once the layer has left its scene.
    state_ = STATE_VIEWER;
    viewer_ = AgreementLayer::create();
    addChild(viewer_, kViewerDepth);
    viewer_->disp(life_.bind([this](int) { onViewerClosed(); }), kind);
}

void HelpListLayer::onViewerClosed() {
    viewer_.reset();
    // Only the viewer's own state is reset, so a change to STATE_LEAVING in the meantime would
    // stand.
    if (state_ == STATE_VIEWER) {
        state_ = STATE_IDLE;
    }
}
