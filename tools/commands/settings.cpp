// velmont-tool settings: shows or changes the local settings store of an
// installation, with the types and defaults the app itself uses.
#include "tools/ToolCommand.h"

#include "engine/io/FileUtils.h"
#include "engine/io/SettingsStore.h"
#include "src/data/RecordJson.h"
#include "src/data/SettingsKeys.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;
using Type = SettingsKeys::Type;

constexpr const char* kUsage = "usage: velmont-tool settings [--data-dir DIR] list | get KEY | set KEY VALUE";
constexpr const char* kStoreFile = "settings.sqlite";

// Builds the key list for error messages. The keys made per still id have no fixed names, so one
// pattern at the end stands for them.
std::string knownKeys() {
    std::string out;
    for (const auto& k : SettingsKeys::fixedKeys())
        out += std::string(out.empty() ? "" : ", ") + k.name;
    return out + ", " + SettingsKeys::CACHE_STILL_UPDATED + "_<still id>";
}

// The type the app reads `key` with; empty for a key the app does not use.
std::optional<Type> typeOf(const std::string& key) {
    // Fixed keys are looked up first, then the family of keys that carry a still id, whose values
    // are times.
    if (const auto* k = SettingsKeys::find(key)) return k->type;
    if (SettingsKeys::isCacheStillUpdated(key)) return Type::Time;
    return std::nullopt;
}

// Only meaningful for a key that typeOf knows: whatever is not a fixed key gets the default of the
// still times.
std::string defaultOf(const std::string& key) {
    if (const auto* k = SettingsKeys::find(key)) {
        // Boolean defaults are kept as text, with "1" for true. They are turned into words here so
        // that a default looks the same as a stored value.
        return k->type == Type::Bool ? (std::strcmp(k->defaultText, "1") == 0 ? "true" : "false")
                                     : k->defaultText;
    }
    return SettingsKeys::CACHE_STILL_UPDATED_DEFAULT;
}

// The whole text must be a number that fits an int. "12x" fails because reading stops at the x,
// and "+5" fails because from_chars takes no plus sign. After a false result out may already have
// been changed, so callers must not rely on it.
bool parseInt(const std::string& text, int& out) {
    auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && ptr == text.data() + text.size() && !text.empty();
}

// The value as the app reads it: a stored text the app cannot read as its
// type falls back to the default, exactly as in the game.
std::string shownValue(const engine::SettingsStore* store, const std::string& key) {
    auto type = typeOf(key);
    // No store and no entry are treated alike: a known key shows its default, an unknown one an
    // empty text.
    if (!store || !store->has(key)) return type ? defaultOf(key) : std::string();
    // Null for a still key or an unknown one. Those go to the Time and String cases, which do not
    // touch it; Bool and Int come from fixed keys only.
    const auto* fixed = SettingsKeys::find(key);
    switch (type.value_or(Type::String)) {
    case Type::Bool: return store->getBool(key, std::strcmp(fixed->defaultText, "1") == 0) ? "true" : "false";
    case Type::Int: {
        int fallback = 0;
        parseInt(fixed->defaultText, fallback);
        return std::to_string(store->getInt(key, fallback));
    }
    case Type::String:
    case Type::Time: return store->getString(key);
    }
    return {};
}

// Accepts these four spellings in lower case and leaves out alone when it returns false.
bool parseBool(const std::string& text, bool& out) {
    if (text == "true" || text == "1") return (out = true), true;
    if (text == "false" || text == "0") return (out = false), true;
    return false;
}

bool isTimeText(const std::string& text) {
    struct tm t {};
    const char* end = strptime(text.c_str(), RecordJson::kTimeFormat, &t);
    // strptime also takes fields without leading zeros, such as a month "1" for "01". The length
    // of 19 insists on the full width, and the end test refuses trailing text.
    return end && *end == '\0' && text.size() == 19;
}

// Prints every fixed key, set or not, then whatever else the store holds. Without a store the
// first part is the whole output, all defaults.
int list(const engine::SettingsStore* store) {
    for (const auto& k : SettingsKeys::fixedKeys())
        std::printf("%s=%s\n", k.name, shownValue(store, k.name).c_str());
    if (!store) return 0;
    for (const auto& [key, value] : store->all()) {
        if (SettingsKeys::find(key)) continue;
        // A key the app does not use has no type to read it by, so its stored text is shown as it
        // is.
        std::printf("%s=%s\n", key.c_str(), typeOf(key) ? shownValue(store, key).c_str() : value.c_str());
    }
    return 0;
}

