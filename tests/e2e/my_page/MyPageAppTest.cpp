// A new player on the demo title's my page, as `velmont --headless` runs it:
// taps, drags and typed text at design coordinates (y up), the trace, the
// screenshots and the in-process server's store read back.
#include "tests/support/AppTrace.h"
#include "tests/support/ProgramRun.h"

#include "engine/render/Image.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testsupport::shellQuote;

// Where things are on the demo my page (750 x 1334, y up).
constexpr const char* kNameBox = "375,700";      // the nickname dialog's text box
constexpr const char* kNameOk = "375,520";       // its OK
constexpr const char* kPageTurn = "30,620";      // in the story: a tap at the side
constexpr const char* kDialogMyPage = "375,620"; // the chapter dialog's "my page"
constexpr const char* kEventTab = "563,1199";
constexpr const char* kCharactersTab = "187,1199";
constexpr const char* kEventBanner = "375,920";
constexpr const char* kEventChapter = "375,849"; // chapter 5 on event 1's map
constexpr const char* kProfile = "550,130";
constexpr const char* kProfileClose = "655,1125";
constexpr const char* kContinue = "375,270";
// A point of the figure on the carousel's current page (screen pixels, y down).
constexpr int kFigureX = 375;
constexpr int kFigureY = 700;

struct AppRun {
    int exitCode = -1;
    std::string err;
    testsupport::AppTrace trace;

    // The operations sent, in order ("user/login", ...).
    std::vector<std::string> operations() const {
        std::vector<std::string> names;
        for (const auto& line : trace.lines) {
            if (line.kind != "api") continue;
            rapidjson::Document doc;
            doc.Parse(line.text.c_str());
            names.push_back(doc["api"].GetString());
        }
        return names;
    }
};

class MyPageApp : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("velmont-mypage-e2e-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir_);
    }

    AppRun velmont(const std::string& arguments) {
        const std::string command =
            "cd " + shellQuote(dir_.string()) + " && SDL_AUDIODRIVER=dummy " + shellQuote(VELMONT_APP_PATH) +
            " --headless --data-dir data --trace trace.jsonl --start 5 --title 1 " + arguments;
        auto result = testsupport::runCapturing(command, dir_);
        AppRun run{result.exitCode, result.err, testsupport::AppTrace::read(dir_ / "trace.jsonl")};
        EXPECT_TRUE(run.trace.malformed.empty()) << run.trace.malformed.front();
        return run;
    }
    static std::string tap(const std::string& at, const std::string& where) {
        return " --touch " + shellQuote(at + ":" + where);
    }
    // Page turns of a short story, then the chapter dialog's way to the my page.
    static std::string readStory(int firstTap, int lastTap, int dialogFrom, int dialogTo) {
        std::string arguments;
        for (int frame = firstTap; frame <= lastTap; frame += 30)
            arguments += tap("VelmontScene+" + std::to_string(frame), kPageTurn);
        for (int frame = dialogFrom; frame <= dialogTo; frame += 20)
            arguments += tap("VelmontScene+" + std::to_string(frame), kDialogMyPage);
        return arguments;
    }

    // Rows of `sql` on the in-process server's store, as "a,b" texts.
    std::vector<std::string> query(const std::string& sql) const {
        std::vector<std::string> rows;
        sqlite3* db = nullptr;
        if (sqlite3_open_v2((dir_ / "data/server.sqlite").c_str(), &db, SQLITE_OPEN_READONLY, nullptr) !=
            SQLITE_OK) {
            sqlite3_close(db);
            return rows;
        }
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                std::string row;
                for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                    if (i) row += ",";
                    const auto* text = sqlite3_column_text(statement, i);
                    row += text ? reinterpret_cast<const char*>(text) : "";
                }
                rows.push_back(row);
            }
        }
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return rows;
    }
    std::string timesOf(int chapter) const {
        auto rows = query("SELECT times FROM chapter_info WHERE chapter_id = " + std::to_string(chapter) +
                          " AND route = 0");
        return rows.empty() ? "(none)" : rows.front();
    }
    engine::Color4B pixel(const std::string& shot, int x, int y) const {
        std::string error;
        auto image = engine::Image::load((dir_ / shot).string(), &error);
        EXPECT_TRUE(image) << shot << ": " << error;
        return image ? image->pixel(x, y) : engine::Color4B{};
    }
    // The demo figures: Allen red, Luca blue.
    static bool isRed(engine::Color4B c) { return c.r > 150 && c.b < 120; }
    static bool isBlue(engine::Color4B c) { return c.b > 150 && c.r < 120; }

    fs::path dir_;
};

