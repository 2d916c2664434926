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

    void startVibrateShort() const;
    void startVibrateMiddle() const;
    void startVibrateLong() const;
    void startVibrateVeryLong() const;
    void startVibrateShortOnContinue() const;
    void startVibrateLongOnContinue() const;

    bool vibrateSwitch = true;
};
