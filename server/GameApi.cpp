/*
 * Serves the game's JSON operations. handle answers maintenance, parses the envelope, finds the
 * operation in a table, compares versions and passes on to run. run holds the store's mutex, opens
 * one transaction, authenticates as the operation demands and calls the handler, which returns its
 * body as JSON text or throws Failure to undo its database writes. Handlers share the database,
 * the master data and an in-memory throttle for take-over codes. A device registers, gets a
 * session from the title list, logs in with it and goes on with the session that login returns.
 */
#include "server/GameApi.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace server {

using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

namespace {

// Upper bound for numbers taken from requests. It is the largest number of nine digits, which is
// also the longest id opUpdateEvent accepts.
constexpr int kMaxInt = 999999999;
constexpr size_t kMaxUidLength = 128;
// Applies to the normalized code; the text as typed may have four times as many bytes.
constexpr size_t kMaxCodeLength = 16;
constexpr size_t kMaxNicknameChars = 5;
constexpr size_t kMaxRegisterNicknameChars = 20;
constexpr size_t kMaxDeviceTextLength = 64;
constexpr size_t kMaxEventIds = 200;
constexpr int kFlagSlots = 100;
// The same text that createUser stores as the first login time. Here it dates the flags of a user
// who has no flags row.
constexpr const char* kDefaultTime = "2001-01-01 00:00:00";

// Chosen per operation in the table at the end. None skips the data version check, and None and
// Device skip authenticate, so a Device handler has to check the uid itself.
enum class Auth {
    None,        // no user (data version)
    Device,      // uid is a device id, no user needed yet (register, take-over)
    Uid,         // a registered uid, no session (agreement update)
    OptionalUid, // issues the session (title info list)
    Session,     // uid and its session id
};

// UTC in a fixed-width format, so that plain string comparison is also order in time and the first
// ten characters are the day. The news window and the login streak depend on both.
std::string timeText(std::time_t t) {
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buffer[32];
    std::strftime(buffer, sizeof buffer, "%Y-%m-%d %H:%M:%S", &tm);
    return buffer;
}

// Counts UTF-8 characters; false for a malformed sequence, a control
// character, or (when `bmpOnly`) a character outside the basic plane, which
// is where emoji live.
bool utf8Characters(const std::string& text, bool bmpOnly, size_t& count) {
    count = 0;
    size_t i = 0;
    while (i < text.size()) {
        auto c = static_cast<unsigned char>(text[i]);
        // The leading bits of the first byte give the length: 110 two, 1110 three, 11110 four.
        // Anything else, such as a stray continuation byte, gives 0 and is refused.
        size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        // The mask keeps the payload bits of the first byte: 0x1F, 0x0F or 0x07 for lengths 2 to
        // 4. For E3 80 80 it leaves 3, and two continuation bytes of zero bits shift that up to
        // U+3000.
        unsigned int cp = length == 1 ? c : c & (0x7F >> length);
        for (size_t k = 1; k < length; ++k) {
            auto cc = static_cast<unsigned char>(text[i + k]);
            if ((cc >> 6) != 2) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        static constexpr unsigned int kMinForLength[] = {0, 0, 0x80, 0x800, 0x10000};
        // Refuses characters written longer than needed, so that each has one spelling: C0 AF
        // decodes to 0x2F, which is below the two-byte minimum 0x80. Surrogates and values past
        // U+10FFFF are no characters either.
        if (cp < kMinForLength[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        if (cp < 0x20 || cp == 0x7F) return false;
        if (bmpOnly && cp > 0xFFFF) return false;
        // Counts code points, so a letter followed by a combining mark counts as two.
        ++count;
        i += length;
    }
    return true;
}

// An empty text counts as blank too.
bool isBlankOnly(const std::string& text) {
    // ASCII blanks and the ideographic space U+3000.
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\t') {
            ++i;
        } else if (text.compare(i, 3, "\xE3\x80\x80") == 0) {
            // The ideographic space takes three bytes in UTF-8.
            i += 3;
        } else {
            return false;
        }
    }
    return true;
}

// The ranges are spelled out so that the locale has no say. Empty is refused, and the length is in
// bytes, which equals characters for this set.
bool isDeviceId(const std::string& uid) {
    return !uid.empty() && uid.size() <= kMaxUidLength && std::all_of(uid.begin(), uid.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
               c == '_' || c == '.' || c == ':';
    });
}

// Always writes all 100 slots, so the text holds 99 commas whatever the values; parseFlags reads
// it back.
std::string flagsText(const std::array<int, kFlagSlots>& slots) {
    std::string out;
    for (int i = 0; i < kFlagSlots; ++i) {
        if (i) out += ',';
        out += std::to_string(slots[static_cast<size_t>(i)]);
    }
    return out;
}

// Slots start at zero, and missing, empty or non-numeric items stay or become zero: "3,,7" gives
// 3, 0, 7 and then zeros. Items past the last slot are ignored.
std::array<int, kFlagSlots> parseFlags(const std::string& text) {
    std::array<int, kFlagSlots> slots{};
    std::stringstream in(text);
    std::string item;
    size_t i = 0;
    while (i < slots.size() && std::getline(in, item, ','))
        slots[i++] = static_cast<int>(std::strtol(item.c_str(), nullptr, 10));
    return slots;
}

// The sequence number is left out; it serves for ordering inside the server.
void writeChapterInfo(Writer& w, const ChapterInfoRow& r) {
    w.StartObject();
    w.Key("user_id"), w.Int(r.userId);
    w.Key("chapter_id"), w.Int(r.chapterId);
    w.Key("route"), w.Int(r.route);
    w.Key("status"), w.Int(r.status);
    w.Key("times"), w.Int(r.times);
    w.Key("created"), w.String(r.created);
    w.Key("updated"), w.String(r.updated);
    w.EndObject();
}

// The stored id column is the same for each kind of row, but its name in the reply differs, so the
// caller passes it.
void writeStatusRow(Writer& w, const char* idKey, const StatusRow& r) {
    w.StartObject();
    w.Key("user_id"), w.Int(r.userId);
    w.Key(idKey), w.Int(r.id);
    w.Key("status"), w.Int(r.status);
    w.Key("created"), w.String(r.created);
    w.Key("updated"), w.String(r.updated);
    w.EndObject();
}

void writeTitleInfo(Writer& w, const TitleInfoRow& r) {
    w.StartObject();
    w.Key("user_id"), w.Int(r.userId);
    w.Key("title_id"), w.Int(r.titleId);
    w.Key("status"), w.Int(r.status);
    w.Key("points"), w.Int(r.points);
    w.Key("created"), w.String(r.created);
    w.Key("updated"), w.String(r.updated);
    w.EndObject();
}

// The text goes in without being checked, so it must be one complete JSON value; a broken one
// would spoil the entire reply.
void writeRaw(Writer& w, const std::string& json) {
    w.RawValue(json.c_str(), json.size(), rapidjson::kObjectType);
}

} // namespace

