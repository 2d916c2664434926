/*
 * Drives the HTTP client against real servers on the loopback address, plain and over TLS. A
 * request is sent from the test thread, its reply is put on the main task queue, and the callback
 * runs only when the test drains that queue. Most tests go through a helper that does all of this
 * and returns the reply; those about threads, cancelling and shutdown work the queue by hand. The
 * tests set apart replies with an error status from transfers that failed, which carry a failure
 * kind instead.
 */
#include "engine/net/HttpClient.h"

#include "LocalServer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using engine::HttpClient;
using engine::HttpRequest;
using engine::HttpResponse;
using nettest::drainUntil;
using nettest::LocalServer;
using namespace std::chrono_literals;

namespace {

HttpRequest get(const std::string& url) {
    HttpRequest r;
    r.url = url;
    return r;
}

HttpRequest post(const std::string& url, std::string body) {
    HttpRequest r;
    r.method = HttpRequest::Method::Post;
    r.url = url;
    r.body = std::move(body);
    return r;
}

// Sends one request and waits (draining the main queue) for its reply.
std::optional<HttpResponse> fetch(HttpClient& client, HttpRequest request) {
    std::optional<HttpResponse> reply;
    client.send(std::move(request), [&](const HttpResponse& r) { reply = r; });
    // Nothing is checked here: if no reply comes within the default 20 seconds the optional stays
    // empty, and the caller's assertion on it fails.
    drainUntil([&] { return reply.has_value(); });
    return reply;
}

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The queue belongs to the process, so tasks left by an earlier test would otherwise run
        // in this one.
        engine::TaskQueue::main().clear();
        server.http().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("hello", "text/plain");
        });
        server.http().Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.body, "application/octet-stream");
        });
        server.http().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("no such page", "text/plain");
        });
        server.http().Get("/login", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Set-Cookie", "session=abc123; Path=/");
            res.set_content("ok", "text/plain");
        });
        // Echoes the Cookie header it was sent; a request without one gets an empty body.
        server.http().Get("/whoami", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Cookie"), "text/plain");
        });
        server.http().Get("/big", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string(64 * 1024, 'x'), "application/octet-stream");
        });
        server.http().Get("/stall", [](const httplib::Request&, httplib::Response& res) {
            res.set_chunked_content_provider("application/octet-stream",
                                             [](size_t offset, httplib::DataSink& sink) {
                                                 // The provider is called again until done() is
                                                 // called. The first call sends five bytes; the next
                                                 // has offset 5 and waits for up to 40 * 100 ms = 4
                                                 // s, or less if the client hangs up.
                                                 if (offset == 0) {
                                                     sink.write("first", 5);
                                                     return true;
                                                 }
                                                 // Then silence, long enough for the client's stall time-out.
                                                 for (int i = 0; i < 40 && sink.is_writable(); ++i)
                                                     std::this_thread::sleep_for(100ms);
                                                 sink.done();
                                                 return true;
                                             });
        });
        server.start();
    }

    LocalServer server;
    // Declared after the server and so destroyed first, while the server is still running.
    HttpClient client;
};

TEST_F(HttpClientTest, RepliesArriveOnTheDrainingThreadOnly) {
    std::optional<HttpResponse> reply;
    std::thread::id callbackThread;
    client.send(get(server.url("/hello")), [&](const HttpResponse& r) {
        reply = r;
        callbackThread = std::this_thread::get_id();
    });
    // Nothing runs behind the main thread's back: wait until the reply is
    // queued, and it is still undelivered.
    auto until = std::chrono::steady_clock::now() + 10s;
    // Looks at the queue without draining it. The deadline keeps a lost reply from hanging the
    // test.
    while (engine::TaskQueue::main().pending() == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_FALSE(reply.has_value());
    ASSERT_TRUE(drainUntil([&] { return reply.has_value(); }));
    EXPECT_EQ(callbackThread, std::this_thread::get_id());
    EXPECT_TRUE(reply->succeeded());
    EXPECT_EQ(reply->status, 200);
    EXPECT_EQ(reply->body, "hello");
    EXPECT_EQ(client.pending(), 0u);
}

TEST_F(HttpClientTest, PostSendsTheBytesAsTheyAre) {
    // The length has to be given: without it the string would end at the NUL and hold just "a".
    std::string bytes("a\0b\xff{\"k\":1}", 11);
    auto reply = fetch(client, post(server.url("/echo"), bytes));
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->succeeded()) << reply->error;
    EXPECT_EQ(reply->body, bytes);
}

