/*
 * Turns each game server operation into one JSON request and routes its reply. An operation picks
 * its static slot and hands send() a small function that adds its own fields; send() fills the
 * envelope from the global state, resets the slot and gives the text to NetConnection. The reply
 * comes back through handleReply and handleReplyText into the same slot, and callNetAPICallback
 * then chooses between the operation's callback and raiseCondition. decodeReply runs the same
 * slots and reply steps on saved text. loadURL and loadContents use no slot and skip the status
 * decision.
 */
#include "src/net/NetAPI.h"

#include "src/data/GlobalData.h"
#include "src/data/Letter.h"
#include "src/data/Still.h"
#include "src/data/Summary.h"
#include "src/net/NetConnection.h"
#include "src/net/ReceiveDataBodyAllData.h"
#include "src/net/ReceiveDataBodyGetCode.h"
#include "src/net/ReceiveDataBodyGetHelpList.h"
#include "src/net/ReceiveDataBodyGetNewsList.h"
#include "src/net/ReceiveDataBodyGetTitleInfoList.h"
#include "src/net/ReceiveDataBodyLogin.h"
#include "src/net/ReceiveDataBodyRegister.h"
#include "src/net/ReceiveDataBodyUpdateAgreement.h"
#include "src/net/ReceiveDataBodyUpdateChapter.h"
#include "src/net/ReceiveDataBodyUpdateEvent.h"
#include "src/net/ReceiveDataBodyUpdateNickname.h"
#include "src/net/ReceiveDataBodyUpdateTutorial.h"
#include "src/net/ReceiveDataBodyUseCode.h"
#include "src/net/ReplyJsonWriter.h"
#include "src/platform/NativeBridge.h"
#include "src/platform/PlatformUtil.h"

#include <cstdlib>
#include <type_traits>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

