/*
 * Checks the desktop behaviour of the static bridge calls for vibration, device id, machine names
 * and audio state. Vibrations are observed through a static log, and the device id through the
 * settings store that the host fixture provides. The id tests swap the store underneath the bridge
 * to see when an id is kept and when a new one is made.
 */
#include "src/platform/NativeBridge.h"

#include "FakeHostServices.h"
#include "src/platform/desktop/VibrationLog.h"

#include <regex>

#include <sys/utsname.h>

namespace {

using platform::NativeBridge;
using platform::VibrationLog;

class NativeBridgeTest : public HostFixture {
protected:
    void SetUp() override {
        HostFixture::SetUp();
        // The log is static and would otherwise still hold the calls of an earlier test.
        VibrationLog::clear();
    }
};

TEST_F(NativeBridgeTest, EveryVibrationIsRecordedByItsName) {
    NativeBridge::vibrateShort();
    NativeBridge::vibrateMiddle();
    NativeBridge::vibrateLong();
    NativeBridge::vibrateVeryLong();
    NativeBridge::vibrateShortOnContinue();
    NativeBridge::vibrateLongOnContinue();
    // A repeated call gets an entry of its own, so the log keeps order and duplicates.
    NativeBridge::vibrateShort();
    EXPECT_EQ(VibrationLog::calls(),
              (std::vector<std::string>{"vibrateShort", "vibrateMiddle", "vibrateLong", "vibrateVeryLong",
                                        "vibrateShortOnContinue", "vibrateLongOnContinue", "vibrateShort"}));
    VibrationLog::clear();
    EXPECT_TRUE(VibrationLog::calls().empty());
}

TEST_F(NativeBridgeTest, UuidIsARandomVersion4IdKeptInTheSettingsStore) {
    const std::string uuid = NativeBridge::getUUID();
    // The fixed 4 is the version digit, and the 8, 9, a or b after the next dash carries the
    // variant bits.
    EXPECT_TRUE(std::regex_match(
        uuid, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")))
        << uuid;
    EXPECT_EQ(NativeBridge::getUUID(), uuid);
    EXPECT_EQ(engine::SettingsStore::instance().getString("device_uuid"), uuid);

    // A later run with the same store keeps it; another installation gets another.
    engine::SettingsStore::openInstance((dir_ / "settings.sqlite").string());
    EXPECT_EQ(NativeBridge::getUUID(), uuid);
    engine::SettingsStore::openInstance((dir_ / "other.sqlite").string());
    // An id remembered in memory must not win over the store that is open now.
    EXPECT_NE(NativeBridge::getUUID(), uuid);
}

TEST_F(NativeBridgeTest, DamagedStoredUuidIsReplaced) {
    engine::SettingsStore::instance().setString("device_uuid", "not-a-uuid'; --");
    const std::string uuid = NativeBridge::getUUID();
    EXPECT_EQ(uuid.size(), 36u);
    EXPECT_NE(uuid, "not-a-uuid'; --");
    EXPECT_EQ(engine::SettingsStore::instance().getString("device_uuid"), uuid);
}

TEST_F(NativeBridgeTest, UuidLastsTheRunWhenTheStoreCannotBeWritten) {
    // Directories cannot be created under /proc, so opening fails whatever rights the test runs
    // with.
    engine::SettingsStore::openInstance("/proc/velmont-no-such-dir/settings.sqlite");
    ASSERT_FALSE(engine::SettingsStore::instance().isOpen());
    const std::string uuid = NativeBridge::getUUID();
    EXPECT_EQ(uuid.size(), 36u);
    EXPECT_EQ(NativeBridge::getUUID(), uuid);
}

std::string decodeBase64Url(const std::string& text) {
    const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
    std::string out;
    uint32_t buffer = 0;
    int bits = 0;
    for (char c : text) {
        const size_t value = alphabet.find(c);
        if (value == std::string::npos) return "<bad character>";
        // Bits already emitted move up and fall off the unsigned value, which is well defined.
        buffer = (buffer << 6) | static_cast<uint32_t>(value);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out += static_cast<char>((buffer >> bits) & 0xff);
        }
    }
    return out;
}

TEST_F(NativeBridgeTest, EncodedUuidIsUrlSafeAndDecodesToTheUuid) {
    const std::string encoded = NativeBridge::getEncodedUUID();
    EXPECT_TRUE(std::regex_match(encoded, std::regex("[A-Za-z0-9_-]+"))) << encoded;
    // The 36 characters of the id divide evenly by three, so they encode to 48 characters without
    // padding.
    EXPECT_EQ(decodeBase64Url(encoded), NativeBridge::getUUID());
}

TEST_F(NativeBridgeTest, DeviceNameAndOsVersionComeFromTheMachine) {
    utsname info{};
    ASSERT_EQ(uname(&info), 0);
    EXPECT_EQ(NativeBridge::getDeviceName(), info.machine);
    EXPECT_EQ(NativeBridge::getOSVersion(), std::string(info.sysname) + " " + info.release);
}

TEST_F(NativeBridgeTest, NoOtherAudioOnTheDesktop) {
    EXPECT_FALSE(NativeBridge::isOtherAudioPlaying());
    NativeBridge::setCategoryAmbient();
    EXPECT_FALSE(NativeBridge::isOtherAudioPlaying());
}

} // namespace