// Ends an operation with an error reply; the transaction is rolled back.
class GameApi::Failure {
public:
    Failure(int status, ApiError code, std::string text)
        : httpStatus(status), error(code), message(std::move(text)) {}
    // Handlers use 400 for malformed input, 500 for a failing store and 200 for refusals by the
    // game's rules, where the error code tells what happened. authenticate adds 403. errorReply
    // repeats the number inside the JSON.
    int httpStatus;
    ApiError error;
    std::string message;
};

namespace {
GameApi::Failure badRequest(const std::string& what) {
    return {400, ApiError::BadRequest, what};
}
} // namespace

// What one operation works on. The values returned by body and bodyObject point into doc, so they
// must not outlive the request.
struct GameApi::Request {
    rapidjson::Document doc;
    int appVersion = 0;
    std::string uid;
    int dataVersion = 0;
    std::string sessionId;
    std::string clientAddress;
    UserRow user;
    bool hasUser = false;
    std::string now;

    // Null when the request has no body; a JSON null gives a pointer to a null value instead.
    const rapidjson::Value* body() const {
        auto it = doc.FindMember("body");
        return it == doc.MemberEnd() ? nullptr : &it->value;
    }
    const rapidjson::Value& bodyObject() const {
        const auto* b = body();
        if (!b || !b->IsObject()) throw badRequest("\"body\" must be an object");
        return *b;
    }
    // Both bounds are included. IsInt refuses text, fractions and numbers that do not fit an int,
    // so no silent conversion happens.
    int bodyInt(int min, int max) const {
        const auto* b = body();
        if (!b || !b->IsInt()) throw badRequest("\"body\" must be an integer");
        int v = b->GetInt();
        if (v < min || v > max) throw badRequest("\"body\" is out of range");
        return v;
    }
    static int intMember(const rapidjson::Value& object, const char* key, int min, int max) {
        auto it = object.FindMember(key);
        if (it == object.MemberEnd() || !it->value.IsInt())
            throw badRequest(std::string("\"") + key + "\" must be an integer");
        int v = it->value.GetInt();
        if (v < min || v > max) throw badRequest(std::string("\"") + key + "\" is out of range");
        return v;
    }
    // maxBytes counts bytes, so callers with a character limit pass four times as much, the
    // longest UTF-8 form. The explicit length keeps zero bytes in the text, where later checks can
    // see them.
    static std::string stringMember(const rapidjson::Value& object, const char* key, size_t maxBytes) {
        auto it = object.FindMember(key);
        if (it == object.MemberEnd() || !it->value.IsString())
            throw badRequest(std::string("\"") + key + "\" must be a string");
        std::string v(it->value.GetString(), it->value.GetStringLength());
        if (v.size() > maxBytes) throw badRequest(std::string("\"") + key + "\" is too long");
        return v;
    }
};

// handler may be null, in which case run supplies the reply by itself, as it does for the data
// version.
struct GameApi::Operation {
    const char* category;
    const char* action;
    Auth auth;
    std::string (GameApi::*handler)(Request&);
};

// Collects the rows written while a chapter update runs, so that the reply can list just what
// changed.
struct GameApi::Changes {
    std::vector<ChapterInfoRow> chapters;
    std::vector<StatusRow> stills;
    std::vector<StatusRow> letters;
    bool flagsChanged = false;

    // A chapter and route appears once, with its latest state. This matters when finishing one
    // chapter opens the next and the same request then starts it: the second note replaces the
    // first.
    void noteChapter(const ChapterInfoRow& row) {
        auto it = std::find_if(chapters.begin(), chapters.end(), [&](const ChapterInfoRow& c) {
            return c.chapterId == row.chapterId && c.route == row.route;
        });
        if (it != chapters.end())
            *it = row;
        else
            chapters.push_back(row);
    }
};

std::string ApiReply::toJson() const {
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.StartObject();
    w.Key("service_version_check"), w.Int(versionCheck);
    w.Key("service_data_version_check"), w.Int(dataVersionCheck);
    w.Key("service_status_code"), w.Int(statusCode);
    w.Key("service_status_time"), w.String(statusTime);
    w.Key("error_code"), w.Int(static_cast<int>(error));
    // Optional keys are left out entirely, not sent as null or empty.
    if (!errorMessage.empty()) w.Key("error"), w.String(errorMessage);
    if (dataVersion) w.Key("data_version"), w.Int(*dataVersion);
    if (!bodyJson.empty()) {
        w.Key("body");
        w.RawValue(bodyJson.c_str(), bodyJson.size(), rapidjson::kObjectType);
    }
    w.EndObject();
    return buffer.GetString();
}

GameApi::GameApi(const MasterData& master, Database& db, Secrets& secrets, std::function<std::time_t()> clock,
                 long sessionLifetimeSeconds, CodeThrottleLimits codeLimits)
    : master_(master), db_(db), secrets_(secrets), clock_(std::move(clock)),
      sessionLifetime_(sessionLifetimeSeconds), codeThrottle_(codeLimits) {
    // The clock can be passed in, which makes dates and session expiry controllable; without one
    // the system time is used.
    if (!clock_) clock_ = [] { return std::time(nullptr); };
}

std::string GameApi::nowText() const {
    return timeText(clock_());
}

// Takes the store's mutex, which is not recursive, so neither this nor the switch functions built
// on it may be called from run or a handler. A switch that was never stored yields the fallback.
int GameApi::switchOr(const char* name, int fallback) {
    std::lock_guard lock(db_.mutex());
    return db_.switchValue(name).value_or(fallback);
}
int GameApi::minAppVersion() {
    // A stored switch wins over the master data.
    return switchOr("min_app_version", master_.minAppVersion());
}
int GameApi::currentDataVersion() {
    return switchOr("data_version", master_.dataVersion());
}
bool GameApi::maintenance() {
    return switchOr("maintenance", 0) != 0;
}
bool GameApi::unreachable() {
    return switchOr("unreachable", 0) != 0;
}
void GameApi::setMinAppVersion(int version) {
    std::lock_guard lock(db_.mutex());
    db_.setSwitch("min_app_version", version);
}
void GameApi::setDataVersion(int version) {
    std::lock_guard lock(db_.mutex());
    db_.setSwitch("data_version", version);
}
void GameApi::setMaintenance(bool on) {
    std::lock_guard lock(db_.mutex());
    db_.setSwitch("maintenance", on ? 1 : 0);
}
void GameApi::setUnreachable(bool on) {
    std::lock_guard lock(db_.mutex());
    db_.setSwitch("unreachable", on ? 1 : 0);
}

