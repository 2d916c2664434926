// A player on the demo title's story map, as `velmont --headless` runs it:
// taps at design coordinates, the trace read back.
#include "tests/support/AppE2eTest.h"
#include "tests/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Where things are on a 750 x 1334 screen with the demo maps: the map area
// runs from y 119 (above the footer) to 1035; tabs at y 1074.
constexpr const char* kPrologue = "375,815";       // tab 1, the page scrolled to its top
constexpr const char* kStillOne = "620,815";       // beside the prologue
constexpr const char* kChapterTwo = "375,819";     // tab 2
constexpr const char* kDialogStoryMap = "375,500"; // the chapter dialog's "story map"
constexpr const char* kPageTurn = "30,620";        // in the story; nothing there in the dialog or on tab 2
constexpr const char* kTabOne = "125,1074";
constexpr const char* kTabTwo = "375,1074";
constexpr const char* kTabThree = "625,1074";
constexpr const char* kEventButton = "375,679"; // tab 3 of a character's map
constexpr const char* kMiddle = "375,667";

using testsupport::AppRun;

class StoryMapApp : public testsupport::AppE2eTest {
protected:
    StoryMapApp() : AppE2eTest(VELMONT_APP_PATH, "map") {}
};

// The fresh player taps the prologue; the fade runs, the prologue plays
// (every page turned with a tap at the side), the dialog leads back to the map, now on tab 2 with chapter 2
// open. There the player looks at still 1 (granted by the prologue) on tab 1, and starts chapter 2 from
// tab 2.
TEST_F(StoryMapApp, ThePrologueFromTheMapOpensTheNextChapterAndTheStill) {
    std::string arguments = "--start 9 --title 1 --frames 3400" + tap("StoryMapScene+70", kPrologue);
    for (int frame = 120; frame <= 1000; frame += 40)
        arguments += tap("VelmontScene+" + std::to_string(frame), kPageTurn);
    // The dialog opens about 500 frames in; one of these lands while it waits,
    // and the map comes back only after the last of them.
    for (int frame = 480; frame <= 540; frame += 20)
        arguments += tap("VelmontScene+" + std::to_string(frame), kDialogStoryMap);
    // Relative to the map's return (its last entry) once the prologue is over.
    arguments += tap("StoryMapScene+1200", kTabOne) + tap("StoryMapScene+1260", kStillOne) +
                 tap("StoryMapScene+1340", kMiddle) + tap("StoryMapScene+1380", kMiddle) +
                 tap("StoryMapScene+1440", kTabTwo) + tap("StoryMapScene+1500", kChapterTwo);
    AppRun run = velmont(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const auto scenes = run.trace.scenes();
    const std::vector<std::string> tail{"StoryMapScene", "VelmontScene", "StoryMapScene", "VelmontScene"};
    ASSERT_GE(scenes.size(), tail.size()) << run.err;
    EXPECT_EQ(std::vector<std::string>(scenes.end() - 4, scenes.end()), tail);

    const auto maps = run.trace.frames("scene", "\"StoryMapScene\"");
    const auto stories = run.trace.frames("scene", "\"VelmontScene\"");
    ASSERT_EQ(maps.size(), 2u);
    ASSERT_EQ(stories.size(), 2u);
    // The press lands on the frame after the finger goes down; the change
    // comes on the 33rd frame of the fade, then the 0.5 s transition.
    EXPECT_GE(stories[0], maps[0] + 71 + 33 + 30);
    EXPECT_LE(stories[0], maps[0] + 71 + 33 + 30 + 5);

    // The prologue's two tickets and its end were reported before the map came back.
    const auto reports = run.trace.frames("api", "\"api\":\"user/updateChapter\",\"status\":200");
    ASSERT_GE(reports.size(), 4u);
    EXPECT_LT(reports[2], maps[1]);
    // The still viewer asked for still 1 on the way back; chapter 2 then started.
    const auto stills = run.trace.frames("api", "\"api\":\"user/still\",\"status\":200");
    ASSERT_EQ(stills.size(), 1u);
    EXPECT_GT(stills[0], maps[1]);
    EXPECT_GT(reports[3], stills[0]);
    EXPECT_GT(stories[1], reports[3]);
    EXPECT_TRUE(run.trace.frames("box").empty()) << "no error was shown";
}

// On a character's map (the road of --chapter 2 sets Allen), tab 3 reports
// the new event seen once, its button opens the event map, and back returns
// to the character's map.
TEST_F(StoryMapApp, TheEventButtonOpensTheEventMapAndBackReturns) {
    AppRun run =
        velmont("--start 9 --title 1 --chapter 2 --frames 1200" + tap("StoryMapScene+70", kTabThree) +
                tap("StoryMapScene+130", kEventButton) + " --key EventStoryMapScene+100:back");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto scenes = run.trace.scenes();
    const std::vector<std::string> tail{"StoryMapScene", "EventStoryMapScene", "StoryMapScene"};
    ASSERT_GE(scenes.size(), tail.size()) << run.err;
    EXPECT_EQ(std::vector<std::string>(scenes.end() - 3, scenes.end()), tail);

    const auto maps = run.trace.frames("scene", "\"StoryMapScene\"");
    const auto events = run.trace.frames("scene", "\"EventStoryMapScene\"");
    ASSERT_EQ(maps.size(), 2u);
    ASSERT_EQ(events.size(), 1u);
    const auto seen = run.trace.frames("api", "\"api\":\"user/updateEvent\",\"status\":200");
    ASSERT_EQ(seen.size(), 1u) << "one report for the one page turn";
    EXPECT_GT(seen[0], maps[0] + 70);
    EXPECT_LT(seen[0], events[0]);
    // The event button and back change scene on the next frame (then the transition).
    EXPECT_LE(events[0], maps[0] + 131 + 1 + 30 + 5);
    EXPECT_LE(maps[1], events[0] + 100 + 1 + 30 + 5);
    EXPECT_TRUE(run.trace.frames("box").empty());
}

} // namespace