namespace {

using Allocator = rapidjson::Document::AllocatorType;

// The data-version operation has no body record.
struct NoBody {
    // Lets the generic reply code compile for this operation too; a "body" in the reply is
    // dropped.
    void parseJson(const rapidjson::Value&) {}
};

// The state of one operation, from sending to reply. The slot functions below initialise it by
// position, so a change in the order of these fields has to be made there as well.
template <typename Body> struct NetOperation {
    const char* name;
    const char* category;
    const char* action;
    SendData sendData;
    ReceiveData receiveData;
    Body body;
    NetAPI::Callback callback;

    // Goes to receiveData.init() as an untyped pointer; null stands for an operation without a
    // body record.
    void* bodyPointer() { return std::is_same_v<Body, NoBody> ? nullptr : &body; }
};

// The requires test is made at compile time: a record without clearLists() compiles to nothing
// here and keeps what the previous reply put into it.
template <typename Body> void clearListsOf(Body& body) {
    if constexpr (requires { body.clearLists(); }) body.clearLists();
}

// One static slot per operation, made on first use and kept until exit.
NetOperation<ReceiveDataBodyRegister>& registOp() {
    // The first text is the name decodeReply() looks up, the next two address the server call.
    // They can differ: "regist" is sent as "user" and "register".
    static NetOperation<ReceiveDataBodyRegister> op{"regist", "user", "register", {}, {}, {}, {}};
    return op;
}
NetOperation<ReceiveDataBodyLogin>& loginOp() {
    static NetOperation<ReceiveDataBodyLogin> op{"login", "user", "login", {}, {}, {}, {}};
    return op;
}
NetOperation<ReceiveDataBodyGetCode>& getCodeOp() {
    static NetOperation<ReceiveDataBodyGetCode> op{"getCode", "user", "getCode", {}, {}, {}, {}};
    return op;
}
NetOperation<ReceiveDataBodyUseCode>& useCodeOp() {
    static NetOperation<ReceiveDataBodyUseCode> op{"useCode", "user", "useCode", {}, {}, {}, {}};
    return op;
}
NetOperation<ReceiveDataBodyUpdateNickname>& updateNicknameOp() {
    static NetOperation<ReceiveDataBodyUpdateNickname> op{
        "updateNickname", "user", "updateNickname", {}, {}, {}, {}};
    return op;
}
NetOperation<ReceiveDataBodyUpdateTutorial>& updateTutorialOp() {
    static NetOperation<ReceiveDataBodyUpdateTutorial> op{
        "updateTutorial", "user", "updateTutorial", {}, {}, {}, {}};
    return op;
}
NetOperation<ReceiveDataBodyUpdateAgreement>& updateAgreementOp() {
    static NetOperation<ReceiveDataBodyUpdateAgreement> op{
        "updateAgreement", "user", "updateAgreement", {}, {}, {}, {}};
    return op;
}
NetOperation<Letter>& getLetterOp() {
    static NetOperation<Letter> op{"getLetter", "user", "letter", {}, {}, {}, {}};
    return op;
}
NetOperation<Still>& getStillOp() {
    static NetOperation<Still> op{"getStill", "user", "still", {}, {}, {}, {}};
    return op;
}
NetOperation<Summary>& getSummaryOp() {
    static NetOperation<Summary> op{"getSummary", "masterData", "summary", {}, {}, {}, {}};
    return op;
}
NetOperation<NoBody>& getDataVersionOp() {
    // The version arrives in the envelope, so this slot needs no record of its own.
    static NetOperation<NoBody> op{"getDataVersion", "masterData", "dataVersion", {}, {}, {}, {}};
    return op;
}
NetOperation<ReceiveDataBodyUpdateChapter>& updateChapterOp() {
    static NetOperation<ReceiveDataBodyUpdateChapter> op{
        "updateChapter", "user", "updateChapter", {}, {}, {}, {}};
    return op;
}
NetOperation<ReceiveDataBodyUpdateEvent>& updateEventOp() {
    static NetOperation<ReceiveDataBodyUpdateEvent> op{"updateEvent", "user", "updateEvent", {}, {}, {}, {}};
    return op;
}
NetOperation<ReceiveDataBodyGetNewsList>& getNewsListOp() {
    static NetOperation<ReceiveDataBodyGetNewsList> op{"getNewsList", "user", "newsList", {}, {}, {}, {}};
    return op;
}
NetOperation<ReceiveDataBodyAllData>& getAllDataOp() {
    // Looked up as "getAllData" but sent as "loadData".
    static NetOperation<ReceiveDataBodyAllData> op{"getAllData", "user", "loadData", {}, {}, {}, {}};
    return op;
}
NetOperation<ReceiveDataBodyGetTitleInfoList>& getTitleInfoListOp() {
    static NetOperation<ReceiveDataBodyGetTitleInfoList> op{
        "getTitleInfoList", "user", "titleInfoList", {}, {}, {}, {}};
    return op;
}
NetOperation<ReceiveDataBodyGetHelpList>& getHelpListOp() {
    static NetOperation<ReceiveDataBodyGetHelpList> op{
        "getHelpList", "masterData", "helpList", {}, {}, {}, {}};
    return op;
}

// Being local to a function, the static is built on first use, even when that comes from another
// file's static initialisation. An empty callback means that raiseCondition() shows a message box
// instead.
NetAPI::ErrorCallback& errorCallback() {
    static NetAPI::ErrorCallback callback;
    return callback;
}
std::function<void()>& fallbackExit() {
    static std::function<void()> exit = [] { std::exit(EXIT_SUCCESS); };
    return exit;
}
// Shared by send() and loadURL(); each request overwrites the text of the one before.
std::string& lastRequest() {
    static std::string text;
    return text;
}

enum class Identity {
    User,      // uid and session id of the global state
    Device,    // the device id as uid, no session (registration, take-over)
    NoSession, // the user's uid, no session (agreement update)
};

// Gives compact JSON without added whitespace, members in the order they were added.
std::string serialize(const rapidjson::Document& doc) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    doc.Accept(writer);
    return std::string(buffer.GetString(), buffer.GetSize());
}

// Copies the characters into the document's allocator, so `s` may be a temporary. The value must
// not outlive the document that owns the allocator.
rapidjson::Value text(const std::string& s, Allocator& a) {
    return rapidjson::Value(s.c_str(), static_cast<rapidjson::SizeType>(s.size()), a);
}

