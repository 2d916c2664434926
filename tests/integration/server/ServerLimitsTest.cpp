// velmont-server under hostile clients: raw sockets on 127.0.0.1 that send
// too much, too slowly or ambiguously, and a device that guesses codes.
#include "RawClient.h"
#include "ServerHarness.h"
#include "server/CodeThrottle.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using Reply = ServerHarness::Reply;
using std::chrono::milliseconds;

// Header caps small enough to exceed with short requests: 50 fields and 8192 bytes. The deadline
// differs per test, because some wait for it to pass and others must finish well before it.
server::ServerConfig limitsConfig(milliseconds deadline) {
    server::ServerConfig config = ServerHarness::defaultConfig();
    config.http.requestDeadline = deadline;
    config.http.maxHeaderFields = 50;
    config.http.maxHeaderBytes = 8 * 1024;
    return config;
}

const std::string kDummyRequest =
    "GET /application/index/dummy HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n";

// A normal request on a fresh connection; its status and how long it took.
int timedRequest(int port, milliseconds& took) {
    // The clock starts before the connection is opened, so the time includes waiting to be
    // accepted.
    auto start = Clock::now();
    RawClient client(port);
    std::string response;
    // On failure the result is 0 and took is left unchanged, so look at the status before trusting
    // the time.
    if (!client.send(kDummyRequest) || !client.readResponse(response)) return 0;
    took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    return RawClient::statusOf(response);
}

