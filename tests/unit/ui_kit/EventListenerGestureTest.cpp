/*
 * Plays touches frame by frame through a headless host and checks what EventListenerGesture
 * reports. The callbacks write into one log, which is mostly compared as a whole, so an extra
 * report fails a test as surely as a missing one. A swipe is reported during the drag, a tap on
 * release, and a long tap by a repeated check while the touch is held; a touch that gave a swipe
 * or a long tap gives no tap. Time passes only with host.step, 60 frames to the second.
 */
#include "src/ui/EventListenerGesture.h"

#include "engine/backends/headless/HeadlessHost.h"
#include "engine/core/Scene.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using engine::Vec2;
using Direction = EventListenerGesture::SwipeDirection;

std::string name(Direction d) {
    switch (d) {
    case Direction::UP: return "up";
    case Direction::DOWN: return "down";
    case Direction::LEFT: return "left";
    case Direction::RIGHT: return "right";
    }
    // Reached for a value outside the four; leaving out a default lets the compiler warn when a
    // direction is added.
    return "?";
}

// A running scene with a gesture listener that writes down what it reports,
// with the story map's thresholds (1.0 s, 150 points).
class EventListenerGestureTest : public testing::Test {
protected:
    void SetUp() override {
        host.director().runWithScene(engine::Scene::create());
        host.step(1);
        gesture = EventListenerGesture::create();
        // Written straight to the fields here; the setters, which refuse values that are not
        // positive, have their own test.
        gesture->longTapThreshouldSeconds = 1.0f;
        gesture->swipeThreshouldDistance = 150;
        listen(*gesture);
        // Lower numbers are heard first, so this listener comes before the one with priority 1 in
        // the second-finger test.
        dispatcher().addEventListenerWithFixedPriority(gesture, -1);
    }
    engine::EventDispatcher& dispatcher() { return host.director().getEventDispatcher(); }
    void listen(EventListenerGesture& g) {
        g.onTap = [this](Vec2 d) { log.push_back("tap " + point(d)); };
        g.onLongTapBegan = [this](Vec2 at) {
            // The frame number pins down when the long tap fired, not just that it did.
            log.push_back("long " + point(at) + " @" + std::to_string(host.frame()));
        };
        g.onLongTapEnded = [this](Vec2 d) { log.push_back("long end " + point(d)); };
        g.onSwipe = [this](Direction d) { log.push_back("swipe " + name(d)); };
    }
    static std::string point(Vec2 p) {
        // The cast drops the fraction, so a movement of less than one point reads as 0.
        return std::to_string(static_cast<int>(p.x)) + "," + std::to_string(static_cast<int>(p.y));
    }
    // A move per frame from the last place by (dx, dy) in `steps` parts.
    void dragBy(Vec2& at, Vec2 by, int steps) {
        for (int i = 1; i <= steps; ++i) {
            // Each place is worked out from the start and not added up, so the last move lands on
            // at + by. `at` then moves there, and a further drag goes on from the same point.
            host.touchMoved(at + by * (static_cast<float>(i) / static_cast<float>(steps)));
            host.step(1);
        }
        at = at + by;
    }

    engine::HeadlessHost host;
    std::shared_ptr<EventListenerGesture> gesture;
    std::vector<std::string> log;
};

TEST_F(EventListenerGestureTest, ADragPastTheThresholdIsOneSwipe) {
    Vec2 at(500, 600);
    host.touchBegan(at);
    // Eight moves of 20: the seventh stands at 140, the eighth at 160 and past 150. The swipe is
    // in the log before the finger lifts.
    dragBy(at, {-160, 0}, 8);
    EXPECT_EQ(log, (std::vector<std::string>{"swipe left"}));
    dragBy(at, {-200, 0}, 4); // the same touch goes on: nothing more
    host.touchEnded(at);
    EXPECT_EQ(log, (std::vector<std::string>{"swipe left"}));
    EXPECT_EQ(gesture->getGestureState(), EventListenerGesture::GESTURE_NONE);
    EXPECT_FALSE(gesture->isTouching());
}