// The steps every operation takes, in order: callback, envelope, document,
// text, reset of the reply, send. The callback is moved into the operation
// (the check misses a move into a member of a template parameter's type).
template <typename Body, typename AddFields>
void send(NetOperation<Body>& op,
          NetAPI::Callback callback, // NOLINT(performance-unnecessary-value-param)
          Identity identity, const std::string& deviceId, const AddFields& addFields) {
    // The slot has room for one callback: sending the same operation again replaces the one stored
    // before.
    op.callback = std::move(callback);
    GlobalData* global = GlobalData::getGlobalData();
    op.sendData.appVersion = NetAPI::kAppVersion;
    op.sendData.uid = identity == Identity::Device ? deviceId : global->uid;
    op.sendData.dataVersion = global->dataVersion;
    op.sendData.sessionId = identity == Identity::User ? global->sessionId : std::string();

    rapidjson::Document doc;
    doc.SetObject();
    NetAPI::setSendData(doc, doc.GetAllocator(), op.sendData);
    // Runs before send() returns, which is why the operations below may capture their parameters
    // by reference. The envelope is already in the document, so these fields follow it in the
    // text.
    addFields(doc, doc.GetAllocator());
    lastRequest() = serialize(doc);

    // Resets at sending, not on arrival, so the previous reply's lists are not mixed with the new
    // ones. It has to come before the request, whose reply handler writes to the same slot.
    op.receiveData.init(op.bodyPointer());
    clearListsOf(op.body);
    // Capturing the slot by reference holds because it is a static that outlives this call; a
    // local operation object would be gone when a later reply arrives.
    NetConnection::request(
        op.category, op.action, lastRequest(), [&op](const engine::HttpResponse& response) {
            NetAPI::handleReply(
                response, op.receiveData, [&op](const rapidjson::Value& body) { op.body.parseJson(body); },
                op.callback);
        });
}

// For operations whose request is the envelope alone.
void noFields(rapidjson::Document&, Allocator&) {}

// Sends a bare number, so 7 gives "body":7 and not an object. The number is captured by value
// because the parameter is gone by the time send() runs the returned function.
auto intBody(int value) {
    return [value](rapidjson::Document& doc, Allocator& a) { doc.AddMember("body", value, a); };
}

struct ConditionMessage {
    const char* title;
    const char* message;
};

// Cases 1 to 3 match the kCondition constants of the header; 4 and any unknown code share the
// no-connection text.
ConditionMessage fallbackMessage(int code) {
    switch (code) {
    case 1: return {"新しいバージョンでないと動作しません", "アプリを終了します"};
    case 2: return {"新しいデータでないと動作しません", "アプリを終了します"};
    case 3: return {"メンテナンス中です", "アプリを終了します"};
    default: return {"サーバーに接続できません", "アプリを終了します"};
    }
}

// The operations by their function names, for decoding saved replies.
struct OperationEntry {
    const char* name;
    std::function<const ReceiveData&()> envelope;
    std::function<void(bool, const std::string&, NetAPI::DecodedReply&)> decode;
    std::function<std::string()> bodyJson;
};

// The data-version reply has no body; its number stands in for one.
template <typename Body> std::string bodyJsonOf(NetOperation<Body>& op) {
    // With a data version of 12 this gives {"data_version":12}.
    if constexpr (std::is_same_v<Body, NoBody>) {
        return "{\"data_version\":" + std::to_string(op.receiveData.dataVersion) + "}";
    } else {
        return ReplyJsonWriter::toJson(op.body);
    }
}

// Hides the body type behind plain functions so that one table can hold every operation. The
// functions keep the slot's accessor and work on the live slot, so bodyJson() and receiveDataOf()
// show the latest reply, real or decoded.
template <typename Body> OperationEntry entryFor(NetOperation<Body>& (*get)()) {
    NetOperation<Body>& op = get();
    return {op.name, [get]() -> const ReceiveData& { return get().receiveData; },
            [get](bool received, const std::string& replyText, NetAPI::DecodedReply& out) {
                NetOperation<Body>& o = get();
                // The same reset that send() makes. Decoding replaces whatever the last real reply
                // left in this slot.
                o.receiveData.init(o.bodyPointer());
                clearListsOf(o.body);
                // While the text is decoded, a raised condition goes into `out` instead of to the
                // program's handler or a message box. The handler is put back before anything else
                // reads it.
                NetAPI::ErrorCallback saved = errorCallback();
                errorCallback() = [&out](int code) { out.condition = code; };
                NetAPI::handleReplyText(
                    received, replyText, o.receiveData,
                    [&o](const rapidjson::Value& body) { o.body.parseJson(body); },
                    [&out](ReceiveData*) { out.calledBack = true; });
                errorCallback() = saved;
                out.envelope = o.receiveData;
                out.bodyJson = bodyJsonOf(o);
            },
            [get] { return bodyJsonOf(get()); }};
}

