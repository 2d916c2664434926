// The headless host's app lifecycle (scripted pause and resume) and what its
// services announce in the trace.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/backends/headless/HeadlessHost.h"
#include "engine/core/Application.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/HostServices.h"
#include "engine/core/Scene.h"
#include "engine/core/Trace.h"

using namespace engine;

namespace {

// Writes down what the host tells it, with the host's frame.
class RecordingApplication final : public Application {
public:
    // Keeps only a reference, so the host must outlive this object; the fixture below declares the
    // host first for that reason.
    explicit RecordingApplication(const HeadlessHost& host) : host_(host) {}
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override { log.push_back("background " + frameText()); }
    void applicationWillEnterForeground() override { log.push_back("foreground " + frameText()); }

    std::vector<std::string> log;

private:
    // The callbacks come before the host has counted the frame, so frame() is still one behind:
    // for "3 pause" it returns 2 and the log says 3.
    std::string frameText() const { return std::to_string(host_.frame() + 1); }
    const HeadlessHost& host_;
};

class HeadlessHostLifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        Application::install(&app);
        scene = Scene::create();
        host.director().runWithScene(scene);
        scene->scheduleUpdate();
        auto touch = EventListenerTouchOneByOne::create();
        touch->onTouchBegan = [this](Touch*, Event*) {
            app.log.push_back("touch " + std::to_string(host.frame() + 1));
            return true;
        };
        touch->onTouchCancelled = [this](Touch*, Event*) { app.log.push_back("cancelled"); };
        host.director().getEventDispatcher().addEventListenerWithFixedPriority(touch, -1);
    }
    // The installed pointer refers to a fixture member, so it is taken back here, before the
    // members are destroyed.
    void TearDown() override { Application::install(nullptr); }

    HeadlessHost host;
    RecordingApplication app{host};
    std::shared_ptr<Scene> scene;
};

TEST_F(HeadlessHostLifecycle, ScriptedPauseAndResumeReachTheApplicationOnTheirFrames) {
    std::string error;
    // The pause on frame 4 finds the host already in the background and the resume on frame 9
    // finds it already in front, so neither may reach the application.
    auto script = InputScript::parse("3 pause\n4 pause\n8 resume\n9 resume\n", &error);
    ASSERT_TRUE(script) << error;
    host.addEvents(*script);
    host.step(10);
    // Repeats of the same change are not news.
    EXPECT_EQ(app.log, (std::vector<std::string>{"background 3", "foreground 8"}));
    EXPECT_FALSE(host.isInBackground());
}

TEST_F(HeadlessHostLifecycle, TheDirectorDoesNotTickInTheBackgroundButFramesGoOn) {
    host.addEvents(*InputScript::parse("3 pause\n8 resume\n"));
    host.step(2);
    // Two counters are compared here: the host's frame(), which goes on in the background, and the
    // director's total, which counts only ticks. The pause of frame 3 takes effect before that
    // frame's tick, so the total stays at 2.
    EXPECT_EQ(host.director().getTotalFrames(), 2u);
    host.step(3); // frames 3 to 5: in the background
    EXPECT_TRUE(host.isInBackground());
    EXPECT_EQ(host.frame(), 5u);
    EXPECT_EQ(host.director().getTotalFrames(), 2u);
    host.step(5); // frames 6 and 7 still away, 8 to 10 tick again
    EXPECT_EQ(host.frame(), 10u);
    // The 2 ticks from before the pause plus frames 8, 9 and 10. The frame with the resume already
    // ticks.
    EXPECT_EQ(host.director().getTotalFrames(), 5u);
}

TEST_F(HeadlessHostLifecycle, TouchesEndAtThePauseAndNoneArriveInTheBackground) {
    // The touch of frame 2 has no end in the script, so the pause has to close it, and the cancel
    // arrives before the application hears of the background. The tap of frame 4 would cover
    // frames 4 and 5, both in the background, and is dropped, not saved for the resume.
    host.addEvents(*InputScript::parse("2 began 10 10\n3 pause\n4 tap 20 20\n6 resume\n7 tap 30 30\n"));
    host.step(8);
    EXPECT_EQ(app.log,
              (std::vector<std::string>{"touch 2", "cancelled", "background 3", "foreground 6", "touch 7"}));
}

