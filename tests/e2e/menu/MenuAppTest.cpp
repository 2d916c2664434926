// The menu as `velmont --headless --start 6 --title 1` runs it: taps at
// design coordinates, the trace and the screenshots read back.
#include "tests/support/AppE2eTest.h"
#include "tests/support/ProgramRun.h"

#include "engine/render/Image.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Where things are on a 750 x 1334 screen with the demo layouts.
constexpr const char* kMenuNews = "195,560";   // the menu's "お知らせ"
constexpr const char* kFirstNews = "375,1104"; // the news list's top row
// The news page's "戻る" stays at the top left of the page.
constexpr const char* kPageBack = "100,1270";
constexpr int kPageBackX = 100, kPageBackY = 1334 - 1270; // in the screenshot (origin top-left)

using testsupport::AppRun;

// The whole trace, for failure messages.
std::string dump(const AppRun& run) {
    std::string text;
    for (const auto& line : run.trace.lines)
        text += line.text + "\n";
    return text;
}

class MenuApp : public testsupport::AppE2eTest {
protected:
    MenuApp() : AppE2eTest(VELMONT_APP_PATH, "menu") {}
};

// Menu -> news list -> the top item's page (it rings the bell as it loads)
// -> the page's own back link -> the news list again. The page's answer to
// the click comes from the browser's own process in its own time: the run
// goes on long enough for a busy machine.
TEST_F(MenuApp, NewsPageFromTheListAndItsBackLink) {
    const std::string arguments = "--start 6 --title 1 --frames 4000" + tap("MenuScene+60", kMenuNews) +
                                  tap("NewsTopScene+40", kFirstNews) +
                                  " --screenshot WebViewScene+200:page.png" +
                                  tap("WebViewScene+240", kPageBack);
    AppRun run = velmont(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;

    const auto scenes = run.trace.scenes();
    const std::vector<std::string> tail{"MenuScene", "NewsTopScene", "WebViewScene", "NewsTopScene"};
    ASSERT_GE(scenes.size(), tail.size()) << dump(run);
    EXPECT_EQ(std::vector<std::string>(scenes.end() - 4, scenes.end()), tail) << dump(run);

    // The page of the newest item (5) loaded, with its query.
    const long page = run.trace.first("scene", "\"WebViewScene\"");
    const long load = run.trace.first("web", "/application/news/detail?app_version=1020&");
    ASSERT_GE(load, 0) << dump(run);
    EXPECT_GE(run.trace.first("web", "&screen=0&news_id=5\",\"allowed\":true"), 0) << dump(run);
    EXPECT_GE(run.trace.first("web_done", "news_id=5\",\"ok\":true"), load) << dump(run);

    // Its bell: a command the page asks for and the app takes as a sound.
    // The page starts loading as the scene comes on, before its transition has ended.
    EXPECT_LE(load, page);
    const long bell = run.trace.first("web", "\"flwk:play_se_3\",\"allowed\":false");
    ASSERT_GE(bell, load) << dump(run);
    const auto sounds = run.trace.frames("audio", "\"op\":\"playSE\",\"n\":3");
    ASSERT_FALSE(sounds.empty()) << dump(run);
    EXPECT_GE(sounds.back(), bell);

    // The link back is refused as a page and taken as the way back.
    const long back = run.trace.first("web", "\"flwk:return\",\"allowed\":false");
    EXPECT_GT(back, bell) << dump(run);
    EXPECT_GT(run.trace.frames("scene", "\"NewsTopScene\"").back(), back);

    // The page was on the screen: its back button's colour at its place.
    auto shot = engine::Image::load((dir_ / "page.png").string());
    ASSERT_TRUE(shot);
    const auto button = shot->pixel(kPageBackX, kPageBackY);
    EXPECT_NEAR(button.r, 0xd0, 24);
    EXPECT_NEAR(button.g, 0x40, 24);
    EXPECT_NEAR(button.b, 0x70, 24);
}

// The server goes into maintenance while the menu is up; the next request
// (the menu's news list, once back from the news list) shows the page.
TEST_F(MenuApp, MaintenanceSetOnTheMenuShowsAtTheNextRequest) {
    const std::string arguments = "--start 6 --title 1 --frames 1200 --switch MenuScene+40:maintenance=on" +
                                  tap("MenuScene+60", kMenuNews) + " --key NewsTopScene+40:back" +
                                  " --screenshot MenuScene+200:maintenance.png";
    AppRun run = velmont(arguments);
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto menus = run.trace.frames("scene", "\"MenuScene\"");
    ASSERT_GE(menus.size(), 2u) << dump(run);
    const auto lists = run.trace.frames("api", "\"api\":\"user/newsList\"");
    ASSERT_GE(lists.size(), 2u) << dump(run);
    EXPECT_EQ(run.trace.frames("api", "\"api\":\"user/newsList\",\"status\":200,\"condition\":0").size(), 1u)
        << "the first list came before the switch";
    // The second menu asks as it is built, while the news list slides out.
    const long condition = run.trace.first("api", "\"condition\":3");
    ASSERT_GT(condition, run.trace.first("scene", "\"NewsTopScene\"")) << dump(run);
    EXPECT_LE(condition, menus.back()) << dump(run);
    const long page = run.trace.first("web", "/Index/maintenance\",\"allowed\":true");
    EXPECT_GE(page, condition) << dump(run);
    EXPECT_GE(run.trace.first("web_done", "/Index/maintenance\",\"ok\":true"), page) << dump(run);

    // The maintenance page covers the menu: its light background where the menu's header is.
    auto shot = engine::Image::load((dir_ / "maintenance.png").string());
    ASSERT_TRUE(shot);
    const auto where = shot->pixel(720, 1334 - 1274);
    EXPECT_GT(where.r, 240);
    EXPECT_GT(where.g, 220) << "the menu's header is red";
    EXPECT_GT(where.b, 220);
}

} // namespace

namespace {

// The run ends while the page is on screen (its scene leaves as the program
// ends, loading an empty page into the shared view): the program still ends
// normally.
TEST_F(MenuApp, EndingOnThePageEndsNormally) {
    AppRun run = velmont("--start 6 --title 1 --frames 1000" + tap("MenuScene+60", kMenuNews) +
                         tap("NewsTopScene+40", kFirstNews));
    EXPECT_EQ(run.exitCode, 0) << run.err;
    const auto scenes = run.trace.scenes();
    ASSERT_FALSE(scenes.empty());
    EXPECT_EQ(scenes.back(), "WebViewScene");
    EXPECT_GE(run.trace.first("end"), 1000);
}

} // namespace
