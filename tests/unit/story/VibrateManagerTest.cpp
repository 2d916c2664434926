/*
 * Checks that the vibration switch decides whether the start calls reach the desktop VibrationLog.
 * The log is shared by the whole process, so the tests that read it clear it before they make
 * their own manager.
 */
#include "src/story/VibrateManager.h"
#include "src/platform/desktop/VibrationLog.h"

#include <gtest/gtest.h>

namespace {

// Both switch tests go through this one sequence; the forwarding test expects the log in exactly
// this call order.
void vibrateAll(VibrateManager& v) {
    v.startVibrateShort();
    v.startVibrateMiddle();
    v.startVibrateLong();
    v.startVibrateVeryLong();
    v.startVibrateShortOnContinue();
    v.startVibrateLongOnContinue();
}

TEST(VibrateManager, ForwardsEachStrengthWhileSwitchedOn) {
    platform::VibrationLog::clear();
    VibrateManager v;
    EXPECT_TRUE(v.getVibrateSwitch());
    vibrateAll(v);
    EXPECT_EQ(platform::VibrationLog::calls(),
              (std::vector<std::string>{"vibrateShort", "vibrateMiddle", "vibrateLong", "vibrateVeryLong",
                                        "vibrateShortOnContinue", "vibrateLongOnContinue"}));
}

TEST(VibrateManager, SwitchedOffNothingReachesTheDevice) {
    platform::VibrationLog::clear();
    VibrateManager v;
    v.setVibrateSwitch(false);
    vibrateAll(v);
    EXPECT_TRUE(platform::VibrationLog::calls().empty());
    EXPECT_FALSE(v.getVibrateSwitch());
}

TEST(VibrateManager, IsOneInstance) {
    EXPECT_EQ(VibrateManager::getInstance(), VibrateManager::getInstance());
}

} // namespace
