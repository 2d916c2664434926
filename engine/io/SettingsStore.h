#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

struct sqlite3;

namespace engine {

// The local settings store: typed values with defaults in one SQLite table.
// Every write is its own committed transaction, so a process killed right
// after a write keeps it.
class SettingsStore {
public:
    // Opens (and creates) the store at `dbPath`. A store that cannot be
    // opened answers every read with its default and fails every write.
    explicit SettingsStore(const std::string& dbPath);
    ~SettingsStore();
    SettingsStore(const SettingsStore&) = delete;
    SettingsStore& operator=(const SettingsStore&) = delete;

    // The program's store, "settings.sqlite" in the writable directory.
    static SettingsStore& instance();
    // Points the program's store at another file (tests, tools, --data-dir).
    static void openInstance(const std::string& dbPath);
    // Makes `store`, opened elsewhere (on a start-up worker), the program's.
    static void installInstance(std::unique_ptr<SettingsStore> store);

    bool isOpen() const { return db_ != nullptr; }
    const std::string& path() const { return path_; }

    bool getBool(const std::string& key, bool defaultValue = false) const;
    int getInt(const std::string& key, int defaultValue = 0) const;
    std::string getString(const std::string& key, const std::string& defaultValue = {}) const;
    bool has(const std::string& key) const;

    bool setBool(const std::string& key, bool value);
    bool setInt(const std::string& key, int value);
    bool setString(const std::string& key, const std::string& value);
    bool remove(const std::string& key);

    // Every stored key with its raw text value, in key order.
    std::vector<std::pair<std::string, std::string>> all() const;

private:
    bool read(const std::string& key, std::string& out) const;
    bool write(const std::string& key, const std::string& value);

    sqlite3* db_ = nullptr;
    std::string path_;
};

} // namespace engine