// Touches neither the store nor its mutex, so it can be used both before run and while run holds
// the lock.
ApiReply GameApi::errorReply(int httpStatus, ApiError error, const std::string& message) const {
    ApiReply reply;
    reply.httpStatus = httpStatus;
    reply.statusCode = httpStatus;
    reply.error = error;
    reply.errorMessage = message;
    reply.statusTime = nowText();
    return reply;
}

ApiReply GameApi::handle(const std::string& category, const std::string& action,
                         const std::string& requestText, const std::string& clientAddress) {
    // Checked before the request is parsed, so even a malformed one gets this answer. Only the
    // status inside the JSON is set to 503; httpStatus keeps its default.
    if (maintenance()) {
        ApiReply reply;
        reply.statusCode = 503;
        reply.errorMessage = "the server is under maintenance";
        reply.statusTime = nowText();
        return reply;
    }
    if (unreachable()) return errorReply(404, ApiError::UnknownOperation, "the game service is switched off");

    Request request;
    request.clientAddress = clientAddress;
    // Iterative, so the nesting depth of a request never depends on the thread's stack.
    request.doc.Parse<rapidjson::kParseIterativeFlag>(requestText.c_str(), requestText.size());
    if (request.doc.HasParseError() || !request.doc.IsObject())
        return errorReply(400, ApiError::BadRequest, "the request is not a JSON object");
    const auto& doc = request.doc;
    // Returns false for a missing key or a wrong type and then leaves the output as it was. Unlike
    // the Request helpers it does not throw, because run's catch is not in place yet.
    auto envelopeInt = [&](const char* key, int& out) {
        auto it = doc.FindMember(key);
        if (it == doc.MemberEnd() || !it->value.IsInt()) return false;
        out = it->value.GetInt();
        return true;
    };
    // The limit of 256 bytes applies to any envelope text; handlers narrow the uid further where
    // they store it.
    auto envelopeString = [&](const char* key, std::string& out) {
        auto it = doc.FindMember(key);
        if (it == doc.MemberEnd() || !it->value.IsString() || it->value.GetStringLength() > 256) return false;
        out.assign(it->value.GetString(), it->value.GetStringLength());
        return true;
    };
    // All four are required for every operation, even where one goes unused; a device without a
    // session sends an empty string.
    if (!envelopeInt("app_version", request.appVersion) || !envelopeString("uid", request.uid) ||
        !envelopeInt("data_version", request.dataVersion) || !envelopeString("session_id", request.sessionId))
        return errorReply(
            400, ApiError::BadRequest,
            "the envelope needs \"app_version\" (int), \"uid\" (string), \"data_version\" (int) and "
            "\"session_id\" (string)");

    const Operation* op = nullptr;
    // Both names must match exactly. The pointer stays valid because the table is static.
    for (const auto& candidate : operations()) {
        if (category == candidate.category && action == candidate.action) op = &candidate;
    }
    if (!op) return errorReply(404, ApiError::UnknownOperation, "unknown operation");

    ApiReply reply;
    reply.statusTime = nowText();
    // An outdated app gets a normal reply with the flag set and no body. With a minimum of 12,
    // version 11 is stopped and 12 passes.
    if (request.appVersion < minAppVersion()) {
        reply.versionCheck = 1;
        return reply;
    }
    // The operation that reports the data version is exempt, since a client with old data needs it
    // to learn the new number.
    bool isDataVersion = op->auth == Auth::None;
    if (!isDataVersion && request.dataVersion < currentDataVersion()) {
        reply.dataVersionCheck = 1;
        return reply;
    }
    return run(*op, request);
}

// Runs inside run's lock and transaction. It returns the user's row, or an empty one with the flag
// set to true when no account was found and the operation allows that. Every other outcome is a
// Failure.
UserRow GameApi::authenticate(const Operation& op, Request& r, bool& registeredOnly) {
    registeredOnly = false;
    // The store knows uids and session ids only as hashes, so both are hashed before comparing.
    std::string uidHash = Secrets::sha256Hex(r.uid);
    auto user = r.uid.empty() ? std::nullopt : db_.userByUidHash(uidHash);
    if (!user) {
        // Asked only after the lookup failed, so a device that has an account again is not held up
        // by an old retirement.
        if (!r.uid.empty() && db_.retiredReason(uidHash))
            throw Failure(200, ApiError::TakenOver, "the account was taken over by another device");
        if (op.auth == Auth::OptionalUid) {
            registeredOnly = true;
            return {};
        }
        throw Failure(403, ApiError::UnknownUser, "unknown user");
    }
    // Only Session operations check the session id. OptionalUid cannot, because it is the one that
    // hands out the first session.
    if (op.auth == Auth::Session &&
        !db_.sessionValid(user->userId, Secrets::sha256Hex(r.sessionId), static_cast<long long>(clock_())))
        throw Failure(403, ApiError::InvalidSession, "the session id does not belong to this user");
    return *user;
}

ApiReply GameApi::run(const Operation& op, Request& request) {
    ApiReply reply;
    // Held until the reply is built, so operations run one at a time and their reads and writes do
    // not mix.
    std::lock_guard lock(db_.mutex());
    // One time for the request, so rows the handlers stamp with it agree with the time in the
    // reply.
    request.now = nowText();
    reply.statusTime = request.now;
    if (!db_.begin()) return errorReply(500, ApiError::ServerFailure, "the store is not available");
    try {
        if (op.auth == Auth::Uid || op.auth == Auth::Session || op.auth == Auth::OptionalUid) {
            bool unregistered = false;
            request.user = authenticate(op, request, unregistered);
            request.hasUser = !unregistered;
        }
        if (op.handler) reply.bodyJson = (this->*op.handler)(request);
        // Reads the switch directly, because currentDataVersion would lock the mutex that is
        // already held here.
        if (op.auth == Auth::None)
            reply.dataVersion = db_.switchValue("data_version").value_or(master_.dataVersion());
        // An unregistered device gets both the title list as body and the error code that tells it
        // to register.
        if (op.auth == Auth::OptionalUid && !request.hasUser) reply.error = ApiError::UnknownUser;
        // A failed commit can leave the transaction open, and the next begin would then fail,
        // hence the rollback.
        if (!db_.commit()) {
            db_.rollback();
            return errorReply(500, ApiError::ServerFailure, "the store could not save the change");
        }
    } catch (const Failure& failure) {
        db_.rollback();
        ApiReply failed = errorReply(failure.httpStatus, failure.error, failure.message);
        // Title list and help stay readable for a device whose account moved on.
        if (failure.error == ApiError::TakenOver && op.auth == Auth::OptionalUid) {
            // Without a user the title list neither issues a session nor reads user rows. It then
            // needs only master data and can run after the rollback, outside a transaction.
            request.hasUser = false;
            failed.bodyJson = opTitleInfoList(request);
        }
        return failed;
    } catch (const std::exception&) {
        // Never leave the transaction open: every later request would fail.
        db_.rollback();
        return errorReply(500, ApiError::ServerFailure, "internal error; nothing was stored");
    }
    return reply;
}

