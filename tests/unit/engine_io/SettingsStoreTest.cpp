/*
 * Checks that a settings store keeps its values on disk and falls back to the caller's default
 * when it has no usable one. The tests take a path of their own from a shared helper, open a store
 * on it and judge it by what its getters return. Where persistence matters, the first store is
 * closed or its process killed, and a second store reads the same path.
 */
#include "engine/io/SettingsStore.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;
using engine::SettingsStore;

namespace {
// The folders the tests made, removed when the test program ends.
struct MadeFolders {
    std::vector<fs::path> folders;
    // The error_code overload keeps a failed removal from throwing out of a destructor that runs
    // at program exit.
    ~MadeFolders() {
        std::error_code ec;
        for (const auto& folder : folders)
            fs::remove_all(folder, ec);
    }
};

// Returns a path in a folder that is wiped but not created, so the store has to make it. The tag
// must differ between tests, or one would delete the other's data.
fs::path freshDb(const char* tag) {
    static MadeFolders made;
    auto p = fs::temp_directory_path() / ("velmont-settings-" + std::to_string(::getpid()) + "-" + tag);
    fs::remove_all(p);
    made.folders.push_back(p);
    return p / "settings.sqlite";
}
} // namespace

TEST(SettingsStore, MissingKeysGiveTheirDefaults) {
    SettingsStore store(freshDb("defaults").string());
    ASSERT_TRUE(store.isOpen());
    EXPECT_TRUE(store.getBool("vibration", true));
    EXPECT_EQ(store.getInt("text_speed", 5), 5);
    EXPECT_EQ(store.getString("uid", "none"), "none");
    EXPECT_FALSE(store.has("uid"));
}

TEST(SettingsStore, ValuesRoundTripAndSurviveReopening) {
    auto path = freshDb("reopen").string();
    {
        SettingsStore store(path);
        EXPECT_TRUE(store.setBool("bgm", false));
        EXPECT_TRUE(store.setInt("text_speed", -7));
        EXPECT_TRUE(store.setString("uid", "ab'c\"; DROP TABLE settings;--"));
        EXPECT_TRUE(store.setInt("text_speed", 3));
    }
    SettingsStore store(path);
    EXPECT_FALSE(store.getBool("bgm", true));
    EXPECT_EQ(store.getInt("text_speed", 0), 3);
    EXPECT_EQ(store.getString("uid"), "ab'c\"; DROP TABLE settings;--");
    auto all = store.all();
    // Four writes leave three rows, because the second write of "text_speed" replaces -7 with 3.
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[0].first, "bgm");
    EXPECT_TRUE(store.remove("bgm"));
    EXPECT_TRUE(store.getBool("bgm", true));
}

TEST(SettingsStore, TextWhereANumberBelongsGivesTheDefault) {
    SettingsStore store(freshDb("types").string());
    store.setString("text_speed", "fast");
    store.setString("vibration", "maybe");
    EXPECT_EQ(store.getInt("text_speed", 4), 4);
    EXPECT_TRUE(store.getBool("vibration", true));
}

TEST(SettingsStore, AWriteSurvivesAProcessKilledRightAfterIt) {
    auto path = freshDb("kill").string();
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SettingsStore store(path);
        store.setInt("data_version", 42);
        ::kill(::getpid(), SIGKILL);
        // Like the kill, _exit skips static destructors; a plain exit would remove the folder the
        // parent is about to read.
        _exit(0);
    }
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    SettingsStore store(path);
    EXPECT_EQ(store.getInt("data_version", 0), 42);
}

TEST(SettingsStore, AStoreThatCannotOpenAnswersDefaults) {
    auto dir = freshDb("blocked").parent_path();
    // A non-empty directory where the database file belongs makes the open fail.
    fs::create_directories(dir / "settings.sqlite" / "is-a-directory");
    SettingsStore store((dir / "settings.sqlite").string());
    EXPECT_FALSE(store.isOpen());
    EXPECT_EQ(store.getInt("x", 9), 9);
    EXPECT_FALSE(store.setInt("x", 1));
}
