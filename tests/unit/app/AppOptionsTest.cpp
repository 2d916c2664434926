/*
 * Checks how a command line becomes settings and scripted actions, and how a bad one is refused. A
 * line is written as one string, split at spaces and handed to AppOptions::parse. Tests of good
 * lines go through parsed, which reports a refusal as a test failure; the table of bad lines calls
 * parse directly and looks at the error text. The last test changes the process environment and
 * puts it back.
 */
#include "app/AppOptions.h"

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using Kind = ScriptedAction::Kind;
using InputKind = engine::InputEvent::Kind;

// Splits at spaces only and knows no quoting, so a value in these tests cannot hold a space. A run
// of spaces counts as one break, and an empty line gives no words, which stands for a start
// without arguments.
std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> out;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ')
            ++i;
        size_t j = i;
        while (j < line.size() && line[j] != ' ')
            ++j;
        // After trailing spaces i is already at the end, so j equals i and no empty word is added.
        if (j > i) out.push_back(line.substr(i, j - i));
        i = j;
    }
    return out;
}

std::optional<AppOptions> parse(const std::string& line, std::string& error) {
    return AppOptions::parse(words(line), error);
}

// A refused line is recorded as a failure together with its error text, and default options come
// back, so the caller's remaining checks still run instead of reading an empty optional.
AppOptions parsed(const std::string& line) {
    std::string error;
    auto options = parse(line, error);
    EXPECT_TRUE(options) << line << ": " << error;
    return options ? *options : AppOptions{};
}

TEST(AppOptions, NoOptionsIsTheAppInAWindowWithTheInProcessServer) {
    AppOptions o = parsed("");
    EXPECT_EQ(o.mode, AppOptions::Mode::App);
    EXPECT_FALSE(o.headless);
    EXPECT_TRUE(o.embeddedServer());
    // A run in a window without --frames has the cap 0, while --headless alone takes the default
    // cap checked at the end of this test.
    EXPECT_EQ(o.frameCap(), 0);
    EXPECT_TRUE(o.actions.empty());
    EXPECT_EQ(parsed("--help").mode, AppOptions::Mode::Help);
    EXPECT_EQ(parsed("--headless").frameCap(), AppOptions::kDefaultHeadlessFrames);
}

TEST(AppOptions, EveryPathIsMadeAbsolute) {
    // The expected paths are built from the current folder because relative arguments are resolved
    // against it, wherever the test is started. The dots must be folded too: data/./d ends as
    // data/d under that folder, and ../s.sqlite lands in its parent.
    const fs::path cwd = fs::current_path();
    AppOptions o =
        parsed("--headless --data-dir data/./d --server-db ../s.sqlite --trace t.jsonl --input in.txt "
               "--screenshot 3:shots/a.png --server-content srv --packaged pk");
    EXPECT_EQ(o.dataDir, (cwd / "data/d").string());
    EXPECT_EQ(o.serverDb, (cwd.parent_path() / "s.sqlite").string());
    EXPECT_EQ(o.traceFile, (cwd / "t.jsonl").string());
    EXPECT_EQ(o.inputFile, (cwd / "in.txt").string());
    EXPECT_EQ(o.serverContent, (cwd / "srv").string());
    EXPECT_EQ(o.packagedContent, (cwd / "pk").string());
    ASSERT_EQ(o.actions.size(), 1u);
    EXPECT_EQ(o.actions[0].path, (cwd / "shots/a.png").string());
    // A lone "-" is kept as it stands and not turned into a file of that name under the current
    // folder.
    EXPECT_EQ(parsed("--trace -").traceFile, "-");
    // A path that is already absolute still has its ".." folded away.
    EXPECT_EQ(parsed("--data-dir /abs/x/../y").dataDir, "/abs/y");
}