// A new player's road in one run. Scripted actions are due N frames after
// their scene last came on screen, so the actions of a later visit of a
// scene wait longer than the whole road up to that visit (the offsets below
// grow visit by visit).
//
// The first my page asks for a nickname before anything else; the player
// types one, and 45 frames after the login the prologue starts by itself;
// read through, it leads back to the my page. There the events tab, event
// 1's map and its first chapter (Allen's event chapter), back to the my
// page. On the third visit the carousel turns by swipe to Luca and back,
// Allen's profile opens and closes, and continue starts the chapter Allen
// played last: the event chapter, not his first chapter.
TEST_F(MyPageApp, ANewPlayerNamesHimselfReadsThePrologueAndContinuesTheLastChapter) {
    std::string arguments = "--frames 26000" + tap("MyPageScene+40", kNameBox) + " --text " +
                            shellQuote("MyPageScene+50:ミサキ") + tap("MyPageScene+60", kNameOk) +
                            readStory(120, 540, 480, 560);
    // The second my page, then the event chapter.
    arguments += tap("MyPageScene+1500", kEventTab) + tap("MyPageScene+1530", kEventBanner) +
                 tap("EventStoryMapScene+70", kEventChapter) + readStory(3100, 3220, 3260, 3340);
    // The third my page (back on the events tab, where the player left it),
    // then continue's chapter.
    arguments += tap("MyPageScene+6000", kCharactersTab) +
                 " --drag MyPageScene+6030:600,790:200,790:10 --screenshot MyPageScene+6070:luca.png"
                 " --drag MyPageScene+6080:200,790:600,790:10 --screenshot MyPageScene+6120:allen.png" +
                 tap("MyPageScene+6130", kProfile) + " --screenshot MyPageScene+6170:profile.png" +
                 tap("MyPageScene+6180", kProfileClose) + " --screenshot MyPageScene+6220:closed.png" +
                 tap("MyPageScene+6240", kContinue) + readStory(12100, 12220, 12260, 12340);
    AppRun run = velmont(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const std::vector<std::string> road{"LoadingScene", "SubLoadingScene",    "MyPageScene",  "VelmontScene",
                                        "MyPageScene",  "EventStoryMapScene", "VelmontScene", "MyPageScene",
                                        "VelmontScene", "MyPageScene"};
    ASSERT_EQ(run.trace.scenes(), road) << run.err;

    // The name came first, then the my page's login.
    const auto operations = run.operations();
    const auto naming = std::find(operations.begin(), operations.end(), "user/updateNickname");
    ASSERT_NE(naming, operations.end());
    ASSERT_NE(naming + 1, operations.end());
    EXPECT_EQ(*(naming + 1), "user/login");
    EXPECT_EQ(query("SELECT nickname FROM nicknames WHERE title_id = 1"), std::vector<std::string>{"ミサキ"});

    // The countdown runs 45 frames from the reply to the my page's login
    // (the last before the story), then the 0.5 s fade.
    const auto stories = run.trace.frames("scene", "\"VelmontScene\"");
    long login = -1;
    for (long frame : run.trace.frames("api", "\"api\":\"user/login\""))
        if (frame < stories[0]) login = frame;
    ASSERT_GE(login, 0);
    EXPECT_GE(stories[0], login + 45 + 30);
    EXPECT_LE(stories[0], login + 45 + 30 + 5);
    EXPECT_EQ(timesOf(1), "1") << "the prologue was read through";

    EXPECT_EQ(run.trace.frames("api", "\"api\":\"user/updateEvent\",\"status\":200").size(), 1u)
        << "the events tab reported event 1 seen once";

    EXPECT_TRUE(isBlue(pixel("luca.png", kFigureX, kFigureY))) << "turned to Luca";
    EXPECT_TRUE(isRed(pixel("allen.png", kFigureX, kFigureY))) << "and back to Allen";
    // Above the picture's caption.
    const engine::Color4B profile = pixel("profile.png", kFigureX, 400);
    EXPECT_GT(profile.r, 230) << "the profile picture covers the carousel";
    EXPECT_GT(profile.g, 220);
    EXPECT_TRUE(isRed(pixel("closed.png", kFigureX, kFigureY))) << "the profile closed";

    EXPECT_EQ(timesOf(5), "2") << "the event chapter, read twice: continue replayed it";
    EXPECT_EQ(timesOf(2), "0") << "not Allen's first chapter";
    EXPECT_TRUE(run.trace.frames("box").empty());
}

} // namespace
