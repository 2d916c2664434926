/*
 * Checks the story's backlog in three groups. The selection tests call static functions on
 * hand-made logs and need no scene: a log of 28 slots, a counter and the rule for name plates
 * decide which lines are shown, newest first. The layer tests run a real scene, tick it in steps
 * of 1/60 s and follow one layer through opening, idle and closing, so state must be read after
 * the right number of frames. The drawing tests render the scrolled log and compare it with a
 * layout of every shown line. The fixture replaces process-wide singletons, so its set-up and
 * tear-down order matters.
 */
#include "src/story/BackLogLayer.h"

#include "engine/audio/RecordingAudioEngine.h"
#include "engine/core/Director.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/Scene.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"
#include "engine/render/Image.h"
#include "engine/render/Label.h"
#include "engine/render/NineSliceSprite.h"
#include "engine/render/SoftwareRenderer.h"
#include "engine/render/TextureCache.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollView.h"
#include "src/data/GlobalData.h"
#include "src/platform/CommonUtil.h"
#include "src/story/AdvGame.h"
#include "src/story/AudioHelper.h"
#include "src/ui/ScrollBarView.h"
#include "tools/scenario/ScenarioAssembler.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <unistd.h>

namespace {

using Lines = std::vector<BackLogLayer::LogLine>;

// The literals here are UTF-8 while the log's Japanese text is Shift-JIS, so text goes through
// this before it is stored or compared with bracket bytes.
std::string sjis(const std::string& utf8) {
    return CommonUtil::utf8ToSjis(utf8);
}

// A speaker entry as the interpreter logs it.
std::array<std::string, 4> speaker(const std::string& name) {
    // Column 0 is a full-width blank, not an empty string, so it counts as a line of its own.
    // Columns 2 and 3 are empty and give none; a speaker entry is therefore two lines high.
    return {sjis("　"), sjis("【" + name + "】"), "", ""};
}

// A log whose every column holds a line naming its entry and column.
BackLogLayer::TextLog fullLog() {
    // No column is empty and none looks like a name plate, so the selection drops nothing and the
    // line count is simply four times the number of entries walked.
    BackLogLayer::TextLog log;
    for (int e = 0; e < BackLogLayer::kLogEntries; ++e)
        for (int c = 0; c < BackLogLayer::kLogColumns; ++c)
            log[static_cast<size_t>(e)][static_cast<size_t>(c)] =
                "e" + std::to_string(e) + "c" + std::to_string(c);
    return log;
}

// The slot being written is the counter modulo 28. For 28 * 5 + 3 = 143 that is slot 3, so the
// walk starts at slot 2, wraps from 0 to 27 and ends at slot 4: 27 entries of four columns, 108
// lines.
TEST(BackLogSelection, CounterDecidesWhichEntriesAreWalked) {
    const auto log = fullLog();
    struct Case {
        int counter;
        size_t lines;
        // Pairs are entry, then column. The newest line is column 3 of the newest entry because
        // columns are walked from the last to the first.
        BackLogLayer::LogLine newest; // the lowest line
        BackLogLayer::LogLine oldest; // the highest line
    } cases[] = {
        {1, 4, {0, 3}, {0, 0}},
        {5, 20, {4, 3}, {0, 0}},
        // Exactly 28: all 28 slots, including slot 0 which is being written again.
        {28, 112, {27, 3}, {0, 0}},
        // From 29 on only the 27 newest finished entries: 0 back to 2, slot 1 is being written.
        {29, 108, {0, 3}, {2, 0}},
        {30, 108, {1, 3}, {3, 0}},
        {28 * 5 + 3, 108, {2, 3}, {4, 0}},
    };
    for (const auto& c : cases) {
        // The result runs from the bottom of the display upwards, so front() is the lowest line
        // and back() the highest.
        const Lines lines = BackLogLayer::selectLines(log, c.counter);
        ASSERT_EQ(lines.size(), c.lines) << c.counter;
        EXPECT_EQ(lines.front(), c.newest) << c.counter;
        EXPECT_EQ(lines.back(), c.oldest) << c.counter;
    }
    // A counter of zero means nothing was logged, whatever the slots hold; here they are all
    // filled and still give no lines.
    EXPECT_TRUE(BackLogLayer::selectLines(log, 0).empty());
}

TEST(BackLogSelection, ColumnsRunBottomUpAndEmptyOnesAreSkipped) {
    BackLogLayer::TextLog log;
    log[0] = {"a0", "", "a2", ""};
    log[1] = {"b0", "b1", "", ""};
    // An entry with four empty columns gives no line at all and does not stop the walk: after
    // entry 3 the result goes straight on to entry 1.
    log[2] = {"", "", "", ""};
    log[3] = {"d0", "", "", "d3"};
    EXPECT_EQ(BackLogLayer::selectLines(log, 4), (Lines{{3, 3}, {3, 0}, {1, 1}, {1, 0}, {0, 2}, {0, 0}}));
}

// The expectation at counter 3 lacks both lines of entry 2, the name and the blank above it, while
// the older speaker in entry 0 keeps both of its lines.
TEST(BackLogSelection, NewestSpeakerPlateIsLeftOutOlderOnesShow) {
    BackLogLayer::TextLog log;
    log[0] = speaker("ユウ");
    log[1] = {sjis("こんにちは"), "", "", ""};
    log[2] = speaker("ミナ");
    // The page on screen is Mina's: her plate is not repeated.
    EXPECT_EQ(BackLogLayer::selectLines(log, 3), (Lines{{1, 0}, {0, 1}, {0, 0}}));
    // Once a line follows her plate, it shows: the blank line above the name.
    log[3] = {sjis("はい"), "", "", ""};
    // Entry 2 is no longer the newest, so its two lines appear, name (column 1) below blank
    // (column 0).
    EXPECT_EQ(BackLogLayer::selectLines(log, 4), (Lines{{3, 0}, {2, 1}, {2, 0}, {1, 0}, {0, 1}, {0, 0}}));
    // Only a bracketed name in column 1 counts as a plate.
    log[4] = {sjis("　"), sjis("【ユウ"), "", ""};
    // The six lines of the previous check plus the two of entry 4. The name there has no closing
    // bracket, so the entry is treated as ordinary text even though it is the newest.
    EXPECT_EQ(BackLogLayer::selectLines(log, 5).size(), 8u);
}

// The brackets must be the very first and last characters. An empty name still counts, a lone
// opening bracket does not serve as both ends, and a letter before the bracket is enough to fail.
TEST(BackLogSelection, NamePlateNeedsBothBrackets) {
    struct Case {
        std::string text;
        bool plate;
    } cases[] = {
        {"【ユウ】", true}, {"【】", true}, {"【ユウ", false},   {"ユウ】", false},
        {"", false},        {"【", false},  {"「ユウ」", false}, {"a【ユウ】", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BackLogLayer::isNamePlate(sjis(c.text)), c.plate) << c.text;
}

// A running scene with the backlog's pictures, a fresh settings store and
// a recording audio engine.
class BackLogLayerTest : public testing::Test {
protected:
    // The order matters: pictures and search path must exist before the layer is created, and the
    // audio engine, AudioHelper and GlobalData are renewed so that no state of an earlier test
    // reaches this one.
    void SetUp() override {
        dir_ = std::filesystem::temp_directory_path() / ("velmont-backlog-" + std::to_string(::getpid()));
        // The name depends on the process id alone, so tests run in one process share the path.
        // Removing it first clears what an earlier test left, including the settings database,
        // which is then opened anew.
        std::filesystem::remove_all(dir_);
        for (const char* folder : {"images/adv", "images/common"})
            std::filesystem::create_directories(dir_ / folder);
        writePicture(ScrollBarView::kVerticalPicture, 10, 20);
        writePicture(BackLogLayer::kClosePicture, 80, 60);
        writePicture(BackLogLayer::kClosePressedPicture, 80, 60);
        // The pictures are plain grey; their sizes are what counts. The close picture's height of
        // 60 enters the expected position of the close button further down.
        writePicture(BackLogLayer::kBasePicture, 600, 720);
        engine::FileUtils::instance().setSearchPaths({dir_.string() + "/"});
        engine::FileUtils::instance().setWritablePath(dir_.string() + "/");
        engine::SettingsStore::openInstance((dir_ / "settings.sqlite").string());
        // Textures cached by an earlier test would otherwise outlive the files they were read
        // from.
        engine::TextureCache::instance().removeAllTextures();
        auto audio = std::make_unique<engine::RecordingAudioEngine>();
        // Ownership moves to the AudioEngine singleton on the next line; the raw pointer is kept
        // so that tests can still ask for the recorded calls.
        audio_ = audio.get();
        engine::AudioEngine::setInstance(std::move(audio));
        *AudioHelper::getInstance() = AudioHelper();
        *GlobalData::getGlobalData() = GlobalData();

        engine::Director::instance().reset();
        scene_ = engine::Scene::create();
        engine::Director::instance().runWithScene(scene_);
        step();
        backLog_ = BackLogLayer::create();
        // The layer is shifted as on a stage, so positions inside it differ from world positions.
        // Touches have to be converted, see closeButtonInWorld().
        backLog_->setPosition(0, BackLogLayer::kStageOffsetY);
        scene_->addChild(backLog_, BackLogLayer::kStageDepth);
    }
    void TearDown() override {
        // The director is reset first, while the search paths, textures and picture files are
        // still in place.
        engine::Director::instance().reset();
        engine::FileUtils::instance().setSearchPaths({});
        engine::TextureCache::instance().removeAllTextures();
        // With an error code remove_all reports a failure instead of throwing, so a directory that
        // can't be deleted does not fail the test.
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    void writePicture(const char* name, int w, int h) {
        // A fatal assertion returns from this helper, not from its caller. SetUp() goes on to its
        // next line, but the failure is recorded and the test body is then skipped.
        ASSERT_TRUE(engine::Image(w, h, {200, 200, 200, 255}).writePng((dir_ / name).string()));
    }
    // Time passes only through these ticks of 1/60 s, so frame counts in the tests are exact and
    // don't depend on the machine's speed.
    void step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            engine::Director::instance().tick(1.0f / 60);
    }
    void tapAt(engine::Vec2 at) {
        // Both phases go out in the same frame with touch id 1 and no tick between them. What a
        // tap changes at once can be checked at once, but animations need a step() afterwards.
        auto& d = engine::Director::instance().getEventDispatcher();
        d.dispatchTouch(engine::EventDispatcher::TouchPhase::Began, 1, at);
        d.dispatchTouch(engine::EventDispatcher::TouchPhase::Ended, 1, at);
    }
    engine::Vec2 closeButtonInWorld() const {
        auto* button = backLog_->getCloseButton();
        // The button's position is relative to its parent, so the parent does the conversion,
        // which also takes in the layer's own offset.
        return button->getParent()->convertToWorldSpace(button->getPosition());
    }
    void fillLog(int lines) {
        game_.textLogCounter = 0;
        for (int i = 0; i < lines; ++i) {
            game_.textLog[static_cast<size_t>(game_.textLogCounter % 28)][0] = "line " + std::to_string(i);
            ++game_.textLogCounter;
        }
    }
    void openFully() {
        backLog_->show(&game_);
        // Seventeen ticks are what the opening needs to reach STATE_IDLE, as
        // OpensAndClosesInSeventeenFramesEach checks. With one less the close menu is still hidden
        // and the back key does nothing.
        step(17);
    }

    std::filesystem::path dir_;
    engine::RecordingAudioEngine* audio_ = nullptr;
    std::shared_ptr<engine::Scene> scene_;
    std::shared_ptr<BackLogLayer> backLog_;
    // The layer is handed a pointer to this object in show(), and tests change its log between
    // openings.
    AdvGame game_;
};

TEST_F(BackLogLayerTest, OpensScrolledToTheBottomWithTheNewestLineLowest) {
    game_.textLog[0] = {"first", "second", "", ""};
    game_.textLog[1] = {"third", "", "", ""};
    game_.textLogCounter = 2;
    backLog_->show(&game_);
    ASSERT_NE(backLog_->getScrollView(), nullptr);
    EXPECT_EQ(backLog_->getLineCount(), 3);
    auto* view = backLog_->getScrollView();
    EXPECT_EQ(view->getInnerContainerSize(), engine::Size(555, 672));
    // Offset zero is the bottom of the container. Higher lines come into view as the offset goes
    // negative, down to minContainerOffset().
    EXPECT_EQ(view->getContentOffset(), engine::Vec2(0, 0));
    // The view is centred on a stage of 750 by 1334, which puts its lower left corner at (97.5,
    // 331).
    EXPECT_EQ(view->getPosition(), engine::Vec2((750 - 555) / 2.0f, (1334 - 672) / 2.0f));
    const char* expected[] = {"third", "second", "first"};
    for (int h = 0; h < 3; ++h) {
        const MsgCtrl& line = backLog_->getLineController(h);
        // Line h has its origin one line height above its lower edge: 28 for the newest line, then
        // 56 and 84.
        EXPECT_EQ(line.originY, 28 * h + 28) << h;
        EXPECT_EQ(line.originX, 0);
        EXPECT_EQ(line.visibleText(0), expected[h]) << h;
        // Text is complete as soon as show() returns; there is no typing effect and no tick has
        // passed yet.
        EXPECT_FALSE(line.isTyping());
        EXPECT_EQ(line.parentNode, view->getContainer());
        EXPECT_EQ(line.colorTable[0].g, 85);
    }
}

// The height is 28 per line but never less than the view's 672. So 24 lines fit exactly (24 * 28 =
// 672) and the 25th is the first to make the container taller, at 700.
TEST_F(BackLogLayerTest, ContainerGrowsWithTheLines) {
    struct Case {
        int lines;
        float height;
    } cases[] = {{0, 672}, {10, 672}, {24, 672}, {25, 700}};
    for (const auto& c : cases) {
        fillLog(c.lines);
        openFully();
        EXPECT_EQ(backLog_->getScrollView()->getInnerContainerSize().height, c.height) << c.lines;
        backLog_->menuCloseCallback();
        step(17);
        // show() is ignored while the layer is active, so the next case would silently test the
        // old lines if closing had not finished.
        ASSERT_FALSE(backLog_->isActive());
    }
    // 40 lines in 10 entries of four.
    game_.textLogCounter = 10;
    for (int e = 0; e < 10; ++e)
        game_.textLog[static_cast<size_t>(e)] = {"a", "b", "c", "d"};
    openFully();
    EXPECT_EQ(backLog_->getLineCount(), 40);
    EXPECT_EQ(backLog_->getScrollView()->getInnerContainerSize().height, 1120);
    EXPECT_EQ(backLog_->getScrollView()->getContentOffset(), engine::Vec2(0, 0));
}

// A zoom of 0.25 s is 15 frames at 1/60 s, yet the state changes on the 17th tick. Scale and state
// are therefore checked apart: after 16 ticks the view has full size but is still opening.
TEST_F(BackLogLayerTest, OpensAndClosesInSeventeenFramesEach) {
    fillLog(3);
    EXPECT_FALSE(backLog_->isActive());
    backLog_->show(&game_);
    EXPECT_TRUE(backLog_->isActive());
    EXPECT_EQ(backLog_->getState(), BackLogLayer::STATE_OPENING);
    EXPECT_EQ(backLog_->getScrollView()->getScale(), 0);
    // The close menu is a lasting child of the layer. It is hidden while opening and closing
    // instead of being created and removed each time.
    EXPECT_FALSE(backLog_->getCloseMenu()->isVisible());
    step(16);
    EXPECT_EQ(backLog_->getState(), BackLogLayer::STATE_OPENING);
    EXPECT_EQ(backLog_->getScrollView()->getScale(), 1); // the zoom takes 0.25 s
    step(1);
    EXPECT_EQ(backLog_->getState(), BackLogLayer::STATE_IDLE);
    EXPECT_TRUE(backLog_->isActive());
    EXPECT_TRUE(backLog_->getCloseMenu()->isVisible());
    // The bar is found by its tag among the layer's children as well as through the getter;
    // ReopeningShowsTheLogAsItIsNow counts children by that same tag.
    ASSERT_NE(backLog_->getScrollBar(), nullptr);
    EXPECT_EQ(backLog_->getChildByTag(ScrollBarView::kTag).get(), backLog_->getScrollBar());

    backLog_->menuCloseCallback();
    EXPECT_EQ(backLog_->getState(), BackLogLayer::STATE_CLOSING);
    EXPECT_TRUE(backLog_->isActive());
    EXPECT_FALSE(backLog_->getCloseMenu()->isVisible());
    // The bar disappears at once on closing, while the view stays until the last tick of the
    // animation.
    EXPECT_FALSE(backLog_->getScrollBar()->isVisible());
    step(16);
    EXPECT_TRUE(backLog_->isActive());
    step(1);
    EXPECT_FALSE(backLog_->isActive());
    EXPECT_EQ(backLog_->getScrollView(), nullptr);
    EXPECT_EQ(backLog_->getScrollBar(), nullptr);
    // Only the close menu is left in the layer.
    EXPECT_EQ(backLog_->getChildrenCount(), 1u);
}

TEST_F(BackLogLayerTest, ClosingFreesEveryLabelOfTheLines) {
    game_.textLogCounter = 28;
    for (auto& entry : game_.textLog)
        entry = {"a", "b", "c", "d"};
    openFully();
    ASSERT_EQ(backLog_->getLineCount(), BackLogLayer::kControllerCount);
    // The top too: lines laid out in both places.
    backLog_->getScrollView()->scrollToTop();
    ASSERT_TRUE(backLog_->isLineLaidOut(0));
    ASSERT_TRUE(backLog_->isLineLaidOut(BackLogLayer::kControllerCount - 1));
    // Weak pointers watch the labels without keeping them alive. A shared pointer here would make
    // the check for freed labels fail by itself.
    std::vector<std::weak_ptr<engine::Label>> labels;
    for (int h = 0; h < backLog_->getLineCount(); ++h) {
        // Cells without a character have no label, and neither do lines that are not laid out, so
        // a null result is normal and is skipped.
        for (int cell = 0; cell < BackLogLayer::kCellsPerLine; ++cell)
            if (auto label = backLog_->getLineController(h).sharedLabel(0, cell)) labels.push_back(label);
    }
    // One label for the one character of each laid-out line.
    ASSERT_EQ(labels.size(), static_cast<size_t>(backLog_->getLaidOutLineCount()));
    backLog_->menuCloseCallback();
    step(17);
    ASSERT_FALSE(backLog_->isActive());
    for (const auto& label : labels)
        ASSERT_TRUE(label.expired());
    // Also goes over controllers whose lines were never laid out; after closing none of them may
    // still count a label.
    for (int h = 0; h < BackLogLayer::kControllerCount; ++h)
        EXPECT_EQ(backLog_->getLineController(h).labelCount(), 0) << h;
    // And the next opening builds them anew.
    openFully();
    // Entry 27 is the newest and its last column, "d", is the lowest line.
    EXPECT_EQ(backLog_->getLineController(0).visibleText(0), "d");
}

// Only the lines in or near the view have labels; scrolling lays out the
// few lines that come near and lets go of the farthest past a limit.
TEST_F(BackLogLayerTest, LinesAreLaidOutOnlyNearTheView) {
    game_.textLogCounter = 28;
    for (int e = 0; e < 28; ++e)
        for (int c = 0; c < 4; ++c)
            game_.textLog[static_cast<size_t>(e)][static_cast<size_t>(c)] =
                "e" + std::to_string(e) + "c" + std::to_string(c);
    openFully();
    const int count = backLog_->getLineCount();
    ASSERT_EQ(count, 112);
    // The view is 24 lines high, plus one for a line cut at both edges when scrolled between
    // lines, plus the margin above and below. At the bottom there is nothing below the view, so
    // one margin is taken off again.
    const int nearView = 672 / 28 + 1 + 2 * BackLogLayer::kLayOutMargin;
    EXPECT_EQ(backLog_->getLaidOutLineCount(), nearView - BackLogLayer::kLayOutMargin);
    for (int h = 0; h < count; ++h)
        EXPECT_EQ(backLog_->isLineLaidOut(h), h < nearView - BackLogLayer::kLayOutMargin) << h;
    // Taken at the bottom so that its expiry can show later that the line farthest from the view
    // is really let go.
    const std::weak_ptr<engine::Label> newest = backLog_->getLineController(0).sharedLabel(0, 0);
    ASSERT_FALSE(newest.expired());

    // Up a line at a time: at most one line more per step, never past the limit.
    auto* view = backLog_->getScrollView();
    int previous = backLog_->getLaidOutLineCount();
    int most = previous;
    // Steps of half a line, so no more than one new line can come near per step. With 112 lines
    // the lowest offset is 672 - 3136 = -2464, which 176 steps of 14 reach exactly.
    for (float y = -14; y >= view->minContainerOffset().y; y -= 14) {
        view->setContentOffset({0, y});
        const int now = backLog_->getLaidOutLineCount();
        EXPECT_LE(now - previous, 1) << y;
        most = std::max(most, now);
        previous = now;
    }
    view->scrollToTop();
    // Equality, not just an upper bound: it shows that the limit was actually reached on the way
    // up and that the eviction was put to work.
    EXPECT_EQ(most, BackLogLayer::kMaxLaidOutLines);
    // The newest lines went first; the oldest show.
    EXPECT_TRUE(newest.expired());
    EXPECT_FALSE(backLog_->isLineLaidOut(0));
    EXPECT_EQ(backLog_->getLineController(count - 1).visibleText(0), "e0c0");
    // Back at the bottom they are laid out again with their text.
    view->scrollToBottom();
    EXPECT_LE(backLog_->getLaidOutLineCount(), BackLogLayer::kMaxLaidOutLines);
    EXPECT_EQ(backLog_->getLineController(0).visibleText(0), "e27c3");
    EXPECT_EQ(backLog_->getLineController(5).visibleText(0), "e26c2");
    EXPECT_EQ(backLog_->getLineController(5).originY, 6 * 28);
}

// Lines laid out after the opening need nothing of the game: a stage may end
// its game before the backlog has closed.
TEST_F(BackLogLayerTest, LinesLaidOutLaterOutliveTheGame) {
    auto game = std::make_unique<AdvGame>();
    game->textLogCounter = 28;
    for (int e = 0; e < 28; ++e)
        game->textLog[static_cast<size_t>(e)] = {"e" + std::to_string(e), "", "", ""};
    backLog_->show(game.get());
    step(17);
    // The game is destroyed while the backlog is open. The text of lines laid out from here on has
    // to come from what the layer holds itself.
    game.reset();
    backLog_->getScrollView()->scrollToTop();
    const int top = backLog_->getLineCount() - 1;
    ASSERT_TRUE(backLog_->isLineLaidOut(top));
    EXPECT_EQ(backLog_->getLineController(top).visibleText(0), "e0");
}

// A second show() neither rebuilds the view nor reads the log again, both while opening and when
// idle: the log now has five lines, but the count stays at two.
TEST_F(BackLogLayerTest, ShowWhileActiveDoesNothing) {
    fillLog(2);
    backLog_->show(&game_);
    auto* first = backLog_->getScrollView();
    fillLog(5);
    backLog_->show(&game_);
    EXPECT_EQ(backLog_->getScrollView(), first);
    EXPECT_EQ(backLog_->getLineCount(), 2);
    step(17);
    backLog_->show(&game_);
    EXPECT_EQ(backLog_->getScrollView(), first);
}

TEST_F(BackLogLayerTest, StoryBeneathHearsNoTouchWhileOpen) {
    auto story = engine::Node::create();
    scene_->addChild(story, 40);
    int storyTouches = 0;
    auto listener = engine::EventListenerTouchOneByOne::create();
    listener->onTouchBegan = [&](engine::Touch*, engine::Event*) {
        ++storyTouches;
        // Claims the touch, as a story layer would. The counter rises only if the dispatcher gets
        // as far as this listener.
        return true;
    };
    engine::Director::instance().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener,
                                                                                             story.get());

    tapAt({100, 100});
    EXPECT_EQ(storyTouches, 1);
    fillLog(3);
    backLog_->show(&game_);
    tapAt({100, 100}); // while opening
    step(17);
    tapAt({100, 100});
    // This is the middle of the stage and so inside the scroll view, whereas (100, 100) lies
    // outside it. Both must be kept from the story.
    tapAt({375, 667});
    EXPECT_EQ(storyTouches, 1);
    EXPECT_TRUE(backLog_->isActive());

    // The close button closes it; the touch that did it stays with the backlog.
    tapAt(closeButtonInWorld());
    EXPECT_EQ(backLog_->getState(), BackLogLayer::STATE_CLOSING);
    EXPECT_EQ(storyTouches, 1);
    // The layer stops holding back touches once the closing has run to its end; the next tap
    // reaches the story again.
    step(17);
    tapAt({100, 100});
    EXPECT_EQ(storyTouches, 2);
}

TEST_F(BackLogLayerTest, CloseButtonSitsBelowTheViewAndClicks) {
    openFully();
    // The view's lower edge is at 331. Half the button's height and a gap of 20 are taken off,
    // giving 331 - 30 - 20 = 281.
    const float buttonY = (1334 - 672) / 2.0f - 60 / 2.0f - 20;
    EXPECT_EQ(backLog_->getCloseButton()->getPosition(), engine::Vec2(375, buttonY));
    audio_->clearCalls();
    tapAt(closeButtonInWorld());
    EXPECT_EQ(backLog_->getState(), BackLogLayer::STATE_CLOSING);
    ASSERT_EQ(audio_->activeEffects().size(), 1u);
    // A second tap during closing is not a second close.
    tapAt(closeButtonInWorld());
    // Seventeen ticks after the first tap are enough, so the second tap did not start the closing
    // over again.
    step(17);
    EXPECT_FALSE(backLog_->isActive());
}

// Press and release are sent as a pair. While opening the pair is swallowed without effect and is
// not remembered: the state goes on to idle, and a new press is needed to close.
TEST_F(BackLogLayerTest, BackKeyClosesOnlyWhenOpen) {
    auto& d = engine::Director::instance().getEventDispatcher();
    fillLog(2);
    backLog_->show(&game_);
    d.dispatchKey(engine::KeyCode::Back, true);
    d.dispatchKey(engine::KeyCode::Back, false);
    EXPECT_EQ(backLog_->getState(), BackLogLayer::STATE_OPENING);
    step(17);
    d.dispatchKey(engine::KeyCode::Back, true);
    d.dispatchKey(engine::KeyCode::Back, false);
    EXPECT_EQ(backLog_->getState(), BackLogLayer::STATE_CLOSING);
}

TEST_F(BackLogLayerTest, ScrollingMovesTheBar) {
    fillLog(28 * 3); // 27 entries of one line shown
    openFully();
    auto* bar = backLog_->getScrollBar();
    ASSERT_NE(bar, nullptr);
    // The counter is 84, so slot 0 is the one being written and 27 one-line entries remain. They
    // are 756 high against a view of 672, which is just enough to scroll.
    EXPECT_EQ(backLog_->getLineCount(), 27);
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FLOAT_EQ(bar->getBar()->getPositionY(), 0); // at the bottom
    backLog_->getScrollView()->scrollToTop();
    // At the top the bar's upper edge meets the view's, so its position is the view height less
    // the bar's own length.
    EXPECT_NEAR(bar->getBar()->getPositionY(), 672 - bar->getBarLength(), 0.01);
}

TEST_F(BackLogLayerTest, ReopeningShowsTheLogAsItIsNow) {
    fillLog(2);
    openFully();
    backLog_->menuCloseCallback();
    step(17);
    fillLog(4);
    openFully();
    EXPECT_EQ(backLog_->getLineCount(), 4);
    EXPECT_EQ(backLog_->getLineController(0).visibleText(0), "line 3");
    EXPECT_EQ(backLog_->getLineController(3).visibleText(0), "line 0");
    // One scroll bar only, whatever the number of openings.
    int bars = 0;
    for (const auto& child : backLog_->getChildren())
        bars += child->getTag() == ScrollBarView::kTag;
    EXPECT_EQ(bars, 1);
}

// Runs a small assembled script instead of filling the log by hand, so the interpreter's way of
// logging and the selection rules are checked against each other.
TEST_F(BackLogLayerTest, ShowsWhatTheInterpreterLogged) {
    scenario::AsmOptions options;
    auto compiled = scenario::assemble("NP \"ユウ\"\nTEXT \"おはよう\"\nTEXT \"%C3今日も\"\nPF2\n"
                                       "NP \"ミナ\"\nTEXT \"うん\"\nPF\nEND",
                                       options);
    ASSERT_TRUE(compiled.ok());
    game_.prepare(nullptr, AdvGame::KIND_CHAPTER);
    game_.loadScriptBuffer(compiled.bytes);
    // The limit of ten updates keeps a script that never reaches the page feed from hanging the
    // test; the assertion after the loop then fails.
    for (int i = 0; i < 10 && game_.gamePhase != AdvGame::PHASE_PAGE_FEED; ++i)
        game_.update(1.0f / 60);
    ASSERT_EQ(game_.gamePhase, AdvGame::PHASE_PAGE_FEED);
    openFully();
    // Mina's page is on screen: her plate is left out, her line is not yet
    // finished but is in the entry being written, which is not shown.
    const std::vector<std::string> expected = {"今日も", "おはよう", "【ユウ】", "　"};
    ASSERT_EQ(backLog_->getLineCount(), 4);
    for (int h = 0; h < 4; ++h)
        EXPECT_EQ(CommonUtil::sjisToUtf8(backLog_->getLineController(h).visibleText(0)),
                  expected[static_cast<size_t>(h)])
            << h;
    // The colour escape works in the backlog as in the window.
    EXPECT_EQ(backLog_->getLineController(0).cellColor[0][0], 3);
}

// The log drawn while it scrolls, against the same frame with the container
// holding every line laid out at once (as the log drew before it laid out
// only the lines near its view), pixel for pixel.
class BackLogDrawingTest : public BackLogLayerTest {
protected:
    // 112 lines of different lengths, colours and character widths.
    void fillVariedLog() {
        game_.textLogCounter = 28;
        const std::vector<std::string> words = {
            "おはよう", "今日も", "Velmont", "「ええ、そうね」",
            "%C3赤い",  "ＡＢＣ", "……",      "%C1long line of plain text!"};
        for (int e = 0; e < 28; ++e)
            for (int c = 0; c < 4; ++c) {
                std::string text;
                for (int w = 0; w <= (e * 4 + c) % 7; ++w)
                    text += words[static_cast<size_t>(e + c + w) % words.size()];
                game_.textLog[static_cast<size_t>(e)][static_cast<size_t>(c)] = sjis(text);
            }
    }
    engine::Image draw() {
        // Renders the director's current scene into a picture of stage size without a tick, so
        // drawing changes neither scroll position nor animation.
        engine::Image image(750, 1334, {0, 0, 0, 255});
        engine::SoftwareRenderer renderer(image);
        engine::Director::instance().render(renderer);
        return image;
    }
    // The frame as drawn, then with the container's labels replaced by a
    // full layout of every shown line.
    void expectSameAsFullLayout(const std::string& where) {
        // Must be drawn before the container is emptied. No tick lies between this and the
        // reference picture, so even a gliding log is compared at one and the same scroll offset.
        const engine::Image drawn = draw();
        auto* container = backLog_->getScrollView()->getContainer();
        container->removeAllChildren();
        BackLogLayer::TextLog log;
        for (int e = 0; e < BackLogLayer::kLogEntries; ++e)
            log[static_cast<size_t>(e)] = game_.textLogEntry(e);
        const auto shown = BackLogLayer::selectLines(log, game_.textLogCounter);
        // The controllers are held by pointer so that they stay where they are while the vector
        // grows.
        std::vector<std::unique_ptr<MsgCtrl>> full;
        for (size_t h = 0; h < shown.size(); ++h) {
            auto& line = *full.emplace_back(std::make_unique<MsgCtrl>());
            // Colour, cell count, origin, font and size have to match what the layer gives its own
            // lines; any difference there would show up as differing pixels.
            line.setColor(0, {255, 85, 116, 255});
            line.prepare(game_.uFlag, BackLogLayer::kCellsPerLine, 1, 0,
                         BackLogLayer::kLineHeight * static_cast<int>(h) + BackLogLayer::kLineHeight, 1,
                         container, BackLogLayer::kFontFile, BackLogLayer::kFontSize, 1.0f, 255);
            line.regist(log[static_cast<size_t>(shown[h].entry)][static_cast<size_t>(shown[h].column)]);
            // Registering, cancelling and an update of zero seconds bring the whole text up within
            // this frame, so no tick is needed before the reference is drawn.
            line.cancel();
            line.update(0);
        }
        const engine::Image reference = draw();
        // Counts differing pixels instead of stopping at the first, so a failure tells how large
        // the difference is.
        int differing = 0;
        for (int y = 0; y < drawn.height(); ++y)
            for (int x = 0; x < drawn.width(); ++x)
                differing += drawn.row(y)[x] != reference.row(y)[x];
        EXPECT_EQ(differing, 0) << where;
        // These controllers live until the end of the function, past the closing that takes the
        // view and its container away, so they drop their labels beforehand.
        for (auto& line : full)
            line->forgetLabels();
        // Closing lets the layer's own controllers go of labels no longer there.
        backLog_->menuCloseCallback();
        step(17);
        ASSERT_FALSE(backLog_->isActive());
    }
    // Moves a finger by dy per frame, starting at y = 700. Each move is followed by a tick, but
    // the release is not, so the caller decides how many frames of gliding pass before drawing.
    void drag(float dy, int frames) {
        auto& d = engine::Director::instance().getEventDispatcher();
        engine::Vec2 at{375, 700};
        d.dispatchTouch(engine::EventDispatcher::TouchPhase::Began, 1, at);
        for (int i = 0; i < frames; ++i) {
            at.y += dy;
            d.dispatchTouch(engine::EventDispatcher::TouchPhase::Moved, 1, at);
            step();
        }
        d.dispatchTouch(engine::EventDispatcher::TouchPhase::Ended, 1, at);
    }
};

TEST_F(BackLogDrawingTest, EveryScrollPositionDrawsAsTheFullLayout) {
    fillVariedLog();
    struct Case {
        const char* name;
        std::function<void(engine::ui::ScrollView&)> scroll;
    };
    const std::vector<Case> cases = {
        {"bottom", [](engine::ui::ScrollView&) {}},
        {"top", [](engine::ui::ScrollView& view) { view.scrollToTop(); }},
        {"middle, between two lines",
         [](engine::ui::ScrollView& view) {
             // The lowest offset is -2464, whose half, -1232, is exactly 44 lines. The extra 13.5
             // takes the view off the line boundary and onto half a pixel.
             view.setContentOffset({0, view.minContainerOffset().y / 2 + 13.5f});
         }},
        {"one line up",
         [](engine::ui::ScrollView& view) {
             view.setContentOffset({0, -28});
         }},
        {"top, then back to the bottom",
         [](engine::ui::ScrollView& view) {
             view.scrollToTop();
             view.scrollToBottom();
         }},
        {"up a line at a time past the laid-out limit, then to the bottom",
         [](engine::ui::ScrollView& view) {
             // Whole-line steps reach the top exactly after 88 of them. On the way the laid-out
             // limit is passed, so the lines at the bottom have to be laid out a second time.
             for (float y = 0; y >= view.minContainerOffset().y; y -= 28)
                 view.setContentOffset({0, y});
             view.scrollToBottom();
         }},
        {"to the top a line at a time, then back down to the middle",
         [](engine::ui::ScrollView& view) {
             for (float y = 0; y >= view.minContainerOffset().y; y -= 28)
                 view.setContentOffset({0, y});
             for (float y = view.minContainerOffset().y; y <= view.minContainerOffset().y / 2; y += 28)
                 view.setContentOffset({0, y});
         }},
        {"animated to the top, half way",
         [this](engine::ui::ScrollView& view) {
             view.scrollToTop(true);
             // Together with the step after the scroll, seven frames of the animation have run
             // when the picture is taken.
             step(6);
         }},
    };
    for (const Case& c : cases) {
        // Every case opens anew, since expectSameAsFullLayout() empties the container and closes
        // the backlog at its end.
        openFully();
        c.scroll(*backLog_->getScrollView());
        step();
        expectSameAsFullLayout(c.name);
    }
}

TEST_F(BackLogDrawingTest, AFlungLogDrawsAsTheFullLayoutWhileItGlidesAndWhenItStops) {
    fillVariedLog();
    // The counts reach from the first frame after the release to 200 frames, over three seconds
    // later.
    for (int frames : {1, 4, 12, 40, 200}) {
        openFully();
        drag(-70, 4); // down: older lines come in from the top
        step(frames);
        expectSameAsFullLayout("flung up, frame " + std::to_string(frames));
        openFully();
        backLog_->getScrollView()->scrollToTop();
        step();
        // The finger moves up here, 210 in three frames, so newer lines come in from below after
        // the jump to the top.
        drag(70, 3);
        step(frames);
        expectSameAsFullLayout("from the top, flung down, frame " + std::to_string(frames));
    }
}

} // namespace
