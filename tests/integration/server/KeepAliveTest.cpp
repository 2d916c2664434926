// The server's kept-alive connections as the app's HTTP client reuses them,
// while the program starts helper processes (a display server, a browser
// engine's helpers) and the machine is busy. A helper started by fork and
// exec inherits every descriptor not marked close-on-exec; a server socket
// it inherits stays open after the server closes it, so the client sees no
// end of the idle connection, reuses it, and waits for an answer that
// nobody reads.
#include "RawClient.h"
#include "ServerHarness.h"

#include "engine/net/HttpClient.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// A child process, killed and reaped when it goes out of scope.
// `Exec`: started the plain way, fork and exec with nothing closed in
// between, so it holds a copy of every inheritable descriptor of the test
// process until it ends. `Fork`: a fork that never execs, holding a copy of
// every descriptor, close-on-exec or not (as a child does for a moment before
// its exec).
class Helper {
public:
    enum class Kind { Exec, Fork };
    explicit Helper(const char* seconds, Kind kind = Kind::Exec) {
        // The pipe closes in the child with its exec; until then the child
        // holds everything, whatever kind it is.
        int started[2];
        if (::pipe2(started, O_CLOEXEC) != 0) return;
        pid_ = ::fork();
        if (pid_ == 0) {
            if (kind == Kind::Fork) {
                ::close(started[1]);
                for (;;)
                    ::pause();
            }
            char program[] = "/bin/sleep";
            char* argv[] = {program, const_cast<char*>(seconds), nullptr};
            ::execv(program, argv);
            ::_exit(127);
        }
        ::close(started[1]);
        char byte = 0;
        while (pid_ > 0 && ::read(started[0], &byte, 1) < 0 && errno == EINTR) {
        }
        ::close(started[0]);
    }
    ~Helper() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    Helper(const Helper&) = delete;
    Helper& operator=(const Helper&) = delete;
    bool started() const { return pid_ > 0; }

private:
    pid_t pid_ = -1;
};

// Threads that keep every core busy, as other test programs do on a loaded
// machine.
class BusyThreads {
public:
    explicit BusyThreads(unsigned count) {
        for (unsigned i = 0; i < count; ++i) {
            threads_.emplace_back([this] {
                volatile unsigned long spin = 0;
                while (!stop_)
                    for (int k = 0; k < 10000; ++k)
                        spin = spin + 1;
            });
        }
    }
    ~BusyThreads() {
        stop_ = true;
        for (auto& thread : threads_)
            thread.join();
    }
    BusyThreads(const BusyThreads&) = delete;
    BusyThreads& operator=(const BusyThreads&) = delete;

private:
    std::atomic<bool> stop_{false};
    std::vector<std::thread> threads_;
};

// Far above what a request to the local server takes on a loaded machine,
// far below the life of a helper: a request held by a helper's copy of a
// socket ends here.
constexpr milliseconds kHangLimit{8000};

server::ServerConfig quickIdleConfig(milliseconds idle) {
    server::ServerConfig config = ServerHarness::defaultConfig();
    config.http.idleTimeout = idle;
    return config;
}

// A client like the program's: one worker, connections kept alive between
// requests. A request that hangs ends at `timeout` and counts as failed.
std::unique_ptr<engine::HttpClient> appClient(milliseconds timeout) {
    auto client = std::make_unique<engine::HttpClient>();
    client->setTotalTimeout(timeout);
    client->setConnectTimeout(timeout);
    return client;
}

engine::HttpResponse fetch(engine::HttpClient& client, const std::string& url) {
    auto promise = std::make_shared<std::promise<engine::HttpResponse>>();
    auto reply = promise->get_future();
    engine::HttpRequest request;
    request.url = url;
    client.sendOnWorker(std::move(request),
                        [promise](const engine::HttpResponse& response) { promise->set_value(response); });
    return reply.get(); // the client's own timeout bounds the wait
}

std::string describe(const engine::HttpResponse& response) {
    return "status " + std::to_string(response.status) +
           (response.error.empty() ? "" : ": " + response.error);
}