// Three normal requests in a row: each is answered, none waits for anything
// like a slow client's deadline, and on a machine busy with other tests the
// fastest still shows the answer time of an idle server.
milliseconds fastestOfThree(int port) {
    // Starts far above any time that passes the checks below, so the first measurement replaces
    // it.
    milliseconds fastest{60'000};
    for (int i = 0; i < 3; ++i) {
        milliseconds took{};
        EXPECT_EQ(timedRequest(port, took), 200) << "request " << i;
        EXPECT_LT(took.count(), 1000) << "request " << i;
        fastest = std::min(fastest, took);
    }
    return fastest;
}

// Clients that send a request one byte at a time, forever (until stopped or
// cut off by the server), each from a thread of the test.
class Tricklers {
public:
    Tricklers(int port, int count, milliseconds pause) {
        for (int i = 0; i < count; ++i)
            clients_.push_back(std::make_unique<RawClient>(port));
        // The connections are all opened before the thread starts and the vector does not change
        // afterwards, so the thread and the test can both reach the clients without a lock on it.
        thread_ = std::thread([this, pause] {
            const std::string request = "POST /application/user/login HTTP/1.1\r\nHost: x\r\nX-Slow: ";
            for (size_t at = 0; !stop_; ++at) {
                for (auto& client : clients_) {
                    // Once the prepared text is used up, the value of X-Slow simply goes on as a
                    // run of 'a', so the header line never ends and the request never becomes
                    // complete.
                    if (!client->send(std::string(1, at < request.size() ? request[at] : 'a'))) ++cutOff_;
                }
                // The pause follows a full round over the clients, so each of them sends one byte
                // per pause however many there are.
                std::this_thread::sleep_for(pause);
            }
        });
    }
    ~Tricklers() {
        // The thread uses this object's members, so it has to be joined before they are destroyed;
        // destroying a joinable std::thread would also end the process. The wait is at most about
        // one round and its pause.
        stop_ = true;
        thread_.join();
    }
    // The thread holds a pointer to this object, so a copy makes no sense.
    Tricklers(const Tricklers&) = delete;
    Tricklers& operator=(const Tricklers&) = delete;

    RawClient& client(size_t i) { return *clients_[i]; }
    bool allConnected() const {
        for (const auto& c : clients_)
            if (!c->connected()) return false;
        return true;
    }

private:
    std::vector<std::unique_ptr<RawClient>> clients_;
    std::atomic<bool> stop_{false};
    std::atomic<int> cutOff_{0};
    std::thread thread_;
};

TEST(ServerLimits, HeadersOverTheCapAreRefusedWith431AndTheConnectionCloses) {
    ServerHarness harness(limitsConfig(milliseconds(5000)));
    ASSERT_TRUE(harness.started()) << harness.startError();
    struct Case {
        const char* what;
        std::string headers;
    };
    // Each input breaks a chosen cap. longLine is 9010 bytes, over the 8192 allowed, but just one
    // field. manyLines adds 60 fields to Host, over the 50 allowed, yet comes to only 530 bytes.
    std::string manyLines, longLine = "X-Long: " + std::string(9000, 'a') + "\r\n", flood;
    for (int i = 0; i < 60; ++i)
        manyLines += "X-" + std::to_string(i) + ": b\r\n";
    // 50,000 lines of 5 bytes make 250,000 bytes, over both caps. The client must still be able to
    // read the 431 after sending all that.
    for (int i = 0; i < 50'000; ++i) // far beyond every cap; the server reads it away
        flood += "a:b\r\n";
    const Case cases[] = {
        {"more lines than allowed", manyLines},
        {"one line over the byte cap", longLine},
        {"a flood of short lines", flood},
    };
    for (const auto& c : cases) {
        RawClient client(harness.server().port());
        client.send("GET /application/index/dummy HTTP/1.1\r\nHost: x\r\n" + c.headers + "\r\n");
        std::string response;
        EXPECT_TRUE(client.readToClose(response)) << c.what;
        EXPECT_EQ(RawClient::statusOf(response), 431) << c.what << ": " << response.substr(0, 80);
    }
    // Exactly at the line cap still passes.
    std::string fits;
    // 48 lines plus Host and Connection make exactly 50 fields, so the cap itself is inclusive.
    // Adding another header to this request would turn the expected 200 into a 431.
    for (int i = 0; i < 48; ++i)
        fits += "X-" + std::to_string(i) + ": b\r\n";
    RawClient client(harness.server().port());
    client.send("GET /application/index/dummy HTTP/1.1\r\nHost: x\r\nConnection: close\r\n" + fits + "\r\n");
    std::string response;
    EXPECT_TRUE(client.readToClose(response));
    EXPECT_EQ(RawClient::statusOf(response), 200) << response.substr(0, 80);
}

TEST(ServerLimits, ATricklingClientIsCutOffAtTheDeadlineAndDoesNotDelayOthers) {
    ServerHarness harness(limitsConfig(milliseconds(1500)));
    ASSERT_TRUE(harness.started()) << harness.startError();
    auto start = Clock::now();
    Tricklers trickler(harness.server().port(), 1, milliseconds(50));
    ASSERT_TRUE(trickler.allConnected());
    // Gives the trickler time to get some bytes in, so its request is already under way when the
    // normal ones are measured.
    std::this_thread::sleep_for(milliseconds(200));

    // The bound of 100 ms is far below the trickler's deadline of 1500 ms, so a request that had
    // to wait for the slow one would fail here.
    EXPECT_LT(fastestOfThree(harness.server().port()).count(), 100);

    // The trickler is still sending when its deadline ends its connection.
    std::string response;
    EXPECT_TRUE(trickler.client(0).readToClose(response));
    auto lasted = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    // At one byte per 50 ms about 30 bytes are sent by the deadline, fewer than the 37 of the
    // request line. The connection ends without any response, not even an error status.
    EXPECT_EQ(response, "");
    // The lower bound shows that the deadline ended the connection and not something earlier, with
    // 100 ms of slack. The upper one leaves room for a busy machine.
    EXPECT_GE(lasted.count(), 1400);
    EXPECT_LT(lasted.count(), 4000);
}

TEST(ServerLimits, AFullHouseOfTricklingClientsLeavesANormalRequestAnsweredInTime) {
    // Ten seconds is well beyond what the checks below take, so the deadline does not free the
    // slow connections while the normal requests are timed.
    server::ServerConfig config = limitsConfig(milliseconds(10'000));
    ServerHarness harness(config);
    ASSERT_TRUE(harness.started()) << harness.startError();
    // Many more slow clients than the server has threads.
    Tricklers tricklers(harness.server().port(), 16 * config.http.threads, milliseconds(100));
    ASSERT_TRUE(tricklers.allConnected());
    std::this_thread::sleep_for(milliseconds(300));
    EXPECT_LT(fastestOfThree(harness.server().port()).count(), 100);
}

TEST(ServerLimits, AnOversizedDeclaredLengthIsRefusedAtOnce) {
    ServerHarness harness(limitsConfig(milliseconds(10'000)));
    ASSERT_TRUE(harness.started()) << harness.startError();
    auto start = Clock::now();
    RawClient client(harness.server().port());
    // Headers only: the server must not wait for a body it would refuse anyway.
    client.send("POST /application/user/login HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
                "Content-Length: 10000000\r\n\r\n");
    std::string response;
    EXPECT_TRUE(client.readToClose(response));
    auto took = std::chrono::duration_cast<milliseconds>(Clock::now() - start);
    EXPECT_EQ(RawClient::statusOf(response), 413);
    // The refusal carries the JSON error code as well as the HTTP status, so a client that reads
    // only the envelope sees it too.
    EXPECT_NE(response.find("\"error_code\":10"), std::string::npos) << response;
    EXPECT_LT(took.count(), 5000); // far below the request deadline

    // A chunked body has no declared length: it is refused once it passes the limit.
    RawClient chunked(harness.server().port());
    // 16 * 1024 is 0x4000, which is the "4000" in each chunk's size line; change the two together.
    std::string chunk(16 * 1024, 'a');
    std::string request =
        "POST /application/user/login HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n";
    // Five chunks make 81,920 bytes. The closing zero-length chunk is never sent, so the server
    // has to refuse while the body is still incomplete.
    for (int i = 0; i < 5; ++i)
        request += "4000\r\n" + chunk + "\r\n";
    chunked.send(request);
    std::string refused;
    EXPECT_TRUE(chunked.readToClose(refused));
    EXPECT_EQ(RawClient::statusOf(refused), 413);
}

TEST(ServerLimits, AmbiguousBodyLengthsAreRefused) {
    ServerHarness harness(limitsConfig(milliseconds(5000)));
    ASSERT_TRUE(harness.started()) << harness.startError();
    const std::string body = ServerHarness::request("", "");
    const std::string length = std::to_string(body.size());
    const std::string start =
        "POST /application/masterData/dataVersion HTTP/1.1\r\nHost: x\r\nConnection: close\r\n";
    std::string chunked;
    {
        char size[16];
        // Chunk sizes are written in hexadecimal: this body has 62 bytes, so its size line is
        // "3e". The zero-length chunk after it ends the body.
        std::snprintf(size, sizeof size, "%zx", body.size());
        chunked = std::string(size) + "\r\n" + body + "\r\n0\r\n\r\n";
    }
    struct Case {
        const char* what;
        std::string headers;
        std::string payload;
        int status;
    };
    // The rule behind the table: lengths that disagree, or a length next to any transfer coding,
    // give 400 in either order of the headers. An unknown coding alone gives 501. Repeating the
    // same length is harmless, because the end of the body is still clear.
    const Case cases[] = {
        {"two different lengths", "Content-Length: " + length + "\r\nContent-Length: 3\r\n", body, 400},
        {"a length list that disagrees", "Content-Length: " + length + ", 3\r\n", body, 400},
        {"a length, then an unknown coding", "Content-Length: " + length + "\r\nTransfer-Encoding: gzip\r\n",
         body, 400},
        {"an unknown coding, then a length", "Transfer-Encoding: gzip\r\nContent-Length: " + length + "\r\n",
         body, 400},
        {"a length next to chunked", "Transfer-Encoding: chunked\r\nContent-Length: " + length + "\r\n",
         chunked, 400},
        {"an unknown coding alone", "Transfer-Encoding: gzip\r\n", body, 501},
        {"the same length twice", "Content-Length: " + length + "\r\nContent-Length: " + length + "\r\n",
         body, 200},
        {"chunked alone", "Transfer-Encoding: chunked\r\n", chunked, 200},
        {"one length", "Content-Length: " + length + "\r\n", body, 200},
    };
    for (const auto& c : cases) {
        RawClient client(harness.server().port());
        client.send(start + c.headers + "\r\n" + c.payload);
        std::string response;
        EXPECT_TRUE(client.readToClose(response)) << c.what;
        EXPECT_EQ(RawClient::statusOf(response), c.status) << c.what << ": " << response.substr(0, 120);
        // For accepted requests the answer must also hold the data version, so a 200 with an
        // unrelated page would not pass.
        if (c.status == 200) {
            EXPECT_NE(response.find("\"data_version\""), std::string::npos) << c.what;
        }
    }
}

TEST(ServerLimits, StoppingClosesKeptAliveConnectionsAndRefusesNewOnes) {
    ServerHarness harness(limitsConfig(milliseconds(5000)));
    ASSERT_TRUE(harness.started()) << harness.startError();
    // Kept in a variable because it is needed again after the server has stopped.
    const int port = harness.server().port();
    RawClient kept(port);
    std::string response;
    // No Connection header here: HTTP/1.1 keeps the connection open by default, and this test
    // needs it idle when the server stops.
    ASSERT_TRUE(kept.send("GET /application/index/dummy HTTP/1.1\r\nHost: x\r\n\r\n"));
    ASSERT_TRUE(kept.readResponse(response));
    EXPECT_EQ(RawClient::statusOf(response), 200);

    auto start = Clock::now();
    harness.server().stop();
    // The limit lies well below the request deadline of 5000 ms, so stopping may not wait for the
    // idle connection to run into it.
    EXPECT_LT(std::chrono::duration_cast<milliseconds>(Clock::now() - start).count(), 1000);
    std::string rest;
    EXPECT_TRUE(kept.readToClose(rest));
    // The kept connection is just closed; no further response is written to it.
    EXPECT_EQ(rest, "");
    RawClient late(port);
    EXPECT_FALSE(late.connected());
}

// gtest builds a new fixture for each test, and with it a new server, so failures counted in one
// test do not slow down the next. The first wait is set to one second so that the tests can sleep
// through it.
class CodeGuessing : public ::testing::Test {
protected:
    static server::ServerConfig config() {
        server::ServerConfig c = ServerHarness::defaultConfig();
        c.takeOverCodes.freeFailures = 5;
        c.takeOverCodes.firstWait = milliseconds(1000);
        return c;
    }
    void SetUp() override { ASSERT_TRUE(harness.started()) << harness.startError(); }

    // Sends no session and returns only the error code, or -1 if no usable answer came. The code
    // goes into the JSON text unescaped, so it must not contain quotes or backslashes.
    int useCode(const std::string& device, const std::string& code) {
        return harness.call("user", "useCode", device, "", "\"body\":\"" + code + "\"").error();
    }

    ServerHarness harness{config()};
};

TEST_F(CodeGuessing, WrongCodesStartAGrowingWaitAfterWhichTheRightCodeWorks) {
    std::string session = harness.registerAndLogIn("old-device");
    std::string code = harness.call("user", "getCode", "old-device", session).body()["code"].GetString();

    // All five guesses are still answered as wrong codes (6). The fifth uses up the free failures
    // and starts the first wait of 1000 ms.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(useCode("guesser", "AAAAAAAAAA"), 6) << "guess " << i;
    // Waiting now: even the right code is not looked at, and the code stays valid.
    EXPECT_EQ(useCode("guesser", code), 12);
    // A try refused during the wait (12) does not count as another failure. If it lengthened the
    // wait, the guess after the 1100 ms sleep would get 12 instead of 6.
    EXPECT_EQ(useCode("guesser", "AAAAAAAAAA"), 12);

    // After the wait one more wrong guess doubles it.
    std::this_thread::sleep_for(milliseconds(1100));
    EXPECT_EQ(useCode("guesser", "AAAAAAAAAA"), 6);
    // The sixth failure set a wait of 2000 ms. After 1100 ms it still holds; the second sleep
    // brings the total to 2200 ms, and only then is the code accepted.
    std::this_thread::sleep_for(milliseconds(1100));
    EXPECT_EQ(useCode("guesser", code), 12) << "the second wait is longer than the first";

    std::this_thread::sleep_for(milliseconds(1100));
    // Sent through call() and not useCode(), because the body of the reply is checked as well.
    Reply moved = harness.call("user", "useCode", "guesser", "", "\"body\":\"" + code + "\"");
    EXPECT_EQ(moved.error(), 0) << moved.text;
    EXPECT_STREQ(moved.body()["uid"].GetString(), "guesser");
}

TEST_F(CodeGuessing, OtherDevicesOfTheSameAddressWaitToo) {
    std::string session = harness.registerAndLogIn("old-device");
    std::string code = harness.call("user", "getCode", "old-device", session).body()["code"].GetString();
    // Five devices fail once each, so no single device is near its limit. Only a count kept for
    // their common address reaches five.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(useCode("guesser-" + std::to_string(i), "AAAAAAAAAA"), 6);
    // Every request of this test comes from 127.0.0.1.
    EXPECT_EQ(useCode("fresh-device", code), 12);
    std::this_thread::sleep_for(milliseconds(1100));
    // The wait of the address ends like that of a device, and the right code then works for a
    // device that never guessed.
    EXPECT_EQ(useCode("fresh-device", code), 0);
}

TEST(CodeThrottle, TheWaitStartsAfterTheFreeFailuresDoublesAndStopsAtTheLongest) {
    server::CodeThrottleLimits limits;
    limits.freeFailures = 3;
    limits.firstWait = milliseconds(1000);
    limits.longestWait = milliseconds(5000);
    limits.forgetAfter = milliseconds(100'000);
    // The throttle takes the current time as an argument, so the tests below move now forward
    // themselves instead of sleeping.
    server::CodeThrottle throttle(limits);
    auto now = Clock::now();
    // With three free failures the third one already brings the first wait. It then doubles from
    // 1000 to 2000 and 4000, and the next doubling, 8000, is cut to the longest wait of 5000.
    const long long expected[] = {0, 0, 1000, 2000, 4000, 5000, 5000};
    for (size_t i = 0; i < std::size(expected); ++i) {
        EXPECT_EQ(throttle.failed({"device"}, now).count(), expected[i]) << "failure " << i + 1;
        // Several keys can be asked about at once. Only "device" has failures, and its wait
        // applies although "address" has none.
        EXPECT_EQ(throttle.waitFor({"device", "address"}, now).count(), expected[i]);
        // 6000 ms is longer than the longest wait, and the 42,000 ms of all seven rounds stay
        // below forgetAfter, so no failure drops out of the count along the way.
        now += milliseconds(6000); // every wait is over before the next try
    }
    // Asking about a key does not record a failure for it: "address" was passed to waitFor in each
    // round and still has no wait.
    EXPECT_EQ(throttle.waitFor({"address"}, now).count(), 0);
    throttle.succeeded("device");
    EXPECT_EQ(throttle.failures("device", now), 0);
}

TEST(CodeThrottle, OldFailuresAreForgottenAndRefusalsAreReportedOncePerWait) {
    server::CodeThrottleLimits limits;
    // With one free failure the very first one starts a wait.
    limits.freeFailures = 1;
    limits.firstWait = milliseconds(1000);
    limits.forgetAfter = milliseconds(10'000);
    server::CodeThrottle throttle(limits);
    auto now = Clock::now();
    throttle.failed({"a"}, now);
    bool first = false;
    // The flag is true for the first refusal of a wait and false for later ones, so a caller can
    // report a wait once however often the client tries again.
    EXPECT_EQ(throttle.waitFor({"a"}, now, &first).count(), 1000);
    EXPECT_TRUE(first);
    // The result is the time left and not the full wait: 1000 - 10 = 990.
    EXPECT_EQ(throttle.waitFor({"a"}, now + milliseconds(10), &first).count(), 990);
    EXPECT_FALSE(first);
    EXPECT_EQ(throttle.failures("a", now + milliseconds(9'000)), 1);
    // The limit is inclusive: at exactly forgetAfter the failure is gone, while one second earlier
    // it still counted.
    EXPECT_EQ(throttle.failures("a", now + milliseconds(10'000)), 0);
}

TEST(CodeThrottle, ItsMemoryIsBounded) {
    server::CodeThrottleLimits limits;
    limits.maxEntries = 100;
    server::CodeThrottle throttle(limits);
    auto now = Clock::now();
    for (int i = 0; i < 1000; ++i)
        throttle.failed({"address " + std::to_string(i)}, now);
    int remembered = 0;
    // Adds 1 for each address that still has a failure on record, since the comparison yields 0 or
    // 1.
    for (int i = 0; i < 1000; ++i)
        remembered += throttle.failures("address " + std::to_string(i), now) > 0;
    EXPECT_LE(remembered, 100);
    // All failures carry the same time, so which entry is newest follows from the order of the
    // calls. Dropping the newest instead would let a full table ignore new failures.
    EXPECT_EQ(throttle.failures("address 999", now), 1); // the newest is kept
}

} // namespace