// ---- user records --------------------------------------------------------

std::string GameApi::userInfoJson(const UserRow& user) {
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.StartObject();
    w.Key("user_id"), w.Int(user.userId);
    w.Key("nickname"), w.String(user.nickname);
    for (const auto& [titleId, nickname] : db_.nicknames(user.userId)) {
        // The nickname for title 3 goes out as "nickname3", next to the plain "nickname" given at
        // registration.
        std::string key = "nickname" + std::to_string(titleId);
        w.Key(key.c_str()), w.String(nickname);
    }
    w.Key("last_login"), w.String(user.lastLogin);
    w.Key("login_count"), w.Int(user.loginCount);
    w.Key("continued_login"), w.Int(user.continuedLogin);
    w.Key("last_news"), w.String(user.lastNews);
    w.Key("created"), w.String(user.created);
    w.Key("updated"), w.String(user.updated);
    w.EndObject();
    return buffer.GetString();
}

// A user without a flags row is shown 100 zeros; nothing is stored for that.
std::string GameApi::flagsJson(int userId) {
    auto row = db_.flags(userId).value_or(FlagsRow{flagsText({}), kDefaultTime, kDefaultTime});
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.StartObject();
    w.Key("user_id"), w.Int(userId);
    w.Key("sflags"), w.String(row.sflags);
    w.Key("created"), w.String(row.created);
    w.Key("updated"), w.String(row.updated);
    w.EndObject();
    return buffer.GetString();
}

// Only the hash is kept, so the token can be given out just this once. It replaces the user's
// earlier session, which is refused from then on.
std::string GameApi::issueSession(int userId) {
    std::string token = Secrets::randomHex(32);
    if (!db_.setSession(userId, Secrets::sha256Hex(token),
                        static_cast<long long>(clock_()) + sessionLifetime_))
        throw Failure(500, ApiError::ServerFailure, "the session could not be stored");
    return token;
}

// Can be repeated without harm: chapters and flags that already exist stay as they are.
// Registration does not report the opened chapters, so the notes are dropped.
void GameApi::openAtStart(int userId, const std::string& now) {
    Changes ignored;
    for (const auto& [id, chapter] : master_.chapters()) {
        for (int route : chapter.openAtStart)
            ensureChapterInfo(userId, id, route, ignored);
    }
    if (!db_.flags(userId) && !db_.putFlags(userId, {flagsText({}), now, now}))
        throw Failure(500, ApiError::ServerFailure, "the user could not be stored");
}

// Leaves an existing record alone, so unlocking a chapter again never resets its progress, and
// only a new record is noted for the reply.
void GameApi::ensureChapterInfo(int userId, int chapterId, int route, Changes& changes) {
    if (db_.chapterInfo(userId, chapterId, route)) return;
    // Status 0 and times 0 mean opened but never started; opTitleInfoList relies on that pair.
    ChapterInfoRow created{userId, chapterId, route, 0, 0, nowText(), nowText()};
    if (!db_.putChapterInfo(created))
        throw Failure(500, ApiError::ServerFailure, "progress could not be stored");
    changes.noteChapter(created);
}

// ---- operations ----------------------------------------------------------

std::string GameApi::opRegister(Request& r) {
    // Device operations skip authenticate, so this is where the uid is checked before its hash is
    // stored.
    if (!isDeviceId(r.uid)) throw badRequest("\"uid\" must be the device id (letters, digits, - _ . :)");
    const auto& body = r.bodyObject();
    // 80 bytes is only a coarse bound for 20 characters; the exact count follows below.
    std::string nickname = Request::stringMember(body, "nickname", 4 * kMaxRegisterNicknameChars);
    int agreement = Request::intMember(body, "agreement_version", 0, kMaxInt);
    size_t chars = 0;
    // An empty nickname passes here, unlike in opUpdateNickname.
    if (!utf8Characters(nickname, true, chars) || chars > kMaxRegisterNicknameChars)
        throw Failure(200, ApiError::InvalidNickname, "the nickname is not acceptable");

    std::string uidHash = Secrets::sha256Hex(r.uid);
    int userId = 0;
    int agreementVersion = agreement;
    if (auto existing = db_.userByUidHash(uidHash)) {
        // The same device registering again keeps its account.
        userId = existing->userId;
        // Only the agreement changes; the nickname sent along is not applied to an existing
        // account.
        existing->agreementVersion = agreement;
        existing->updated = r.now;
        db_.updateUser(*existing);
    } else {
        // The device gets a new account, so the note that its former one was taken over goes.
        db_.forgetRetiredUid(uidHash);
        auto created = db_.createUser(uidHash, nickname, agreement, r.now);
        if (!created) throw Failure(500, ApiError::ServerFailure, "the user could not be stored");
        userId = *created;
        openAtStart(userId, r.now);
    }
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.StartObject();
    w.Key("user_id"), w.Int(userId);
    w.Key("uid"), w.String(r.uid);
    w.Key("agreement_version"), w.Int(agreementVersion);
    w.EndObject();
    return buffer.GetString();
}

std::string GameApi::opLogin(Request& r) {
    std::string device, os;
    const auto& doc = r.doc;
    // device and os sit in the envelope, not in the body, and are optional. When left out, empty
    // text replaces what was stored before.
    if (doc.HasMember("device")) device = Request::stringMember(doc, "device", kMaxDeviceTextLength);
    if (doc.HasMember("os")) os = Request::stringMember(doc, "os", kMaxDeviceTextLength);
    db_.setDevice(r.user.userId, device, os);

    UserRow& user = r.user;
    std::string today = r.now.substr(0, 10);
    // Days are UTC and have no clock changes, so 24 hours back is always the previous date.
    std::time_t yesterdayTime = clock_() - 24 * 60 * 60;
    std::string yesterday = timeText(yesterdayTime).substr(0, 10);
    int firstToday = 0;
    // Only the first login of a day counts. A login at 23:59 and one at 00:01 are two days and
    // extend the streak; a whole day missed sets it back to 1. Both counters stop at 32767.
    if (user.lastLogin.substr(0, 10) != today) {
        firstToday = 1;
        user.loginCount = std::min(user.loginCount + 1, 32767);
        user.continuedLogin =
            user.lastLogin.substr(0, 10) == yesterday ? std::min(user.continuedLogin + 1, 32767) : 1;
    }
    // Set after the comparison above, which needs the previous login time.
    user.lastLogin = r.now;
    user.updated = r.now;
    if (!db_.updateUser(user)) throw Failure(500, ApiError::ServerFailure, "the login could not be stored");
    // Replaces the session this request came with, so the client must continue with the id in this
    // reply.
    std::string session = issueSession(user.userId);

    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.StartObject();
    w.Key("session_id"), w.String(session);
    w.Key("user_info"), writeRaw(w, userInfoJson(user));
    // 1 for the first login of the day, otherwise 0.
    w.Key("login"), w.Int(firstToday);
    w.EndObject();
    return buffer.GetString();
}

