// A player in the help and the tutorial, as `velmont --headless` runs them
// with the demo's help entries: taps, keys and drags at design coordinates,
// the trace and screenshots read back.
#include "tests/support/AppE2eTest.h"
#include "tests/support/ProgramRun.h"

#include "engine/render/Image.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Rows of a help list on a 750 x 1334 screen, from the top: 120 points
// each below the 260-point frame. The demo's top list: アプリの遊び方,
// 利用規約, プライバシーポリシー, お問い合わせ, 特定商取引法に基づく表記.
std::string row(int i) {
    return "375," + std::to_string(1014 - 120 * i);
}
constexpr int kHowToPlay = 0;
constexpr int kInquiry = 3;
constexpr int kLegal = 4;
constexpr const char* kLegalInquiryButton = "375,90";
constexpr const char* kTutorialReturn = "80,1264";

using testsupport::AppRun;

// The addresses opened in the browser, in order.
std::vector<std::string> browsed(const AppRun& run) {
    std::vector<std::string> urls;
    for (const auto& line : run.trace.lines) {
        if (line.kind != "browser") continue;
        rapidjson::Document doc;
        doc.Parse(line.text.c_str());
        if (doc.IsObject() && doc["browser"].IsString()) urls.push_back(doc["browser"].GetString());
    }
    return urls;
}

class HelpApp : public testsupport::AppE2eTest {
protected:
    HelpApp() : AppE2eTest(VELMONT_APP_PATH, "help") {}
};

// Top → 遊び方 (a list) → ストーリーを読む (a text page) → back → back: the
// detail returns to its siblings, the item list to the top.
TEST_F(HelpApp, TopItemDetailAndBackTwice) {
    AppRun run = velmont("--start 11 --title 1 --frames 1500" + tap("HelpTopScene+40", row(kHowToPlay)) +
                         tap("HelpItemScene+40", row(0)) +
                         " --key HelpDetailScene+40:back --key HelpDetailScene+100:back" +
                         " --screenshot HelpDetailScene+30:detail.png");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto scenes = run.trace.scenes();
    const std::vector<std::string> tail{"HelpTopScene", "HelpItemScene", "HelpDetailScene", "HelpItemScene",
                                        "HelpTopScene"};
    ASSERT_GE(scenes.size(), tail.size()) << run.err;
    EXPECT_EQ(std::vector<std::string>(scenes.end() - 5, scenes.end()), tail);
    EXPECT_TRUE(run.trace.frames("box").empty()) << "no error was shown";
    EXPECT_TRUE(browsed(run).empty());

    // The text page shows its lines: dark text on the page's light ground.
    std::string error;
    auto shot = engine::Image::load((dir_ / "detail.png").string(), &error);
    ASSERT_TRUE(shot) << error;
    size_t dark = 0;
    for (int y = 1334 - 1074; y < 1334 - 1074 + 3 * 45; ++y)
        for (int x = 40; x < 700; ++x) {
            const auto c = shot->pixel(x, y);
            dark += c.r < 128 && c.g < 128 ? 1 : 0;
        }
    EXPECT_GT(dark, 200u) << "three lines of text at the top of the page";
}

// The inquiry entry opens the inquiry page of the in-process server in the
// browser, with this device's id; the legal page's button opens the same,
// and back from the legal page (opened from the top) returns to the top.
TEST_F(HelpApp, TheInquiryEntriesOpenTheBrowser) {
    AppRun run = velmont("--start 11 --title 1 --frames 1500" + tap("HelpTopScene+40", row(kInquiry)) +
                         tap("HelpTopScene+60", row(kLegal)) +
                         tap("HelpDetailScene+40", kLegalInquiryButton) + " --key HelpDetailScene+60:back");
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto urls = browsed(run);
    ASSERT_EQ(urls.size(), 2u) << run.err;
    EXPECT_EQ(urls[0], urls[1]);
    EXPECT_EQ(urls[0].rfind("http://127.0.0.1:", 0), 0u) << urls[0];
    const std::string page = "/application/index/inquiry?device=";
    const auto at = urls[0].find(page);
    ASSERT_NE(at, std::string::npos) << urls[0];
    EXPECT_GT(urls[0].size(), at + page.size()) << "the device id follows";

    const auto scenes = run.trace.scenes();
    const std::vector<std::string> tail{"HelpTopScene", "HelpDetailScene", "HelpTopScene"};
    ASSERT_GE(scenes.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(scenes.end() - 3, scenes.end()), tail);
}

// Two swipes to the last page (its dot dim, the others bright), then the
// return button to the title.
TEST_F(HelpApp, TheTutorialTurnsBySwipeAndReturnsToTheTitle) {
    AppRun run = velmont("--start 16 --title 1 --frames 1500"
                         " --screenshot TutorialScene+30:first.png"
                         " --drag TutorialScene+40:600,700:250,700:12"
                         " --drag TutorialScene+100:600,700:250,700:12"
                         " --screenshot TutorialScene+160:last.png" +
                         tap("TutorialScene+180", kTutorialReturn));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    const auto scenes = run.trace.scenes();
    ASSERT_GE(scenes.size(), 2u);
    EXPECT_EQ(scenes[scenes.size() - 2], "TutorialScene");
    EXPECT_EQ(scenes.back(), "TitleScene");

    // The dots at the foot: the dot of the page shown is the dark one.
    const auto dotsOf = [&](const char* file) {
        std::string error, dots;
        auto shot = engine::Image::load((dir_ / file).string(), &error);
        if (!shot) return "unreadable: " + error;
        for (int x : {335, 375, 415}) {
            const auto c = shot->pixel(x, 1334 - 150);
            dots += c.r < 150 ? "*" : "o";
        }
        return dots;
    };
    EXPECT_EQ(dotsOf("first.png"), "*oo");
    EXPECT_EQ(dotsOf("last.png"), "oo*");
}

} // namespace
