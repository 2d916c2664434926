#include "src/story/VibrateManager.h"

#include "src/platform/NativeBridge.h"

VibrateManager* VibrateManager::getInstance() {
    static VibrateManager* instance = new VibrateManager();
    return instance;
}

void VibrateManager::startVibrateShort() {
    if (vibrateSwitch) platform::NativeBridge::vibrateShort();
}

void VibrateManager::startVibrateMiddle() {
    if (vibrateSwitch) platform::NativeBridge::vibrateMiddle();
}

void VibrateManager::startVibrateLong() {
    if (vibrateSwitch) platform::NativeBridge::vibrateLong();
}

void VibrateManager::startVibrateVeryLong() {
    if (vibrateSwitch) platform::NativeBridge::vibrateVeryLong();
}

void VibrateManager::startVibrateShortOnContinue() {
    if (vibrateSwitch) platform::NativeBridge::vibrateShortOnContinue();
}

void VibrateManager::startVibrateLongOnContinue() {
    if (vibrateSwitch) platform::NativeBridge::vibrateLongOnContinue();
}
