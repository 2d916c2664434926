// The headless app host: frames wait for work under way, scripted frames
// (absolute and SCENE+N) land where they are written, boxes are answered.
#include "app/HeadlessAppHost.h"

#include "engine/backends/headless/HeadlessHost.h"
#include "engine/core/Application.h"
#include "engine/core/Director.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/PendingWork.h"
#include "engine/core/Scene.h"
#include "engine/core/TaskQueue.h"
#include "engine/net/HttpClient.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;

// Records at which frame things reached it.
struct Log {
    // Counted with frameInTick(), as replies are handed over once the director has counted the
    // frame.
    std::vector<uint64_t> replies;
    // Counted with frameOfInput(), as a touch arrives before its frame is counted.
    std::vector<uint64_t> touches;
    std::vector<int> answers;
};

// The frame being run, seen from inside its tick (the director counts it
// first) and from input, which the host delivers just before the tick.
uint64_t frameInTick() {
    return engine::Director::instance().getTotalFrames();
}
uint64_t frameOfInput() {
    // The counter still holds the last frame here: a tap delivered for frame 6 finds 5, and the
    // one added makes it 6.
    return engine::Director::instance().getTotalFrames() + 1;
}

// Writes the frame of each touch that begins into the caller's Log, which it holds by reference.
// The listener is added on entering, so a tap sent before this scene is on screen leaves no entry.
class RecordingScene : public engine::Scene {
public:
    explicit RecordingScene(Log& log) : log_(log) {}
    void onEnter() override {
        engine::Scene::onEnter();
        auto listener = engine::EventListenerTouchOneByOne::create();
        listener->onTouchBegan = [this](engine::Touch*, engine::Event*) {
            log_.touches.push_back(frameOfInput());
            return true;
        };
        engine::Director::instance().getEventDispatcher().addEventListenerWithSceneGraphPriority(listener,
                                                                                                 this);
    }

private:
    Log& log_;
};

// A server that answers after `delay`.
class SlowServer {
public:
    // Listens on a free port of the local machine from a thread of its own, so that the test's
    // thread can run frames meanwhile. The constructor returns only when the server is running.
    explicit SlowServer(std::chrono::milliseconds delay) {
        server_.Get("/slow", [delay](const httplib::Request&, httplib::Response& res) {
            std::this_thread::sleep_for(delay);
            res.set_content("done", "text/plain");
        });
        server_.set_keep_alive_max_count(1); // stopping need not wait for a kept-alive connection
        // Binding happens before the thread starts, so port_ is set for url() and isn't written
        // while the other thread runs.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // A stop() that came before the listening began could be lost and leave the destructor
        // waiting in join() for good.
        while (!server_.is_running())
            std::this_thread::sleep_for(1ms);
    }
    ~SlowServer() {
        // stop() makes the listening call return, which ends the thread. It must be joined before
        // it is destroyed, or the program is terminated.
        server_.stop();
        thread_.join();
    }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/slow"; }

private:
    httplib::Server server_;
    int port_ = 0;
    std::thread thread_;
};

// Sends a request at frame `at` and records the frame of its reply; the
// sending lasts as long as the returned owner.
std::shared_ptr<bool> sendAt(uint64_t at, const std::string& url, Log& log) {
    auto sent = std::make_shared<bool>(false);
    engine::Director::instance().getScheduler().scheduleUpdate(
        sent.get(), sent, 0,
        [sent = sent.get(), at, url, &log](float) {
            // Only the exact frame counts: registered after frame `at` has passed, the request is
            // never sent.
            if (*sent || frameInTick() != at) return;
            *sent = true;
            engine::HttpRequest request;
            request.url = url;
            engine::HttpClient::instance().send(std::move(request), [&log](const engine::HttpResponse& r) {
                // An error reply would be recorded as well, so the body shows that the server
                // really answered.
                EXPECT_EQ(r.body, "done");
                log.replies.push_back(frameInTick());
            });
        },
        false);
    return sent;
}

// Runs one scripted run: a request sent at frame 2, a tap at frame 6.
Log runWithServerDelay(std::chrono::milliseconds delay) {
    // Declared first and so destroyed last: the server is still there while the host and the app
    // are taken down.
    SlowServer server(delay);
    engine::HeadlessHost host;
    Log log;
    auto scene = std::make_shared<RecordingScene>(log);
    host.director().runWithScene(scene);
    HeadlessAppHost::Options options;
    options.frames = 10;
    HeadlessAppHost app(host, nullptr, options);
    std::string error;
    ScriptedAction tap;
    tap.at = *FrameMark::parse("6", error);
    tap.event.kind = engine::InputEvent::Kind::TouchBegan;
    tap.event.location = {100, 100};
    app.add(tap);
    auto sender = sendAt(2, server.url(), log);
    EXPECT_EQ(app.run(), HeadlessAppHost::End::Frames);
    EXPECT_EQ(app.frame(), 10u);
    // Zero means that even the 400 ms reply came within the default wait, so its frame is not the
    // result of a timeout.
    EXPECT_EQ(app.gaveUpWaiting(), 0);
    return log;
}