std::string GameApi::opGetCode(Request& r) {
    const UserRow& user = r.user;
    // The plain code is not stored; it is produced from the user id and code generation at each
    // call, and the store keeps its hash for opUseCode to find.
    std::string code = secrets_.takeOverCode(user.userId, user.codeGeneration);
    std::string codeHash = Secrets::sha256Hex(code);
    auto row = db_.codeOfUser(user.userId);
    // Writes only when there is no row or the hash differs, so asking again for the same code
    // leaves its times alone. A replaced code keeps the created time of the first.
    if (!row || row->codeHash != codeHash) {
        CodeRow fresh{user.userId, codeHash, row ? row->created : r.now, r.now};
        if (!db_.putCode(fresh)) throw Failure(500, ApiError::ServerFailure, "the code could not be stored");
        row = fresh;
    }
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.StartObject();
    w.Key("user_id"), w.Int(user.userId);
    w.Key("code"), w.String(code);
    w.Key("created"), w.String(row->created);
    w.Key("updated"), w.String(row->updated);
    w.EndObject();
    return buffer.GetString();
}

std::string GameApi::opUseCode(Request& r) {
    if (!isDeviceId(r.uid)) throw badRequest("\"uid\" must be the device id (letters, digits, - _ . :)");
    const auto* body = r.body();
    if (!body || !body->IsString()) throw badRequest("\"body\" must be the code as a string");
    std::string typed(body->GetString(), body->GetStringLength());
    // Refused before the throttle is asked, so malformed requests do not count as wrong codes.
    if (typed.size() > 4 * kMaxCodeLength) throw badRequest("the code is too long");

    // Guessing is slowed per device and per address; the log names the
    // address only, never a code or a uid.
    std::vector<std::string> throttleKeys{"device " + Secrets::sha256Hex(r.uid)};
    if (!r.clientAddress.empty()) throttleKeys.push_back("address " + r.clientAddress);
    const char* from = r.clientAddress.empty() ? "an unknown address" : r.clientAddress.c_str();
    // A steady clock, so changing the system time neither shortens nor prolongs a wait.
    auto now = CodeThrottle::Clock::now();
    bool firstRefusal = false;
    if (auto wait = codeThrottle_.waitFor(throttleKeys, now, &firstRefusal); wait.count() > 0) {
        // Rounded up to whole seconds: 29001 ms is reported as 30 s, so a client that waits as
        // told is not refused again.
        long long seconds = (wait.count() + 999) / 1000;
        if (firstRefusal)
            std::fprintf(
                stderr,
                "velmont-server: take-over code uses from %s refused for %lld s (too many wrong codes)\n",
                from, seconds);
        throw Failure(200, ApiError::CodeThrottled,
                      "too many wrong take-over codes; try again in " + std::to_string(seconds) + " s");
    }
    // Counts the failure and builds the error, which the caller throws. The count lives in memory,
    // so the rollback that follows does not undo it.
    auto wrongCode = [&](const char* message) {
        if (auto wait = codeThrottle_.failed(throttleKeys, now); wait.count() > 0)
            std::fprintf(stderr, "velmont-server: wrong take-over codes from %s; next try in %lld s\n", from,
                         static_cast<long long>((wait.count() + 999) / 1000));
        return Failure(200, ApiError::InvalidCode, message);
    };

    std::string code = Secrets::normalizeCode(typed);
    // The same message answers a malformed code, an unknown one and one whose owner is gone.
    if (code.empty() || code.size() > kMaxCodeLength) throw wrongCode("unknown take-over code");
    auto row = db_.codeByHash(Secrets::sha256Hex(code));
    if (!row) throw wrongCode("unknown take-over code");
    auto owner = db_.userById(row->userId);
    if (!owner) throw wrongCode("unknown take-over code");
    std::string newUidHash = Secrets::sha256Hex(r.uid);
    auto oldUidHash = db_.uidHashOfUser(owner->userId);
    // Counts as a failed use as well, although the code itself is right. Going on would retire the
    // uid that is to be bound.
    if (oldUidHash && *oldUidHash == newUidHash) throw wrongCode("this device already holds the account");

    // The account leaves its old device, which is told so from now on; an
    // account that this device held before is left without a device.
    if (oldUidHash && !db_.retireUid(*oldUidHash, owner->userId, "taken_over", r.now))
        throw Failure(500, ApiError::ServerFailure, "the take-over could not be stored");
    // Must come before bindUid: afterwards the lookup would find the account that just arrived,
    // and the device's previous account would keep its session.
    if (auto previous = db_.userByUidHash(newUidHash)) db_.dropSession(previous->userId);
    // The chain stops at the first failure, and the throw rolls back all earlier steps, so an
    // account is never left half moved. Deleting the code makes it good for one use, and dropping
    // the session ends play on the old device.
    if (!db_.bindUid(owner->userId, newUidHash, r.now) || !db_.forgetRetiredUid(newUidHash) ||
        !db_.deleteCode(owner->userId) || !db_.dropSession(owner->userId))
        throw Failure(500, ApiError::ServerFailure, "the take-over could not be stored");
    // The next opGetCode then asks for a code with a new number, not the one just used.
    owner->codeGeneration += 1;
    owner->updated = r.now;
    db_.updateUser(*owner);
    // The address keeps its count, so one right code does not wipe out wrong ones sent by other
    // devices behind the same address.
    codeThrottle_.succeeded(throttleKeys.front());

    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.StartObject();
    w.Key("user_id"), w.Int(owner->userId);
    w.Key("uid"), w.String(r.uid);
    w.Key("agreement_version"), w.Int(owner->agreementVersion);
    w.EndObject();
    return buffer.GetString();
}