const std::vector<OperationEntry>& operationTable() {
    // Built on first use. An operation has to be listed here for decodeReply(), bodyJson() and
    // receiveDataOf() to find it, and operationNames() returns the names in this order.
    static const std::vector<OperationEntry> table = {
        entryFor(&registOp),           entryFor(&loginOp),          entryFor(&getCodeOp),
        entryFor(&useCodeOp),          entryFor(&updateNicknameOp), entryFor(&updateTutorialOp),
        entryFor(&updateAgreementOp),  entryFor(&getLetterOp),      entryFor(&getStillOp),
        entryFor(&getSummaryOp),       entryFor(&getDataVersionOp), entryFor(&updateChapterOp),
        entryFor(&updateEventOp),      entryFor(&getNewsListOp),    entryFor(&getAllDataOp),
        entryFor(&getTitleInfoListOp), entryFor(&getHelpListOp),
    };
    return table;
}

} // namespace

// ---- envelope and status --------------------------------------------------

void NetAPI::setSendData(rapidjson::Value& document, Allocator& allocator, const SendData& data) {
    document.AddMember("app_version", data.appVersion, allocator);
    // The texts are copied, so `data` may change or go away before the document is serialized.
    document.AddMember("uid", text(data.uid, allocator), allocator);
    document.AddMember("data_version", data.dataVersion, allocator);
    document.AddMember("session_id", text(data.sessionId, allocator), allocator);
}

void NetAPI::callNetAPICallback(const Callback& callback, ReceiveData* data) {
    switch (data->statusCode) {
    case 200:
        // The app check comes first: if both checks are 1, condition 1 alone is raised. The body
        // has been decoded by now, so the record can hold new data even though the callback is not
        // called.
        if (data->versionCheck == 1)
            raiseCondition(kConditionAppTooOld);
        else if (data->dataVersionCheck == 1)
            raiseCondition(kConditionDataTooOld);
        else if (callback) {
            // Clears the noted condition before the callback runs. With an empty callback a good
            // reply ends without this note.
            NetConnection::noteReplyCondition(0);
            callback(data);
        }
        break;
    case 503: raiseCondition(kConditionMaintenance); break;
    // 404, and every status this client does not know: no screen may wait
    // for a callback that never comes.
    default: raiseCondition(kConditionNoConnection); break;
    }
}

void NetAPI::handleReply(const engine::HttpResponse& response, ReceiveData& data,
                         const std::function<void(const rapidjson::Value&)>& decodeBody,
                         const Callback& callback) {
    // Asks whether a reply was received, not whether it succeeded, so the envelope of an error
    // reply is still read and can decide the condition.
    handleReplyText(response.received(), response.body, data, decodeBody, callback);
}

void NetAPI::handleReplyText(bool received, const std::string& replyText, ReceiveData& data,
                             const std::function<void(const rapidjson::Value&)>& decodeBody,
                             const Callback& callback) {
    if (received) {
        rapidjson::Document doc;
        // Iterative: a reply nested a million deep must not exhaust the stack.
        doc.Parse<rapidjson::kParseIterativeFlag>(replyText.c_str(), replyText.size());
        // Broken JSON and a root that is not an object, such as [1], are handled like a missing
        // reply: neither envelope nor body is touched.
        if (!doc.HasParseError() && doc.IsObject()) {
            const rapidjson::Document& root = doc;
            data.readEnvelope(root);
            auto body = root.FindMember("body");
            // A reply without "body" leaves the record as the reset left it.
            if (body != root.MemberEnd() && decodeBody) decodeBody(body->value);
        }
    }
    // Runs on every path, also without a usable reply; the decision then rests on what the
    // caller's reset put into `data`.
    callNetAPICallback(callback, &data);
}

// An empty callback brings the message boxes of raiseCondition() back.
void NetAPI::setNetAPIErrorCallback(ErrorCallback callback) {
    errorCallback() = std::move(callback);
}
// Refers to the live callback, so a caller that wants to restore it later needs a copy.
const NetAPI::ErrorCallback& NetAPI::getNetAPIErrorCallback() {
    return errorCallback();
}
// `exit` must not be empty: it is called without a test when a message box closes.
void NetAPI::setFallbackExit(std::function<void()> exit) {
    fallbackExit() = std::move(exit);
}
const std::string& NetAPI::getLastRequestText() {
    return lastRequest();
}