TEST(HeadlessAppHost, ASlowReplyDoesNotShiftTheScriptedFrames) {
    // At 60 frames a second 400 ms would be 24 frames, more than the ten of this run. Equal frame
    // numbers in both runs therefore show that waiting doesn't use up frames.
    const Log quick = runWithServerDelay(0ms);
    const Log slow = runWithServerDelay(400ms);
    // The reply sent in frame 2 arrives at the start of frame 3 either way.
    ASSERT_EQ(quick.replies.size(), 1u);
    // A fatal check, since reading element 0 of an empty vector below would be undefined.
    ASSERT_EQ(slow.replies.size(), 1u);
    EXPECT_EQ(quick.replies[0], 3u);
    EXPECT_EQ(slow.replies[0], 3u);
    EXPECT_EQ(quick.touches, std::vector<uint64_t>{6});
    EXPECT_EQ(slow.touches, std::vector<uint64_t>{6});
}

// The work ends only when `release` is set, and that happens after run() has returned. A host that
// waited without a limit would never get there.
TEST(HeadlessAppHost, WorkThatOutlivesTheWaitIsGivenUpOnOnce) {
    engine::HeadlessHost host;
    host.director().runWithScene(engine::Scene::create());
    HeadlessAppHost::Options options;
    options.frames = 5;
    options.workTimeout = 100ms;
    HeadlessAppHost app(host, nullptr, options);
    auto token = std::make_shared<engine::PendingWork::Token>("a stuck transfer");
    std::atomic<bool> release{false};
    // The thread has its own share of the token but only a reference to `release`, so it must be
    // joined before the test returns.
    std::thread worker([token, &release] {
        while (!release)
            std::this_thread::sleep_for(5ms);
        token->finish();
    });
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(app.run(), HeadlessAppHost::End::Frames);
    const auto took = std::chrono::steady_clock::now() - start;
    release = true;
    worker.join();
    // One bounded wait, then the frames ran on.
    EXPECT_EQ(app.gaveUpWaiting(), 1);
    // A loose bound for slow machines. Five waits of 100 ms would pass it too, so it is the count
    // of 1 above that proves the host waits only once.
    EXPECT_LT(took, 2s);
    EXPECT_EQ(app.frame(), 5u);
}

// The tap is added while its scene is not yet on screen, so its frame can't be known until the
// swap in frame 8 has taken effect.
TEST(HeadlessAppHost, SceneRelativeFramesCountFromTheSceneComingOnScreen) {
    engine::HeadlessHost host;
    Log log;
    auto first = engine::Scene::create();
    first->setName("FirstScene");
    host.director().runWithScene(first);
    auto second = std::make_shared<RecordingScene>(log);
    second->setName("SecondScene");
    auto swap = std::make_shared<bool>(false);
    engine::Director::instance().getScheduler().scheduleUpdate(
        swap.get(), swap, 0,
        [weak = std::weak_ptr<engine::Scene>(second)](float) {
            if (frameInTick() == 8) engine::Director::instance().replaceScene(weak.lock());
        },
        false);
    HeadlessAppHost::Options options;
    options.frames = 40;
    // A name that never matches lets all 40 frames run, so the end is Frames and not Until.
    options.untilScene = "ThirdScene"; // never comes
    HeadlessAppHost app(host, nullptr, options);
    std::string error;
    ScriptedAction tap;
    tap.at = *FrameMark::parse("SecondScene+3", error);
    tap.event.kind = engine::InputEvent::Kind::TouchBegan;
    tap.event.location = {10, 10};
    app.add(tap);
    EXPECT_EQ(app.run(), HeadlessAppHost::End::Frames);
    uint64_t entered = 0;
    ASSERT_TRUE(app.scenes().enteredAt("SecondScene", entered));
    // The entry frame is taken from the host, not written down: were it 9, the one touch would
    // have to come in frame 12.
    EXPECT_EQ(log.touches, std::vector<uint64_t>{entered + 3});
    EXPECT_EQ(app.scenes().sceneName(), "SecondScene");
}

