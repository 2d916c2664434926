#pragma once

#include "server/ApiError.h"
#include "server/CodeThrottle.h"
#include "server/Database.h"
#include "server/MasterData.h"
#include "server/Secrets.h"

#include <array>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

namespace server {

// One reply of the game API before it goes on the wire.
struct ApiReply {
    int httpStatus = 200;
    int statusCode = 200; // "service_status_code"
    int versionCheck = 0;
    int dataVersionCheck = 0;
    ApiError error = ApiError::None;
    std::string errorMessage; // "error", for people reading replies; never holds a secret
    std::optional<int> dataVersion;
    std::string bodyJson; // empty: no "body"
    std::string statusTime;

    std::string toJson() const;
};

// The operations of the game API and their rules (docs/server.md): it turns
// one request document into one reply, reading and writing the database.
class GameApi {
public:
    GameApi(const MasterData& master, Database& db, Secrets& secrets, std::function<std::time_t()> clock,
            long sessionLifetimeSeconds, CodeThrottleLimits codeLimits = {});

    // `clientAddress` (the peer's IP address, maybe empty) counts wrong
    // take-over codes per address besides per device.
    ApiReply handle(const std::string& category, const std::string& action, const std::string& requestText,
                    const std::string& clientAddress = "");
    // A reply for a request that never reached an operation (too large, ...).
    ApiReply errorReply(int httpStatus, ApiError error, const std::string& message) const;

    // Condition switches, kept in the database so that they survive a
    // restart and can be changed while the server runs.
    int minAppVersion();
    int currentDataVersion();
    bool maintenance();
    bool unreachable();
    void setMinAppVersion(int version);
    void setDataVersion(int version);
    void setMaintenance(bool on);
    void setUnreachable(bool on);

    std::string nowText() const;

    // Defined in GameApi.cpp.
    struct Request;
    struct Operation;
    class Failure;
    struct Changes;

private:
    static const std::array<Operation, 17>& operations();

    ApiReply run(const Operation& op, Request& request);
    UserRow authenticate(const Operation& op, Request& request, bool& registeredOnly);

    std::string opRegister(Request& r);
    std::string opLogin(Request& r);
    std::string opGetCode(Request& r);
    std::string opUseCode(Request& r);
    std::string opUpdateNickname(Request& r);
    std::string opUpdateTutorial(Request& r);
    std::string opUpdateAgreement(Request& r);
    std::string opLetter(Request& r);
    std::string opStill(Request& r);
    std::string opSummary(Request& r);
    std::string opUpdateChapter(Request& r);
    std::string opUpdateEvent(Request& r);
    std::string opNewsList(Request& r);
    std::string opLoadData(Request& r);
    std::string opTitleInfoList(Request& r);
    std::string opHelpList(Request& r);

    std::string userInfoJson(const UserRow& user);
    std::string flagsJson(int userId);
    void openAtStart(int userId, const std::string& now);
    void finishChapter(int userId, int chapterId, int route, Changes& changes);
    void ensureChapterInfo(int userId, int chapterId, int route, Changes& changes);
    std::string issueSession(int userId);
    int switchOr(const char* name, int fallback);

    const MasterData& master_;
    Database& db_;
    Secrets& secrets_;
    std::function<std::time_t()> clock_;
    long sessionLifetime_;
    CodeThrottle codeThrottle_;
};

} // namespace server
