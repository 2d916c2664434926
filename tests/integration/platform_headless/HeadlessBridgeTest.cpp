// The desktop bridges on the headless host: its dialogs are answered by the
// input script (here: answerDialog), one frame later.
#include "engine/backends/headless/HeadlessServices.h"
#include "engine/core/TaskQueue.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"
#include "src/platform/NVCAgreementBridge.h"
#include "src/platform/PlatformUtil.h"

#include <filesystem>
#include <memory>

#include "tests/support/TestName.h"
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Runs each test with a HeadlessServices of its own and a directory named by process id and test
// name, so that parallel runs share no settings file. The services stay installed for the whole
// test body, which scripts answers on them and reads the boxes that were opened.
class HeadlessBridge : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ =
            std::filesystem::temp_directory_path() /
            ("velmont-headless-bridge-" + std::to_string(::getpid()) + "-" + testsupport::currentTestName());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        engine::FileUtils::instance().setWritablePath(dir_.string() + "/");
        engine::SettingsStore::openInstance((dir_ / "settings.sqlite").string());
        // The queue belongs to the process: work left by an earlier test would count as a frame's
        // work in framesUntilWorkRan.
        engine::TaskQueue::main().clear();
        engine::HostServices::install(&services);
    }
    void TearDown() override {
        // Uninstalled here because `services` dies with the fixture, and the installed pointer
        // would then dangle.
        engine::HostServices::install(nullptr);
        engine::TaskQueue::main().clear();
        // Moves the process-wide store off settings.sqlite before the directory is deleted. The
        // error_code overload keeps a failed delete from throwing.
        engine::SettingsStore::openInstance((dir_ / "closed.sqlite").string());
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // Frames until something ran, at most `limit`.
    static int framesUntilWorkRan(int limit) {
        // Frames count from 1, which leaves 0 to mean that `limit` drains found nothing to run.
        for (int frame = 1; frame <= limit; ++frame)
            if (engine::TaskQueue::main().drain() > 0) return frame;
        return 0;
    }

    engine::HeadlessServices services;
    std::filesystem::path dir_;
};

TEST_F(HeadlessBridge, ScriptedAnswerClosesTheMessageBoxOnTheNextFrame) {
    std::vector<int> results;
    PlatformUtil::messageBox([&](int r) { results.push_back(r); }, "アプリを終了します",
                             "アプリを終了しますか？", 6);
    ASSERT_EQ(services.dialogs().size(), 1u);
    EXPECT_EQ(services.dialogs()[0].buttons, (std::vector<std::string>{"OK", "キャンセル"}));
    EXPECT_EQ(framesUntilWorkRan(3), 0) << "no answer yet, nothing runs";

    // Answers are button indexes, while the callback gets a result code: index 1, the second
    // button, of a type 6 box arrives as 4.
    services.answerDialog(1);
    EXPECT_EQ(framesUntilWorkRan(3), 1);
    EXPECT_EQ(results, std::vector<int>{4});
}

TEST_F(HeadlessBridge, AnswerScriptedBeforeTheBoxOpensIsUsed) {
    services.answerDialog(0);
    int result = 0;
    PlatformUtil::messageBox([&](int r) { result = r; }, "t", "m", 2);
    EXPECT_EQ(result, 0) << "answered before messageBox returned";
    EXPECT_EQ(framesUntilWorkRan(3), 1);
    // The first button of a type 2 box gives 2. Even a waiting answer goes through the queue, so
    // callers can rely on the callback coming after messageBox returns.
    EXPECT_EQ(result, 2);
}

TEST_F(HeadlessBridge, TermsAgreedOnceAreNotAskedAgainForTheSameVersion) {
    std::vector<std::string> seen;
    auto bridge = std::make_unique<platform::NVCAgreementBridge>();
    bridge->getListener().setCallbackAgree([&] { seen.emplace_back("agree"); });
    bridge->getListener().setCallbackDecline([&] { seen.emplace_back("decline"); });
    bridge->showForce(2, "https://example.test/terms");
    ASSERT_EQ(services.dialogs().size(), 1u);
    EXPECT_EQ(services.dialogs()[0].buttons, (std::vector<std::string>{"同意する", "同意しない"}));
    services.answerDialog(0);
    framesUntilWorkRan(3);
    EXPECT_EQ(seen, std::vector<std::string>{"agree"});
    bridge.reset();

    // The next start of the program.
    engine::SettingsStore::openInstance((dir_ / "settings.sqlite").string());
    // A new bridge on the reopened settings file has only the stored agreement to go by.
    bridge = std::make_unique<platform::NVCAgreementBridge>();
    bridge->getListener().setCallbackAgree([&] { seen.emplace_back("agree again"); });
    bridge->show(2, "https://example.test/terms");
    framesUntilWorkRan(3);
    EXPECT_EQ(services.dialogs().size(), 1u) << "asked again";
    EXPECT_EQ(seen, (std::vector<std::string>{"agree", "agree again"}));

    // dialogs() keeps boxes already answered, so the count goes from 1 to 2 here.
    bridge->show(3, "https://example.test/terms");
    EXPECT_EQ(services.dialogs().size(), 2u) << "a new version is asked";
}

} // namespace