std::string GameApi::opUpdateNickname(Request& r) {
    const auto& body = r.bodyObject();
    // A name over 5 characters but within 80 bytes gets the nickname error; a longer one is a bad
    // request.
    std::string nickname = Request::stringMember(body, "nickname", 4 * 20);
    int titleId = Request::intMember(body, "title_id", 1, kMaxInt);
    if (!master_.titles().count(titleId)) throw Failure(200, ApiError::NotFound, "unknown title");
    size_t chars = 0;
    // chars is complete only if utf8Characters succeeded, which is why that test comes first.
    if (!utf8Characters(nickname, true, chars) || chars == 0 || chars > kMaxNicknameChars ||
        isBlankOnly(nickname))
        throw Failure(200, ApiError::InvalidNickname,
                      "a nickname has 1 to 5 characters, not only blanks, no emoji");
    if (!db_.setNickname(r.user.userId, titleId, nickname))
        throw Failure(500, ApiError::ServerFailure, "the nickname could not be stored");
    r.user.updated = r.now;
    db_.updateUser(r.user);
    // Reads the nicknames back through the same connection, so the one just stored is already
    // included.
    return userInfoJson(r.user);
}

std::string GameApi::opUpdateTutorial(Request& r) {
    const auto& body = r.bodyObject();
    int tutorialId = Request::intMember(body, "tutorial_id", 1, kMaxInt);
    int status = Request::intMember(body, "status", 0, kMaxInt);
    // The first report for a tutorial creates its row; later ones keep the created time and
    // overwrite the status with whatever was sent.
    auto row = db_.statusRow(Database::StatusTable::Tutorial, r.user.userId, tutorialId)
                   .value_or(StatusRow{r.user.userId, tutorialId, 0, r.now, r.now});
    row.status = status;
    row.updated = r.now;
    if (!db_.putStatusRow(Database::StatusTable::Tutorial, row))
        throw Failure(500, ApiError::ServerFailure, "the tutorial could not be stored");
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.StartObject();
    w.Key("tutorial_info"), writeStatusRow(w, "tutorial_id", row);
    w.EndObject();
    return buffer.GetString();
}

std::string GameApi::opUpdateAgreement(Request& r) {
    const auto& body = r.bodyObject();
    int version = Request::intMember(body, "agreement_version", 0, kMaxInt);
    // Older versions are accepted, newer than the master data are not: with version 3 current, 3
    // passes and 4 is refused.
    if (version > master_.agreementVersion()) throw badRequest("no such agreement version");
    r.user.agreementVersion = version;
    r.user.updated = r.now;
    if (!db_.updateUser(r.user))
        throw Failure(500, ApiError::ServerFailure, "the agreement could not be stored");
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.StartObject();
    w.Key("agreement_version"), w.Int(version);
    w.EndObject();
    return buffer.GetString();
}

namespace {
// Viewing a collected still or letter marks it seen (status 2).
constexpr int kStatusNew = 1;
constexpr int kStatusSeen = 2;
} // namespace

// The letter must exist in the master data and belong to the user; the two cases get the same
// answer.
std::string GameApi::opLetter(Request& r) {
    int id = r.bodyInt(1, kMaxInt);
    auto it = master_.letters().find(id);
    auto owned = db_.statusRow(Database::StatusTable::Letter, r.user.userId, id);
    if (it == master_.letters().end() || !owned)
        throw Failure(200, ApiError::NotFound, "the user has no such letter");
    // Only a new letter changes, so updated keeps the time of the first viewing.
    if (owned->status == kStatusNew) {
        owned->status = kStatusSeen;
        owned->updated = r.now;
        db_.putStatusRow(Database::StatusTable::Letter, *owned);
    }
    return it->second.json;
}

// Works like opLetter, on the stills and their own table.
std::string GameApi::opStill(Request& r) {
    int id = r.bodyInt(1, kMaxInt);
    auto it = master_.stills().find(id);
    auto owned = db_.statusRow(Database::StatusTable::Still, r.user.userId, id);
    if (it == master_.stills().end() || !owned)
        throw Failure(200, ApiError::NotFound, "the user has no such still");
    if (owned->status == kStatusNew) {
        owned->status = kStatusSeen;
        owned->updated = r.now;
        db_.putStatusRow(Database::StatusTable::Still, *owned);
    }
    return it->second.json;
}

// Plain master data: the user's progress is not consulted and nothing is written.
std::string GameApi::opSummary(Request& r) {
    int id = r.bodyInt(1, kMaxInt);
    auto it = master_.summaries().find(id);
    if (it == master_.summaries().end()) throw Failure(200, ApiError::NotFound, "no such summary");
    return it->second.json;
}

// Closes one play of a chapter and hands out what it unlocks. route must be 0 or 1, since it
// indexes the arrays of the chapter. An unknown chapter or missing record makes it return without
// a change, so callers check both first.
void GameApi::finishChapter(int userId, int chapterId, int route, Changes& changes) {
    const MasterChapter* chapter = master_.chapter(chapterId);
    if (!chapter) return;
    auto record = db_.chapterInfo(userId, chapterId, route);
    if (!record) return;
    // opUpdateChapter raises times when a play starts, so the first finish sees 1 and a replay 2
    // or more.
    bool firstCompletion = record->times <= 1;
    // Status 0 means not being played; while a play lasts it holds the ticket.
    record->status = 0;
    record->updated = nowText();
    if (!db_.putChapterInfo(*record))
        throw Failure(500, ApiError::ServerFailure, "progress could not be stored");
    changes.noteChapter(*record);

    const auto r = static_cast<size_t>(route);
    // A next chapter of 0 means that nothing follows on this route.
    if (chapter->next[r] != 0) ensureChapterInfo(userId, chapter->next[r], chapter->nextRoute[r], changes);
    const ChapterUnlocks& unlocks = chapter->finish[r];
    for (const auto& [id, nextRoute] : unlocks.chapters)
        ensureChapterInfo(userId, id, nextRoute, changes);
    // Skips what the user already has. A replay thus does not turn a seen still back to new, and
    // the reply lists only fresh grants.
    auto grant = [&](Database::StatusTable table, int id, std::vector<StatusRow>& out) {
        if (db_.statusRow(table, userId, id)) return;
        StatusRow row{userId, id, kStatusNew, nowText(), nowText()};
        if (!db_.putStatusRow(table, row))
            throw Failure(500, ApiError::ServerFailure, "progress could not be stored");
        out.push_back(row);
    };
    for (int id : unlocks.stills)
        grant(Database::StatusTable::Still, id, changes.stills);
    for (int id : unlocks.letters)
        grant(Database::StatusTable::Letter, id, changes.letters);
    if (!unlocks.sflags.empty()) {
        auto flags = db_.flags(userId).value_or(FlagsRow{flagsText({}), nowText(), nowText()});
        auto slots = parseFlags(flags.sflags);
        // Values are set, not added, so finishing the chapter again gives the same flags. Slot
        // numbers come from the master data and must lie below kFlagSlots.
        for (const auto& [slot, value] : unlocks.sflags)
            slots[static_cast<size_t>(slot)] = value;
        flags.sflags = flagsText(slots);
        flags.updated = nowText();
        db_.putFlags(userId, flags);
        changes.flagsChanged = true;
    }
    // One point per chapter and route, at its first finish; the title's row is created if the user
    // has none yet.
    if (firstCompletion) {
        auto title = db_.titleInfo(userId, chapter->titleId)
                         .value_or(TitleInfoRow{userId, chapter->titleId, 1, 0, nowText(), nowText()});
        title.points = std::min(title.points + 1, 32767);
        title.updated = nowText();
        db_.putTitleInfo(title);
    }
}

