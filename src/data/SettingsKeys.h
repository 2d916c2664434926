#pragma once

#include <string>
#include <vector>

// Every key the app keeps in the local settings store, with its type and
// the value read when the key is absent. Stored files depend on these
// texts: never rename one.
class SettingsKeys {
public:
    static constexpr const char* UID = "uid";
    static constexpr const char* DATA_VERSION = "data_version";
    static constexpr const char* AGREEMENT_VERSION = "agreement_version";
    static constexpr const char* AGREEMENT_FILE_VERSION = "agreement_file_version";
    static constexpr const char* VIBRATION = "vibration";
    static constexpr const char* BGM = "bgm";
    static constexpr const char* SE = "se";
    static constexpr const char* NOTIFICATION = "notification";
    static constexpr const char* TEXT_WINDOW = "text_window";
    static constexpr const char* TEXT_SPEED = "text_speed";
    static constexpr const char* AUTO_PLAY = "auto_play";
    // One key per still: this prefix, "_" and the still id ("%s_%d").
    static constexpr const char* CACHE_STILL_UPDATED = "cache_still_updated";

    static constexpr const char* UID_DEFAULT = "";
    static constexpr int DATA_VERSION_DEFAULT = 0;
    static constexpr int AGREEMENT_VERSION_DEFAULT = 0;
    static constexpr int AGREEMENT_FILE_VERSION_DEFAULT = 0;
    static constexpr bool VIBRATION_DEFAULT = true;
    static constexpr bool BGM_DEFAULT = true;
    static constexpr bool SE_DEFAULT = true;
    static constexpr bool NOTIFICATION_DEFAULT = true;
    static constexpr int TEXT_WINDOW_DEFAULT = 255;
    static constexpr int TEXT_SPEED_DEFAULT = 128;
    static constexpr bool AUTO_PLAY_DEFAULT = false;
    static constexpr const char* CACHE_STILL_UPDATED_DEFAULT = "2001-01-01 00:00:00";

    enum class Type { Bool, Int, String, Time };

    struct Key {
        const char* name;
        Type type;
        const char* defaultText; // the default as the store writes it ("1"/"0" for bools)
    };

    // The fixed keys in the order above (the per-still keys are not listed).
    static const std::vector<Key>& fixedKeys();
    // The fixed key named `name`, or null.
    static const Key* find(const std::string& name);
    // "cache_still_updated_<stillId>".
    static std::string cacheStillUpdated(int stillId);
    // True for "cache_still_updated_" followed by a decimal id.
    static bool isCacheStillUpdated(const std::string& name);
};