TEST_F(HeadlessHostLifecycle, WithoutAnApplicationPauseOnlyStopsTheTicks) {
    // Takes back what SetUp installed. The object itself lives on, so its empty log at the end
    // shows that the host no longer calls it.
    Application::install(nullptr);
    host.enterBackground();
    host.step(2);
    EXPECT_EQ(host.director().getTotalFrames(), 0u);
    host.enterForeground();
    host.step(1);
    EXPECT_EQ(host.director().getTotalFrames(), 1u);
    EXPECT_TRUE(app.log.empty());
}

// Collects the trace as the app host would write it (without frames).
class HeadlessHostServicesTrace : public ::testing::Test {
protected:
    void SetUp() override {
        // The braces are added because fieldsJson() gives only the fields, without the object
        // around them.
        Trace::setSink([this](const TraceEvent& e) { lines.push_back("{" + e.fieldsJson() + "}"); });
        host.director().runWithScene(Scene::create());
    }
    // The sink captures the fixture, so it has to be gone before the fixture is.
    void TearDown() override { Trace::setSink(nullptr); }

    HeadlessHost host;
    std::vector<std::string> lines;
};

TEST_F(HeadlessHostServicesTrace, BoxesAndTheirAnswersAreAnnounced) {
    std::vector<int> answers;
    auto keep = [&](int b) { answers.push_back(b); };
    auto& services = HostServices::current();
    // The quotes and the line break in the message test the escaping: in the trace they must
    // appear as \" and \n so that each event stays on one line.
    services.showMessageBox("通信エラー", "もう一度\n\"試して\"", {"OK", "キャンセル"}, keep);
    host.services().answerDialog(0);
    services.showMessageBox("t", "m", {"OK", "キャンセル"}, keep);
    host.services().cancelDialog();
    services.showMessageBox("t", "m", {"a", "b", "c"}, keep);
    host.services().answerDialog(2);
    services.showMessageBox("t", "m", {"a"}, keep);
    host.services().answerDialog(-1);
    // The boxes and answers are announced as the calls are made, but the callbacks wait for this
    // step and then run in the order the boxes were shown.
    host.step(1);
    EXPECT_EQ(answers, (std::vector<int>{0, 1, 2, -1}));
    // Each box gives two lines, so boxes sit at the even indices and their answers at the odd
    // ones. With two buttons the answers 0 and 1 are written as "ok" and "cancel"; the third
    // button of three is written as the number 2, and a dismissal as -1.
    ASSERT_EQ(lines.size(), 8u);
    EXPECT_EQ(
        lines[0],
        R"({"box":{"title":"通信エラー","message":"もう一度\n\"試して\"","buttons":["OK","キャンセル"]}})");
    EXPECT_EQ(lines[1], R"({"answer":"ok"})");
    EXPECT_EQ(lines[3], R"({"answer":"cancel"})");
    EXPECT_EQ(lines[4], R"({"box":{"title":"t","message":"m","buttons":["a","b","c"]}})");
    EXPECT_EQ(lines[5], R"({"answer":2})");
    EXPECT_EQ(lines[7], R"({"answer":-1})");
}

TEST_F(HeadlessHostServicesTrace, CancelPressesTheOnlyButtonOfAOneButtonBox) {
    int answer = -5;
    host.addEvents(*InputScript::parse("2 dialog cancel\n"));
    HostServices::current().showMessageBox("t", "m", {"閉じる"}, [&](int b) { answer = b; });
    host.step(2);
    // "cancel" is not a fixed index: it means button 0 in a box of one button and button 1 in the
    // box of two below. It can therefore be turned into an index only once the box is known.
    EXPECT_EQ(answer, 0);
    // Given before the box opens, it waits for the box to know its buttons.
    host.addEvents(*InputScript::parse("3 dialog cancel\n"));
    host.step(1);
    HostServices::current().showMessageBox("t", "m", {"OK", "キャンセル"}, [&](int b) { answer = b; });
    host.step(1);
    EXPECT_EQ(answer, 1);
}

