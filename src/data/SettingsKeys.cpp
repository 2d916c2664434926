/*
 * Holds the table of fixed settings keys, and builds and recognises the per-still ones. A name
 * unknown to find may still be a per-still key, so isCacheStillUpdated has to be asked as well.
 */
#include "src/data/SettingsKeys.h"

#include <cstdio>

const std::vector<SettingsKeys::Key>& SettingsKeys::fixedKeys() {
    // Built once on the first call and never changed, so pointers from find stay valid. The
    // default texts repeat the _DEFAULT constants by hand; change both together.
    static const std::vector<Key> keys = {
        {UID, Type::String, UID_DEFAULT},
        {DATA_VERSION, Type::Int, "0"},
        {AGREEMENT_VERSION, Type::Int, "0"},
        {AGREEMENT_FILE_VERSION, Type::Int, "0"},
        {VIBRATION, Type::Bool, "1"},
        {BGM, Type::Bool, "1"},
        {SE, Type::Bool, "1"},
        {NOTIFICATION, Type::Bool, "1"},
        {TEXT_WINDOW, Type::Int, "255"},
        {TEXT_SPEED, Type::Int, "128"},
        {AUTO_PLAY, Type::Bool, "0"},
    };
    return keys;
}

const SettingsKeys::Key* SettingsKeys::find(const std::string& name) {
    for (const auto& key : fixedKeys()) {
        if (name == key.name) return &key;
    }
    return nullptr;
}

std::string SettingsKeys::cacheStillUpdated(int stillId) {
    char key[64];
    std::snprintf(key, sizeof(key), "%s_%d", CACHE_STILL_UPDATED, stillId);
    return key;
}

// "cache_still_updated_-3" passes; "cache_still_updated_-" and "cache_still_updated_1a" do not.
// The size of the number is not checked.
bool SettingsKeys::isCacheStillUpdated(const std::string& name) {
    const std::string prefix = std::string(CACHE_STILL_UPDATED) + "_";
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return false;
    size_t i = prefix.size();
    if (name[i] == '-') ++i; // "%d" of a negative id
    if (i == name.size()) return false;
    for (; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
    }
    return true;
}