TEST(AppOptions, ScriptedInputBecomesActionsAtTheirFrames) {
    // The ten input options give eleven actions, as the touch makes two; --frames and --until add
    // none. Actions keep the order of the command line and are not sorted by frame, so the key at
    // TitleScene+5 stays at index 2, between frames 11 and 20. The indices below rest on that
    // order.
    AppOptions o =
        parsed("--headless --frames 900 --touch 10:375,667.5 --key TitleScene+5:back --text 20:ユイ "
               "--pause 30 --resume LoadingScene+2 --answer 40:ok --answer 41:cancel --answer 42:2 "
               "--switch 50:maintenance=on --switch 51:data_version=7 --until TitleScene");
    EXPECT_EQ(o.frames, 900);
    EXPECT_EQ(o.untilScene, "TitleScene");
    // The tap is a began and an ended one frame later.
    ASSERT_EQ(o.actions.size(), 11u);
    EXPECT_EQ(o.actions[0].event.kind, InputKind::TouchBegan);
    EXPECT_EQ(o.actions[0].at.toString(), "10");
    EXPECT_FLOAT_EQ(o.actions[0].event.location.x, 375.0f);
    EXPECT_FLOAT_EQ(o.actions[0].event.location.y, 667.5f);
    EXPECT_EQ(o.actions[1].event.kind, InputKind::TouchEnded);
    EXPECT_EQ(o.actions[1].at.toString(), "11");
    EXPECT_EQ(o.actions[2].event.kind, InputKind::Key);
    EXPECT_EQ(o.actions[2].event.key, engine::KeyCode::Back);
    EXPECT_EQ(o.actions[2].at.toString(), "TitleScene+5");
    EXPECT_EQ(o.actions[3].event.kind, InputKind::Text);
    EXPECT_EQ(o.actions[3].event.text, "ユイ");
    EXPECT_EQ(o.actions[4].kind, Kind::Pause);
    EXPECT_EQ(o.actions[5].kind, Kind::Resume);
    EXPECT_EQ(o.actions[5].at.toString(), "LoadingScene+2");
    EXPECT_EQ(o.actions[6].answer, ScriptedAction::Answer::Ok);
    EXPECT_EQ(o.actions[7].answer, ScriptedAction::Answer::Cancel);
    // A number as the answer selects a button by index, and the index itself is kept in button.
    EXPECT_EQ(o.actions[8].answer, ScriptedAction::Answer::Index);
    EXPECT_EQ(o.actions[8].button, 2);
    EXPECT_EQ(o.actions[9].kind, Kind::Switch);
    EXPECT_EQ(o.actions[9].name, "maintenance");
    // The word "on" is stored as the number 1, so on/off switches and numeric ones share the value
    // field.
    EXPECT_EQ(o.actions[9].value, 1);
    EXPECT_EQ(o.actions[10].name, "data_version");
    EXPECT_EQ(o.actions[10].value, 7);
}

TEST(AppOptions, ADragMovesEveryFrameAndEndsAtItsLastFrame) {
    AppOptions o = parsed("--headless --drag TitleScene+10:100,200:300,600:4");
    // The count is asserted before the indexing below, which would read past the end of a shorter
    // list.
    ASSERT_EQ(o.actions.size(), 6u); // began, 4 moves, ended
    EXPECT_EQ(o.actions[0].event.kind, InputKind::TouchBegan);
    EXPECT_EQ(o.actions[0].at.toString(), "TitleScene+10");
    EXPECT_EQ(o.actions[1].event.kind, InputKind::TouchMoved);
    EXPECT_EQ(o.actions[1].at.toString(), "TitleScene+11");
    // The first of four moves has gone a quarter of the way: x is 100 + (300 - 100) / 4 = 150 and
    // y is 200 + (600 - 200) / 4 = 300. The starting point belongs to the began event and is not
    // repeated as a move.
    EXPECT_FLOAT_EQ(o.actions[1].event.location.x, 150.0f);
    EXPECT_FLOAT_EQ(o.actions[1].event.location.y, 300.0f);
    EXPECT_EQ(o.actions[4].at.toString(), "TitleScene+14");
    EXPECT_FLOAT_EQ(o.actions[4].event.location.x, 300.0f);
    EXPECT_EQ(o.actions[5].event.kind, InputKind::TouchEnded);
    // The end shares frame 14 with the last move. A tap differs here, as its end comes one frame
    // after its beginning.
    EXPECT_EQ(o.actions[5].at.toString(), "TitleScene+14");
}

