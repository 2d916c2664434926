#pragma once

#include <string>

// The app's sound: one background music track (numbers above 500) and short
// effects (500 and below) from the downloaded content, a fade-out counted in
// frames, and the master, music and effect switches. Main thread only.
class AudioHelper {
public:
    static constexpr int kFirstBgmNumber = 501;

    // Created on first use; also sets the engine's music and effect volumes to 1.
    static AudioHelper* getInstance();

    // Instances other than the process-wide one exist for tests.
    AudioHelper();

    void playBGM(int number, int title);
    void stopBGM();
    void pauseBGM();
    void resumeBGM();
    // Lowers the volume over `frames` calls of update, then stops the music.
    void fadeOutBGM(float frames);
    // One fade step; the app frame calls it every frame.
    void update();

    // The effect's handle, or 0 when nothing was played.
    unsigned int playSE(int number, int title);
    void stopSE(unsigned int handle);
    void stopAllSE();
    bool isPlaySEByPlaybackId(unsigned int handle) const;

    bool getSoundSwitch() const { return soundSwitch; }
    bool getSoundSwitchBGM() const { return soundSwitchBGM; }
    bool getSoundSwitchSE() const { return soundSwitchSE; }
    void setSoundSwitch(bool on);
    void setSoundSwitchBGM(bool on);
    void setSoundSwitchSE(bool on);

    // Absolute file names below the downloaded-content root.
    std::string getBGMFileName(int number, int title) const;
    std::string getSEFileName(int number, int title) const;
    // The decimal text of `number`, padded on the left with '0' to `width`.
    static std::string padLeft(int number, int width = 3);

    int currentBGM = -1;
    bool soundSwitch = true;
    bool soundSwitchBGM = true;
    bool soundSwitchSE = true;
    int bgmTitle = 0;
    bool fading = false;
    float fadeLength = 0.0f;
    float fadeProgress = 0.0f;

private:
    std::string soundFileName(const char* kind, int number, int title) const;
    void playCurrentBGM();
    static void setVolumes(float volume);
};
