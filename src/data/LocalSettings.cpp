/*
 * Gives each local setting a typed getter and setter, which pair its key from SettingsKeys with
 * the matching default and pass the call straight to the settings store. Nothing is cached here,
 * so two LocalSettings on one store share their values. loadInto is the one link to GlobalData and
 * carries over only the uid and the versions.
 */
#include "src/data/LocalSettings.h"

#include "engine/io/SettingsStore.h"
#include "src/data/GlobalData.h"
#include "src/data/SettingsKeys.h"

using K = SettingsKeys;

// Keeps only a reference, so the store must outlive this object.
LocalSettings::LocalSettings(engine::SettingsStore& store) : store_(store) {}
LocalSettings::LocalSettings() : store_(engine::SettingsStore::instance()) {}

std::string LocalSettings::uid() const {
    return store_.getString(K::UID, K::UID_DEFAULT);
}
int LocalSettings::dataVersion() const {
    return store_.getInt(K::DATA_VERSION, K::DATA_VERSION_DEFAULT);
}
int LocalSettings::agreementVersion() const {
    return store_.getInt(K::AGREEMENT_VERSION, K::AGREEMENT_VERSION_DEFAULT);
}
int LocalSettings::agreementFileVersion() const {
    return store_.getInt(K::AGREEMENT_FILE_VERSION, K::AGREEMENT_FILE_VERSION_DEFAULT);
}
bool LocalSettings::vibration() const {
    return store_.getBool(K::VIBRATION, K::VIBRATION_DEFAULT);
}
bool LocalSettings::bgm() const {
    return store_.getBool(K::BGM, K::BGM_DEFAULT);
}
bool LocalSettings::se() const {
    return store_.getBool(K::SE, K::SE_DEFAULT);
}
bool LocalSettings::notification() const {
    return store_.getBool(K::NOTIFICATION, K::NOTIFICATION_DEFAULT);
}
int LocalSettings::textWindow() const {
    return store_.getInt(K::TEXT_WINDOW, K::TEXT_WINDOW_DEFAULT);
}
int LocalSettings::textSpeed() const {
    return store_.getInt(K::TEXT_SPEED, K::TEXT_SPEED_DEFAULT);
}
bool LocalSettings::autoPlay() const {
    return store_.getBool(K::AUTO_PLAY, K::AUTO_PLAY_DEFAULT);
}
// The key is built per still: id 12 reads "cache_still_updated_12". A still with no stored time
// gives the same text that RecordJson::formatTime makes of the default date-time.
std::string LocalSettings::cacheStillUpdated(int stillId) const {
    return store_.getString(K::cacheStillUpdated(stillId), K::CACHE_STILL_UPDATED_DEFAULT);
}

// Like the other setters, hands back the store's own result and leaves GlobalData as it is.
bool LocalSettings::setUid(const std::string& value) {
    return store_.setString(K::UID, value);
}
bool LocalSettings::setDataVersion(int value) {
    return store_.setInt(K::DATA_VERSION, value);
}
bool LocalSettings::setAgreementVersion(int value) {
    return store_.setInt(K::AGREEMENT_VERSION, value);
}
bool LocalSettings::setAgreementFileVersion(int value) {
    return store_.setInt(K::AGREEMENT_FILE_VERSION, value);
}
bool LocalSettings::setVibration(bool value) {
    return store_.setBool(K::VIBRATION, value);
}
bool LocalSettings::setBgm(bool value) {
    return store_.setBool(K::BGM, value);
}
bool LocalSettings::setSe(bool value) {
    return store_.setBool(K::SE, value);
}
bool LocalSettings::setNotification(bool value) {
    return store_.setBool(K::NOTIFICATION, value);
}
bool LocalSettings::setTextWindow(int value) {
    return store_.setInt(K::TEXT_WINDOW, value);
}
bool LocalSettings::setTextSpeed(int value) {
    return store_.setInt(K::TEXT_SPEED, value);
}
bool LocalSettings::setAutoPlay(bool value) {
    return store_.setBool(K::AUTO_PLAY, value);
}
// The text goes to the store unchecked; keep it in the form of the getter's default.
bool LocalSettings::setCacheStillUpdated(int stillId, const std::string& timeText) {
    return store_.setString(K::cacheStillUpdated(stillId), timeText);
}

// Copies through the getters, so a version absent from the store arrives as 0. The copy is
// one-way: later setter calls here do not reach `data`.
void LocalSettings::loadInto(GlobalData& data) const {
    data.setUid(uid());
    data.setDataVersion(dataVersion());
    data.setAgreementVersion(agreementVersion());
    data.setAgreementFileVersion(agreementFileVersion());
}