TEST(HeadlessAppHost, UntilEndsTheRunWhenTheSceneComesOnScreen) {
    engine::HeadlessHost host;
    auto first = engine::Scene::create();
    first->setName("FirstScene");
    host.director().runWithScene(first);
    HeadlessAppHost::Options options;
    options.frames = 100;
    options.untilScene = "FirstScene";
    HeadlessAppHost app(host, nullptr, options);
    // A scene that was running before run() counts as well: the run ends after frame 1 of 100.
    EXPECT_EQ(app.run(), HeadlessAppHost::End::Until);
    EXPECT_EQ(app.frame(), 1u);
}

// Boxes open in frames 5, 12 and 20, and answers fall due from frames 2, 13 and 14. They pair up
// in order: an answer that is due early waits for a box, and a box waits for an answer that is not
// yet due.
TEST(HeadlessAppHost, AnswersGoToTheNextBoxFromTheirFrameOn) {
    engine::HeadlessHost host;
    host.director().runWithScene(engine::Scene::create());
    std::vector<std::pair<int, uint64_t>> results;
    auto opener = std::make_shared<bool>(false);
    engine::Director::instance().getScheduler().scheduleUpdate(
        opener.get(), opener, 0,
        [&host, &results](float) {
            const uint64_t f = frameInTick();
            if (f == 5 || f == 12) {
                host.services().showMessageBox("t", "m", {"OK", "キャンセル"},
                                               [&results](int b) { results.emplace_back(b, frameInTick()); });
            }
            if (f == 20)
                host.services().showMessageBox("t", "m", {"OK"},
                                               [&results](int b) { results.emplace_back(b, frameInTick()); });
        },
        false);
    HeadlessAppHost::Options options;
    options.frames = 30;
    HeadlessAppHost app(host, nullptr, options);
    std::string error;
    // Each text is a frame mark, a colon and the answer: "13:ok" gives the mark "13" and Ok.
    for (const char* text : {"2:cancel", "13:ok", "14:cancel"}) {
        ScriptedAction answer;
        answer.kind = ScriptedAction::Kind::Answer;
        const std::string mark(text);
        answer.at = *FrameMark::parse(mark.substr(0, mark.find(':')), error);
        answer.answer = mark.find("cancel") != std::string::npos ? ScriptedAction::Answer::Cancel
                                                                 : ScriptedAction::Answer::Ok;
        app.add(answer);
    }
    app.run();
    // The first waits for the box of frame 5; cancel is the second button,
    // or the only one.
    ASSERT_EQ(results.size(), 3u);
    // Cancel was due from frame 2 but had no box until frame 5. It picks button 1, the second of
    // two, and the result is seen at count 6.
    EXPECT_EQ(results[0], std::make_pair(1, uint64_t{6}));
    // The box of frame 12 is answered in 13, the first frame its answer allows.
    EXPECT_EQ(results[1], std::make_pair(0, uint64_t{13}));
    // Due since frame 14, cancel meets the box of frame 20, whose single button has index 0.
    EXPECT_EQ(results[2], std::make_pair(0, uint64_t{21}));
}

// Notes the director's frame count at each move to the background and back, so the vectors' sizes
// tell how often each happened.
class CountingApp : public engine::Application {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override { background.push_back(frameInTick()); }
    void applicationWillEnterForeground() override { foreground.push_back(frameInTick()); }
    std::vector<uint64_t> background, foreground;
};

TEST(HeadlessAppHost, PauseAndResumeSendTheAppToTheBackgroundAndBack) {
    engine::HeadlessHost host;
    host.director().runWithScene(engine::Scene::create());
    CountingApp app;
    engine::Application::install(&app);
    HeadlessAppHost::Options options;
    options.frames = 10;
    HeadlessAppHost runner(host, nullptr, options);
    std::string error;
    for (auto [kind, frame] :
         {std::pair{ScriptedAction::Kind::Pause, "4"}, {ScriptedAction::Kind::Resume, "7"}}) {
        ScriptedAction action;
        action.kind = kind;
        action.at = *FrameMark::parse(frame, error);
        runner.add(action);
    }
    runner.run();
    // The installed pointer refers to a local object, so it is taken back before that object goes.
    engine::Application::install(nullptr);
    EXPECT_EQ(app.background.size(), 1u);
    EXPECT_EQ(app.foreground.size(), 1u);
    // Frames 4 to 6 passed in the background: the game did not tick.
    EXPECT_EQ(runner.frame(), 10u);
    // Of the host's ten frames the director counted 1 to 3 and 7 to 10, which makes seven: the
    // resume takes effect in frame 7 itself.
    EXPECT_EQ(host.director().getTotalFrames(), 7u);
}

} // namespace
