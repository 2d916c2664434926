#pragma once

#include "src/net/ReceiveData.h"
#include "src/net/SendData.h"

#include "engine/net/HttpResponse.h"

#include <functional>
#include <string>
#include <vector>

#include <rapidjson/document.h>

// The game server's operations, one static function each (docs/protocol.md).
// Each takes its completion callback first, sends the envelope and its own
// fields, and on the reply fills its body record, then lets the status
// decision call either the callback or the process-wide error callback.
class NetAPI {
public:
    static constexpr int kAppVersion = 1020;

    // Global conditions handed to the error callback.
    static constexpr int kConditionAppTooOld = 1;
    static constexpr int kConditionDataTooOld = 2;
    static constexpr int kConditionMaintenance = 3;
    static constexpr int kConditionNoConnection = 4;

    using Callback = std::function<void(ReceiveData*)>;
    using ErrorCallback = std::function<void(int code)>;
    using TextCallback = std::function<void(const std::string& text)>;
    using ContentsCallback = std::function<void(const std::vector<char>* bytes)>;

    static void regist(Callback callback, const std::string& uuid, const std::string& nickname,
                       int agreementVersion);
    static void login(Callback callback);
    static void getCode(Callback callback);
    static void useCode(Callback callback, const std::string& uuid, const std::string& code);
    static void updateNickname(Callback callback, const std::string& nickname, int titleId);
    static void updateTutorial(Callback callback, int tutorialId, int status);
    static void updateAgreement(Callback callback, int agreementVersion);
    static void getLetter(Callback callback, int letterId);
    static void getStill(Callback callback, int stillId);
    static void getSummary(Callback callback, int summaryId);
    static void getDataVersion(Callback callback);
    // `route` and `prevRoute` are 0-based route indices.
    static void updateChapter(Callback callback, int chapterId, int route, int status, int times,
                              int prevChapterId, int prevRoute);
    static void updateEvent(Callback callback, const std::string& eventIds);
    static void getNewsList(Callback callback);
    static void getAllData(Callback callback, int titleId);
    static void getTitleInfoList(Callback callback);
    static void getHelpList(Callback callback, int value);
    // Envelope-only POST; the callback gets the raw reply, "" on failure.
    static void loadURL(TextCallback callback, const std::string& category, const std::string& action);
    // GET from the content server; the callback gets the bytes, or null on failure.
    static void loadContents(ContentsCallback callback, const std::string& path);

    // Adds "app_version", "uid", "data_version", "session_id", in this order.
    static void setSendData(rapidjson::Value& document, rapidjson::Document::AllocatorType& allocator,
                            const SendData& data);
    // The status decision: 200 calls `callback` unless a version check is
    // set (conditions 1, then 2); 503 raises 3; any other status raises 4.
    static void callNetAPICallback(const Callback& callback, ReceiveData* data);
    // Reply steps for one operation: envelope, then `decodeBody` on "body",
    // then the status decision.
    static void handleReply(const engine::HttpResponse& response, ReceiveData& data,
                            const std::function<void(const rapidjson::Value&)>& decodeBody,
                            const Callback& callback);
    static void handleReplyText(bool received, const std::string& text, ReceiveData& data,
                                const std::function<void(const rapidjson::Value&)>& decodeBody,
                                const Callback& callback);

    static void setNetAPIErrorCallback(ErrorCallback callback);
    static const ErrorCallback& getNetAPIErrorCallback();
    // Calls the error callback with `code`, or without one shows the
    // condition's message box, which ends the app when closed.
    static void raiseCondition(int code);
    // What "ends the app" means for the fallback message boxes (the program
    // exits by default).
    static void setFallbackExit(std::function<void()> exit);

    // The JSON text of the request sent last, by any operation.
    static const std::string& getLastRequestText();

    // What one operation makes of a saved reply, without a network (the
    // decode tool, fuzzing). False for an unknown operation name.
    struct DecodedReply {
        bool calledBack = false;
        int condition = 0;
        ReceiveData envelope;
        std::string bodyJson; // the body record as JSON ({"data_version": N} for getDataVersion)
    };
    static bool decodeReply(const std::string& operation, bool received, const std::string& text,
                            DecodedReply& out);
    // The body record of `operation` as it stands, as JSON.
    static std::string bodyJson(const std::string& operation);
    // The reply envelope of `operation` as it stands; null for an unknown name.
    static const ReceiveData* receiveDataOf(const std::string& operation);
    static std::vector<std::string> operationNames();
};