TEST_F(HeadlessHostServicesTrace, ClipboardTextIsAnnounced) {
    HostServices::current().setClipboardText("ABCD-1234");
    EXPECT_EQ(HostServices::current().clipboardText(), "ABCD-1234");
    // A single line, although the text was also read back: setting the clipboard is announced,
    // reading it is not.
    EXPECT_EQ(lines, (std::vector<std::string>{R"({"clipboard":"ABCD-1234"})"}));
}

TEST_F(HeadlessHostServicesTrace, BrowserAddressesAreRecordedNotOpened) {
    std::string error;
    EXPECT_TRUE(HostServices::current().openUrl("https://example.com/help?a=1&b=2", &error)) << error;
    // The scheme is matched without regard to case, and the address is recorded and announced
    // exactly as it was given.
    EXPECT_TRUE(HostServices::current().openUrl("HTTP://example.com", &error)) << error;
    EXPECT_EQ(host.services().openedUrls(),
              (std::vector<std::string>{"https://example.com/help?a=1&b=2", "HTTP://example.com"}));
    EXPECT_EQ(lines, (std::vector<std::string>{R"({"browser":"https://example.com/help?a=1&b=2"})",
                                               R"({"browser":"HTTP://example.com"})"}));
}

struct RefusedAddress {
    const char* url;
    const char* error;
};

class HeadlessServicesRefusedAddress : public ::testing::TestWithParam<RefusedAddress> {};

TEST_P(HeadlessServicesRefusedAddress, IsNeitherRecordedNorAnnounced) {
    std::vector<std::string> lines;
    // Set before the host is made, so the check for no lines covers its construction as well.
    Trace::setSink([&](const TraceEvent& e) { lines.push_back(e.fieldsJson()); });
    HeadlessHost host;
    std::string error;
    EXPECT_FALSE(HostServices::current().openUrl(GetParam().url, &error));
    EXPECT_EQ(error, GetParam().error);
    EXPECT_TRUE(host.services().openedUrls().empty());
    EXPECT_TRUE(lines.empty());
    // The sink refers to the local vector, so it must be removed before the test returns. The
    // checks above are EXPECT, not ASSERT, so a failing one does not leave the function early and
    // skip this.
    Trace::setSink(nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    HeadlessHostBrowser, HeadlessServicesRefusedAddress,
    ::testing::Values(
        RefusedAddress{"file:///etc/passwd",
                       "only http and https addresses open in the browser, not 'file:///etc/passwd'"},
        RefusedAddress{"flwk:close", "only http and https addresses open in the browser, not 'flwk:close'"},
        RefusedAddress{"javascript:alert(1)",
                       "only http and https addresses open in the browser, not 'javascript:alert(1)'"},
        RefusedAddress{"", "only http and https addresses open in the browser, not ''"},
        RefusedAddress{"http:/example.com",
                       "only http and https addresses open in the browser, not 'http:/example.com'"},
        RefusedAddress{"https://", "the address 'https://' names no host"},
        RefusedAddress{"https:///etc", "the address 'https:///etc' names no host"},
        RefusedAddress{"https://a.example/\n--help",
                       "the address 'https://a.example/\n--help' holds a control character"}));

// No HeadlessHost is made here, so current() gives the services that stand in when no host has set
// its own. The address is checked before the missing browser is reported, which is why the ftp
// address gets the scheme error.
TEST(HeadlessHostBrowser, TheQuietHostOpensNothing) {
    std::string error;
    EXPECT_FALSE(HostServices::current().openUrl("https://example.com", &error));
    EXPECT_EQ(error, "no system browser in this host (https://example.com)");
    EXPECT_FALSE(HostServices::current().openUrl("ftp://example.com", &error));
    EXPECT_EQ(error, "only http and https addresses open in the browser, not 'ftp://example.com'");
}

} // namespace