void NetAPI::raiseCondition(int code) {
    // Noted before any handler runs, so a handler that asks the connection sees the current
    // condition.
    NetConnection::noteReplyCondition(code);
    if (errorCallback()) {
        // A copy: the handler may replace the callback while it runs.
        ErrorCallback callback = errorCallback();
        callback(code);
        return;
    }
    ConditionMessage m = fallbackMessage(code);
    // The exit function is looked up when the box closes, so one set while the box is open is the
    // one used.
    PlatformUtil::messageBox([](int) { fallbackExit()(); }, m.title, m.message, PlatformUtil::kButtonFirst);
}

// ---- operations -----------------------------------------------------------

void NetAPI::regist(Callback callback, const std::string& uuid, const std::string& nickname,
                    int agreementVersion) {
    send(registOp(), std::move(callback), Identity::Device, uuid,
         [&](rapidjson::Document& doc, Allocator& a) {
             rapidjson::Value body(rapidjson::kObjectType);
             body.AddMember("nickname", text(nickname, a), a);
             body.AddMember("agreement_version", agreementVersion, a);
             // AddMember moves `body` into the document and leaves it null, so its members have to
             // be added before this.
             doc.AddMember("body", body, a);
         });
}

void NetAPI::login(Callback callback) {
    send(loginOp(), std::move(callback), Identity::User, "", [](rapidjson::Document& doc, Allocator& a) {
        // Both fields sit beside the envelope's own, not under "body".
        doc.AddMember("device", text(platform::NativeBridge::getDeviceName(), a), a);
        doc.AddMember("os", text(platform::NativeBridge::getOSVersion(), a), a);
    });
}

void NetAPI::getCode(Callback callback) {
    send(getCodeOp(), std::move(callback), Identity::User, "", noFields);
}

void NetAPI::useCode(Callback callback, const std::string& uuid, const std::string& code) {
    // The device id takes the place of the uid, and the code itself is the body, as a plain text.
    send(useCodeOp(), std::move(callback), Identity::Device, uuid,
         [&](rapidjson::Document& doc, Allocator& a) { doc.AddMember("body", text(code, a), a); });
}

void NetAPI::updateNickname(Callback callback, const std::string& nickname, int titleId) {
    send(updateNicknameOp(), std::move(callback), Identity::User, "",
         [&](rapidjson::Document& doc, Allocator& a) {
             rapidjson::Value body(rapidjson::kObjectType);
             body.AddMember("nickname", text(nickname, a), a);
             body.AddMember("title_id", titleId, a);
             doc.AddMember("body", body, a);
         });
}

void NetAPI::updateTutorial(Callback callback, int tutorialId, int status) {
    send(updateTutorialOp(), std::move(callback), Identity::User, "",
         [&](rapidjson::Document& doc, Allocator& a) {
             rapidjson::Value body(rapidjson::kObjectType);
             body.AddMember("tutorial_id", tutorialId, a);
             body.AddMember("status", status, a);
             doc.AddMember("body", body, a);
         });
}

void NetAPI::updateAgreement(Callback callback, int agreementVersion) {
    // Sends the user's uid with an empty "session_id".
    send(updateAgreementOp(), std::move(callback), Identity::NoSession, "",
         [&](rapidjson::Document& doc, Allocator& a) {
             rapidjson::Value body(rapidjson::kObjectType);
             body.AddMember("agreement_version", agreementVersion, a);
             doc.AddMember("body", body, a);
         });
}

void NetAPI::getLetter(Callback callback, int letterId) {
    send(getLetterOp(), std::move(callback), Identity::User, "", intBody(letterId));
}

void NetAPI::getStill(Callback callback, int stillId) {
    send(getStillOp(), std::move(callback), Identity::User, "", intBody(stillId));
}

void NetAPI::getSummary(Callback callback, int summaryId) {
    send(getSummaryOp(), std::move(callback), Identity::User, "", intBody(summaryId));
}

void NetAPI::getDataVersion(Callback callback) {
    // Sends "body":0; the answer is read from the reply's envelope.
    send(getDataVersionOp(), std::move(callback), Identity::User, "", intBody(0));
}

