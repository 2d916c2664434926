#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <clocale>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/backends/headless/HeadlessHost.h"
#include "engine/core/PendingWork.h"
#include "engine/core/Scene.h"
#include "engine/core/Trace.h"
#include "engine/ui/WebView.h"
#include "tests/integration/webview/PageServer.h"

namespace {
using webviewtest::PageServer;

using namespace std::chrono_literals;

// A port nothing listens on: bound (so nobody else takes it meanwhile) but
// never listening, so connections to it are refused.
class RefusingPort {
public:
    RefusingPort() : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0)
            ADD_FAILURE() << "cannot bind a local port: " << std::strerror(errno);
        socklen_t len = sizeof addr;
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&addr), &len);
        port_ = ntohs(addr.sin_port);
    }
    ~RefusingPort() { ::close(fd_); }
    RefusingPort(const RefusingPort&) = delete;
    RefusingPort& operator=(const RefusingPort&) = delete;
    int port() const { return port_; }

private:
    int fd_;
    int port_ = 0;
};

bool sameColour(engine::Color4B a, engine::Color4B b) {
    auto near = [](int x, int y) { return std::abs(x - y) <= 8; };
    return near(a.r, b.r) && near(a.g, b.g) && near(a.b, b.b) && near(a.a, b.a);
}

const engine::Color4B kRed{255, 0, 0, 255};
const engine::Color4B kGreen{0, 255, 0, 255};
const engine::Color4B kBlue{0, 0, 255, 255};
const engine::Color4B kBlack{0, 0, 0, 255};

class WebViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = engine::Scene::create();
        host.director().runWithScene(scene);
        host.step(1);
        view = engine::WebView::create();
        ASSERT_TRUE(view->isAvailable()) << view->startError();
        // A 300 x 200 page whose bottom-left corner is at (100, 300).
        view->setAnchorPoint({0, 0});
        view->setPosition(100, 300);
        view->setContentSize({300, 200});
        scene->addChild(view);
        view->setOnShouldStartLoading([this](engine::WebView&, const std::string& url) {
            asked.push_back(url);
            return refuse.empty() || url.find(refuse) == std::string::npos;
        });
        view->setOnDidFinishLoading(
            [this](engine::WebView&, const std::string& url) { finished.push_back(url); });
        view->setOnDidFailLoading(
            [this](engine::WebView&, const std::string& url) { failed.push_back(url); });
    }
    void TearDown() override {
        engine::Trace::setSink(nullptr);
        if (view) view->removeFromParent();
        view.reset();
    }

    // Frames, with the wall-clock time the browser's processes need, until
    // `done` or the time is up.
    bool runUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 15s) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < until) {
            host.step(1);
            if (done()) return true;
            std::this_thread::sleep_for(2ms);
        }
        return done();
    }
    void runFor(std::chrono::milliseconds time) {
        runUntil([] { return false; }, time);
    }
    bool loaded(size_t count = 1) {
        return runUntil([&] { return finished.size() + failed.size() >= count; });
    }
    bool asks(const std::string& part) const {
        for (auto& url : asked)
            if (url.find(part) != std::string::npos) return true;
        return false;
    }
    // The centre of the page on screen.
    engine::Color4B centre() const { return host.pixelAtDesign({250, 400}); }
    bool shows(engine::Color4B colour) {
        return runUntil([&] { return sameColour(centre(), colour); }, 5s);
    }
    void clickPage() {
        ASSERT_TRUE(view->handleMouse({250, 400}, 1, true));
        ASSERT_TRUE(view->handleMouse({250, 400}, 1, false));
    }

    PageServer server;
    engine::HeadlessHost host;
    std::shared_ptr<engine::Scene> scene;
    std::shared_ptr<engine::WebView> view;
    std::vector<std::string> asked, finished, failed;
    std::string refuse; // the hook refuses addresses containing this
};