TEST(ServerKeepAlive, AnIdleConnectionTheServerClosedIsNotReusedWhileAHelperRuns) {
    for (auto kind : {Helper::Kind::Exec, Helper::Kind::Fork}) {
        const char* what = kind == Helper::Kind::Exec ? "helper that execs" : "helper that only forks";
        ServerHarness harness(quickIdleConfig(milliseconds(200)));
        ASSERT_TRUE(harness.started()) << harness.startError();
        const std::string url = harness.server().contUrl() + "/text/bglist.txt";
        auto client = appClient(kHangLimit);

        auto first = fetch(*client, url);
        ASSERT_TRUE(first.succeeded()) << what << ": " << describe(first);
        ASSERT_EQ(first.status, 200) << what;
        // Started while the first request's connection is open and idle.
        Helper helper("30", kind);
        ASSERT_TRUE(helper.started()) << what;
        std::this_thread::sleep_for(milliseconds(600)); // well past the idle timeout

        auto second = fetch(*client, url);
        EXPECT_TRUE(second.succeeded()) << what << ": " << describe(second);
        EXPECT_EQ(second.status, 200) << what;
        EXPECT_EQ(second.body, first.body) << what;
    }
}

TEST(ServerKeepAlive, AClientCutOffAtTheDeadlineSeesTheEndWhileAHelperRuns) {
    server::ServerConfig config = ServerHarness::defaultConfig();
    config.http.requestDeadline = milliseconds(300);
    ServerHarness harness(config);
    ASSERT_TRUE(harness.started()) << harness.startError();
    RawClient slow(harness.server().port(), milliseconds(3000));
    ASSERT_TRUE(slow.connected());
    ASSERT_TRUE(slow.send("GET /application/index/dummy HTTP/1.1\r\nHost: x\r\n"));
    std::this_thread::sleep_for(milliseconds(50)); // accepted by now
    Helper helper("30");
    ASSERT_TRUE(helper.started());
    std::string rest;
    EXPECT_TRUE(slow.readToClose(rest));
}

TEST(ServerKeepAlive, AStoppedServerRefusesConnectionsWhileAHelperStartedBeforeRuns) {
    ServerHarness harness;
    ASSERT_TRUE(harness.started()) << harness.startError();
    const int port = harness.server().port();
    Helper helper("30");
    ASSERT_TRUE(helper.started());
    harness.server().stop();
    RawClient late(port, milliseconds(1000));
    EXPECT_FALSE(late.connected());
}

TEST(ServerKeepAlive, ManyClientsReuseConnectionsWhileHelpersStartOnABusyMachine) {
    // Pauses between requests straddle the idle timeout, so some connections
    // are reused and some have just been closed by the server.
    constexpr milliseconds kIdle{60};
    constexpr milliseconds kRunTime{4000};
    constexpr int kClients = 6;
    ServerHarness harness(quickIdleConfig(kIdle));
    ASSERT_TRUE(harness.started()) << harness.startError();
    const std::string content = harness.server().contUrl() + "/text/bglist.txt";
    const std::string page = harness.server().appUrl() + "/index/dummy";

    BusyThreads load(std::max(2U, std::thread::hardware_concurrency()));
    std::atomic<bool> stop{false};
    std::thread spawner([&stop] {
        // Helpers that live through the run, as the display server does in
        // the program, each started while other connections are open.
        std::vector<std::unique_ptr<Helper>> helpers;
        while (!stop) {
            if (helpers.size() < 40) helpers.push_back(std::make_unique<Helper>("30"));
            std::this_thread::sleep_for(milliseconds(100));
        }
    });

    struct Tally {
        int sent = 0;
        std::vector<std::string> failures;
    };
    std::vector<Tally> tallies(kClients);
    std::vector<std::thread> clients;
    clients.reserve(kClients);
    const auto end = Clock::now() + kRunTime;
    for (int i = 0; i < kClients; ++i) {
        clients.emplace_back([&, i] {
            auto client = appClient(kHangLimit);
            for (int n = 0; Clock::now() < end; ++n) {
                auto reply = fetch(*client, n % 2 ? content : page);
                ++tallies[i].sent;
                if (!reply.succeeded() || reply.status != 200) tallies[i].failures.push_back(describe(reply));
                std::this_thread::sleep_for(milliseconds((n * 7 + i * 13) % 3 * kIdle.count() / 2 + 5));
            }
        });
    }
    for (auto& thread : clients)
        thread.join();
    stop = true;
    spawner.join();

    for (int i = 0; i < kClients; ++i) {
        EXPECT_GT(tallies[i].sent, 0) << "client " << i;
        EXPECT_TRUE(tallies[i].failures.empty())
            << "client " << i << ": " << tallies[i].failures.size() << " of " << tallies[i].sent
            << " requests failed, first: " << tallies[i].failures.front();
    }
}

} // namespace
