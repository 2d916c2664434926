/*
 * Checks the typed access to the stored settings: defaults for absent keys, values that last after
 * the database is reopened, the copy into GlobalData, and the names of the keys. LocalSettings
 * works on a SettingsStore passed in by the caller, so each test opens a store on its own file and
 * puts a LocalSettings on top. Reading needs no earlier write, because an absent key gives its
 * default.
 */
#include "src/data/LocalSettings.h"

#include "engine/io/SettingsStore.h"
#include "src/data/GlobalData.h"
#include "src/data/SettingsKeys.h"

#include <filesystem>
#include <string>

#include "tests/support/TestName.h"
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// The directory name holds the process id and the test name, so tests running side by side do not
// share a database.
class LocalSettingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("velmont_settings_" + std::to_string(::getpid()) + "_" + testsupport::currentTestName());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    // The stores are local to the test bodies and are therefore destroyed, with their files
    // closed, before the directory is removed.
    void TearDown() override { fs::remove_all(dir_); }
    // The path is the same for the whole test, so a second store opened on it sees what the first
    // one wrote.
    std::string dbPath() const { return (dir_ / "settings.sqlite").string(); }

    fs::path dir_;
};

// Nothing is written here, so each getter must supply its own default. The switches default to on
// except auto play; opacity is full at 255 and text speed is 128, the value of the normal button
// in the settings panel.
TEST_F(LocalSettingsTest, AbsentKeysGiveTheirDefaults) {
    engine::SettingsStore store(dbPath());
    LocalSettings settings(store);
    EXPECT_EQ(settings.uid(), "");
    EXPECT_EQ(settings.dataVersion(), 0);
    EXPECT_EQ(settings.agreementVersion(), 0);
    EXPECT_EQ(settings.agreementFileVersion(), 0);
    EXPECT_TRUE(settings.vibration());
    EXPECT_TRUE(settings.bgm());
    EXPECT_TRUE(settings.se());
    EXPECT_TRUE(settings.notification());
    EXPECT_EQ(settings.textWindow(), 255);
    EXPECT_EQ(settings.textSpeed(), 128);
    EXPECT_FALSE(settings.autoPlay());
    // This setting has one key for each still, and an id that was never stored gives the start
    // date of 2001.
    EXPECT_EQ(settings.cacheStillUpdated(3), "2001-01-01 00:00:00");
}

TEST_F(LocalSettingsTest, WrittenValuesSurviveReopening) {
    {
        engine::SettingsStore store(dbPath());
        LocalSettings settings(store);
        EXPECT_TRUE(settings.setUid("abc"));
        EXPECT_TRUE(settings.setDataVersion(7));
        EXPECT_TRUE(settings.setBgm(false));
        EXPECT_TRUE(settings.setTextSpeed(40));
        EXPECT_TRUE(settings.setAutoPlay(true));
        EXPECT_TRUE(settings.setCacheStillUpdated(12, "2024-02-03 04:05:06"));
    }
    engine::SettingsStore store(dbPath());
    LocalSettings settings(store);
    EXPECT_EQ(settings.uid(), "abc");
    EXPECT_EQ(settings.dataVersion(), 7);
    EXPECT_FALSE(settings.bgm());
    // Never written, so it still gives its default; turning BGM off must not touch its neighbour.
    EXPECT_TRUE(settings.se());
    EXPECT_EQ(settings.textSpeed(), 40);
    EXPECT_TRUE(settings.autoPlay());
    EXPECT_EQ(settings.cacheStillUpdated(12), "2024-02-03 04:05:06");
    // Reads the raw key to pin its name: data already stored on a device would be lost to the game
    // if the format changed.
    EXPECT_EQ(store.getString("cache_still_updated_12"), "2024-02-03 04:05:06");
}

// Only the uid and the three versions are copied; settings such as sound or text speed are not
// checked here.
TEST_F(LocalSettingsTest, LoadIntoCopiesIdentityAndVersions) {
    engine::SettingsStore store(dbPath());
    LocalSettings settings(store);
    settings.setUid("u-9");
    settings.setDataVersion(3);
    settings.setAgreementVersion(2);
    settings.setAgreementFileVersion(5);
    GlobalData data;
    settings.loadInto(data);
    EXPECT_EQ(data.uid, "u-9");
    EXPECT_EQ(data.dataVersion, 3);
    EXPECT_EQ(data.agreementVersion, 2);
    EXPECT_EQ(data.agreementFileVersion, 5);
}

// A per-still key is the fixed prefix followed by a whole number, which may be negative. The
// prefix alone, a lone minus sign and digits followed by a letter are all refused.
TEST(SettingsKeys, PerStillKeys) {
    EXPECT_EQ(SettingsKeys::cacheStillUpdated(7), "cache_still_updated_7");
    EXPECT_TRUE(SettingsKeys::isCacheStillUpdated("cache_still_updated_7"));
    EXPECT_TRUE(SettingsKeys::isCacheStillUpdated("cache_still_updated_-1"));
    for (const char* bad : {"cache_still_updated_", "cache_still_updated", "cache_still_updated_x",
                            "cache_still_updated_1a", "cache_still_updated_-", "uid"}) {
        EXPECT_FALSE(SettingsKeys::isCacheStillUpdated(bad)) << bad;
    }
    // Must be an ASSERT, because the next line follows the pointer. find gives null for an unknown
    // name, and the table holds its defaults as text, so 255 appears as a string.
    ASSERT_NE(SettingsKeys::find("text_window"), nullptr);
    EXPECT_STREQ(SettingsKeys::find("text_window")->defaultText, "255");
    EXPECT_EQ(SettingsKeys::find("nope"), nullptr);
}

} // namespace
