#pragma once

#include <string>

namespace engine {
class SettingsStore;
}
class GlobalData;

// Typed access to the keys of SettingsKeys in a settings store (the
// program's store unless another is given), each read with its default.
class LocalSettings {
public:
    explicit LocalSettings(engine::SettingsStore& store);
    // On the program's store.
    LocalSettings();

    std::string uid() const;
    int dataVersion() const;
    int agreementVersion() const;
    int agreementFileVersion() const;
    bool vibration() const;
    bool bgm() const;
    bool se() const;
    bool notification() const;
    int textWindow() const;
    int textSpeed() const;
    bool autoPlay() const;
    // The time text of the still's last image download.
    std::string cacheStillUpdated(int stillId) const;

    bool setUid(const std::string& value);
    bool setDataVersion(int value);
    bool setAgreementVersion(int value);
    bool setAgreementFileVersion(int value);
    bool setVibration(bool value);
    bool setBgm(bool value);
    bool setSe(bool value);
    bool setNotification(bool value);
    bool setTextWindow(int value);
    bool setTextSpeed(int value);
    bool setAutoPlay(bool value);
    bool setCacheStillUpdated(int stillId, const std::string& timeText);

    // The start-up copy: uid and the three versions into the global state.
    void loadInto(GlobalData& data) const;

private:
    engine::SettingsStore& store_;
};
