#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct sqlite3;

namespace server {

struct UserRow {
    int userId = 0;
    std::string nickname;
    int agreementVersion = 0;
    int loginCount = 0;
    int continuedLogin = 0;
    std::string lastLogin, lastNews, created, updated;
    int codeGeneration = 0;
};

struct ChapterInfoRow {
    int userId = 0, chapterId = 0, route = 0, status = 0, times = 0;
    std::string created, updated;
    long long sequence = 0; // order of the user's progress writes
};

// Progress of one still, letter or tutorial.
struct StatusRow {
    int userId = 0, id = 0, status = 0;
    std::string created, updated;
};

struct TitleInfoRow {
    int userId = 0, titleId = 0, status = 0, points = 0;
    std::string created, updated;
};

struct FlagsRow {
    std::string sflags, created, updated;
};

struct CodeRow {
    int userId = 0;
    std::string codeHash, created, updated;
};

// The server's store: users, sessions and progress in SQLite. Every query is
// a prepared statement with bound values. One connection, used under
// `mutex()` by one request at a time; a request's writes go into one
// transaction so that a refused request stores nothing.
class Database {
public:
    enum class StatusTable { Still, Letter, Tutorial };

    Database() = default;
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    bool open(const std::string& path, std::string& error);
    std::mutex& mutex() { return mutex_; }

    bool begin();
    bool commit();
    void rollback();

    std::optional<int> switchValue(const std::string& name);
    bool setSwitch(const std::string& name, int value);

    std::optional<UserRow> userByUidHash(const std::string& uidHash);
    std::optional<UserRow> userById(int userId);
    // Why a uid no longer names an account ("taken_over"), if it does not.
    std::optional<std::string> retiredReason(const std::string& uidHash);
    std::optional<int> createUser(const std::string& uidHash, const std::string& nickname,
                                  int agreementVersion, const std::string& now);
    // Moves `uidHash` to `userId`; the account that held it before loses it.
    bool bindUid(int userId, const std::string& uidHash, const std::string& now);
    bool retireUid(const std::string& uidHash, int userId, const std::string& reason, const std::string& now);
    bool forgetRetiredUid(const std::string& uidHash);
    std::optional<std::string> uidHashOfUser(int userId);
    bool updateUser(const UserRow& user);
    bool setDevice(int userId, const std::string& device, const std::string& os);

    bool setSession(int userId, const std::string& tokenHash, long long expires);
    bool sessionValid(int userId, const std::string& tokenHash, long long now);
    bool dropSession(int userId);

    std::map<int, std::string> nicknames(int userId);
    bool setNickname(int userId, int titleId, const std::string& nickname);

    std::optional<ChapterInfoRow> chapterInfo(int userId, int chapterId, int route);
    std::vector<ChapterInfoRow> chapterInfos(int userId);
    bool putChapterInfo(const ChapterInfoRow& row);

    std::optional<StatusRow> statusRow(StatusTable table, int userId, int id);
    std::vector<StatusRow> statusRows(StatusTable table, int userId);
    bool putStatusRow(StatusTable table, const StatusRow& row);

    std::vector<TitleInfoRow> titleInfos(int userId);
    std::optional<TitleInfoRow> titleInfo(int userId, int titleId);
    bool putTitleInfo(const TitleInfoRow& row);

    std::set<int> seenEvents(int userId);
    bool markEventSeen(int userId, int eventId);

    std::optional<FlagsRow> flags(int userId);
    bool putFlags(int userId, const FlagsRow& row);

    std::optional<CodeRow> codeOfUser(int userId);
    std::optional<CodeRow> codeByHash(const std::string& codeHash);
    bool putCode(const CodeRow& row);
    bool deleteCode(int userId);

    // Counts for the operator's summary and the tests.
    long long countRows(const std::string& table);

private:
    bool exec(const char* sql);

    sqlite3* db_ = nullptr;
    std::mutex mutex_;
};

} // namespace server