std::string GameApi::opUpdateChapter(Request& r) {
    const auto& body = r.bodyObject();
    int chapterId = Request::intMember(body, "chapter_id", 1, kMaxInt);
    // Limited to 0 and 1 because route is used as an array index below.
    int route = Request::intMember(body, "route", 0, 1);
    int status = Request::intMember(body, "status", 0, kMaxInt);
    int times = Request::intMember(body, "times", 0, kMaxInt);
    int prevChapterId = Request::intMember(body, "prev_chapter_id", 0, kMaxInt);
    int prevRoute = Request::intMember(body, "prev_route", 0, 1);
    const int userId = r.user.userId;

    const MasterChapter* chapter = master_.chapter(chapterId);
    if (!chapter) throw Failure(200, ApiError::NotFound, "no such chapter");
    const auto& tickets = chapter->tickets[static_cast<size_t>(route)];
    // A status other than 0 starts or continues a play and must be one of the route's tickets; 0
    // finishes the play and needs none.
    if (status != 0 && std::find(tickets.begin(), tickets.end(), status) == tickets.end())
        throw Failure(200, ApiError::ProgressRefused, "the ticket is not on this route");

    Changes changes;
    if (prevChapterId != 0) {
        // Going on into a chapter that has no entrance of its own finishes
        // the one before it.
        const MasterChapter* prev = master_.chapter(prevChapterId);
        auto prevRecord = db_.chapterInfo(userId, prevChapterId, prevRoute);
        const auto pr = static_cast<size_t>(prevRoute);
        // The previous chapter must exist, be in play and lead to exactly this chapter and route,
        // and this one must have no entrance. prev is tested first because the later terms
        // dereference it.
        if (!prev || !prevRecord || prevRecord->status == 0 || prev->next[pr] != chapterId ||
            prev->nextRoute[pr] != route || !chapter->noEntrance)
            throw Failure(200, ApiError::ProgressRefused, "the previous chapter does not lead here");
        finishChapter(userId, prevChapterId, prevRoute, changes);
    }
    // Looked up after finishChapter, which may just have created this record; earlier it would be
    // missing and the request refused.
    auto record = db_.chapterInfo(userId, chapterId, route);
    if (!record) throw Failure(200, ApiError::ProgressRefused, "the chapter is not open for this user");
    if (status == 0) {
        // Without this check a repeated finish would run the unlocks again for a play that is
        // already over.
        if (record->status == 0)
            throw Failure(200, ApiError::ProgressRefused, "the chapter is not being played");
        finishChapter(userId, chapterId, route, changes);
    } else {
        record->status = status;
        // The number sent works only as a yes or no: with 2 stored, sending 50 gives 3. Zero
        // changes the status without counting a play.
        if (times > 0) record->times = std::min(record->times + 1, kMaxInt);
        record->updated = r.now;
        if (!db_.putChapterInfo(*record))
            throw Failure(500, ApiError::ServerFailure, "progress could not be stored");
        changes.noteChapter(*record);
    }

    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.StartObject();
    w.Key("user_info"), writeRaw(w, userInfoJson(r.user));
    w.Key("chapter_info_list");
    w.StartArray();
    for (const auto& row : changes.chapters)
        writeChapterInfo(w, row);
    w.EndArray();
    w.Key("still_info_list");
    w.StartArray();
    for (const auto& row : changes.stills)
        writeStatusRow(w, "still_id", row);
    w.EndArray();
    w.Key("letter_info_list");
    w.StartArray();
    for (const auto& row : changes.letters)
        writeStatusRow(w, "letter_id", row);
    w.EndArray();
    // The full set of flags goes out each time, changed or not.
    w.Key("user_flag_info"), writeRaw(w, flagsJson(userId));
    w.EndObject();
    return buffer.GetString();
}

std::string GameApi::opUpdateEvent(Request& r) {
    const auto& body = r.bodyObject();
    // 2000 bytes hold 200 ids of nine digits with their commas, which take 1999.
    std::string text = Request::stringMember(body, "event_ids", 10 * kMaxEventIds);
    std::vector<int> ids;
    if (!text.empty()) {
        std::stringstream in(text);
        std::string item;
        while (std::getline(in, item, ',')) {
            // Nine digits at most, so stoi cannot overflow an int. The empty test catches a
            // leading comma and "1,,2".
            if (item.empty() || item.size() > 9 || !std::all_of(item.begin(), item.end(), ::isdigit))
                throw badRequest("\"event_ids\" must be decimal ids joined with \",\"");
            ids.push_back(std::stoi(item));
        }
        // getline yields no empty item after a final comma, so "1,2," would otherwise pass as two
        // ids.
        if (text.back() == ',') throw badRequest("\"event_ids\" must be decimal ids joined with \",\"");
    }
    // Still needed after the byte limit, since one-digit ids would fit up to 1000 times.
    if (ids.size() > kMaxEventIds) throw badRequest("too many event ids");
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.StartObject();
    w.Key("event_info_list");
    w.StartArray();
    std::set<int> done;
    for (int id : ids) {
        // Unknown ids and repeats are skipped without an error, so the reply can be shorter than
        // the request.
        if (!master_.hasEvent(id) || !done.insert(id).second) continue;
        db_.markEventSeen(r.user.userId, id);
        w.StartObject();
        w.Key("event_id"), w.Int(id);
        w.Key("is_new"), w.Int(0);
        w.EndObject();
    }
    w.EndArray();
    w.EndObject();
    return buffer.GetString();
}

std::string GameApi::opNewsList(Request& r) {
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.StartObject();
    w.Key("news_list");
    w.StartArray();
    for (const auto& [id, news] : master_.news()) {
        (void)id;
        // The start is included and the end is not, so an item whose end equals the start of
        // another never overlaps it. The text comparison expects the format of timeText.
        if (news.enabled && news.startTime <= r.now && r.now < news.endTime) writeRaw(w, news.json);
    }
    w.EndArray();
    // Fetching the list counts as reading it. The time is set before user_info is written, so the
    // reply already shows it.
    r.user.lastNews = r.now;
    r.user.updated = r.now;
    db_.updateUser(r.user);
    w.Key("user_info"), writeRaw(w, userInfoJson(r.user));
    w.EndObject();
    return buffer.GetString();
}

