// A scene's life: what is bound to it does nothing once it ended, and what
// it sent is cancelled.
#include "SceneFixture.h"

#include "src/net/Config.h"
#include "src/scenes/SceneLife.h"

#include <httplib.h>

#include <condition_variable>
#include <mutex>

namespace {

// The same bind() wraps a callable that returns nothing and one that returns a value, so both
// paths after the end are covered: the first skips its body, the second has to make up a result.
TEST(SceneLife, BoundCallablesDoNothingAfterTheEnd) {
    SceneLife life;
    int calls = 0;
    auto count = life.bind([&](int n) { calls += n; });
    auto answer = life.bind([](int n) { return n * 2; });
    count(2);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(answer(21), 42);
    life.end();
    count(5);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(answer(21), 0) << "a default value once the life is over";
    EXPECT_FALSE(life.alive());
}

// The first action adds 1 and the late one adds 10, so the total tells which of them ran: 11 is
// one run of each, while 12 inside the first block would mean a repeat.
TEST(SceneLife, EndActionsRunOnceAndLateOnesAtOnce) {
    int ran = 0;
    {
        SceneLife life;
        life.onEnd([&] { ++ran; });
        life.end();
        life.end();
        EXPECT_EQ(ran, 1);
        life.onEnd([&] { ran += 10; });
        EXPECT_EQ(ran, 11) << "the life is over: it runs now";
    }
    EXPECT_EQ(ran, 11) << "the destructor does not run them again";
    {
        SceneLife life;
        life.onEnd([&] { ++ran; });
    }
    EXPECT_EQ(ran, 12) << "destroyed without an end: it ends then";
}

TEST(SceneLife, TokensExpireWithTheLife) {
    SceneLife life;
    // The token does not keep the life going: it can only be asked whether the life is over, which
    // makes it fit for code that may run later.
    auto token = life.token();
    EXPECT_FALSE(token.expired());
    life.end();
    EXPECT_TRUE(token.expired());
}

// A server that answers only when told to, so a reply can come after the
// scene went.
class SlowServer {
public:
    SlowServer() {
        // The request is counted before the wait, so waitForRequest() returns while the reply is
        // still held back. Waiting gives up the mutex, which lets release() take it; the limit of
        // ten seconds keeps a test that stops early from hanging.
        server_.Post(R"(/application/.*)", [this](const httplib::Request&, httplib::Response& res) {
            std::unique_lock lock(mutex_);
            ++requests_;
            cv_.notify_all();
            cv_.wait_for(lock, std::chrono::seconds(10), [&] { return released_; });
            res.set_content(R"({"service_status_code":200,"data_version":3})", "application/json");
        });
        // The port is bound before the thread starts, so appUrl() is right as soon as the
        // constructor returns.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
    }
    ~SlowServer() {
        // A handler may still be waiting, so it is let go first. The join comes last, because the
        // thread uses the members that are destroyed next.
        release();
        server_.stop();
        thread_.join();
    }
    std::string appUrl() const { return "http://127.0.0.1:" + std::to_string(port_) + "/application"; }
    void release() {
        std::lock_guard lock(mutex_);
        // This is never set back, so requests after the release are answered at once.
        released_ = true;
        cv_.notify_all();
    }
    bool waitForRequest() {
        std::unique_lock lock(mutex_);
        return cv_.wait_for(lock, std::chrono::seconds(10), [&] { return requests_ > 0; });
    }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
    std::mutex mutex_;
    std::condition_variable cv_;
    int requests_ = 0;
    bool released_ = false;
};

class SceneLifeRequestTest : public scenetest::SceneFixture {};

TEST_F(SceneLifeRequestTest, AReplyAfterTheEndDoesNothingAndTheRequestIsCancelled) {
    SlowServer server;
    std::string error;
    ASSERT_TRUE(Config::setAppUrl(server.appUrl(), error)) << error;
    std::vector<int> conditions;
    NetAPI::setNetAPIErrorCallback([&](int code) { conditions.push_back(code); });

    int replies = 0;
    {
        SceneLife life;
        life.send([&] { NetAPI::getDataVersion(life.bind([&](ReceiveData*) { ++replies; })); });
        ASSERT_TRUE(server.waitForRequest());
        life.end(); // the scene goes while the request is under way
    }
    server.release();
    // The predicate is never true: this simply runs frames for a second, time enough for a late
    // reply to show up.
    stepUntil([] { return false; }, 1);
    EXPECT_EQ(replies, 0);
    EXPECT_TRUE(conditions.empty()) << "a cancelled request raises no condition either";

    // The same request in a life that lasts is answered.
    SceneLife lasting;
    // The server is already released, so one reply arrives. That shows the zero above came from
    // the ended life and not from a server that cannot answer.
    lasting.send([&] { NetAPI::getDataVersion(lasting.bind([&](ReceiveData*) { ++replies; })); });
    ASSERT_TRUE(stepUntil([&] { return replies == 1; }, 10));
    // The address lives in Config, outside what the fixture resets, and its port closes with this
    // test.
    Config::appUrl.clear();
}

} // namespace
