/*
 * Keeps settings as text in a two-column SQLite table and converts them to and from bool, int and
 * string. The typed getters and has go through read and the setters through write; each access
 * prepares, runs and finalizes its own statement. A failed open leaves db_ null, and then no
 * statement is prepared, so getters fall back to their defaults and writes return false. The
 * program-wide store sits in one replaceable slot, which instance fills on first use if it is
 * empty.
 */
#include "engine/io/SettingsStore.h"

#include "engine/io/FileUtils.h"

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <utility>

#include <sqlite3.h>

namespace engine {

namespace {
// Shared by instance, openInstance and installInstance. Replacing the store destroys the old one,
// so references obtained from instance() earlier must no longer be used. The swap takes no lock.
std::unique_ptr<SettingsStore>& instanceSlot() {
    static std::unique_ptr<SettingsStore> store;
    return store;
}

// Owns one prepared statement for the length of a scope. stmt stays null when the store is not
// open or the SQL cannot be prepared, so callers test it before binding; finalizing null does
// nothing.
struct Statement {
    sqlite3_stmt* stmt = nullptr;
    Statement(sqlite3* db, const char* sql) {
        if (db) sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
    }
    ~Statement() { sqlite3_finalize(stmt); }
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    // Binding changes the statement this wrapper owns through its handle.
    void bind(int index, const std::string& text) { // NOLINT(readability-make-member-function-const)
        // SQLITE_TRANSIENT makes SQLite copy the text, so the string need not outlive this call.
        // Indexes start at 1, matching ?1 and ?2 in the SQL.
        sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
    }
};
} // namespace

SettingsStore::SettingsStore(const std::string& dbPath) : path_(dbPath) {
    std::error_code ec;
    std::filesystem::path p(dbPath);
    if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path(), ec);
    // FULLMUTEX lets several threads use this one connection, with SQLite serializing their calls.
    if (sqlite3_open_v2(dbPath.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "settings: cannot open %s: %s\n", dbPath.c_str(),
                     db_ ? sqlite3_errmsg(db_) : "");
        // SQLite usually hands back a handle even when opening fails, and it has to be closed as
        // well. Closing null does nothing.
        sqlite3_close(db_);
        db_ = nullptr;
        return;
    }
    // Waits up to 2000 ms for a lock held by another connection before a call fails as busy.
    sqlite3_busy_timeout(db_, 2000);
    const char* setup =
        "PRAGMA synchronous=FULL;"
        "CREATE TABLE IF NOT EXISTS settings(key TEXT PRIMARY KEY NOT NULL, value TEXT NOT NULL);";
    // Opening does not read the file yet, so one that is not a database is first noticed here.
    if (sqlite3_exec(db_, setup, nullptr, nullptr, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "settings: cannot prepare %s: %s\n", dbPath.c_str(), sqlite3_errmsg(db_));
        sqlite3_close(db_);
        db_ = nullptr;
    }
}

SettingsStore::~SettingsStore() {
    sqlite3_close(db_);
}

SettingsStore& SettingsStore::instance() {
    auto& slot = instanceSlot();
    if (!slot)
        slot = std::make_unique<SettingsStore>(FileUtils::instance().writablePath() + "settings.sqlite");
    return *slot;
}

void SettingsStore::openInstance(const std::string& dbPath) {
    // The new store is opened before the old one is closed, so both are open for a moment.
    instanceSlot() = std::make_unique<SettingsStore>(dbPath);
}

void SettingsStore::installInstance(std::unique_ptr<SettingsStore> store) {
    // A null store empties the slot, and the next instance() opens the default file.
    instanceSlot() = std::move(store);
}

bool SettingsStore::read(const std::string& key, std::string& out) const {
    Statement q(db_, "SELECT value FROM settings WHERE key = ?1");
    if (!q.stmt) return false;
    q.bind(1, key);
    if (sqlite3_step(q.stmt) != SQLITE_ROW) return false;
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(q.stmt, 0));
    // The length is asked for after the text, so it counts the bytes of the UTF-8 form just
    // fetched.
    out.assign(text ? text : "", static_cast<size_t>(sqlite3_column_bytes(q.stmt, 0)));
    return true;
}

bool SettingsStore::write(const std::string& key, const std::string& value) {
    // An existing key gets its value replaced in the same statement, so no separate look-up is
    // needed.
    Statement q(db_, "INSERT INTO settings(key, value) VALUES(?1, ?2) "
                     "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
    if (!q.stmt) return false;
    q.bind(1, key);
    q.bind(2, value);
    // Outside an explicit transaction SQLite commits as the statement finishes, so SQLITE_DONE
    // means the value is stored.
    return sqlite3_step(q.stmt) == SQLITE_DONE;
}

bool SettingsStore::getBool(const std::string& key, bool defaultValue) const {
    std::string v;
    if (!read(key, v)) return defaultValue;
    if (v == "1" || v == "true") return true;
    if (v == "0" || v == "false") return false;
    // Any other text, such as "yes" or "2", counts as not set.
    return defaultValue;
}

int SettingsStore::getInt(const std::string& key, int defaultValue) const {
    std::string v;
    if (!read(key, v)) return defaultValue;
    int out = 0;
    auto [ptr, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
    // The whole text must be a number that fits an int: "12" gives 12, while "12x", " 12", an
    // empty value and "99999999999" give the default.
    if (ec != std::errc() || ptr != v.data() + v.size()) return defaultValue;
    return out;
}

std::string SettingsStore::getString(const std::string& key, const std::string& defaultValue) const {
    std::string v;
    return read(key, v) ? v : defaultValue;
}

bool SettingsStore::has(const std::string& key) const {
    std::string v;
    return read(key, v);
}

bool SettingsStore::setBool(const std::string& key, bool value) {
    return write(key, value ? "1" : "0");
}
bool SettingsStore::setInt(const std::string& key, int value) {
    return write(key, std::to_string(value));
}
bool SettingsStore::setString(const std::string& key, const std::string& value) {
    return write(key, value);
}

bool SettingsStore::remove(const std::string& key) {
    Statement q(db_, "DELETE FROM settings WHERE key = ?1");
    if (!q.stmt) return false;
    q.bind(1, key);
    // Deleting a key that is not there also ends in SQLITE_DONE and returns true.
    return sqlite3_step(q.stmt) == SQLITE_DONE;
}

std::vector<std::pair<std::string, std::string>> SettingsStore::all() const {
    std::vector<std::pair<std::string, std::string>> out;
    Statement q(db_, "SELECT key, value FROM settings ORDER BY key");
    if (!q.stmt) return out;
    while (sqlite3_step(q.stmt) == SQLITE_ROW) {
        const auto* k = reinterpret_cast<const char*>(sqlite3_column_text(q.stmt, 0));
        const auto* v = reinterpret_cast<const char*>(sqlite3_column_text(q.stmt, 1));
        out.emplace_back(k ? k : "", v ? v : "");
    }
    return out;
}

} // namespace engine
