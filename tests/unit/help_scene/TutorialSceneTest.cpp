// The tutorial's pages: the dots and the previous and next buttons follow
// the page shown whether it was turned by a button or by a drag; the return
// button and the back key lead to the title once.
#include "tests/unit/help_scene/HelpFixture.h"

#include "engine/ui/PageView.h"
#include "engine/ui/Widget.h"
#include "src/scenes/TutorialScene.h"

#include <fstream>

namespace {

using helptest::Change;
namespace fs = std::filesystem;

// The demo tutorial: three pages; previous and next at the foot.
constexpr float kPrevX = 100, kNextX = 650, kButtonsY = 150;
// The scene is 750 by 1334 design units with y growing upwards, so a y of 1264 puts the return
// button near the top and 150 puts the page buttons at the foot.
constexpr float kReturnX = 80, kReturnY = 1264;
constexpr float kPageY = 700;
// At 60 frames a second a turn of 0.3 s takes 18 frames, so 25 leaves a few to spare before the
// page index is read.
constexpr int kTurnFrames = 25; // 0.3 s and a little

class Tutorial : public helptest::HelpFixture {
protected:
    // TutorialScene is added as a child of a plain scene, and that scene is what runs. The
    // tutorial itself is returned so that a test can read its page view, dots, buttons and state.
    std::shared_ptr<TutorialScene> runTutorial() {
        auto tutorial = TutorialScene::create();
        auto scene = engine::Scene::create();
        scene->addChild(tutorial);
        run(GlobalData::PHASE_TUTORIAL, scene);
        return tutorial;
    }

