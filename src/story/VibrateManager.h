#pragma once

// Vibration requests of six strengths, forwarded to the device bridge while
// the vibration switch is on. Main thread only.
class VibrateManager {
public:
    static VibrateManager* getInstance();

    // Instances other than the process-wide one exist for tests.
    VibrateManager() = default;

    bool getVibrateSwitch() const { return vibrateSwitch; }
    void setVibrateSwitch(bool on) { vibrateSwitch = on; }

    void startVibrateShort();
    void startVibrateMiddle();
    void startVibrateLong();
    void startVibrateVeryLong();
    void startVibrateShortOnContinue();
    void startVibrateLongOnContinue();

    bool vibrateSwitch = true;
};