TEST_F(HttpClientTest, StatusErrorsAreRepliesNotTransportFailures) {
    auto reply = fetch(client, get(server.url("/missing")));
    ASSERT_TRUE(reply);
    // received() tells that a full reply came, succeeded() also needs a good status. A 404 passes
    // the first and fails the second, and leaves the error text empty.
    EXPECT_TRUE(reply->received());
    EXPECT_FALSE(reply->succeeded());
    EXPECT_EQ(reply->status, 404);
    EXPECT_EQ(reply->body, "no such page");
    EXPECT_TRUE(reply->error.empty());
}

TEST_F(HttpClientTest, CookiesAreSentBackOnLaterRequests) {
    auto login = fetch(client, get(server.url("/login")));
    ASSERT_TRUE(login && login->succeeded());
    auto who = fetch(client, get(server.url("/whoami")));
    ASSERT_TRUE(who && who->succeeded());
    EXPECT_EQ(who->body, "session=abc123");

    // The jar still holds the session cookie from the login above, so an empty echo shows that the
    // flag kept it from being sent.
    HttpRequest noCookies = get(server.url("/whoami"));
    noCookies.useCookies = false;
    auto anonymous = fetch(client, noCookies);
    ASSERT_TRUE(anonymous);
    EXPECT_EQ(anonymous->body, "");

    // Another client has its own jar.
    HttpClient other;
    auto fresh = fetch(other, get(server.url("/whoami")));
    ASSERT_TRUE(fresh);
    EXPECT_EQ(fresh->body, "");
}

TEST_F(HttpClientTest, ManyRequestsAreInFlightAtOnce) {
    // Each request is held by the server until all of them have arrived, so
    // they can only complete if the client really has them open together.
    constexpr int kCount = 6;
    std::mutex mutex;
    std::condition_variable arrived;
    int waiting = 0;
    server.http().Get("/gather", [&](const httplib::Request&, httplib::Response& res) {
        std::unique_lock lock(mutex);
        ++waiting;
        arrived.notify_all();
        // Waiting gives up the mutex, which lets the other handlers in to raise the count. Were
        // fewer than six requests open together, the first ones would time out here and answer
        // "alone".
        bool all = arrived.wait_for(lock, 10s, [&] { return waiting >= kCount; });
        res.set_content(all ? "together" : "alone", "text/plain");
    });
    std::vector<std::string> bodies;
    for (int i = 0; i < kCount; ++i) {
        // Callbacks run on the draining thread, so the vector needs no lock, unlike the counter
        // shared by the server's workers.
        client.send(get(server.url("/gather")), [&](const HttpResponse& r) { bodies.push_back(r.body); });
    }
    // The limit is longer than the handler's 10 s, so that an "alone" reply can still arrive and
    // be seen as such.
    ASSERT_TRUE(drainUntil([&] { return bodies.size() == kCount; }, 30s));
    for (const auto& body : bodies)
        EXPECT_EQ(body, "together");
}

TEST_F(HttpClientTest, ConnectionRefusedIsReportedAsAFailure) {
    int port = server.port();
    // With the server stopped nothing listens on its port any more, so the connection is refused
    // at once.
    server.stop();
    auto reply = fetch(client, get("http://127.0.0.1:" + std::to_string(port) + "/hello"));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->failure, HttpResponse::Failure::Connect);
    EXPECT_EQ(reply->status, 0);
    EXPECT_FALSE(reply->error.empty());
}

TEST_F(HttpClientTest, AStalledReplyTimesOut) {
    // Well below the 4 s of silence that the route keeps up, so the client gives up first.
    client.setStallTimeout(1s);
    auto reply = fetch(client, get(server.url("/stall")));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->failure, HttpResponse::Failure::Timeout) << reply->error;
    // The headers and five bytes of the body had arrived by then, yet a transfer that broke off
    // does not count as received.
    EXPECT_FALSE(reply->received());
}

TEST_F(HttpClientTest, AHandshakeThatNeverCompletesHitsTheConnectTimeout) {
    // A listener that accepts and never speaks: the TLS handshake hangs.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    // accept() is never called. The kernel completes the TCP connection from the backlog by
    // itself, so connecting succeeds and only the TLS handshake is left without an answer.
    ASSERT_EQ(::listen(listener, 4), 0);
    // The port was left at zero for the system to choose; this reads back which one it took.
    socklen_t len = sizeof addr;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&addr), &len);
    // The connect time-out has to cover the TLS handshake too, not just the TCP connection.
    client.setConnectTimeout(300ms);
    auto reply = fetch(client, get("https://127.0.0.1:" + std::to_string(ntohs(addr.sin_port)) + "/"));
    ::close(listener);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->failure, HttpResponse::Failure::Timeout) << reply->error;
}

