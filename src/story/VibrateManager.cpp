/*
 * Passes each vibration request to the native bridge if the switch is on at that moment; a request
 * made while it is off is dropped, not kept for later.
 */
#include "src/story/VibrateManager.h"

#include "src/platform/NativeBridge.h"

VibrateManager* VibrateManager::getInstance() {
    // Made on the first call and never deleted, so it outlives the static objects destroyed at
    // exit.
    static VibrateManager* instance = new VibrateManager();
    return instance;
}

void VibrateManager::startVibrateShort() const {
    if (vibrateSwitch) platform::NativeBridge::vibrateShort();
}

void VibrateManager::startVibrateMiddle() const {
    if (vibrateSwitch) platform::NativeBridge::vibrateMiddle();
}

void VibrateManager::startVibrateLong() const {
    if (vibrateSwitch) platform::NativeBridge::vibrateLong();
}

void VibrateManager::startVibrateVeryLong() const {
    if (vibrateSwitch) platform::NativeBridge::vibrateVeryLong();
}

void VibrateManager::startVibrateShortOnContinue() const {
    if (vibrateSwitch) platform::NativeBridge::vibrateShortOnContinue();
}

void VibrateManager::startVibrateLongOnContinue() const {
    if (vibrateSwitch) platform::NativeBridge::vibrateLongOnContinue();
}