void NetAPI::updateChapter(Callback callback, int chapterId, int route, int status, int times,
                           int prevChapterId, int prevRoute) {
    send(updateChapterOp(), std::move(callback), Identity::User, "",
         [&](rapidjson::Document& doc, Allocator& a) {
             rapidjson::Value body(rapidjson::kObjectType);
             body.AddMember("chapter_id", chapterId, a);
             body.AddMember("route", route, a);
             body.AddMember("status", status, a);
             body.AddMember("times", times, a);
             body.AddMember("prev_chapter_id", prevChapterId, a);
             body.AddMember("prev_route", prevRoute, a);
             doc.AddMember("body", body, a);
         });
}

void NetAPI::updateEvent(Callback callback, const std::string& eventIds) {
    send(updateEventOp(), std::move(callback), Identity::User, "",
         [&](rapidjson::Document& doc, Allocator& a) {
             rapidjson::Value body(rapidjson::kObjectType);
             body.AddMember("event_ids", text(eventIds, a), a);
             doc.AddMember("body", body, a);
         });
}

void NetAPI::getNewsList(Callback callback) {
    send(getNewsListOp(), std::move(callback), Identity::User, "", noFields);
}

void NetAPI::getAllData(Callback callback, int titleId) {
    send(getAllDataOp(), std::move(callback), Identity::User, "", intBody(titleId));
}

void NetAPI::getTitleInfoList(Callback callback) {
    send(getTitleInfoListOp(), std::move(callback), Identity::User, "", noFields);
}

void NetAPI::getHelpList(Callback callback, int value) {
    send(getHelpListOp(), std::move(callback), Identity::User, "", intBody(value));
}

void NetAPI::loadURL(TextCallback callback, const std::string& category, const std::string& action) {
    static TextCallback pending;
    // One callback is kept for all loadURL() calls, so a second call before the reply replaces the
    // first one's.
    pending = std::move(callback);
    GlobalData* global = GlobalData::getGlobalData();
    SendData envelope;
    envelope.appVersion = kAppVersion;
    envelope.uid = global->uid;
    envelope.dataVersion = global->dataVersion;
    envelope.sessionId = global->sessionId;
    rapidjson::Document doc;
    doc.SetObject();
    setSendData(doc, doc.GetAllocator(), envelope);
    lastRequest() = serialize(doc);
    NetConnection::request(category, action, lastRequest(), [](const engine::HttpResponse& response) {
        // A failed request and an empty reply both reach the callback as "". No condition is
        // raised here, so the caller has to deal with failure itself.
        std::string replyText = response.succeeded() ? response.body : std::string();
        if (pending) pending(replyText);
    });
}

void NetAPI::loadContents(ContentsCallback callback, const std::string& path) {
    static ContentsCallback pending;
    pending = std::move(callback);
    NetConnection::requestContents(path, [](const engine::HttpResponse& response) {
        if (!pending) return;
        if (!response.succeeded()) {
            // Null means failure; an empty file arrives as a pointer to an empty vector.
            pending(nullptr);
            return;
        }
        std::vector<char> bytes(response.body.begin(), response.body.end());
        // The vector is local to this handler, so the callback must copy the bytes it wants to
        // keep.
        pending(&bytes);
    });
}

// ---- decoding without a network --------------------------------------------

bool NetAPI::decodeReply(const std::string& operation, bool received, const std::string& replyText,
                         DecodedReply& out) {
    for (const auto& entry : operationTable()) {
        if (operation == entry.name) {
            // Clears results from an earlier use of `out`; for an unknown name `out` is left
            // untouched.
            out = DecodedReply{};
            entry.decode(received, replyText, out);
            return true;
        }
    }
    return false;
}

std::string NetAPI::bodyJson(const std::string& operation) {
    for (const auto& entry : operationTable()) {
        if (operation == entry.name) return entry.bodyJson();
    }
    // The JSON null, so the result is valid JSON for an unknown name too.
    return "null";
}

const ReceiveData* NetAPI::receiveDataOf(const std::string& operation) {
    for (const auto& entry : operationTable()) {
        // Points into the static slot, so it stays valid and shows later replies as well.
        if (operation == entry.name) return &entry.envelope();
    }
    return nullptr;
}

std::vector<std::string> NetAPI::operationNames() {
    std::vector<std::string> names;
    for (const auto& entry : operationTable())
        names.emplace_back(entry.name);
    return names;
}