TEST_F(HttpClientTest, RepliesOverTheBodyLimitFail) {
    // The route sends 64 * 1024 = 65536 bytes, far over this limit. The reply then has an empty
    // body, not the first 1000 bytes.
    client.setMaxBodyBytes(1000);
    auto reply = fetch(client, get(server.url("/big")));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->failure, HttpResponse::Failure::TooLarge);
    EXPECT_TRUE(reply->body.empty());
}

TEST_F(HttpClientTest, ACancelledRequestIsNeverDelivered) {
    bool called = false;
    auto id = client.send(get(server.url("/stall")), [&](const HttpResponse&) { called = true; });
    client.cancel(id);
    bool other = false;
    // A later request that completes shows that the client goes on working after the cancel, and
    // gives a wrongly delivered callback time to run.
    client.send(get(server.url("/hello")), [&](const HttpResponse&) { other = true; });
    ASSERT_TRUE(drainUntil([&] { return other; }));
    EXPECT_FALSE(called);
    EXPECT_EQ(client.pending(), 0u);
}

TEST_F(HttpClientTest, ShutdownDeliversNothingAfterwards) {
    // Two requests in different states: one whose reply is already queued when the client shuts
    // down, and one still in transfer. Neither callback may run.
    int calls = 0;
    client.send(get(server.url("/hello")), [&](const HttpResponse&) { ++calls; });
    client.send(get(server.url("/stall")), [&](const HttpResponse&) { ++calls; });
    // Let the quick reply reach the queue without draining it.
    auto until = std::chrono::steady_clock::now() + 10s;
    while (engine::TaskQueue::main().pending() == 0 && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(1ms);
    }
    client.shutdown();
    // Keeps draining for about 100 ms, so that a reply queued late would be caught as well.
    for (int i = 0; i < 20; ++i) {
        engine::TaskQueue::main().drain();
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(client.pending(), 0u);

    // The client works again after a shutdown.
    auto reply = fetch(client, get(server.url("/hello")));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, "hello");
}

TEST_F(HttpClientTest, HeadersWithLineBreaksAreDropped) {
    server.http().Get("/header", [](const httplib::Request& req, httplib::Response& res) {
        res.set_content(req.get_header_value("X-Test") + "|" + req.get_header_value("X-Evil"), "text/plain");
    });
    HttpRequest r = get(server.url("/header"));
    // The second value would form a header line of its own if sent as it is, and the server would
    // answer "fine|injected". The whole header is dropped, while the good one beside it still goes
    // out.
    r.headers = {{"X-Test", "fine"}, {"X-Bad", "a\r\nX-Evil: injected"}};
    auto reply = fetch(client, r);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->body, "fine|");
}

// TLS against a certificate made for this test only.
class HttpClientTlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        engine::TaskQueue::main().clear();
        dir = std::filesystem::temp_directory_path() / ("velmont-tls-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
        cert = (dir / "cert.pem").string();
        key = (dir / "key.pem").string();
        // The certificate signs itself and names the IP address, because the client checks it
        // against the host in the URL. The key has no passphrase, so the server can load it
        // unattended. This needs the openssl program on the path.
        std::string command = "openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=127.0.0.1 "
                              "-addext subjectAltName=IP:127.0.0.1 -keyout '" +
                              key + "' -out '" + cert + "' >/dev/null 2>&1";
        // A failure here skips the test body, but TearDown still runs, with the server pointer
        // null.
        ASSERT_EQ(std::system(command.c_str()), 0);
        server = std::make_unique<LocalServer>(cert, key);
        server->http().Get("/secret", [](const httplib::Request&, httplib::Response& res) {
            res.set_content("over tls", "text/plain");
        });
        server->start();
    }
    void TearDown() override {
        // Stops the server and joins its thread before the certificate files are deleted.
        server.reset();
        std::filesystem::remove_all(dir);
    }

    std::filesystem::path dir;
    std::string cert, key;
    // A pointer, since the server can only be made once the certificate files exist.
    std::unique_ptr<LocalServer> server;
};

TEST_F(HttpClientTlsTest, AnUnknownCertificateIsRefused) {
    // No CA bundle is set, so nothing vouches for the self-signed certificate and the handshake
    // fails before any body is sent.
    HttpClient client;
    auto reply = fetch(client, get(server->url("/secret")));
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->failure, HttpResponse::Failure::Tls) << reply->error;
    EXPECT_TRUE(reply->body.empty());
}

TEST_F(HttpClientTlsTest, TheConfiguredCaBundleIsTrusted) {
    HttpClient client;
    // A self-signed certificate is its own issuer, so the same file serves as the CA bundle.
    client.setCaBundle(cert);
    auto reply = fetch(client, get(server->url("/secret")));
    ASSERT_TRUE(reply);
    EXPECT_TRUE(reply->succeeded()) << reply->error;
    EXPECT_EQ(reply->body, "over tls");
}

} // namespace