TEST(AppOptions, ModesAndServers) {
    AppOptions start = parsed("--headless --start 5 --title 1");
    EXPECT_EQ(start.mode, AppOptions::Mode::App);
    EXPECT_EQ(start.startPhase, 5);
    EXPECT_EQ(start.titleId, 1);
    // With --start present, --chapter only picks where the app begins and the mode stays App.
    // Without --start, as in the next command line, --chapter selects the chapter mode.
    AppOptions story = parsed("--start 9 --title 2 --chapter 3 --branch 2");
    EXPECT_EQ(story.mode, AppOptions::Mode::App);
    EXPECT_EQ(story.chapterId, 3);
    EXPECT_EQ(story.branch, 2);
    AppOptions chapter = parsed("--chapter 2 --title 1 --first 2 --tickets 1 --nickname ミナ --content c");
    EXPECT_EQ(chapter.mode, AppOptions::Mode::Chapter);
    EXPECT_EQ(chapter.chapterId, 2);
    EXPECT_EQ(chapter.firstTicket, 2);
    EXPECT_EQ(chapter.ticketCount, 1);
    EXPECT_EQ(chapter.nickname, "ミナ");
    // The title falls back to 1 when only a chapter is named.
    EXPECT_EQ(parsed("--chapter 4").titleId, 1);
    // The chapter player's old name of --frames.
    EXPECT_EQ(parsed("--chapter 2 --max-frames 120").frames, 120);
    // Naming both server addresses turns the in-process server off; the table of bad lines below
    // shows that one without the other is refused.
    AppOptions remote = parsed("--app-url http://127.0.0.1:9/application --cont-url https://h/content");
    EXPECT_FALSE(remote.embeddedServer());
    // A number after --until is read as a phase, whereas a class name, as in the scripted input
    // test, is read as a scene.
    EXPECT_EQ(parsed("--until 3").untilPhase, 3);
    EXPECT_EQ(parsed("--frames 60 --screenshot 30:a.png").actions.size(),
              1u); // a window may take screenshots
}

