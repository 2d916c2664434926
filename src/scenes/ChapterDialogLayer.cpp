/*
 * Shows the dialog at a chapter's end and reports which button closed it. disp() copies the
 * chapter records and calls change(), which loads the layout for a kind, wires the buttons found
 * in it and fills its name labels. update() then moves the state from opening to idle, where input
 * counts, and after close() from closing to closed, when finishClosing() passes on the result.
 * Cancel can lead back into change() instead of closing, so one dialog may show several layouts
 * before it reports.
 */
#include "src/scenes/ChapterDialogLayer.h"

#include "engine/core/Director.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/render/ColorLayer.h"
#include "engine/ui/Widget.h"
#include "src/data/GlobalData.h"
#include "src/scenes/SceneNodes.h"
#include "src/story/AudioHelper.h"
#include "src/story/StageProgress.h"

namespace {
using scene_nodes::nodeText;
using scene_nodes::setNodeText;

// Black at 192 of 255, about 75% opaque, so the scene behind stays faintly visible.
constexpr engine::Color4B kDimColor{0, 0, 0, 192};

// "ChapterEndDialog1" gives "images/common/ChapterEndDialog1.csb". kLayoutFormat must keep its
// "%s": without it find() returns npos and replace() throws.
std::string layoutFile(const std::string& kind) {
    std::string file = ChapterDialogLayer::kLayoutFormat;
    return file.replace(file.find("%s"), 2, kind);
}

// A route the record names nothing for has no name.
std::optional<std::string> routeName(const Chapter& chapter, int route) {
    auto it = chapter.name.find(route);
    if (it == chapter.name.end()) return std::nullopt;
    return it->second;
}

// Ids start at 1 while the map's keys start at 0, so id 3 is looked up under key 2. Id 0 means no
// character, and an id the map lacks gives no name either.
std::optional<std::string> characterName(int characterId) {
    if (characterId == 0) return std::nullopt;
    const GlobalData& global = *GlobalData::getGlobalData();
    auto it = global.characterMap.find(characterId - 1);
    if (it == global.characterMap.end()) return std::nullopt;
    return it->second.name;
}

// The character a dialog line speaks of: the one chosen in the global state;
// after an event chapter (none chosen) the chapter's own character.
int storyCharacterId(const Chapter* chapter) {
    // Without a chapter a 0 is returned as it is, and characterName() turns it into no name.
    const int chosen = GlobalData::getGlobalData()->characterId;
    if (chosen != 0 || !chapter) return chosen;
    return chapter->character_id;
}

} // namespace

std::shared_ptr<ChapterDialogLayer> ChapterDialogLayer::create() {
    return std::make_shared<ChapterDialogLayer>();
}

// The order of the tests matters: the end of the prologue wins even when there is no next chapter.
// The check against 0 keeps two unset ids from matching, so finished 0 with prologue end 0 and
// next 5 gives one of the two "next" kinds.
std::string ChapterDialogLayer::kindFor(int finishedChapterId, int prologueEndChapterId, int nextChapterId,
                                        bool nextHasProgress) {
    if (finishedChapterId != 0 && finishedChapterId == prologueEndChapterId) return kKindPrologueEnd;
    if (nextChapterId == 0) return kKindLast;
    return nextHasProgress ? kKindNextOpen : kKindNextLocked;
}

// The inserted value is not searched again, so a name that itself holds "%s" appears as written,
// and a second "%s" in the format stays.
std::string ChapterDialogLayer::fillFormat(const std::string& format, const std::string& value) {
    const auto at = format.find("%s");
    if (at == std::string::npos) return format;
    std::string text = format;
    text.replace(at, 2, value);
    return text;
}

std::string ChapterDialogLayer::fillLabelText(const std::string& format,
                                              const std::optional<std::string>& value) {
    // An empty string still counts as a name: "%s!" becomes "!" with it, but an empty label with
    // nullopt.
    if (value) return fillFormat(format, *value);
    // Nothing to name: a line with a gap in it says less than no line.
    return format.find("%s") == std::string::npos ? format : std::string();
}

void ChapterDialogLayer::disp(std::function<void(int)> callback, const std::string& kind,
                              const Chapter* finished, int finishedRoute, const Chapter* next,
                              int nextRoute) {
    callback_ = std::move(callback);
    // The records are copied because a later change() fills the labels from them again, long after
    // the caller's pointers may have ended.
    finished_ = finished ? std::optional<Chapter>(*finished) : std::nullopt;
    finishedRoute_ = finishedRoute;
    next_ = next ? std::optional<Chapter>(*next) : std::nullopt;
    nextRoute_ = nextRoute;
    // change() has to come first, since it creates the root_ that growIn() works on. The listeners
    // are installed here and not in change(), so a rebuild does not install them again.
    change(kind);
    growIn(*root_);
    installListeners();
    scheduleUpdate();
}