    // Which dots are bright, and whether previous and next are live.
    static std::string looks(const TutorialScene& tutorial) {
        // One character for each dot, then five for each button, so a whole state compares as one
        // string. The dot of the page shown is the dim one: "-oo ---- next" is the first of three
        // pages with only next live.
        std::string text;
        for (const auto& dot : tutorial.dots()) {
            text += dot && dot->isBright() ? "o" : "-";
        }
        // A button counts as live only when it is both bright and open to touches. A null button
        // counts as not live, so a layout without one can still be described.
        const auto live = [](const engine::ui::Widget* button) {
            return button && button->isBright() && button->isTouchEnabled();
        };
        text += live(tutorial.prevButton()) ? " prev" : " ----";
        text += live(tutorial.nextButton()) ? " next" : " ----";
        return text;
    }
};

TEST_F(Tutorial, TheButtonsTurnThePagesAndTheDotsFollow) {
    auto tutorial = runTutorial();
    ASSERT_NE(tutorial->pageView(), nullptr);
    ASSERT_EQ(tutorial->pageView()->getPageCount(), 3u);
    EXPECT_EQ(tutorial->getState(), TutorialScene::STATE_IDLE);
    EXPECT_EQ(looks(*tutorial), "-oo ---- next");
    // The threshold is a share of the page width: 0.33 of 750 points is 247.5, which the drags in
    // the next test fall on either side of.
    EXPECT_FLOAT_EQ(tutorial->pageView()->getCustomScrollThreshold(), 0.33f);

    tap(kPrevX, kButtonsY); // dim and inert on the first page
    host_->step(kTurnFrames);
    EXPECT_EQ(tutorial->pageView()->getCurrentPageIndex(), 0);
    EXPECT_EQ(buttonSounds(), 0);

    tap(kNextX, kButtonsY);
    host_->step(kTurnFrames);
    EXPECT_EQ(tutorial->pageView()->getCurrentPageIndex(), 1);
    EXPECT_EQ(looks(*tutorial), "o-o prev next");

    tap(kNextX, kButtonsY);
    host_->step(kTurnFrames);
    EXPECT_EQ(looks(*tutorial), "oo- prev ----");
    tap(kNextX, kButtonsY); // nothing past the last page
    host_->step(kTurnFrames);
    EXPECT_EQ(tutorial->pageView()->getCurrentPageIndex(), 2);

    tap(kPrevX, kButtonsY);
    host_->step(kTurnFrames);
    EXPECT_EQ(looks(*tutorial), "o-o prev next");
    // Three presses did something: next, next and previous. The taps on the dead buttons at either
    // end made no sound.
    EXPECT_EQ(buttonSounds(), 3);
    EXPECT_TRUE(changes_.empty());
}

TEST_F(Tutorial, DraggingTurnsThePagesLikeTheButtons) {
    auto tutorial = runTutorial();
    drag(600, 300, kPageY, 10); // 300 of 750 points: past a third
    host_->step(kTurnFrames);
    EXPECT_EQ(tutorial->pageView()->getCurrentPageIndex(), 1);
    EXPECT_EQ(looks(*tutorial), "o-o prev next");

    drag(600, 420, kPageY, 10); // 180 points: short of a third, it springs back
    host_->step(kTurnFrames);
    EXPECT_EQ(tutorial->pageView()->getCurrentPageIndex(), 1);
    EXPECT_EQ(looks(*tutorial), "o-o prev next");

    // 350 points to the left turns on to the last page, and the same distance to the right below
    // turns back.
    drag(600, 250, kPageY, 10);
    host_->step(kTurnFrames);
    EXPECT_EQ(looks(*tutorial), "oo- prev ----");
    drag(200, 550, kPageY, 10);
    host_->step(kTurnFrames);
    EXPECT_EQ(looks(*tutorial), "o-o prev next");
    EXPECT_EQ(buttonSounds(), 0) << "a drag is not a button press";
}

TEST_F(Tutorial, ReturnLeadsToTheTitleOnce) {
    struct Case {
        const char* name;
        bool key;
    };
    // Both ways out must give the same result. The recorded changes and sounds are cleared for
    // each case because the fixture is shared by the two rounds.
    for (const Case& c : {Case{"return button", false}, Case{"back key", true}}) {
        SCOPED_TRACE(c.name);
        changes_.clear();
        audio_->clearCalls();
        auto tutorial = runTutorial();
        if (c.key) {
            pressBack();
        } else {
            tap(kReturnX, kReturnY);
        }
        EXPECT_EQ(changes_, (std::vector<Change>{{GlobalData::PHASE_TITLE, 2}}));
        EXPECT_EQ(tutorial->getState(), TutorialScene::STATE_LEAVING);
        // Further input after the first request must add no change and no sound and must not turn
        // the page.
        tap(kReturnX, kReturnY);
        pressBack();
        tap(kNextX, kButtonsY);
        host_->step(kTurnFrames);
        EXPECT_EQ(changes_.size(), 1u);
        EXPECT_EQ(buttonSounds(), 1);
        EXPECT_EQ(tutorial->pageView()->getCurrentPageIndex(), 0) << "buttons are dead once leaving";
    }
}

TEST_F(Tutorial, ALayoutWithoutItsPageViewStillShowsItsButtonsAndLeadsBack) {
    // The replacement layout has to be on disk before runTutorial() creates the scene. It keeps
    // the buttons but has no page view.
    fs::create_directories(dir_ / "override/images/tutorial");
    std::ofstream(dir_ / "override/images/tutorial/MainScene.csb") << R"({"version": 1, "root": {
        "kind": "node", "name": "MainScene", "size": [750, 1334], "children": [
          {"kind": "button", "name": "bt_prev", "size": [150, 80], "position": [100, 150]},
          {"kind": "button", "name": "bt_next", "size": [150, 80], "position": [650, 150]},
          {"kind": "button", "name": "button01", "size": [28, 28], "position": [375, 150]},
          {"kind": "button", "name": "bt_return", "size": [120, 80], "position": [80, 1264]}]}})";
    auto tutorial = runTutorial();
    EXPECT_EQ(tutorial->pageView(), nullptr);
    ASSERT_NE(tutorial->prevButton(), nullptr);
    ASSERT_NE(tutorial->nextButton(), nullptr);
    EXPECT_TRUE(tutorial->prevButton()->isVisible());
    EXPECT_TRUE(tutorial->nextButton()->isVisible());
    // Without a page view there are no dots, so the string starts directly with the space before
    // the first button's mark.
    EXPECT_EQ(looks(*tutorial), " ---- ----") << "nothing to turn";
    tap(kNextX, kButtonsY);
    EXPECT_EQ(buttonSounds(), 0);
    // The return button does not depend on the page view, so the player is not stuck on this
    // screen.
    tap(kReturnX, kReturnY);
    EXPECT_EQ(changes_, (std::vector<Change>{{GlobalData::PHASE_TITLE, 2}}));
}

} // namespace