TEST_F(WebViewTest, FirstLoadAsksTheHookAndReachesFinish) {
    const std::string url = server.url("/");
    view->loadURL(url);
    ASSERT_TRUE(loaded());
    EXPECT_EQ(asked, std::vector<std::string>{url});
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_TRUE(failed.empty());
    EXPECT_EQ(view->currentURL(), url);
    EXPECT_TRUE(server.requested("/"));
}

// Each kind of navigation passes the hook with its exact address; refused,
// it loads nothing (the server never sees it and no report comes).
TEST_F(WebViewTest, LinkScriptAndRedirectNavigationsPassTheHook) {
    enum class Kind { Link, Script, Redirect };
    struct Case {
        Kind kind;
        bool allow;
    };
    const Case cases[] = {{Kind::Link, true},    {Kind::Link, false},    {Kind::Script, true},
                          {Kind::Script, false}, {Kind::Redirect, true}, {Kind::Redirect, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.kind == Kind::Link     ? "link"
                                 : c.kind == Kind::Script ? "script"
                                                          : "redirect") +
                     (c.allow ? " allowed" : " refused"));
        // A fresh server each time, so "requested" means this case.
        PageServer pages;
        asked.clear();
        finished.clear();
        failed.clear();
        std::string target;
        if (c.kind == Kind::Redirect) {
            target = pages.url("/target?via=redirect");
            refuse = c.allow ? "" : "/target";
            view->loadURL(pages.url("/redirect"));
            ASSERT_TRUE(loaded());
            ASSERT_EQ(asked.size(), 2u);
            EXPECT_EQ(asked[0], pages.url("/redirect"));
            EXPECT_EQ(asked[1], target);
            if (c.allow) {
                EXPECT_EQ(finished, std::vector<std::string>{target});
                EXPECT_TRUE(pages.requested("/target"));
            } else {
                // The first load was refused on its way: it failed.
                EXPECT_TRUE(finished.empty());
                EXPECT_EQ(failed.size(), 1u);
                runFor(300ms);
                EXPECT_FALSE(pages.requested("/target"));
            }
            continue;
        }
        refuse = "";
        const std::string start = c.kind == Kind::Link ? "/link" : "/";
        view->loadURL(pages.url(start));
        ASSERT_TRUE(loaded());
        ASSERT_EQ(finished.size(), 1u);
        ASSERT_TRUE(shows(c.kind == Kind::Link ? kBlue : kRed));
        refuse = c.allow ? "" : "/next";
        if (c.kind == Kind::Link) {
            target = pages.url("/next?from=link&n=1");
            clickPage();
        } else {
            target = pages.url("/next?from=script");
            view->evaluateJS("location.href = '/next?from=script';");
        }
        if (c.allow) {
            ASSERT_TRUE(loaded(2));
            EXPECT_EQ(finished.size(), 2u);
            EXPECT_TRUE(pages.requested("/next"));
            EXPECT_TRUE(shows(kGreen));
        } else {
            ASSERT_TRUE(runUntil([&] { return asks("/next"); }));
            runFor(500ms);
            EXPECT_EQ(finished.size(), 1u);
            EXPECT_TRUE(failed.empty());
            EXPECT_FALSE(pages.requested("/next"));
            EXPECT_EQ(view->currentURL(), pages.url(start));
            EXPECT_TRUE(sameColour(centre(), c.kind == Kind::Link ? kBlue : kRed));
        }
        EXPECT_EQ(asked.back(), target);
    }
}

