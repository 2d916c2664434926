// Timelines of layout files: values exactly at keyframes and between them,
// looping, single plays with the last-frame callback, named animations.

#include "LayoutFixture.h"

#include "engine/layout/LayoutLoader.h"
#include "engine/render/Sprite.h"

using namespace engine;

namespace {

// Tracks for two nodes over frames 0 to 20. Position and scale are tweened, opacity is held by
// "tween": false, and texture and visible switch at their keyframes. "blink" covers frames 10 to
// 20 of the same tracks.
const char* kAnimated = R"({"version": 1,
  "root": {"kind": "node", "children": [
    {"kind": "sprite", "name": "prompt", "texture": "red.png", "position": [0, 0]},
    {"kind": "node", "name": "badge"}]},
  "timeline": {
    "endFrame": 20,
    "animations": [{"name": "blink", "from": 10, "to": 20}],
    "tracks": [
      {"node": "prompt", "property": "position",
       "keyframes": [{"frame": 0, "value": [0, 0]}, {"frame": 10, "value": [100, 50]}]},
      {"node": "prompt", "property": "opacity",
       "keyframes": [{"frame": 0, "value": 255, "tween": false}, {"frame": 10, "value": 0}]},
      {"node": "prompt", "property": "texture",
       "keyframes": [{"frame": 0, "value": "red.png"}, {"frame": 15, "value": "green.png"}]},
      {"node": "badge", "property": "visible",
       "keyframes": [{"frame": 0, "value": true}, {"frame": 5, "value": false}, {"frame": 12, "value": true}]},
      {"node": "badge", "property": "scale",
       "keyframes": [{"frame": 10, "value": 1}, {"frame": 20, "value": [3, 2]}]}
    ]}})";

class TimelineTest : public LayoutFixture {
protected:
    // The base set-up comes first because the texture "red.png" is found through its search path.
    // The root joins the running scene, as the timeline advances as an action on that node. A
    // failed assertion here keeps the test body from running.
    void SetUp() override {
        LayoutFixture::SetUp();
        layout = LayoutLoader::loadFromString(kAnimated, "anim.csb");
        ASSERT_TRUE(layout) << layout.error.toString();
        scene->addChild(layout.root);
        prompt = layout.root->getChildByName<Sprite>("prompt");
        badge = layout.root->getChildByName("badge");
    }
    LoadedLayout layout;
    std::shared_ptr<Sprite> prompt;
    std::shared_ptr<Node> badge;
};

// Playing applies the start frame at once, and from then on one host step is one frame.
TEST_F(TimelineTest, NodesTakeTheirKeyframeValuesOnTheExactFrames) {
    layout.timeline->play(0, false);
    EXPECT_EQ(layout.timeline->getCurrentFrame(), 0);
    EXPECT_EQ(prompt->getPosition(), Vec2(0, 0));
    host.step(4);
    EXPECT_EQ(layout.timeline->getCurrentFrame(), 4);
    // Four tenths of the way from (0, 0) to (100, 50) is (40, 20).
    EXPECT_NEAR(prompt->getPositionX(), 40, 1e-3);
    EXPECT_NEAR(prompt->getPositionY(), 20, 1e-3);
    EXPECT_EQ(prompt->getOpacity(), 255); // held, not tweened
    EXPECT_TRUE(badge->isVisible());
    host.step(1);
    EXPECT_FALSE(badge->isVisible()); // frame 5
    host.step(5);
    EXPECT_EQ(layout.timeline->getCurrentFrame(), 10);
    EXPECT_EQ(prompt->getPosition(), Vec2(100, 50));
    EXPECT_EQ(prompt->getOpacity(), 0);
    EXPECT_FLOAT_EQ(badge->getScaleX(), 1);
    host.step(5);
    EXPECT_EQ(prompt->getTexture()->getContentSize(), Size(30, 30)); // green from frame 15
    // Frame 15 is halfway from scale 1 at frame 10 to (3, 2) at frame 20, which gives 2 and 1.5.
    EXPECT_FLOAT_EQ(badge->getScaleX(), 2);
    EXPECT_FLOAT_EQ(badge->getScaleY(), 1.5f);
    EXPECT_TRUE(badge->isVisible());
}

// Starting at 2, 18 steps reach frame 20 and call back once. The next step shows frame 2 again,
// not 0, where the position is two tenths of (100, 50). Another 18 steps bring the second call.
TEST_F(TimelineTest, ALoopGoesBackToItsStartFrameAfterTheEndFrame) {
    int ends = 0;
    layout.timeline->setLastFrameCallFunc([&] { ++ends; });
    layout.timeline->play(2, true);
    host.step(18);
    EXPECT_EQ(layout.timeline->getCurrentFrame(), 20);
    EXPECT_EQ(ends, 1);
    host.step(1);
    EXPECT_EQ(layout.timeline->getCurrentFrame(), 2);
    EXPECT_NEAR(prompt->getPositionX(), 20, 1e-3);
    EXPECT_NEAR(prompt->getPositionY(), 10, 1e-3);
    host.step(18);
    EXPECT_EQ(ends, 2);
    EXPECT_TRUE(layout.timeline->isPlaying());
}

// Runs 40 steps, twice the length, to show that the frame stays at 20 and the callback is not
// repeated.
TEST_F(TimelineTest, ASinglePlayStopsOnTheEndFrame) {
    int ends = 0;
    layout.timeline->setLastFrameCallFunc([&] { ++ends; });
    layout.timeline->play(0, false);
    host.step(40);
    EXPECT_EQ(layout.timeline->getCurrentFrame(), 20);
    EXPECT_FALSE(layout.timeline->isPlaying());
    EXPECT_EQ(ends, 1);
}