TEST_F(EventListenerGestureTest, TheLongerAxisDecidesAndMustPassTheThreshold) {
    Vec2 at(500, 600);
    host.touchBegan(at);
    dragBy(at, {-120, -100}, 4); // |dx| >= |dy| and 120 is not above 150
    EXPECT_TRUE(log.empty());
    // The distance counts from where the touch began, so the 120 of the first drag is still in it.
    dragBy(at, {-40, 0}, 2); // now 160 to the left
    EXPECT_EQ(log, (std::vector<std::string>{"swipe left"}));
    host.touchEnded(at);
}

struct SwipeCase {
    Vec2 by;
    const char* expected; // "" for none
};

class EventListenerGestureSwipe : public EventListenerGestureTest,
                                  public testing::WithParamInterface<SwipeCase> {};

TEST_P(EventListenerGestureSwipe, Reports) {
    Vec2 at(375, 667);
    host.touchBegan(at);
    dragBy(at, GetParam().by, 5);
    host.touchEnded(at);
    const std::string expected = GetParam().expected;
    if (expected.empty()) {
        ASSERT_EQ(log.size(), 1u); // a tap with the last movement
        // Searching backwards from position 0 can match only at the start, so this asks whether
        // the entry begins with "tap ". The numbers after it are left open.
        EXPECT_EQ(log[0].rfind("tap ", 0), 0u);
    } else {
        EXPECT_EQ(log, (std::vector<std::string>{"swipe " + expected}));
    }
}

// The cases sit on both sides of the limit: 151 swipes in each direction, 150 does not.
INSTANTIATE_TEST_SUITE_P(Directions, EventListenerGestureSwipe,
                         testing::Values(SwipeCase{{0, 151}, "up"}, SwipeCase{{0, -151}, "down"},
                                         SwipeCase{{151, 0}, "right"}, SwipeCase{{-151, 0}, "left"},
                                         SwipeCase{{160, 160}, "right"}, // a tie goes to the horizontal
                                         SwipeCase{{20, -170}, "down"},  // the longer axis
                                         SwipeCase{{150, 0}, ""},        // not above the threshold
                                         SwipeCase{{150.9f, 0}, ""},     // truncated to 150
                                         SwipeCase{{-149, 149}, ""}));

TEST_F(EventListenerGestureTest, AHeldTouchIsOneLongTapThenItsEndAndNoTap) {
    host.touchBegan({200, 300});
    // The check runs every 3 frames. At frame 60 exactly 1.0 s has passed, which is not more than
    // the threshold, so the check at frame 63 is the first to report.
    const std::string longTap = "long 200,300 @" + std::to_string(host.frame() + 63);
    host.step(60); // one second: not more than the threshold
    EXPECT_TRUE(log.empty());
    host.step(3); // the check every 0.05 s sees it at 1.05 s
    EXPECT_EQ(log, (std::vector<std::string>{longTap}));
    host.step(120);
    EXPECT_EQ(log.size(), 1u);
    host.touchMoved({200, 320}); // moves after a long tap are no swipe
    host.touchEnded({200, 320});
    EXPECT_EQ(log, (std::vector<std::string>{longTap, "long end 0,0"}));
}

TEST_F(EventListenerGestureTest, AShortTouchIsATapWithTheTouchsLastMovement) {
    host.touchBegan({200, 300});
    host.step(2);
    host.touchMoved({203, 300});
    host.touchMoved({210, 296});
    host.step(2);
    host.touchEnded({210, 296});
    // The release is where the last move was, so the last movement is 0,0. The whole way from the
    // start would have been 10,-4.
    EXPECT_EQ(log, (std::vector<std::string>{"tap 0,0"}));
    EXPECT_FALSE(gesture->isCheckingLongTap());
}

TEST_F(EventListenerGestureTest, NoLongTapAfterACancel) {
    host.touchBegan({200, 300});
    // Half a second, so the long-tap check is running when the cancel comes.
    host.step(30);
    dispatcher().cancelAllTouches();
    EXPECT_FALSE(gesture->isTouching());
    EXPECT_FALSE(gesture->isCheckingLongTap());
    // Two more seconds, well past the threshold if the check had gone on.
    host.step(120);
    EXPECT_TRUE(log.empty());
    // The next touch is heard as usual.
    host.touchBegan({100, 100});
    host.touchEnded({100, 100});
    EXPECT_EQ(log, (std::vector<std::string>{"tap 0,0"}));
}

