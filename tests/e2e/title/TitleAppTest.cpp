// A new player's first run, as `velmont --headless` runs it from a fresh
// data folder against its in-process server: the content update, the terms
// (the desktop terms dialog answered like a message box), the registration,
// the title screen, title 1 and its own content, the my page. Then the same
// folder started again, and the button that continues the chapter played last.
#include "engine/io/SettingsStore.h"
#include "tests/support/AppTrace.h"
#include "tests/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/TestName.h"
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testsupport::shellQuote;

// Where the demo title screen's buttons are on a 750 x 1334 screen: the page
// of titles scrolled to its top puts title 1 at y 876; the footer's button
// that continues the last chapter sits at y 70.
constexpr const char* kTitleOne = "375,876";
constexpr const char* kLastChapter = "375,70";

constexpr const char* kTermsBox = "\"box\":{\"title\":\"利用規約\"";
constexpr const char* kRegister = "\"api\":\"user/register\"";
constexpr const char* kTitleList = "\"api\":\"user/titleInfoList\"";
constexpr const char* kAllData = "\"api\":\"user/loadData\"";
constexpr const char* kAssetUpdated = "\"download\":{\"event\":6";
constexpr const char* kUpdateDone = "\"download\":{\"event\":8";

struct AppRun : testsupport::AppTrace {
    int exitCode = -1;
    std::string err;
};

class TitleApp : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("velmont-title-e2e-" + std::to_string(::getpid()) + "-" + testsupport::currentTestName());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!HasFailure()) fs::remove_all(dir_);
    }

    // One start of the app on the scratch data folder, its trace read back.
    AppRun velmont(const std::string& arguments) {
        const fs::path trace = dir_ / ("trace" + std::to_string(++runs_) + ".jsonl");
        const std::string command = "cd " + shellQuote(dir_.string()) + " && SDL_AUDIODRIVER=dummy " +
                                    shellQuote(VELMONT_APP_PATH) + " --headless --data-dir data --trace " +
                                    shellQuote(trace.string()) + " " + arguments;
        auto result = testsupport::runCapturing(command, dir_);
        AppRun run;
        static_cast<testsupport::AppTrace&>(run) = testsupport::AppTrace::read(trace);
        run.exitCode = result.exitCode;
        run.err = result.err;
        for (const auto& line : run.malformed)
            ADD_FAILURE() << "not a trace line: " << line;
        return run;
    }

    std::string setting(const std::string& key) const {
        engine::SettingsStore store((dir_ / "data/settings.sqlite").string());
        return store.getString(key, "");
    }
    int intSetting(const std::string& key) const {
        engine::SettingsStore store((dir_ / "data/settings.sqlite").string());
        return store.getInt(key, -1);
    }

    fs::path dir_;
    int runs_ = 0;
};

TEST_F(TitleApp, ANewPlayerAgreesRegistersAndEntersTitleOneThenStartsAgainWithoutRegistering) {
    AppRun run = velmont("--until 5 --frames 6000 --answer TitleScene+1:ok --touch TitleScene+150:" +
                         std::string(kTitleOne));
    ASSERT_EQ(run.exitCode, 0) << run.err;

    // loading → title → the title's loading → my page.
    EXPECT_EQ(run.phases(), (std::vector<int>{1, 3, 7, 5})) << run.err;
    const long sharedUpdated = run.first("download", kUpdateDone);
    const long subLoading = run.first("scene", "\"phase\":7");
    const long myPage = run.first("scene", "\"phase\":5");
    ASSERT_GE(sharedUpdated, 0);

    // The terms came once, with the first title list (no session for a new
    // device), while the title screen faded in, and were agreed; the
    // registration followed, then a second title list with a session.
    const auto lists = run.frames("api", kTitleList);
    ASSERT_EQ(lists.size(), 2u) << "one before the terms, one after the registration";
    const auto terms = run.frames("box", kTermsBox);
    ASSERT_EQ(terms.size(), 1u) << run.err;
    EXPECT_GT(terms[0], sharedUpdated);
    EXPECT_GE(terms[0], lists[0]);
    ASSERT_EQ(run.frames("answer", "\"ok\"").size(), 1u);
    const auto registered = run.frames("api", kRegister);
    ASSERT_EQ(registered.size(), 1u);
    EXPECT_GT(registered[0], terms[0]);
    EXPECT_EQ(run.frames("api", std::string(kRegister) + ",\"status\":200").size(), 1u);
    EXPECT_GT(lists[1], registered[0]);

    // Title 1's whole data set, then its content downloaded on its loading screen.
    const auto allData = run.frames("api", kAllData);
    ASSERT_EQ(allData.size(), 1u);
    EXPECT_GT(allData[0], lists[1]);
    EXPECT_LT(allData[0], subLoading);
    int titleAssets = 0;
    for (long frame : run.frames("download", kAssetUpdated))
        titleAssets += frame > subLoading && frame < myPage ? 1 : 0;
    EXPECT_GT(titleAssets, 0) << "title 1's content is downloaded";
    const auto updates = run.frames("download", kUpdateDone);
    ASSERT_EQ(updates.size(), 2u) << "the shared content, then title 1's";
    EXPECT_GT(updates[1], subLoading);
    EXPECT_LT(updates[1], myPage);
    EXPECT_TRUE(fs::exists(dir_ / "data/assets/c001"));

    const std::string uid = setting("uid");
    EXPECT_FALSE(uid.empty());
    EXPECT_EQ(intSetting("agreement_version"), 1);
    EXPECT_EQ(run.frames("box").size(), 1u) << "no box but the terms";

    // The second start: no terms, no registration, straight from the title
    // button through the title's loading (nothing new to fetch) to the my page.
    AppRun again = velmont("--until 5 --frames 6000 --touch TitleScene+60:" + std::string(kTitleOne));
    ASSERT_EQ(again.exitCode, 0) << again.err;
    EXPECT_EQ(again.phases(), (std::vector<int>{1, 3, 7, 5})) << again.err;
    EXPECT_TRUE(again.frames("box").empty()) << "no terms this time";
    EXPECT_TRUE(again.frames("api", kRegister).empty()) << "not registered again";
    EXPECT_EQ(again.frames("api", kTitleList).size(), 1u);
    EXPECT_EQ(again.frames("api", kAllData).size(), 1u);
    EXPECT_TRUE(again.frames("download", kAssetUpdated).empty()) << "title 1 is up to date";
    EXPECT_EQ(setting("uid"), uid);
}

TEST_F(TitleApp, TheLastChapterButtonGoesStraightToTheStory) {
    // A player who started the prologue (the start road registers and plays it).
    AppRun played = velmont("--start 8 --title 1 --frames 1200");
    ASSERT_EQ(played.exitCode, 0) << played.err;
    ASSERT_FALSE(played.frames("api", "\"api\":\"user/updateChapter\",\"status\":200").empty())
        << "the prologue's start was reported";
    const std::string uid = setting("uid");
    ASSERT_FALSE(uid.empty());

    AppRun run = velmont("--until 8 --frames 6000 --touch TitleScene+60:" + std::string(kLastChapter));
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // loading → title → the title's loading → the story, no my page between.
    EXPECT_EQ(run.phases(), (std::vector<int>{1, 3, 7, 8})) << run.err;
    EXPECT_GE(run.first("scene", "\"VelmontScene\",\"phase\":8"), 0);
    EXPECT_TRUE(run.frames("api", kRegister).empty());
    EXPECT_TRUE(run.frames("box").empty());
    EXPECT_EQ(run.frames("api", kAllData).size(), 1u);
    EXPECT_EQ(setting("uid"), uid);
}

} // namespace
