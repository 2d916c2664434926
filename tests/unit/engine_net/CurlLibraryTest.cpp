// libcurl is opened at the first request, not when the program starts or
// when the client is made: a program that never asks for anything over the
// network does not load it.
#include "engine/net/CurlLibrary.h"
#include "engine/net/HttpClient.h"

#include "LocalServer.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace {

bool curlLoaded() {
    void* handle = dlopen("libcurl.so.4", RTLD_NOW | RTLD_NOLOAD);
    if (handle) dlclose(handle);
    return handle != nullptr;
}

// Exit codes of the child, one for each check, so a failure names itself.
enum Check { kLoadedAtStart = 10, kLoadedByTheClient, kNoReply, kWrongReply, kNotLoadedAfterTheRequest };

[[noreturn]] void requestInAFreshProcess() {
    if (curlLoaded()) std::_Exit(kLoadedAtStart);
    engine::HttpClient client;
    client.setConnectTimeout(std::chrono::seconds(5));
    if (curlLoaded()) std::_Exit(kLoadedByTheClient);
    nettest::LocalServer server;
    server.http().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
        res.set_content("hello", "text/plain");
    });
    server.start();
    std::optional<engine::HttpResponse> reply;
    engine::HttpRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(server.port()) + "/hello";
    client.send(request, [&](const engine::HttpResponse& r) { reply = r; });
    if (!nettest::drainUntil([&] { return reply.has_value(); })) std::_Exit(kNoReply);
    if (!reply->succeeded() || reply->body != "hello") std::_Exit(kWrongReply);
    if (!curlLoaded()) std::_Exit(kNotLoadedAfterTheRequest);
    client.shutdown();
    std::_Exit(0);
}

// The child is the test program started afresh (nothing of the other tests
// has run in it), so what it has loaded is what a program starting has.
TEST(CurlLibrary, OpenedByTheFirstRequestNotByTheProgramOrTheClient) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(requestInAFreshProcess(), ::testing::ExitedWithCode(0), "");
}

enum MissingCheck {
    kNoFailure = 20,
    kFailureNamesNoLibrary,
    kCancelledAnswered,
    kStillPending,
    kLoadedAfterAll
};

// A machine without libcurl: every request is answered as one that could
// not start, naming the library, and a cancelled one is not answered.
[[noreturn]] void requestsWithoutTheLibrary() {
    const std::string missing = "libvelmont-no-such-curl.so.4";
    engine::curl_library::setLibraryFile(missing.c_str());
    engine::HttpClient client;
    engine::HttpRequest request;
    request.url = "http://127.0.0.1:9/hello";
    std::optional<engine::HttpResponse> reply;
    bool cancelledAnswered = false;
    client.send(request, [&](const engine::HttpResponse& r) { reply = r; });
    const auto cancelled =
        client.send(request, [&](const engine::HttpResponse&) { cancelledAnswered = true; });
    client.cancel(cancelled);
    if (!nettest::drainUntil([&] { return reply.has_value(); })) std::_Exit(kNoReply);
    if (reply->succeeded() || reply->failure != engine::HttpResponse::Failure::Other) std::_Exit(kNoFailure);
    if (reply->error.find(missing) == std::string::npos) std::_Exit(kFailureNamesNoLibrary);
    engine::TaskQueue::main().drain();
    if (cancelledAnswered) std::_Exit(kCancelledAnswered);
    if (client.pending() != 0) std::_Exit(kStillPending);
    if (curlLoaded()) std::_Exit(kLoadedAfterAll);
    client.shutdown();
    std::_Exit(0);
}

TEST(CurlLibrary, WithoutTheLibraryEveryRequestFailsNamingIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(requestsWithoutTheLibrary(), ::testing::ExitedWithCode(0), "");
}

} // namespace