TEST_F(EventListenerGestureTest, NoLongTapOnceTheListenerIsGone) {
    host.touchBegan({200, 300});
    host.step(30);
    dispatcher().removeEventListener(gesture);
    host.step(120);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(gesture->isCheckingLongTap());
    EXPECT_FALSE(gesture->isTouching()); // ready when it is registered again

    dispatcher().addEventListenerWithFixedPriority(gesture, -1);
    host.touchBegan({100, 100});
    host.step(30);
    dispatcher().removeEventListener(gesture);
    // The dispatcher has let go and this drops the fixture's hold. A check still scheduled would
    // now run on a destroyed listener.
    gesture.reset(); // destroyed in the middle of a touch
    host.step(120);
    EXPECT_TRUE(log.empty());
}

TEST_F(EventListenerGestureTest, ASecondFingerIsRefused) {
    std::vector<int> below;
    auto other = engine::EventListenerTouchOneByOne::create();
    other->onTouchBegan = [&](engine::Touch* t, engine::Event*) {
        below.push_back(t->getId());
        return true;
    };
    dispatcher().addEventListenerWithFixedPriority(other, 1);
    gesture->setSwallowTouches(true);
    host.touchBegan({100, 100}, 0);
    host.touchBegan({300, 300}, 1);
    // The first finger is taken and swallowed, so the lower listener hears nothing of it. The
    // refused second one passes through to it.
    EXPECT_EQ(below, (std::vector<int>{1}));
    host.touchEnded({300, 300}, 1);
    host.touchEnded({100, 100}, 0);
    EXPECT_EQ(log, (std::vector<std::string>{"tap 0,0"}));
}

TEST_F(EventListenerGestureTest, ThresholdsTakeOnlyPositiveValuesAndCloneKeepsEverything) {
    gesture->setLongTapThreshouldSeconds(0);
    gesture->setSwipeThreshouldDistance(-5);
    EXPECT_FLOAT_EQ(gesture->longTapThreshouldSeconds, 1.0f);
    EXPECT_FLOAT_EQ(gesture->swipeThreshouldDistance, 150);
    gesture->setLongTapThreshouldSeconds(0.5f);
    gesture->setSwipeThreshouldDistance(40);

    auto fresh = EventListenerGesture::create();
    EXPECT_TRUE(fresh->checkAvailable());
    // The starting values differ from the 0.5 and 40 set above, so the copy cannot pass by having
    // defaults.
    EXPECT_FLOAT_EQ(fresh->longTapThreshouldSeconds, 0.1f);
    EXPECT_FLOAT_EQ(fresh->swipeThreshouldDistance, 10);

    auto copy = gesture->clone();
    EXPECT_TRUE(copy->checkAvailable());
    EXPECT_FLOAT_EQ(copy->longTapThreshouldSeconds, 0.5f);
    EXPECT_FLOAT_EQ(copy->swipeThreshouldDistance, 40);
    // The copy has the same callbacks and writes to the same log, so the original is taken out to
    // keep each report single.
    dispatcher().removeEventListener(gesture);
    dispatcher().addEventListenerWithFixedPriority(copy, -1);
    Vec2 at(400, 400);
    host.touchBegan(at);
    // 41 is over the copied 40 but far under the fixture's 150. It also leaves `at` at 400,441,
    // where the long tap is reported.
    dragBy(at, {0, 41}, 2);
    host.touchEnded(at);
    host.touchBegan(at);
    // 30 frames are exactly 0.5 s and not enough; the next check, at frame 33, fires. The release
    // takes no step, so host.frame() below is still that frame.
    host.step(33); // 0.55 s
    host.touchEnded(at);
    EXPECT_EQ(log, (std::vector<std::string>{"swipe up", "long 400,441 @" + std::to_string(host.frame()),
                                             "long end 0,0"}));
}

} // namespace
