// velmont-tool call: sends one game server operation exactly as the app does.
#include "tools/ToolCommand.h"

#include "engine/core/TaskQueue.h"
#include "engine/net/HttpClient.h"
#include "src/data/GlobalData.h"
#include "src/net/Config.h"
#include "src/net/NetAPI.h"
#include "src/net/ReplyReport.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using Args = std::vector<std::string>;
using Sender = std::function<void(NetAPI::Callback, const Args&)>;

// runCall compares the number of arguments with argCount before it calls send, so the lambdas
// index their arguments without checking. A changed lambda needs argCount and argNames changed
// with it.
struct Operation {
    size_t argCount;
    const char* argNames;
    Sender send;
};

// Reads the leading number and ignores the rest: "12x" gives 12 and "abc" gives 0.
int num(const std::string& text) {
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

// Built on the first call and shared afterwards. The key is the name typed on the command line,
// matched exactly, and is also what runCall hands to NetAPI to find the reply, so it has to be the
// name NetAPI uses. Being a std::map, it lists the operations in sorted order in the help.
const std::map<std::string, Operation>& operations() {
    using CB = NetAPI::Callback;
    static const std::map<std::string, Operation> table = {
        {"regist",
         {3, "UUID NICKNAME AGREEMENT_VERSION",
          [](CB cb, const Args& a) { NetAPI::regist(std::move(cb), a[0], a[1], num(a[2])); }}},
        {"login", {0, "", [](CB cb, const Args&) { NetAPI::login(std::move(cb)); }}},
        {"getCode", {0, "", [](CB cb, const Args&) { NetAPI::getCode(std::move(cb)); }}},
        {"useCode",
         {2, "UUID CODE", [](CB cb, const Args& a) { NetAPI::useCode(std::move(cb), a[0], a[1]); }}},
        {"updateNickname",
         {2, "NICKNAME TITLE_ID",
          [](CB cb, const Args& a) { NetAPI::updateNickname(std::move(cb), a[0], num(a[1])); }}},
        {"updateTutorial",
         {2, "TUTORIAL_ID STATUS",
          [](CB cb, const Args& a) { NetAPI::updateTutorial(std::move(cb), num(a[0]), num(a[1])); }}},
        {"updateAgreement",
         {1, "VERSION", [](CB cb, const Args& a) { NetAPI::updateAgreement(std::move(cb), num(a[0])); }}},
        {"getLetter",
         {1, "LETTER_ID", [](CB cb, const Args& a) { NetAPI::getLetter(std::move(cb), num(a[0])); }}},
        {"getStill",
         {1, "STILL_ID", [](CB cb, const Args& a) { NetAPI::getStill(std::move(cb), num(a[0])); }}},
        {"getSummary",
         {1, "SUMMARY_ID", [](CB cb, const Args& a) { NetAPI::getSummary(std::move(cb), num(a[0])); }}},
        {"getDataVersion", {0, "", [](CB cb, const Args&) { NetAPI::getDataVersion(std::move(cb)); }}},
        {"updateChapter",
         {6, "CHAPTER_ID ROUTE STATUS TIMES PREV_CHAPTER_ID PREV_ROUTE",
          [](CB cb, const Args& a) {
              NetAPI::updateChapter(std::move(cb), num(a[0]), num(a[1]), num(a[2]), num(a[3]), num(a[4]),
                                    num(a[5]));
          }}},
        {"updateEvent",
         {1, "EVENT_IDS", [](CB cb, const Args& a) { NetAPI::updateEvent(std::move(cb), a[0]); }}},
        {"getNewsList", {0, "", [](CB cb, const Args&) { NetAPI::getNewsList(std::move(cb)); }}},
        {"getAllData",
         {1, "TITLE_ID", [](CB cb, const Args& a) { NetAPI::getAllData(std::move(cb), num(a[0])); }}},
        {"getTitleInfoList", {0, "", [](CB cb, const Args&) { NetAPI::getTitleInfoList(std::move(cb)); }}},
        {"getHelpList",
         {1, "VALUE", [](CB cb, const Args& a) { NetAPI::getHelpList(std::move(cb), num(a[0])); }}},
    };
    return table;
}

// True only if the whole text is a decimal number, with a sign allowed. Empty text needs its own
// check, since strtol then stops at the terminator just as it does after a full match.
bool isNumber(const std::string& text) {
    char* end = nullptr;
    std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0';
}

void usage() {
    std::fprintf(stderr, "usage: velmont-tool call OPERATION [ARGS...] --app-url URL [--uid U] [--session S] "
                         "[--data-version N]\noperations:\n");
    for (const auto& [name, op] : operations())
        std::fprintf(stderr, "  %s %s\n", name.c_str(), op.argNames);
}

// Checks the command line, sends one operation, then pumps the main queue until a callback fires
// or time runs out. It returns 2 for bad arguments and 1 when no reply came.
int runCall(const Args& all) {
    Args positional;
    std::string appUrl, uid, session;
    int dataVersion = 0;
    for (size_t i = 0; i < all.size(); ++i) {
        const std::string& a = all[i];
        // Guards the all[i + 1] and all[++i] reads below.
        bool hasValue = i + 1 < all.size();
        if (a == "--app-url" && hasValue)
            appUrl = all[++i];
        else if (a == "--uid" && hasValue)
            uid = all[++i];
        else if (a == "--session" && hasValue)
            session = all[++i];
        else if (a == "--data-version" && hasValue && isNumber(all[i + 1]))
            dataVersion = num(all[++i]);
        else if (a.rfind("--", 0) == 0) {
            // Also reached by a known option without its value and by --data-version with
            // something that is not a number. Only a double dash counts as an option, so a
            // negative argument such as -1 stays positional.
            std::fprintf(stderr, "call: bad option %s\n", a.c_str());
            usage();
            return 2;
        } else
            positional.push_back(a);
    }
    if (positional.empty() || appUrl.empty()) {
        usage();
        return 2;
    }
    auto it = operations().find(positional[0]);
    if (it == operations().end()) {
        std::fprintf(stderr, "call: unknown operation '%s'\n", positional[0].c_str());
        usage();
        return 2;
    }
    // Drops the operation name, so a[0] in the table's lambdas is the first real argument.
    Args args(positional.begin() + 1, positional.end());
    if (args.size() != it->second.argCount) {
        std::fprintf(stderr, "call: %s takes %s\n", it->first.c_str(),
                     it->second.argCount ? it->second.argNames : "no arguments");
        return 2;
    }
    std::string error;
    if (!Config::setAppUrl(appUrl, error)) {
        std::fprintf(stderr, "call: %s\n", error.c_str());
        return 2;
    }
    // The lambdas pass none of these three values on, so they have to be in the global data before
    // send runs.
    GlobalData* global = GlobalData::getGlobalData();
    global->uid = uid;
    global->sessionId = session;
    global->dataVersion = dataVersion;

    auto& http = engine::HttpClient::instance();
    http.setConnectTimeout(std::chrono::seconds(10));
    http.setTotalTimeout(std::chrono::seconds(30));

    // Either callback ends the wait. Only the reply callback sets calledBack, and only the error
    // callback sets condition, so the printed line can tell the two outcomes apart.
    bool done = false, calledBack = false;
    int condition = 0;
    // Installed before the send so that an error raised during the send itself is caught too.
    NetAPI::setNetAPIErrorCallback([&](int code) {
        condition = code;
        done = true;
    });
    // The callback ignores its pointer; the result is fetched by operation name after the wait.
    it->second.send(
        [&](ReceiveData*) {
            calledBack = true;
            done = true;
        },
        args);
    // Taken straight after the send, while the last request is still this one.
    std::string sent = NetAPI::getLastRequestText();
    // Five seconds more than the 30 second total timeout, so the HTTP client can report its own
    // timeout before this loop gives up.
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(35);
    while (!done && std::chrono::steady_clock::now() < deadline) {
        // No app loop runs here, so tasks queued for the main thread run only when drained by
        // hand. The short sleep keeps the wait from using a whole core.
        engine::TaskQueue::main().drain();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (!done) {
        std::fprintf(stderr, "call: no reply in time\n");
        return 1;
    }
    std::string body = NetAPI::bodyJson(it->first);
    int errorCode = NetAPI::receiveDataOf(it->first)->errorCode;
    std::printf("%s\n", ReplyReport::toJsonLine(sent, calledBack, condition, errorCode, body).c_str());
    // An operation that ended in the error callback also exits with 0. Scripts have to read the
    // outcome from the JSON line, not from the exit code.
    return 0;
}

} // namespace

VELMONT_TOOL_COMMAND(
    "call",
    "call OPERATION [ARGS...] --app-url URL [--uid U] [--session S] [--data-version N]   send one "
    "game server operation and print what the client made of the reply",
    runCall);