TEST_F(TimelineTest, NamedAnimationPlaysItsOwnFrames) {
    EXPECT_FALSE(layout.timeline->play("missing", true));
    ASSERT_TRUE(layout.timeline->play("blink", true));
    EXPECT_EQ(layout.timeline->getCurrentFrame(), 10);
    // Ten steps go from frame 10 to 20, and the eleventh wraps to the animation's own start.
    host.step(11);
    EXPECT_EQ(layout.timeline->getCurrentFrame(), 10);
}

TEST_F(TimelineTest, RemovingTheRootStopsTheTimeline) {
    layout.timeline->play(0, true);
    host.step(3);
    // Leaving the scene drops the action, so later steps change neither the frame nor the
    // position, which stays at 3 x 10 = 30.
    layout.root->removeFromParent();
    EXPECT_EQ(layout.root->getNumberOfRunningActions(), 0u);
    host.step(3);
    EXPECT_EQ(layout.timeline->getCurrentFrame(), 3);
    EXPECT_NEAR(prompt->getPositionX(), 30, 1e-3);
}

// Callers can play a timeline without a null check, even when the file has none; it then stays on
// frame 0.
TEST_F(TimelineTest, FileWithoutTimelineStillHasOne) {
    auto plain = LayoutLoader::loadFromString(R"({"version": 1, "root": {"kind": "node"}})", "plain.csb");
    ASSERT_TRUE(plain);
    ASSERT_TRUE(plain.timeline);
    scene->addChild(plain.root);
    plain.timeline->play(0, true);
    host.step(3);
    EXPECT_EQ(plain.timeline->getCurrentFrame(), 0);
}

} // namespace

namespace {

const char* kPlain = R"({"version": 1, "root": {"kind": "node"}})";
// Frame 0 only, but a track: every frame puts the node back.
const char* kFrameZeroTrack = R"({"version": 1,
  "root": {"kind": "node", "children": [{"kind": "node", "name": "held"}]},
  "timeline": {"endFrame": 0, "tracks": [
    {"node": "held", "property": "position", "keyframes": [{"frame": 0, "value": [5, 6]}]}]}})";

} // namespace

// With no tracks and no callback, a looping play has nothing to do per frame. It counts as playing
// but puts no action on the node, which spares the work.
TEST_F(TimelineTest, ATimelineWithoutFramesLoopsWithoutRunningUntilItHasACallback) {
    auto plain = LayoutLoader::loadFromString(kPlain, "plain.csb");
    ASSERT_TRUE(plain);
    scene->addChild(plain.root);
    plain.timeline->play(0, true);
    host.step(3);
    EXPECT_TRUE(plain.timeline->isPlaying());
    EXPECT_EQ(plain.timeline->getCurrentFrame(), 0);
    EXPECT_EQ(plain.root->getNumberOfRunningActions(), 0u);
    // A callback given later is called at every frame from the next one, as
    // the end frame is shown again.
    int calls = 0;
    // Setting the callback does not call it. It does make the idle loop start its action, so four
    // steps bring four calls.
    plain.timeline->setLastFrameCallFunc([&] { ++calls; });
    EXPECT_EQ(calls, 0);
    host.step(4);
    EXPECT_EQ(calls, 4);
    EXPECT_EQ(plain.root->getNumberOfRunningActions(), 1u);
}

// The counterpart of the test above: if a callback, a track, later frames or a single play is
// present, the idle shortcut must not apply.
TEST_F(TimelineTest, TimelinesThatMustRunStillRun) {
    struct Case {
        const char* name;
        const char* json;
        bool loop;
        bool callbackFirst;
        bool playingAfter;
        int callsAfterThreeFrames; // counting the one at the start
    };
    // The call at the start counts too. On a one-frame loop the start is also the end frame, so 1
    // + 3 steps = 4, while a single play ends there with 1. In the last row three steps are far
    // from frame 20.
    const Case cases[] = {
        {"no frames, a single play", kPlain, false, true, false, 1},
        {"no frames, looping, callback set before", kPlain, true, true, true, 4},
        {"frame 0 with a track, looping", kFrameZeroTrack, true, true, true, 4},
        {"frame 0 with a track, looping, no callback", kFrameZeroTrack, true, false, true, 0},
        {"frames, looping, no callback", kAnimated, true, false, true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto loaded = LayoutLoader::loadFromString(c.json, "case.csb");
        ASSERT_TRUE(loaded);
        scene->addChild(loaded.root);
        int calls = 0;
        if (c.callbackFirst) loaded.timeline->setLastFrameCallFunc([&] { ++calls; });
        loaded.timeline->play(0, c.loop);
        auto held = loaded.root->getChildByName("held");
        if (held) {
            EXPECT_EQ(held->getPosition(), Vec2(5, 6));
            // Moves the node away after the start frame has placed it, so finding it back at (5,
            // 6) proves that the track is applied again on later frames.
            held->setPosition(0, 0);
        }
        host.step(3);
        EXPECT_EQ(loaded.timeline->isPlaying(), c.playingAfter);
        EXPECT_EQ(calls, c.callsAfterThreeFrames);
        // Holds for all five rows, including the single play that is already over.
        EXPECT_EQ(loaded.root->getNumberOfRunningActions(), 1u);
        if (held) {
            EXPECT_EQ(held->getPosition(), Vec2(5, 6));
        }
        // The callback refers to this round's counter, so the tree must leave the scene before the
        // next round steps the host.
        loaded.root->removeFromParent();
    }
}