TEST(AppOptions, BadCommandLinesSayWhatIsWrongInOneLine) {
    // Each row pairs a command line with a fragment its error must contain, so the wording around
    // the fragment may change freely. Rows with --headless carry it so that the fault under test
    // is reported, and not the missing --headless that scripted input needs. Limits show up as
    // pairs with the good lines above: answer 2 is accepted and 3 is refused.
    const struct {
        const char* line;
        const char* says;
    } cases[] = {
        {"--bogus", "--bogus: unknown option"},
        {"--frames", "--frames: needs a value"},
        {"--frames 0", "--frames: '0' is not a number"},
        {"--frames -5", "--frames: '-5'"},
        {"--frames 12x", "--frames: '12x'"},
        {"--headless --touch 10", "--touch: '10' needs the form F:..."},
        {"--headless --touch 0:1,2", "--touch: '0' is not a frame"},
        {"--headless --touch 5:1;2", "--touch: '1;2' is not a point"},
        {"--headless --touch 5:1,y", "is not a point"},
        {"--headless --touch 5:1e9,2", "is not a point"},
        {"--headless --touch Title-Scene+1:1,2", "is not a scene class name"},
        {"--headless --drag 5:1,2:3,4", "needs the form F:X1,Y1:X2,Y2:FRAMES"},
        {"--headless --drag 5:1,2:3,4:0", "FRAMES must be 1.."},
        {"--headless --key 5:jump", "--key: unknown key 'jump'"},
        {"--headless --text 5:", "--text: no text"},
        {"--headless --pause x", "--pause:"},
        {"--headless --screenshot 5:shot.jpg", "is not a .png file name"},
        {"--headless --answer 5:yes", "--answer: 'yes' is not ok, cancel or a button index"},
        {"--headless --answer 5:3", "is not ok, cancel or a button index 0..2"},
        {"--headless --switch 5:maintenance", "needs the form NAME=VALUE"},
        {"--headless --switch 5:maintenance=maybe", "maintenance is on or off"},
        {"--headless --switch 5:data_version=-1", "data_version is a number"},
        {"--headless --switch 5:speed=1", "unknown switch 'speed'"},
        {"--until 9Scene", "--until: '9Scene' is neither"},
        {"--until 0", "--until: '0' is neither"},
        {"--start 5", "--start: needs --title T"},
        {"--start 1 --title 1", "--start: phase 1"},
        {"--start 18 --title 1", "--start: there is no phase 18"},
        {"--start x --title 1", "--start: 'x' is not a number"},
        {"--title 1", "--title: needs --start PHASE or --chapter N"},
        {"--title 1000 --chapter 1", "--title: '1000' is not a number 1..999"},
        {"--chapter 2 --branch 1", "--branch: belongs to --start"},
        {"--first 2", "--first: belongs to the chapter mode"},
        {"--content x", "--content: belongs to the chapter mode"},
        {"--app-url ftp://x --cont-url http://y", "--app-url: 'ftp://x' is not an http"},
        {"--app-url http://x/application", "--app-url and --cont-url go together"},
        {"--app-url http://x/a --cont-url http://x/c --server-db s.sqlite",
         "--server-db: is for the in-process"},
        {"--headless --app-url http://x/a --cont-url http://x/c --switch 5:unreachable=on",
         "--switch: sets a switch of the in-process server"},
        {"--touch 5:1,2", "scripted input needs --headless"},
        {"--input in.txt", "--input: needs --headless"},
        {"--chapter 2 --until TitleScene", "--until: is for the app"},
        {"--nickname", "--nickname: needs a value"},
    };
    for (const auto& c : cases) {
        // A fresh string for each row keeps one row's message from satisfying the next.
        std::string error;
        EXPECT_FALSE(parse(c.line, error)) << c.line;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.line << " said: " << error;
        EXPECT_EQ(error.find('\n'), std::string::npos) << c.line;
    }
}

TEST(AppOptions, TheDataFolderFollowsTheBaseDirectoryRules) {
    const char* savedXdg = std::getenv("XDG_DATA_HOME");
    const char* savedHome = std::getenv("HOME");
    // The values are copied because a later setenv or unsetenv may invalidate the pointers getenv
    // returned. The pointers themselves are afterwards used only to tell whether a variable was
    // set.
    const std::string xdg = savedXdg ? savedXdg : "";
    const std::string home = savedHome ? savedHome : "";
    ::setenv("XDG_DATA_HOME", "/srv/data", 1);
    ::setenv("HOME", "/home/reader", 1);
    EXPECT_EQ(AppOptions::defaultDataDir(), "/srv/data/velmont");
    // A relative XDG_DATA_HOME is to be ignored.
    ::setenv("XDG_DATA_HOME", "rel", 1);
    EXPECT_EQ(AppOptions::defaultDataDir(), "/home/reader/.local/share/velmont");
    ::unsetenv("XDG_DATA_HOME");
    EXPECT_EQ(AppOptions::defaultDataDir(), "/home/reader/.local/share/velmont");
    ::unsetenv("HOME");
    // With neither variable to build on, the result is an empty string and not a relative path.
    EXPECT_EQ(AppOptions::defaultDataDir(), "");
    // Both variables are unset by now, so one that was absent at the start stays absent. The
    // checks above are EXPECT and not ASSERT, so a failed one does not skip this restoring.
    if (savedXdg) ::setenv("XDG_DATA_HOME", xdg.c_str(), 1);
    if (savedHome) ::setenv("HOME", home.c_str(), 1);
}

} // namespace
