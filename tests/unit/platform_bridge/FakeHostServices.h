#pragma once

#include "engine/core/HostServices.h"
#include "engine/core/TaskQueue.h"
#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

// A host that records its dialogs and answers them when told to, either at
// once (inside showMessageBox, like a blocking window dialog) or later.
class FakeHostServices final : public engine::HostServices {
public:
    struct Dialog {
        std::string title;
        std::string message;
        std::vector<std::string> buttons;
        std::function<void(int)> onResult;
    };

    void showMessageBox(const std::string& title, const std::string& message,
                        const std::vector<std::string>& buttons, std::function<void(int)> onResult) override {
        dialogs.push_back({title, message, buttons, onResult});
        if (answerAtOnce) onResult(*answerAtOnce);
    }
    void setClipboardText(const std::string& text) override { clipboard = text; }
    std::string clipboardText() const override { return clipboard; }

    void answer(size_t dialog, int index) { dialogs.at(dialog).onResult(index); }

    std::vector<Dialog> dialogs;
    std::string clipboard;
    std::optional<int> answerAtOnce;
};

// Installs a fresh fake host, writable directory and settings store for
// each test, and removes them afterwards.
class HostFixture : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = std::filesystem::temp_directory_path() /
               ("velmont-bridge-" + std::to_string(::getpid()) + "-" + info->name());
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_);
        engine::FileUtils::instance().setWritablePath(dir_.string() + "/");
        engine::SettingsStore::openInstance((dir_ / "settings.sqlite").string());
        engine::TaskQueue::main().clear();
        engine::HostServices::install(&host);
    }
    void TearDown() override {
        engine::HostServices::install(nullptr);
        engine::TaskQueue::main().clear();
        engine::SettingsStore::openInstance((dir_ / "closed.sqlite").string());
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    static size_t drain() { return engine::TaskQueue::main().drain(); }

    FakeHostServices host;
    std::filesystem::path dir_;
};