int get(const engine::SettingsStore* store, const std::string& key) {
    // An unknown key is an error only if it is not stored either. Past this check a key without a
    // type implies an open store, which the print below depends on.
    if (!typeOf(key) && !(store && store->has(key))) {
        std::fprintf(stderr, "settings: no key '%s'; keys: %s\n", key.c_str(), knownKeys().c_str());
        return 1;
    }
    std::printf("%s\n", typeOf(key) ? shownValue(store, key).c_str() : store->getString(key).c_str());
    return 0;
}

// Stricter than get: the key must have a type, even if the store already holds it. A bad key or
// value returns 2 before anything is written, a failed write returns 1.
int set(engine::SettingsStore& store, const std::string& key, const std::string& value) {
    auto type = typeOf(key);
    if (!type) {
        std::fprintf(stderr, "settings: '%s' is not a key the app uses; keys: %s\n", key.c_str(),
                     knownKeys().c_str());
        return 2;
    }
    bool written = false;
    switch (*type) {
    case Type::Bool: {
        bool b = false;
        if (!parseBool(value, b)) {
            std::fprintf(stderr, "settings: %s takes true or false, not '%s'\n", key.c_str(), value.c_str());
            return 2;
        }
        written = store.setBool(key, b);
        break;
    }
    case Type::Int: {
        int i = 0;
        if (!parseInt(value, i)) {
            std::fprintf(stderr, "settings: %s takes a whole number, not '%s'\n", key.c_str(), value.c_str());
            return 2;
        }
        written = store.setInt(key, i);
        break;
    }
    case Type::Time:
        if (!isTimeText(value)) {
            std::fprintf(stderr, "settings: %s takes a time \"YYYY-MM-DD hh:mm:ss\", not '%s'\n", key.c_str(),
                         value.c_str());
            return 2;
        }
        written = store.setString(key, value);
        break;
    case Type::String: written = store.setString(key, value); break;
    }
    if (!written) {
        std::fprintf(stderr, "settings: cannot write %s in %s\n", key.c_str(), store.path().c_str());
        return 1;
    }
    // Reads the value back instead of echoing the argument, so "set KEY 1" on a boolean answers
    // "KEY=true".
    std::printf("%s=%s\n", key.c_str(), shownValue(&store, key).c_str());
    return 0;
}

int runSettings(const Args& argsIn) {
    Args args = argsIn;
    std::string dataDir;
    // The option counts only in first place. Removing it with its value leaves the action at
    // args[0] in both cases.
    if (args.size() >= 2 && args[0] == "--data-dir") {
        dataDir = args[1];
        args.erase(args.begin(), args.begin() + 2);
    } else {
        dataDir = engine::FileUtils::instance().writablePath();
    }
    if (args.empty()) {
        std::fprintf(stderr, "%s\n", kUsage);
        return 2;
    }
    const std::string& action = args[0];
    // Demands the exact number of words, so args[1] and args[2] can be used below without further
    // checks.
    const bool valid = (action == "list" && args.size() == 1) || (action == "get" && args.size() == 2) ||
                       (action == "set" && args.size() == 3);
    if (!valid) {
        std::fprintf(stderr, "%s\n", kUsage);
        return 2;
    }
    std::error_code ec;
    if (!std::filesystem::is_directory(dataDir, ec)) {
        std::fprintf(stderr, "settings: %s is not a directory\n", dataDir.c_str());
        return 1;
    }
    const std::string path = (std::filesystem::path(dataDir) / kStoreFile).string();
    // Reading never creates a store: an installation without one shows defaults.
    std::unique_ptr<engine::SettingsStore> store;
    // The action set opens the store even when the file is absent, so the pointer is never null
    // where it is dereferenced at the end. list and get accept null.
    if (action == "set" || std::filesystem::exists(path, ec)) {
        store = std::make_unique<engine::SettingsStore>(path);
        if (!store->isOpen()) {
            std::fprintf(stderr, "settings: cannot open %s\n", path.c_str());
            return 1;
        }
    }
    if (action == "list") return list(store.get());
    if (action == "get") return get(store.get(), args[1]);
    return set(*store, args[1], args[2]);
}

} // namespace

VELMONT_TOOL_COMMAND("settings",
                     "settings [--data-dir DIR] list|get KEY|set KEY VALUE   the local settings store",
                     runSettings);
