// The interpreter fuzz target stops a script early only when the frames left
// could show nothing new: never while a flag it reads, its random numbers,
// or a wait can still change what it runs.
#include "tests/fuzz/targets/story_interpreter/RepeatWatch.h"
#include "tests/unit/story/StoryTestSupport.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

class RepeatWatchTest : public StoryTest {
protected:
    void start(const std::string& source) {
        load(source);
        // Frames cut by their instruction count alone, so that every build
        // runs the same instructions in each.
        game.setInstructionBudget(2000);
        game.setTimeBudget(std::chrono::seconds(1));
        game.setRandomSeed(7);
        game.setPhaseScript();
    }

    story_fuzz::Played play(const std::string& source) {
        start(source);
        return story_fuzz::playFrames(game);
    }
};

TEST_F(RepeatWatchTest, StopsAScriptThatRepeatsItself) {
    const char* const cases[] = {
        "loop: GOTO loop",
        // A flag that only counts: nothing reads it.
        "loop:\nPUSH 1\nADD 0, 3\nPUSH 1\nADD 1, 3\nGOTO loop",
        // The text log counts up for ever; its readers see the place in its ring.
        "loop:\nNP \"a\"\nGOTO loop",
        "loop:\nCALL sub\nGOTO loop\nsub:\nPUSH 4\nPUSH 5\nPLUS\nSET 0, 2\nRET",
        // The value stack fills up, then drops what is pushed.
        "loop:\nPUSH 1\nGOTO loop",
    };
    for (const char* source : cases) {
        const story_fuzz::Played played = play(source);
        EXPECT_TRUE(played.repeated) << source;
        EXPECT_LT(played.frames, story_fuzz::kFrames) << source;
        EXPECT_EQ(game.gamePhase, AdvGame::PHASE_RUN) << source;
    }
}

TEST_F(RepeatWatchTest, PlaysOnWhileTheScriptCanStillChange) {
    const struct {
        const char* source;
        bool ends; // else it runs every frame
    } cases[] = {
        // A counter read by its loop's test: the loop ends after 70 frames.
        {"loop:\nPUSH 1\nADD 0, 0\nPUSHU 0\nPUSH 20000\nLT\nNOT\nIF loop\nPUSH 1\nSET 0, 9\nEND", true},
        {"loop:\nPUSH 1\nADD 1, 4\nPUSHS 4\nPUSH 20000\nLT\nNOT\nIF loop\nEND", true},
        // A counter read and never at its bound.
        {"loop:\nPUSH 1\nADD 0, 0\nPUSHU 0\nPUSH 2000000000\nLT\nNOT\nIF loop\nEND", false},
        // Random numbers, even unread, move the generator on.
        {"loop:\nRAND 5\nSET 0, 1\nGOTO loop", false},
        // A wait ends on the frame's taps and time.
        {"loop:\nWAIT 1, 0\nGOTO loop", false},
    };
    for (const auto& c : cases) {
        const story_fuzz::Played played = play(c.source);
        EXPECT_FALSE(played.repeated) << c.source;
        if (c.ends) {
            EXPECT_EQ(game.gamePhase, AdvGame::PHASE_END) << c.source;
        } else {
            EXPECT_EQ(played.frames, story_fuzz::kFrames) << c.source;
        }
    }
}

TEST_F(RepeatWatchTest, EndedLoopReachedWhatFollowsIt) {
    play("loop:\nPUSH 1\nADD 0, 0\nPUSHU 0\nPUSH 20000\nLT\nNOT\nIF loop\nPUSH 1\nSET 0, 9\nEND");
    EXPECT_EQ(game.uFlag[0], 20000);
    EXPECT_EQ(game.uFlag[9], 1);
}

TEST_F(RepeatWatchTest, RepeatsOnlyOnceSeenUnderBothAutoPlaySettings) {
    // Auto-play changes what a menu instruction shows.
    start("loop:\nMENU 1\nGOTO loop");
    story_fuzz::RepeatWatch watch;
    game.autoPlay = true;
    step();
    EXPECT_FALSE(watch.repeated(game));
    step();
    EXPECT_FALSE(watch.repeated(game));
    EXPECT_TRUE(watch.repeatedUnder(true));
    EXPECT_FALSE(watch.repeatedUnder(false));
    game.autoPlay = false;
    step();
    EXPECT_FALSE(watch.repeated(game));
    step();
    EXPECT_TRUE(watch.repeated(game));
}

TEST_F(RepeatWatchTest, AWaitForgetsTheStatesBeforeIt) {
    start("loop:\nGOTO loop");
    story_fuzz::RepeatWatch watch;
    for (const bool autoPlay : {true, false}) {
        game.autoPlay = autoPlay;
        step();
        EXPECT_FALSE(watch.repeated(game));
    }
    game.gamePhase = AdvGame::PHASE_WAIT; // as a wait leaves a frame
    EXPECT_FALSE(watch.repeated(game));
    game.gamePhase = AdvGame::PHASE_RUN;
    for (const bool autoPlay : {true, false}) {
        game.autoPlay = autoPlay;
        step();
        EXPECT_FALSE(watch.repeated(game));
    }
    game.autoPlay = true;
    step();
    EXPECT_FALSE(watch.repeated(game));
    game.autoPlay = false;
    step();
    EXPECT_TRUE(watch.repeated(game));
}

TEST_F(RepeatWatchTest, FlagsAScriptCanRead) {
    const struct {
        const char* source;
        std::vector<int> user; // -1: all of them
        std::vector<int> system;
    } cases[] = {
        {"PUSH 1\nADD 0, 5\nSET 1, 6\nEND", {}, {}},
        {"PUSHU 5\nEND", {5}, {}},
        {"PUSHS 7\nPUSHS 99\nPUSHS 100\nEND", {}, {7, 99}},
        // Any bytes that would read as a push, not only instructions.
        {"PUSH 129\nEND", {0}, {}},
        // A message shows any user flag.
        {"TEXT \"%F3\"\nEND", {-1}, {}},
        {"TEXT \"%f12\"\nEND", {-1}, {}},
    };
    for (const auto& c : cases) {
        load(c.source);
        const story_fuzz::ReadableFlags readable(game.script);
        for (int i = 0; i < AdvGame::kUFlagCount; ++i) {
            const bool expected = (c.user.size() == 1 && c.user[0] == -1) ||
                                  std::find(c.user.begin(), c.user.end(), i) != c.user.end();
            EXPECT_EQ(readable.user[static_cast<size_t>(i)], expected) << c.source << " user " << i;
        }
        for (int i = 0; i < AdvGame::kSFlagCount; ++i) {
            const bool expected = std::find(c.system.begin(), c.system.end(), i) != c.system.end();
            EXPECT_EQ(readable.system[static_cast<size_t>(i)], expected) << c.source << " system " << i;
        }
    }
}

} // namespace