TEST_F(WebViewTest, FlwkLinksReachTheHookAndNeverLoad) {
    std::vector<std::string> trace;
    engine::Trace::setSink([&](const engine::TraceEvent& e) { trace.push_back("{" + e.fieldsJson() + "}"); });
    view->loadURL(server.url("/flwk"));
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(shows(kBlue));
    clickPage(); // the hook says yes: the scheme rule still refuses
    ASSERT_TRUE(runUntil([&] { return asks("flwk:"); }));
    runFor(500ms);
    EXPECT_EQ(asked.back(), "flwk:play_bgm_512");
    EXPECT_EQ(finished.size(), 1u);
    EXPECT_TRUE(failed.empty());
    EXPECT_EQ(view->currentURL(), server.url("/flwk"));
    EXPECT_TRUE(sameColour(centre(), kBlue));
    const std::vector<std::string> expected = {
        "{\"web\":\"" + server.url("/flwk") + "\",\"allowed\":true}",
        "{\"web_done\":\"" + server.url("/flwk") + "\",\"ok\":true}",
        "{\"web\":\"flwk:play_bgm_512\",\"allowed\":false}",
    };
    EXPECT_EQ(trace, expected);
}

TEST_F(WebViewTest, FailuresReportDidFail) {
    struct Case {
        std::string name;
        std::string url;
        std::string refuse;
    };
    const RefusingPort closed;
    const Case cases[] = {
        {"404", server.url("/missing"), ""},
        {"refused connection", "http://127.0.0.1:" + std::to_string(closed.port()) + "/", ""},
        {"first load refused by the hook", server.url("/next"), "/next"},
        {"scheme that never loads", "file:///etc/hostname", ""},
        {"command scheme", "flwk:return", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        finished.clear();
        failed.clear();
        asked.clear();
        refuse = c.refuse;
        view->loadURL(c.url);
        ASSERT_TRUE(loaded());
        runFor(300ms); // and nothing after the failure (no error page "finishing")
        EXPECT_TRUE(finished.empty());
        EXPECT_EQ(failed, std::vector<std::string>{c.url});
        EXPECT_EQ(asked, std::vector<std::string>{c.url}); // every first load asks the hook
    }
    EXPECT_FALSE(server.requested("/next"));
}

// The headless app host waits for pending work before each frame: a load,
// and the first picture of its page, end that wait, so the next frame shows
// the page (a scripted screenshot names the same picture on every run).
TEST_F(WebViewTest, PendingWorkCoversTheLoadAndItsFirstPicture) {
    view->loadURL(server.url("/"));
    EXPECT_GE(engine::PendingWork::count(), 1u);
    ASSERT_TRUE(engine::PendingWork::waitIdle(std::chrono::milliseconds(10000)));
    EXPECT_TRUE(finished.empty()); // posted to the main queue: delivered in the next frame
    host.step(1);
    EXPECT_EQ(finished, std::vector<std::string>{server.url("/")});
    EXPECT_TRUE(sameColour(centre(), kRed));
    // The process keeps its own locale (GTK would take the user's).
    EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
}

TEST_F(WebViewTest, EvaluateJSChangesThePage) {
    view->loadURL(server.url("/"));
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(shows(kRed));
    view->evaluateJS("document.body.style.background = '#0000ff';");
    EXPECT_TRUE(shows(kBlue));
}

TEST_F(WebViewTest, PageShowsAtTheNodesPlaceAndSizeAndGoesWhenHidden) {
    view->loadURL(server.url("/"));
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(shows(kRed));
    // Inside the corners of the node's box, and just outside them.
    EXPECT_TRUE(sameColour(host.pixelAtDesign({103, 303}), kRed));
    EXPECT_TRUE(sameColour(host.pixelAtDesign({397, 497}), kRed));
    EXPECT_TRUE(sameColour(host.pixelAtDesign({97, 400}), kBlack));
    EXPECT_TRUE(sameColour(host.pixelAtDesign({403, 400}), kBlack));
    EXPECT_TRUE(sameColour(host.pixelAtDesign({250, 297}), kBlack));
    EXPECT_TRUE(sameColour(host.pixelAtDesign({250, 503}), kBlack));

    // Moved and resized: the page follows.
    view->setPosition(0, 0);
    view->setContentSize({750, 600});
    ASSERT_TRUE(runUntil([&] { return sameColour(host.pixelAtDesign({700, 550}), kRed); }, 5s));
    EXPECT_TRUE(sameColour(host.pixelAtDesign({5, 5}), kRed));
    EXPECT_TRUE(sameColour(host.pixelAtDesign({375, 620}), kBlack));

    view->setVisible(false);
    host.step(1);
    EXPECT_TRUE(sameColour(host.pixelAtDesign({375, 300}), kBlack));
    EXPECT_FALSE(view->handleMouse({375, 300}, 1, true)); // a hidden page takes no input
    view->setVisible(true);
    EXPECT_TRUE(shows(kRed) || sameColour(host.pixelAtDesign({375, 300}), kRed));
}

TEST_F(WebViewTest, EmptyHtmlStringClearsThePage) {
    view->loadURL(server.url("/"));
    ASSERT_TRUE(loaded());
    ASSERT_TRUE(shows(kRed));
    view->loadHTMLString("", "");
    host.step(1);
    EXPECT_FALSE(sameColour(centre(), kRed));
    ASSERT_TRUE(loaded(2));
    EXPECT_EQ(finished.back(), "about:blank");
    runFor(300ms);
    EXPECT_FALSE(sameColour(centre(), kRed));
    EXPECT_EQ(view->currentURL(), "about:blank");

    // A page given as text shows too, and asks no hook: it is no navigation.
    asked.clear();
    view->loadHTMLString("<body style='margin:0;background:#00ff00'></body>", server.url("/"));
    ASSERT_TRUE(loaded(3));
    EXPECT_TRUE(shows(kGreen));
    EXPECT_TRUE(asked.empty());
    // A local base address would give the page a local origin: refused.
    view->loadHTMLString("<b>x</b>", "file:///etc/");
    ASSERT_TRUE(loaded(4));
    EXPECT_EQ(failed, std::vector<std::string>{"file:///etc/"});
}

TEST_F(WebViewTest, ReportsNeverReachAnExpiredOwner) {
    auto owner = std::make_shared<int>(0);
    int ownerReports = 0;
    view->setOnShouldStartLoading([&](engine::WebView&, const std::string&) {
        ++ownerReports;
        return true;
    });
    view->setOnDidFinishLoading([&](engine::WebView&, const std::string&) { ++ownerReports; });
    view->setOnDidFailLoading([&](engine::WebView&, const std::string&) { ++ownerReports; });
    view->setReportOwner(owner);
    view->loadURL(server.url("/"));
    ASSERT_TRUE(runUntil([&] { return ownerReports == 2; }));

    // The owner goes while a load is under way: neither the finish nor the
    // later navigations reach it.
    view->loadURL(server.url("/next"));
    EXPECT_EQ(ownerReports, 3);
    owner.reset();
    std::vector<std::string> trace;
    engine::Trace::setSink([&](const engine::TraceEvent& e) { trace.push_back(std::string(e.kind())); });
    ASSERT_TRUE(runUntil([&] { return trace.size() == 1; }));
    EXPECT_EQ(trace, std::vector<std::string>{"web_done"});
    view->loadURL(server.url("/"));
    ASSERT_TRUE(runUntil([&] { return trace.size() == 3; }));
    EXPECT_EQ(ownerReports, 3);

    // A new user binds its own reports.
    auto next = std::make_shared<int>(0);
    int nextReports = 0;
    view->setOnDidFinishLoading([&](engine::WebView&, const std::string&) { ++nextReports; });
    view->setReportOwner(next);
    view->loadURL(server.url("/next"));
    ASSERT_TRUE(runUntil([&] { return nextReports == 1; }));
    EXPECT_EQ(ownerReports, 3);
}

TEST_F(WebViewTest, KeysAndTextReachTheFocusedField) {
    view->loadURL(server.url("/field"));
    ASSERT_TRUE(loaded());
    runFor(200ms);
    clickPage(); // focuses the field under the pointer
    runFor(200ms);
    EXPECT_TRUE(view->handleText("ab"));
    EXPECT_TRUE(view->handleKey('c', true, 0)); // printable: its text follows
    EXPECT_TRUE(view->handleText("cé"));
    EXPECT_TRUE(view->handleKey(8 /* backspace */, true, 0));
    EXPECT_TRUE(view->handleKey(8, false, 0));
    EXPECT_FALSE(view->handleKey(27 /* escape: the game's back key */, true, 0));
    view->evaluateJS("document.body.style.background = "
                     "document.getElementById('f').value == 'abc' ? '#00ff00' : '#ff0000';");
    view->evaluateJS("document.getElementById('f').style.display = 'none';");
    EXPECT_TRUE(shows(kGreen));
}

TEST_F(WebViewTest, OnlyOneLoadReportsWhenTheAppReplacesALoad) {
    view->loadURL(server.url("/"));
    view->loadURL(server.url("/next"));
    ASSERT_TRUE(loaded());
    runFor(500ms);
    EXPECT_EQ(finished, std::vector<std::string>{server.url("/next")});
    EXPECT_TRUE(failed.empty());
    EXPECT_TRUE(shows(kGreen));
}

// The app replaces a load that is under way (its answer is slow) after a
// varying number of frames: at some count the replaced load's start, its
// cancellation and its finish reach the view only after the new load was
// given. They must neither end the new load nor be reported.
TEST_F(WebViewTest, EventsOfAReplacedLoadNeverEndTheLoadThatReplacedIt) {
    enum class Replacement { Page, PageText, SlowPageThenPage };
    struct Case {
        Replacement kind;
        std::chrono::milliseconds pause; // between frames
    };
    const Case cases[] = {{Replacement::Page, 1ms},
                          {Replacement::Page, 0ms},
                          {Replacement::PageText, 1ms},
                          {Replacement::PageText, 0ms},
                          {Replacement::SlowPageThenPage, 1ms}};
    for (const auto& c : cases) {
        // Past the frame counts where the replaced load had not started
        // yet when it was replaced: its request had reached the server.
        int startedBeforeReplacing = 0;
        for (int frames = 0; frames < 40 && startedBeforeReplacing < 3; ++frames) {
            const std::string n = std::to_string(frames);
            SCOPED_TRACE(std::string(c.kind == Replacement::Page       ? "a page"
                                     : c.kind == Replacement::PageText ? "a page given as text"
                                                                       : "a slow page, then a page") +
                         " replaces the slow page after " + n + " frames " + std::to_string(c.pause.count()) +
                         " ms apart");
            finished.clear();
            failed.clear();
            const size_t slowRequests = server.requests("/slow");
            auto loadThenWait = [&](const std::string& url) {
                view->loadURL(url);
                for (int i = 0; i < frames; ++i) {
                    std::this_thread::sleep_for(c.pause);
                    host.step(1);
                }
            };
            loadThenWait(server.url("/slow?first=" + n));
            if (c.kind == Replacement::SlowPageThenPage) loadThenWait(server.url("/slow?second=" + n));
            ASSERT_TRUE(finished.empty() && failed.empty()) << "a report before the last load was given";
            if (server.requests("/slow") > slowRequests)
                ++startedBeforeReplacing;
            else
                startedBeforeReplacing = 0;
            std::string last;
            if (c.kind == Replacement::PageText) {
                last = server.url("/text?n=" + n);
                view->loadHTMLString("<body style='margin:0;background:#00ff00'></body>", last);
            } else {
                last = server.url("/next?n=" + n);
                view->loadURL(last);
            }
            ASSERT_TRUE(loaded());
            EXPECT_EQ(finished, std::vector<std::string>{last});
            EXPECT_EQ(failed, std::vector<std::string>{});
            ASSERT_TRUE(shows(kGreen));
        }
    }
    finished.clear();
    runFor(400ms); // the slow pages' answers have come and gone meanwhile
    EXPECT_TRUE(finished.empty());
    EXPECT_TRUE(failed.empty());
    EXPECT_TRUE(sameColour(centre(), kGreen));
}

// What the page asked for before the app loaded a page of its own (here
// from inside the hook, while it is asked) is dropped, not carried out
// after the app's load: the app's page shows and is the one reported.
TEST_F(WebViewTest, ANavigationTheAppReplacedWhileAskedIsDropped) {
    struct Case {
        std::string name;
        std::string page;
        std::string target;
    };
    const Case cases[] = {
        {"link", "/link", "/next?from=link&n=1"},
        {"new window opened here", "/popup", "/next?from=popup"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PageServer pages;
        // Left alone, the page's navigation loads.
        asked.clear();
        finished.clear();
        failed.clear();
        view->loadURL(pages.url(c.page));
        ASSERT_TRUE(loaded());
        ASSERT_TRUE(shows(kBlue));
        clickPage();
        ASSERT_TRUE(loaded(2));
        EXPECT_EQ(finished.back(), pages.url(c.target));
        EXPECT_EQ(asked.back(), pages.url(c.target));
        EXPECT_TRUE(shows(kGreen));

        // The hook loads a page of the app's own and lets the page's go.
        const std::string own = pages.url("/target?from=hook");
        view->loadURL(pages.url(c.page));
        ASSERT_TRUE(loaded(3));
        ASSERT_TRUE(shows(kBlue));
        const size_t nextRequests = pages.requests("/next");
        bool replaced = false;
        view->setOnShouldStartLoading([&](engine::WebView& v, const std::string& url) {
            asked.push_back(url);
            if (url == pages.url(c.target) && !replaced) {
                replaced = true;
                v.loadURL(own);
            }
            return true;
        });
        clickPage();
        ASSERT_TRUE(loaded(4));
        runFor(300ms);
        EXPECT_EQ(finished.size(), 4u);
        EXPECT_EQ(finished.back(), own);
        EXPECT_TRUE(failed.empty());
        EXPECT_EQ(pages.requests("/next"), nextRequests);
        EXPECT_EQ(view->currentURL(), own);
        EXPECT_TRUE(shows(kGreen));
        view->setOnShouldStartLoading([this](engine::WebView&, const std::string& url) {
            asked.push_back(url);
            return true;
        });
    }
}

// The browser spells an address its own way; the app's load of it is still
// recognised as its own and loads.
TEST_F(WebViewTest, TheAppsLoadsLoadWhateverTheSpellingOfTheirAddress) {
    struct Case {
        std::string url;
        engine::Color4B colour;
    };
    const std::string port = server.url("").substr(std::string("http://127.0.0.1:").size());
    const std::string hostPort = "127.0.0.1:" + port;
    const Case cases[] = {
        {"HTTP://" + hostPort + "/next", kGreen},
        {"http://" + hostPort, kRed},
        {"http://" + hostPort + "/link/../next", kGreen},
        {"http://" + hostPort + "/next#part", kGreen},
        {"http://" + hostPort + "/next?word=%c3%abl", kGreen},
        {"http://127.1:" + port + "/next", kGreen},
        {"http://127.0.0.1:0" + port + "/next", kGreen},
        {"http://" + hostPort + "/next?word=\xc3\xabl", kGreen},
        {"http://" + hostPort + "/next?word=\xc3\xabl#\xc3\xab", kGreen},
        {"http://" + hostPort + "/n\xc3\xabxt/../next", kGreen},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        finished.clear();
        failed.clear();
        view->loadHTMLString("", "");
        ASSERT_TRUE(loaded());
        finished.clear();
        view->loadURL(c.url);
        ASSERT_TRUE(loaded());
        EXPECT_EQ(finished.size(), 1u);
        EXPECT_TRUE(failed.empty());
        EXPECT_TRUE(shows(c.colour));
    }
}

} // namespace