std::string GameApi::opLoadData(Request& r) {
    int titleId = r.bodyInt(1, kMaxInt);
    if (!master_.titles().count(titleId)) throw Failure(200, ApiError::NotFound, "no such title");
    const int userId = r.user.userId;
    // The first load of a title creates its row with status 1 and no points; an existing one is
    // kept.
    if (!db_.titleInfo(userId, titleId)) db_.putTitleInfo({userId, titleId, 1, 0, r.now, r.now});

    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.StartObject();
    w.Key("chapter_list");
    w.StartArray();
    for (const auto& [id, c] : master_.chapters()) {
        (void)id;
        if (c.titleId == titleId) writeRaw(w, c.json);
    }
    w.EndArray();
    w.Key("character_list");
    w.StartArray();
    for (const auto& [id, c] : master_.characters()) {
        (void)id;
        if (c.titleId == titleId) writeRaw(w, c.json);
    }
    w.EndArray();
    w.Key("user_info"), writeRaw(w, userInfoJson(r.user));
    w.Key("chapter_info_list");
    w.StartArray();
    for (const auto& row : db_.chapterInfos(userId)) {
        const MasterChapter* c = master_.chapter(row.chapterId);
        // Records of other titles and of chapters that the master data no longer has are left out
        // but stay stored.
        if (c && c->titleId == titleId) writeChapterInfo(w, row);
    }
    w.EndArray();
    // Writes the array that belongs to the key written just before it, limited to rows whose
    // master record is of this title.
    auto ownedOfTitle = [&](Database::StatusTable table, const std::map<int, MasterRecord>& records,
                            const char* idKey) {
        w.StartArray();
        for (const auto& row : db_.statusRows(table, userId)) {
            auto it = records.find(row.id);
            if (it != records.end() && it->second.titleId == titleId) writeStatusRow(w, idKey, row);
        }
        w.EndArray();
    };
    w.Key("still_info_list"), ownedOfTitle(Database::StatusTable::Still, master_.stills(), "still_id");
    w.Key("letter_info_list"), ownedOfTitle(Database::StatusTable::Letter, master_.letters(), "letter_id");
    w.Key("event_info_list");
    w.StartArray();
    // Read once into a set, so the loop needs no query per event.
    auto seen = db_.seenEvents(userId);
    for (int eventId : master_.eventIdsOfTitle(titleId)) {
        w.StartObject();
        w.Key("event_id"), w.Int(eventId);
        // All events of the title are listed; those that opUpdateEvent has not marked yet are new.
        w.Key("is_new"), w.Int(seen.count(eventId) ? 0 : 1);
        w.EndObject();
    }
    w.EndArray();
    w.Key("user_flag_info"), writeRaw(w, flagsJson(userId));
    w.EndObject();
    return buffer.GetString();
}

std::string GameApi::opTitleInfoList(Request& r) {
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.StartObject();
    // Gives a registered device its session from the uid alone, which login then requires. Each
    // call replaces the earlier session; an unregistered device gets an empty string.
    w.Key("session_id"), w.String(r.hasUser ? issueSession(r.user.userId) : std::string());
    w.Key("title_list");
    w.StartArray();
    for (const auto& [id, title] : master_.titles()) {
        (void)id;
        writeRaw(w, title.json);
    }
    w.EndArray();
    w.Key("title_info_list");
    w.StartArray();
    // Without a user the list is still sent, only empty.
    if (r.hasUser) {
        for (const auto& row : db_.titleInfos(r.user.userId))
            writeTitleInfo(w, row);
    }
    w.EndArray();
    w.Key("help_list");
    w.StartArray();
    for (const auto& [id, help] : master_.help()) {
        (void)id;
        writeRaw(w, help.json);
    }
    w.EndArray();
    if (r.hasUser) {
        // The chapter played most recently; chapters only opened, never
        // started, do not count.
        std::optional<ChapterInfoRow> last;
        for (const auto& row : db_.chapterInfos(r.user.userId)) {
            // Chapters missing from the master data are skipped as well, because the chapter found
            // here is dereferenced below.
            if ((row.times == 0 && row.status == 0) || !master_.chapter(row.chapterId)) continue;
            // Compared by sequence because times are whole seconds and can tie: of two records
            // with sequence 4 and 9, the second wins.
            if (!last || row.sequence > last->sequence) last = row;
        }
        // A user who has not played yet gets neither key.
        if (last) {
            w.Key("last_chapter"), writeRaw(w, master_.chapter(last->chapterId)->json);
            w.Key("last_chapter_info"), writeChapterInfo(w, *last);
        }
    }
    w.EndObject();
    return buffer.GetString();
}

std::string GameApi::opHelpList(Request& r) {
    int titleId = r.bodyInt(0, kMaxInt);
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.StartArray();
    for (const auto& [id, help] : master_.help()) {
        (void)id;
        // Title 0 asks for everything. Another number gives the help of that title plus the
        // general entries, whose title is 0.
        if (titleId == 0 || help.titleId == titleId || help.titleId == 0) writeRaw(w, help.json);
    }
    w.EndArray();
    return buffer.GetString();
}

const std::array<GameApi::Operation, 17>& GameApi::operations() {
    using A = GameApi;
    // Built once, at the first call, which the language makes thread-safe. A new operation needs a
    // row here and a larger array size in the declaration, the definition and this line. The auth
    // value of the row decides what its handler may assume: r.user is filled for Session and Uid,
    // but for OptionalUid only when hasUser is true.
    static const std::array<GameApi::Operation, 17> table = {{
        {"user", "register", Auth::Device, &A::opRegister},
        {"user", "login", Auth::Session, &A::opLogin},
        {"user", "getCode", Auth::Session, &A::opGetCode},
        {"user", "useCode", Auth::Device, &A::opUseCode},
        {"user", "updateNickname", Auth::Session, &A::opUpdateNickname},
        {"user", "updateTutorial", Auth::Session, &A::opUpdateTutorial},
        {"user", "updateAgreement", Auth::Uid, &A::opUpdateAgreement},
        {"user", "letter", Auth::Session, &A::opLetter},
        {"user", "still", Auth::Session, &A::opStill},
        {"masterData", "summary", Auth::Session, &A::opSummary},
        {"masterData", "dataVersion", Auth::None, nullptr},
        {"user", "updateChapter", Auth::Session, &A::opUpdateChapter},
        {"user", "updateEvent", Auth::Session, &A::opUpdateEvent},
        {"user", "newsList", Auth::Session, &A::opNewsList},
        {"user", "loadData", Auth::Session, &A::opLoadData},
        {"user", "titleInfoList", Auth::OptionalUid, &A::opTitleInfoList},
        {"masterData", "helpList", Auth::Session, &A::opHelpList},
    }};
    return table;
}

} // namespace server
