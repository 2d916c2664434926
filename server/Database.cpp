/*
 * Wraps one SQLite connection: open prepares the file and its tables, and the queries below it run
 * short statements and copy the results into plain rows. Each query is bound left to right and
 * stepped through the local Statement class, which finalizes it when the call returns. No query
 * locks or opens a transaction by itself; the caller holds mutex() and brackets its writes with
 * begin and commit or rollback. The row lookups come back empty both when nothing matches and when
 * SQLite reports an error.
 */
#include "server/Database.h"

#include <sqlite3.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace server {

namespace {

// Runs at each open, hence IF NOT EXISTS throughout. That leaves an existing table as it is, so a
// new column needs its own ALTER step in open. foreign_keys holds per connection, which is why it
// is set here each time; it makes storing a session for an unknown user fail. Several users may
// have a NULL uid_hash at once, since UNIQUE does not treat NULLs as equal.
constexpr const char* kSchema = R"SQL(
PRAGMA foreign_keys = ON;
CREATE TABLE IF NOT EXISTS switches (name TEXT PRIMARY KEY, value INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS users (
  user_id INTEGER PRIMARY KEY AUTOINCREMENT,
  uid_hash TEXT UNIQUE,
  nickname TEXT NOT NULL DEFAULT '',
  agreement_version INTEGER NOT NULL DEFAULT 0,
  login_count INTEGER NOT NULL DEFAULT 0,
  continued_login INTEGER NOT NULL DEFAULT 0,
  last_login TEXT NOT NULL,
  last_news TEXT NOT NULL,
  code_generation INTEGER NOT NULL DEFAULT 0,
  device TEXT NOT NULL DEFAULT '',
  os TEXT NOT NULL DEFAULT '',
  created TEXT NOT NULL,
  updated TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS retired_uids (
  uid_hash TEXT PRIMARY KEY, user_id INTEGER NOT NULL, reason TEXT NOT NULL, created TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS sessions (
  user_id INTEGER PRIMARY KEY REFERENCES users(user_id), token_hash TEXT NOT NULL, expires INTEGER NOT NULL);
CREATE TABLE IF NOT EXISTS nicknames (
  user_id INTEGER NOT NULL, title_id INTEGER NOT NULL, nickname TEXT NOT NULL, PRIMARY KEY (user_id, title_id));
CREATE TABLE IF NOT EXISTS chapter_info (
  user_id INTEGER NOT NULL, chapter_id INTEGER NOT NULL, route INTEGER NOT NULL,
  status INTEGER NOT NULL, times INTEGER NOT NULL, created TEXT NOT NULL, updated TEXT NOT NULL,
  seq INTEGER NOT NULL DEFAULT 0,
  PRIMARY KEY (user_id, chapter_id, route));
CREATE TABLE IF NOT EXISTS still_info (
  user_id INTEGER NOT NULL, id INTEGER NOT NULL, status INTEGER NOT NULL,
  created TEXT NOT NULL, updated TEXT NOT NULL, PRIMARY KEY (user_id, id));
CREATE TABLE IF NOT EXISTS letter_info (
  user_id INTEGER NOT NULL, id INTEGER NOT NULL, status INTEGER NOT NULL,
  created TEXT NOT NULL, updated TEXT NOT NULL, PRIMARY KEY (user_id, id));
CREATE TABLE IF NOT EXISTS tutorial_info (
  user_id INTEGER NOT NULL, id INTEGER NOT NULL, status INTEGER NOT NULL,
  created TEXT NOT NULL, updated TEXT NOT NULL, PRIMARY KEY (user_id, id));
CREATE TABLE IF NOT EXISTS title_info (
  user_id INTEGER NOT NULL, title_id INTEGER NOT NULL, status INTEGER NOT NULL, points INTEGER NOT NULL,
  created TEXT NOT NULL, updated TEXT NOT NULL, PRIMARY KEY (user_id, title_id));
CREATE TABLE IF NOT EXISTS event_seen (
  user_id INTEGER NOT NULL, event_id INTEGER NOT NULL, PRIMARY KEY (user_id, event_id));
CREATE TABLE IF NOT EXISTS user_flags (
  user_id INTEGER PRIMARY KEY, sflags TEXT NOT NULL, created TEXT NOT NULL, updated TEXT NOT NULL);
CREATE TABLE IF NOT EXISTS take_over_codes (
  user_id INTEGER PRIMARY KEY, code_hash TEXT NOT NULL UNIQUE, created TEXT NOT NULL, updated TEXT NOT NULL);
)SQL";

// A prepared statement with positional binding; finalized on destruction.
class Statement {
public:
    // A failed prepare or a missing connection leaves stmt_ null. Binds then do nothing and step
    // and run return false, so callers need just one check at the end.
    Statement(sqlite3* db, const char* sql) {
        if (db && sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) stmt_ = nullptr;
    }
    ~Statement() { sqlite3_finalize(stmt_); }
    // A copy would finalize the same handle twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    // SQLite numbers parameters from 1, so the index goes up before use. Binds must come in the
    // order of the ? marks, and since the index is not reset, a Statement serves for one
    // execution.
    Statement& bind(int v) {
        if (stmt_) sqlite3_bind_int(stmt_, ++index_, v);
        return *this;
    }
    Statement& bind(long long v) {
        if (stmt_) sqlite3_bind_int64(stmt_, ++index_, v);
        return *this;
    }
    // The length is passed explicitly, so a zero byte inside the text does not cut it short.
    // SQLITE_TRANSIENT makes SQLite take its own copy, so the argument may be a temporary.
    Statement& bind(const std::string& v) {
        if (stmt_) sqlite3_bind_text(stmt_, ++index_, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Statement& bindNull() {
        if (stmt_) sqlite3_bind_null(stmt_, ++index_);
        return *this;
    }
    // True while a row is available.
    bool step() { return stmt_ && sqlite3_step(stmt_) == SQLITE_ROW; }
    // True when a statement that returns no rows ran to its end.
    bool run() { return stmt_ && sqlite3_step(stmt_) == SQLITE_DONE; }

    // The column readers count from 0 and are meaningful only after step returned true.
    int integer(int column) const { return sqlite3_column_int(stmt_, column); }
    long long integer64(int column) const { return sqlite3_column_int64(stmt_, column); }
    // NULL becomes an empty string, so a query that must tell the two apart has to filter in SQL,
    // as uidHashOfUser does. The text is fetched before its byte count because the fetch may
    // convert the value.
    std::string text(int column) const {
        const auto* p = sqlite3_column_text(stmt_, column);
        return p ? std::string(reinterpret_cast<const char*>(p),
                               static_cast<size_t>(sqlite3_column_bytes(stmt_, column)))
                 : std::string();
    }

private:
    sqlite3_stmt* stmt_ = nullptr;
    int index_ = 0;
};

// The order is tied to the column numbers in readUser, from user_id at 0 to code_generation at 9;
// change both together.
constexpr const char* kUserColumns = "user_id, nickname, agreement_version, login_count, continued_login, "
                                     "last_login, last_news, created, updated, "
                                     "code_generation";

UserRow readUser(const Statement& s) {
    UserRow u;
    u.userId = s.integer(0);
    u.nickname = s.text(1);
    u.agreementVersion = s.integer(2);
    u.loginCount = s.integer(3);
    u.continuedLogin = s.integer(4);
    u.lastLogin = s.text(5);
    u.lastNews = s.text(6);
    u.created = s.text(7);
    u.updated = s.text(8);
    u.codeGeneration = s.integer(9);
    return u;
}

// A table name cannot be a bound parameter, so it is pasted into the SQL. Coming from this fixed
// list, it never holds request text.
const char* statusTableName(Database::StatusTable table) {
    switch (table) {
    case Database::StatusTable::Still: return "still_info";
    case Database::StatusTable::Letter: return "letter_info";
    case Database::StatusTable::Tutorial: return "tutorial_info";
    }
    return "still_info";
}

} // namespace

// sqlite3_close refuses while statements are still open; here they are locals of the calls, so
// none is left by now.
Database::~Database() {
    if (db_) sqlite3_close(db_);
}

bool Database::open(const std::string& path, std::string& error) {
    if (sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        // Even a failed open usually yields a handle, which carries the error text and must be
        // closed. The message is therefore read first, and db_ goes back to null so that later
        // calls fail instead of using a closed handle.
        error = "cannot open database " + path + ": " + (db_ ? sqlite3_errmsg(db_) : "out of memory");
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    // When another connection holds the file, a call waits up to 5000 ms before it reports busy.
    sqlite3_busy_timeout(db_, 5000);
    // In WAL mode readers do not block the writer. FULL then syncs the log at each commit, so that
    // a committed change outlasts a power cut.
    exec("PRAGMA journal_mode = WAL;");
    exec("PRAGMA synchronous = FULL;");
    if (!exec(kSchema)) {
        error = std::string("cannot create the tables: ") + sqlite3_errmsg(db_);
        return false;
    }
    // Stores made before progress writes were ordered get the column, with
    // every old record counting as written before the new ones.
    bool hasSeq = false;
    {
        // The inner block finalizes this query before ALTER TABLE runs on the table it asks about.
        Statement columns(db_, "SELECT name FROM pragma_table_info('chapter_info')");
        while (columns.step())
            hasSeq |= columns.text(0) == "seq";
    }
    if (!hasSeq && !exec("ALTER TABLE chapter_info ADD COLUMN seq INTEGER NOT NULL DEFAULT 0;")) {
        error = std::string("cannot update the tables: ") + sqlite3_errmsg(db_);
        return false;
    }
    return true;
}

// For SQL without parameters; result rows, such as the one journal_mode gives, are thrown away.
bool Database::exec(const char* sql) {
    return db_ && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}
// IMMEDIATE takes the write lock at once. A competing writer is met here, before any work is done,
// and not at the first write halfway through a request.
bool Database::begin() {
    return exec("BEGIN IMMEDIATE;");
}
bool Database::commit() {
    return exec("COMMIT;");
}
// With no transaction open SQLite reports an error, which is ignored.
void Database::rollback() {
    exec("ROLLBACK;");
}

std::optional<int> Database::switchValue(const std::string& name) {
    Statement s(db_, "SELECT value FROM switches WHERE name = ?");
    s.bind(name);
    if (s.step()) return s.integer(0);
    return std::nullopt;
}

// An upsert: the first call for a name inserts, later ones overwrite, so a name has one row.
bool Database::setSwitch(const std::string& name, int value) {
    Statement s(db_, "INSERT INTO switches (name, value) VALUES (?, ?) "
                     "ON CONFLICT(name) DO UPDATE SET value = excluded.value");
    return s.bind(name).bind(value).run();
}

std::optional<UserRow> Database::userByUidHash(const std::string& uidHash) {
    std::string sql = std::string("SELECT ") + kUserColumns + " FROM users WHERE uid_hash = ?";
    Statement s(db_, sql.c_str());
    s.bind(uidHash);
    if (s.step()) return readUser(s);
    return std::nullopt;
}

std::optional<UserRow> Database::userById(int userId) {
    std::string sql = std::string("SELECT ") + kUserColumns + " FROM users WHERE user_id = ?";
    Statement s(db_, sql.c_str());
    s.bind(userId);
    if (s.step()) return readUser(s);
    return std::nullopt;
}

std::optional<std::string> Database::retiredReason(const std::string& uidHash) {
    Statement s(db_, "SELECT reason FROM retired_uids WHERE uid_hash = ?");
    s.bind(uidHash);
    if (s.step()) return s.text(0);
    return std::nullopt;
}

std::optional<int> Database::createUser(const std::string& uidHash, const std::string& nickname,
                                        int agreementVersion, const std::string& now) {
    // The old fixed login time matches neither today nor yesterday, so the first login counts as a
    // new day and starts the streak at 1.
    Statement s(db_,
                "INSERT INTO users (uid_hash, nickname, agreement_version, last_login, last_news, created, "
                "updated) VALUES (?, ?, ?, '2001-01-01 00:00:00', '2001-01-01 00:00:00', ?, ?)");
    if (!s.bind(uidHash).bind(nickname).bind(agreementVersion).bind(now).bind(now).run()) return std::nullopt;
    // user_id is the table's rowid, so this is the new id. SQLite keeps it per connection, and it
    // must be read before another insert replaces it.
    return static_cast<int>(sqlite3_last_insert_rowid(db_));
}

bool Database::bindUid(int userId, const std::string& uidHash, const std::string& now) {
    // uid_hash is unique, so the other holder must let go before the second update can set it; the
    // reverse order would break the constraint. Finding no other holder is no failure, since an
    // UPDATE that matches nothing still runs to its end.
    Statement clear(db_, "UPDATE users SET uid_hash = NULL, updated = ? WHERE uid_hash = ? AND user_id <> ?");
    if (!clear.bind(now).bind(uidHash).bind(userId).run()) return false;
    Statement set(db_, "UPDATE users SET uid_hash = ?, updated = ? WHERE user_id = ?");
    return set.bind(uidHash).bind(now).bind(userId).run();
}

bool Database::retireUid(const std::string& uidHash, int userId, const std::string& reason,
                         const std::string& now) {
    // A uid has one retirement record; retiring it again replaces account, reason and time.
    Statement s(db_,
                "INSERT INTO retired_uids (uid_hash, user_id, reason, created) VALUES (?, ?, ?, ?) "
                "ON CONFLICT(uid_hash) DO UPDATE SET user_id = excluded.user_id, reason = excluded.reason, "
                "created = excluded.created");
    return s.bind(uidHash).bind(userId).bind(reason).bind(now).run();
}

// Also true when there was no such record.
bool Database::forgetRetiredUid(const std::string& uidHash) {
    Statement s(db_, "DELETE FROM retired_uids WHERE uid_hash = ?");
    return s.bind(uidHash).run();
}

// The NULL test keeps an account without a device from coming back as an empty hash.
std::optional<std::string> Database::uidHashOfUser(int userId) {
    Statement s(db_, "SELECT uid_hash FROM users WHERE user_id = ? AND uid_hash IS NOT NULL");
    s.bind(userId);
    if (s.step()) return s.text(0);
    return std::nullopt;
}

// Writes back every field it covers, so a caller passes a UserRow from a lookup with its changes
// applied. uid_hash, device, os and created are not touched; bindUid and setDevice look after the
// first three. An unknown user id still returns true.
bool Database::updateUser(const UserRow& u) {
    Statement s(db_,
                "UPDATE users SET nickname = ?, agreement_version = ?, login_count = ?, continued_login = ?, "
                "last_login = ?, last_news = ?, updated = ?, code_generation = ? WHERE user_id = ?");
    return s.bind(u.nickname)
        .bind(u.agreementVersion)
        .bind(u.loginCount)
        .bind(u.continuedLogin)
        .bind(u.lastLogin)
        .bind(u.lastNews)
        .bind(u.updated)
        .bind(u.codeGeneration)
        .bind(u.userId)
        .run();
}

bool Database::setDevice(int userId, const std::string& device, const std::string& os) {
    Statement s(db_, "UPDATE users SET device = ?, os = ? WHERE user_id = ?");
    return s.bind(device).bind(os).bind(userId).run();
}

// One session per user: storing a new one replaces the token, and the earlier one stops being
// valid.
bool Database::setSession(int userId, const std::string& tokenHash, long long expires) {
    Statement s(db_,
                "INSERT INTO sessions (user_id, token_hash, expires) VALUES (?, ?, ?) ON CONFLICT(user_id) "
                "DO UPDATE SET token_hash = excluded.token_hash, expires = excluded.expires");
    return s.bind(userId).bind(tokenHash).bind(expires).run();
}

bool Database::sessionValid(int userId, const std::string& tokenHash, long long now) {
    Statement s(db_, "SELECT token_hash, expires FROM sessions WHERE user_id = ?");
    s.bind(userId);
    if (!s.step()) return false;
    std::string stored = s.text(0);
    // The second of expiry still counts: with expires 1000, now 1000 passes and 1001 does not.
    // Equal sizes also keep the loop below inside both strings.
    if (s.integer64(1) < now || stored.size() != tokenHash.size()) return false;
    // Same time whatever the first differing character.
    unsigned char diff = 0;
    // Differences are collected over the full length; a differing byte leaves a bit set in diff
    // that no later byte can clear.
    for (size_t i = 0; i < stored.size(); ++i)
        diff |= static_cast<unsigned char>(stored[i] ^ tokenHash[i]);
    return diff == 0;
}

bool Database::dropSession(int userId) {
    Statement s(db_, "DELETE FROM sessions WHERE user_id = ?");
    return s.bind(userId).run();
}

std::map<int, std::string> Database::nicknames(int userId) {
    std::map<int, std::string> out;
    Statement s(db_, "SELECT title_id, nickname FROM nicknames WHERE user_id = ?");
    s.bind(userId);
    while (s.step())
        out[s.integer(0)] = s.text(1);
    return out;
}

bool Database::setNickname(int userId, int titleId, const std::string& nickname) {
    Statement s(db_, "INSERT INTO nicknames (user_id, title_id, nickname) VALUES (?, ?, ?) "
                     "ON CONFLICT(user_id, title_id) DO UPDATE SET nickname = excluded.nickname");
    return s.bind(userId).bind(titleId).bind(nickname).run();
}

namespace {
// Column numbers follow the SELECT lists of chapterInfo and chapterInfos, which must stay alike.
ChapterInfoRow readChapterInfo(const Statement& s) {
    ChapterInfoRow r;
    r.userId = s.integer(0);
    r.chapterId = s.integer(1);
    r.route = s.integer(2);
    r.status = s.integer(3);
    r.times = s.integer(4);
    r.created = s.text(5);
    r.updated = s.text(6);
    r.sequence = s.integer64(7);
    return r;
}
} // namespace

std::optional<ChapterInfoRow> Database::chapterInfo(int userId, int chapterId, int route) {
    Statement s(db_,
                "SELECT user_id, chapter_id, route, status, times, created, updated, seq FROM chapter_info "
                "WHERE user_id = ? AND chapter_id = ? AND route = ?");
    s.bind(userId).bind(chapterId).bind(route);
    if (s.step()) return readChapterInfo(s);
    return std::nullopt;
}

std::vector<ChapterInfoRow> Database::chapterInfos(int userId) {
    std::vector<ChapterInfoRow> out;
    Statement s(db_,
                "SELECT user_id, chapter_id, route, status, times, created, updated, seq FROM chapter_info "
                "WHERE user_id = ? ORDER BY chapter_id, route");
    s.bind(userId);
    while (s.step())
        out.push_back(readChapterInfo(s));
    return out;
}

// The new seq is the user's highest plus one, also when an existing row is updated: with rows at 3
// and 7, rewriting the first moves it to 8. r.sequence is ignored and keeps its old value in the
// caller's copy. On an update the stored created time stays.
bool Database::putChapterInfo(const ChapterInfoRow& r) {
    // seq orders the writes of one user, finer than the one-second times.
    Statement s(db_,
                "INSERT INTO chapter_info (user_id, chapter_id, route, status, times, created, updated, seq) "
                "VALUES (?, ?, ?, ?, ?, ?, ?, (SELECT COALESCE(MAX(seq), 0) + 1 FROM chapter_info "
                "WHERE user_id = ?)) ON CONFLICT(user_id, chapter_id, route) DO UPDATE SET "
                "status = excluded.status, times = excluded.times, updated = excluded.updated, "
                "seq = excluded.seq");
    // The user id is bound twice: first as a column, last for the subquery that finds the highest
    // seq.
    return s.bind(r.userId)
        .bind(r.chapterId)
        .bind(r.route)
        .bind(r.status)
        .bind(r.times)
        .bind(r.created)
        .bind(r.updated)
        .bind(r.userId)
        .run();
}

std::optional<StatusRow> Database::statusRow(StatusTable table, int userId, int id) {
    std::string sql = std::string("SELECT user_id, id, status, created, updated FROM ") +
                      statusTableName(table) + " WHERE user_id = ? AND id = ?";
    Statement s(db_, sql.c_str());
    s.bind(userId).bind(id);
    if (s.step()) return StatusRow{s.integer(0), s.integer(1), s.integer(2), s.text(3), s.text(4)};
    return std::nullopt;
}

std::vector<StatusRow> Database::statusRows(StatusTable table, int userId) {
    std::string sql = std::string("SELECT user_id, id, status, created, updated FROM ") +
                      statusTableName(table) + " WHERE user_id = ? ORDER BY id";
    Statement s(db_, sql.c_str());
    s.bind(userId);
    std::vector<StatusRow> out;
    while (s.step())
        out.push_back(StatusRow{s.integer(0), s.integer(1), s.integer(2), s.text(3), s.text(4)});
    return out;
}

bool Database::putStatusRow(StatusTable table, const StatusRow& r) {
    // ON CONFLICT leaves out created, so the time a row first appeared outlives later changes of
    // status.
    std::string sql =
        std::string("INSERT INTO ") + statusTableName(table) +
        " (user_id, id, status, created, updated) VALUES (?, ?, ?, ?, ?) ON CONFLICT(user_id, id) "
        "DO UPDATE SET status = excluded.status, updated = excluded.updated";
    Statement s(db_, sql.c_str());
    return s.bind(r.userId).bind(r.id).bind(r.status).bind(r.created).bind(r.updated).run();
}

std::vector<TitleInfoRow> Database::titleInfos(int userId) {
    Statement s(
        db_, "SELECT user_id, title_id, status, points, created, updated FROM title_info WHERE user_id = ? "
             "ORDER BY title_id");
    s.bind(userId);
    std::vector<TitleInfoRow> out;
    while (s.step())
        out.push_back({s.integer(0), s.integer(1), s.integer(2), s.integer(3), s.text(4), s.text(5)});
    return out;
}

std::optional<TitleInfoRow> Database::titleInfo(int userId, int titleId) {
    Statement s(db_, "SELECT user_id, title_id, status, points, created, updated FROM title_info "
                     "WHERE user_id = ? AND title_id = ?");
    s.bind(userId).bind(titleId);
    if (s.step())
        return TitleInfoRow{s.integer(0), s.integer(1), s.integer(2), s.integer(3), s.text(4), s.text(5)};
    return std::nullopt;
}

bool Database::putTitleInfo(const TitleInfoRow& r) {
    Statement s(db_,
                "INSERT INTO title_info (user_id, title_id, status, points, created, updated) VALUES "
                "(?, ?, ?, ?, ?, ?) ON CONFLICT(user_id, title_id) DO UPDATE SET status = excluded.status, "
                "points = excluded.points, updated = excluded.updated");
    return s.bind(r.userId)
        .bind(r.titleId)
        .bind(r.status)
        .bind(r.points)
        .bind(r.created)
        .bind(r.updated)
        .run();
}

std::set<int> Database::seenEvents(int userId) {
    Statement s(db_, "SELECT event_id FROM event_seen WHERE user_id = ?");
    s.bind(userId);
    std::set<int> out;
    while (s.step())
        out.insert(s.integer(0));
    return out;
}

// INSERT OR IGNORE makes a second marking of the same event a success that changes nothing.
bool Database::markEventSeen(int userId, int eventId) {
    Statement s(db_, "INSERT OR IGNORE INTO event_seen (user_id, event_id) VALUES (?, ?)");
    return s.bind(userId).bind(eventId).run();
}

std::optional<FlagsRow> Database::flags(int userId) {
    Statement s(db_, "SELECT sflags, created, updated FROM user_flags WHERE user_id = ?");
    s.bind(userId);
    if (s.step()) return FlagsRow{s.text(0), s.text(1), s.text(2)};
    return std::nullopt;
}

bool Database::putFlags(int userId, const FlagsRow& r) {
    Statement s(db_,
                "INSERT INTO user_flags (user_id, sflags, created, updated) VALUES (?, ?, ?, ?) "
                "ON CONFLICT(user_id) DO UPDATE SET sflags = excluded.sflags, updated = excluded.updated");
    return s.bind(userId).bind(r.sflags).bind(r.created).bind(r.updated).run();
}

std::optional<CodeRow> Database::codeOfUser(int userId) {
    Statement s(db_, "SELECT user_id, code_hash, created, updated FROM take_over_codes WHERE user_id = ?");
    s.bind(userId);
    if (s.step()) return CodeRow{s.integer(0), s.text(1), s.text(2), s.text(3)};
    return std::nullopt;
}

std::optional<CodeRow> Database::codeByHash(const std::string& codeHash) {
    Statement s(db_, "SELECT user_id, code_hash, created, updated FROM take_over_codes WHERE code_hash = ?");
    s.bind(codeHash);
    if (s.step()) return CodeRow{s.integer(0), s.text(1), s.text(2), s.text(3)};
    return std::nullopt;
}

// Replaces the user's own code. A hash that belongs to another user breaks the UNIQUE rule on
// code_hash, which this ON CONFLICT does not cover, so the call then returns false.
bool Database::putCode(const CodeRow& r) {
    Statement s(
        db_, "INSERT INTO take_over_codes (user_id, code_hash, created, updated) VALUES (?, ?, ?, ?) "
             "ON CONFLICT(user_id) DO UPDATE SET code_hash = excluded.code_hash, updated = excluded.updated");
    return s.bind(r.userId).bind(r.codeHash).bind(r.created).bind(r.updated).run();
}

// Success says that the user has no code now, not that there was one.
bool Database::deleteCode(int userId) {
    Statement s(db_, "DELETE FROM take_over_codes WHERE user_id = ?");
    return s.bind(userId).run();
}

long long Database::countRows(const std::string& table) {
    // The name is pasted into the SQL, so it must match one of these exactly; anything else gives
    // -1, as does a failed query. A new table in kSchema needs an entry here and a larger array
    // size to be countable.
    static constexpr std::array<std::string_view, 13> kTables = {
        "switches",     "users",      "retired_uids",   "sessions",      "nicknames",
        "chapter_info", "still_info", "letter_info",    "tutorial_info", "title_info",
        "event_seen",   "user_flags", "take_over_codes"};
    if (std::find(kTables.begin(), kTables.end(), table) == kTables.end()) return -1;
    std::string sql = "SELECT COUNT(*) FROM " + table;
    Statement s(db_, sql.c_str());
    return s.step() ? s.integer64(0) : -1;
}

} // namespace server