// Everything tied to the old layout goes first: its button bits, which would otherwise let the
// back key act for a missing cancel button, and its nodes, which would stay under the new ones.
// The state returns to opening, so input waits again.
void ChapterDialogLayer::change(const std::string& kind) {
    flags_ = 0;
    kind_ = kind;
    if (root_) root_->removeFromParent();
    if (dim_) dim_->removeFromParent();
    buildContent();
    state_ = STATE_OPENING;
    progress_ = 0;
    step_ = kOpenStep;
}

void ChapterDialogLayer::buildContent() {
    root_ = engine::LayoutLoader::createNode(layoutFile(kind_));
    if (!root_) {
        // The loader logged why; an empty dialog still closes on nothing, so
        // the reader is not stuck: the back key acts as cancel.
        root_ = engine::Node::create();
        flags_ |= kCancel;
    }
    root_->setPosition(engine::Vec2());
    addChild(root_, 0);
    const engine::Size visible = engine::Director::instance().getVisibleSize();
    const engine::Vec2 origin = engine::Director::instance().getVisibleOrigin();
    dim_ = engine::ColorLayer::create(kDimColor, visible.width, visible.height);
    dim_->setPosition(origin);
    addChild(dim_, -1);

    wireButton("bt_close", kClose);
    wireButton("bt_ok", kOk);
    wireButton("bt_cancel", kCancel);
    wireButton("bt_next", kNext);
    wireButton("bt_story_map", kStoryMap);
    wireButton("bt_continue", kContinue);
    fillLabels();
}

// A name that is missing or is not a widget leaves its bit unset. A layout with just "bt_ok" and
// "bt_cancel" thus gives flags of 2 + 4 = 6.
void ChapterDialogLayer::wireButton(const char* name, int bit) {
    auto button = std::dynamic_pointer_cast<engine::ui::Widget>(root_->findChildByNameRecursive(name));
    if (!button) return;
    flags_ |= bit;
    button->setTouchEnabled(true);
    button->addTouchEventListener([this, bit](engine::ui::Widget*, engine::ui::Widget::TouchEventType type) {
        if (type != engine::ui::Widget::TouchEventType::Ended || state_ != STATE_IDLE) return;
        AudioHelper::getInstance()->playSE(1, 0);
        if (bit == kCancel) {
            pressCancel();
        } else {
            close(bit);
        }
    });
}

// With a finished chapter, cancel does not close the dialog but switches it to the
// "ChapterEndDialog2" layout, and the callback hears nothing yet. Only without one is kCancel
// reported.
void ChapterDialogLayer::pressCancel() {
    if (finished_) {
        change(kKindNextLocked);
    } else {
        close(kCancel);
    }
}

// The format is the text the layout was loaded with, so this must run once per freshly built
// root_: after a fill the "%s" is gone. Names that yield no text are skipped.
void ChapterDialogLayer::fillLabels() {
    const auto fill = [this](const char* name, const std::optional<std::string>& value) {
        auto node = root_->findChildByNameRecursive(name);
        if (const std::string* format = nodeText(node.get()))
            setNodeText(node.get(), fillLabelText(*format, value));
    };
    const Chapter* finished = finished_ ? &*finished_ : nullptr;
    // The fallback to the finished chapter serves the character label alone; the next chapter's
    // name below is blanked instead when there is no next chapter. A character chosen in the
    // global state overrides both chapters, so both character labels then show the same name.
    const Chapter* next = next_ ? &*next_ : finished;
    fill("label_character_name", characterName(storyCharacterId(finished)));
    fill("label_next_character_name", characterName(storyCharacterId(next)));
    fill("label_chapter_name", finished_ ? routeName(*finished_, finishedRoute_) : std::nullopt);
    fill("label_next_chapter_name", next_ ? routeName(*next_, nextRoute_) : std::nullopt);
}

// The back key is the cancel button, when the layout has one, and only
// while the dialog waits for the reader.
void ChapterDialogLayer::onBackKey() {
    if ((flags_ & kCancel) == 0 || state_ != STATE_IDLE) return;
    AudioHelper::getInstance()->playSE(1, 0);
    pressCancel();
}

// Result 0 is refused because results are button bits and 0 names none of them.
void ChapterDialogLayer::close(int result) {
    if (result == 0 || state_ != STATE_IDLE || !root_) return;
    state_ = STATE_CLOSING;
    result_ = result;
    progress_ = 0;
    step_ = kCloseStep;
    // Puts the root back to full size before the shrink begins, whatever scale it was left with.
    root_->setScale(1);
    shrinkOut(*root_);
}

// The frame time is ignored; opening and closing last a number of frames set by step_.
void ChapterDialogLayer::update(float) {
    switch (state_) {
    case STATE_OPENING:
        progress_ += step_;
        if (stage_progress::reachedOne(progress_)) state_ = STATE_IDLE;
        break;
    case STATE_CLOSING:
        progress_ += step_;
        if (stage_progress::reachedOne(progress_)) finishClosing();
        break;
    default: break;
    }
}

void ChapterDialogLayer::finishClosing() {
    // Set before finish(), so a callback that asks for the state finds the dialog closed.
    state_ = STATE_CLOSED;
    finish(callback_, result_);
}
