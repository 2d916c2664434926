/*
 * Drives the headless host frame by frame and checks what a scene, a page or a dialog gets from
 * it, along with the pixels it draws. Most input comes as script text: InputScript::parse turns it
 * into events, addEvents hands them to the host, and step() delivers each one on its frame. The
 * fixture's listeners write what arrives into a shared log, stamped with the host's frame, so one
 * comparison covers order, timing and position. Frames are counted from 1 and time advances by a
 * fixed step, so the expected frame numbers are exact. The last part checks the script parser
 * alone, without a host.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "HostScenes.h"
#include "engine/backends/headless/HeadlessHost.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/HostServices.h"
#include "engine/core/InputInterceptor.h"
#include "engine/core/Scene.h"
#include "engine/io/FileUtils.h"
#include "engine/render/ColorLayer.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

class HeadlessHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        scene = Scene::create();
        host.director().runWithScene(scene);
        auto touch = EventListenerTouchOneByOne::create();
        touch->onTouchBegan = [this](Touch* t, Event*) {
            record("began", t);
            return true;
        };
        touch->onTouchMoved = [this](Touch* t, Event*) { record("moved", t); };
        touch->onTouchEnded = [this](Touch* t, Event*) { record("ended", t); };
        host.director().getEventDispatcher().addEventListenerWithFixedPriority(touch, -1);
        auto keys = EventListenerKeyboard::create();
        // Unlike record(), this and the text listener below write frame() without adding 1, so
        // their numbers are one lower than the script's: "2 key back" is logged as "1 back".
        keys->onKeyReleased = [this](KeyCode k, Event*) {
            if (k == KeyCode::Back) log.push_back(std::to_string(host.frame()) + " back");
        };
        keys->onTextInput = [this](const std::string& text, Event*) {
            log.push_back(std::to_string(host.frame()) + " text " + text);
        };
        host.director().getEventDispatcher().addEventListenerWithFixedPriority(keys, -1);
    }
    void record(const char* phase, Touch* t) {
        // Input of frame N is delivered before its update: frame() is still N - 1.
        log.push_back(std::to_string(host.frame() + 1) + " " + phase + " " +
                      std::to_string(static_cast<int>(t->getLocation().x)) + "," +
                      std::to_string(static_cast<int>(t->getLocation().y)));
    }

    // Declared first, so the host is there before SetUp makes the scene, and it is destroyed after
    // the fixture has let go of its scene reference.
    HeadlessHost host;
    std::shared_ptr<Scene> scene;
    std::vector<std::string> log;
};

TEST_F(HeadlessHostTest, ScriptedTouchesArriveOnTheirFrames) {
    std::string error;
    // A tap is one script line but two events: "8 tap 5 5" begins on frame 8 and ends on frame 9.
    // The comment line gives no event.
    auto script =
        InputScript::parse("# drag\n3 began 10 20\n4 moved 15 20\n6 ended 30 20\n8 tap 5 5\n", &error);
    ASSERT_TRUE(script) << error;
    host.addEvents(*script);
    EXPECT_EQ(host.step(10), 10);
    EXPECT_EQ(log, (std::vector<std::string>{"3 began 10,20", "4 moved 15,20", "6 ended 30,20", "8 began 5,5",
                                             "9 ended 5,5"}));
}

// Stands for a page: takes presses inside its box (x below 100) and keeps the rest of that touch.
class PagePointer : public InputInterceptor {
public:
    // The interceptor is registered by its address, so it has to be removed before the object
    // goes.
    PagePointer() { InputInterceptor::add(this); }
    ~PagePointer() override { InputInterceptor::remove(this); }
    // Nothing here remembers whether a press was taken. Only a press is tested against the box,
    // while releases and moves are claimed wherever they are, so the class relies on the host to
    // send it just the rest of a touch whose press it took. That is how the release at x 150 is
    // claimed although it lies outside the box.
    bool interceptMouseButton(Vec2 p, int button, bool pressed) override {
        if (pressed && p.x >= 100) return false;
        seen.push_back(std::string(pressed ? "press " : "release ") + std::to_string(static_cast<int>(p.x)) +
                       " button " + std::to_string(button));
        return true;
    }
    bool interceptMouseMove(Vec2 p) override {
        seen.push_back("move " + std::to_string(static_cast<int>(p.x)));
        return true;
    }
    bool interceptWheel(Vec2, float, float) override { return false; }
    bool interceptKey(int, bool, unsigned) override { return false; }
    bool interceptText(const std::string&) override { return false; }
    std::vector<std::string> seen;
};

TEST_F(HeadlessHostTest, ScriptedFirstFingerIsThePointerOnAPage) {
    PagePointer page;
    std::string error;
    // On the page and dragged off it; beside the page; a second finger on the page.
    auto script = InputScript::parse("2 began 10 20\n3 moved 150 20\n4 ended 150 20\n6 tap 120 5\n"
                                     "8 began 10 5 1\n9 ended 10 5 1\n",
                                     &error);
    ASSERT_TRUE(script) << error;
    host.addEvents(*script);
    host.step(10);
    // The drag belongs to the page from its press on, so none of it shows up in the log. The tap
    // at x 120 is refused by the page and goes on to the game as "6 began" and "7 ended". Finger 1
    // presses at x 10, inside the box, and still goes to the game, since only the first finger
    // acts as the pointer.
    EXPECT_EQ(page.seen, (std::vector<std::string>{"press 10 button 1", "move 150", "release 150 button 1"}));
    EXPECT_EQ(log,
              (std::vector<std::string>{"6 began 120,5", "7 ended 120,5", "8 began 10,5", "9 ended 10,5"}));
    // Called directly, touches are the game's.
    host.touchBegan({10, 20});
    EXPECT_EQ(page.seen.size(), 3u);
}

TEST_F(HeadlessHostTest, KeysAndTextFromTheScript) {
    auto script = InputScript::parse("2 key back\n3 text こんにちは\n");
    ASSERT_TRUE(script);
    host.addEvents(*script);
    host.step(3);
    EXPECT_EQ(log, (std::vector<std::string>{"1 back", "2 text こんにちは"}));
}

TEST_F(HeadlessHostTest, DialogAnswersComeFromTheScriptOnTheMainThread) {
    // No button index and not the -1 of a dismissal, so an unchanged -5 proves that the callback
    // has not run yet.
    int answer = -5;
    // The answer is scripted before the dialog exists; only its frame decides when it is given.
    // Frames 1 to 4 leave the dialog open, and the single step after them runs frame 5.
    host.addEvents(*InputScript::parse("5 dialog 1\n"));
    HostServices::current().showMessageBox("title", "message", {"OK", "Cancel"}, [&](int b) { answer = b; });
    host.step(4);
    EXPECT_EQ(answer, -5); // still open
    EXPECT_EQ(host.services().openDialogs(), 1u);
    host.step(1); // answered and delivered at the start of frame 5
    EXPECT_EQ(answer, 1);
    ASSERT_EQ(host.services().dialogs().size(), 1u);
    EXPECT_EQ(host.services().dialogs()[0].title, "title");
    EXPECT_EQ(host.services().dialogs()[0].answer, 1);
}

TEST_F(HeadlessHostTest, AnswerGivenBeforeTheDialogIsKeptForIt) {
    // No dialog is open at this point, so the host has to hold the answer until the next one is
    // shown. The callback still waits for step().
    host.services().answerDialog(0);
    int answer = -5;
    HostServices::current().showMessageBox("t", "m", {"OK"}, [&](int b) { answer = b; });
    host.step(1);
    EXPECT_EQ(answer, 0);
    // An index past the buttons dismisses.
    host.services().answerDialog(2);
    // The box has one button, so 0 is its only index, and the waiting answer 2 comes out as -1.
    HostServices::current().showMessageBox("t", "m", {"OK"}, [&](int b) { answer = b; });
    host.step(1);
    EXPECT_EQ(answer, -1);
}

TEST_F(HeadlessHostTest, ClipboardStaysInMemory) {
    HostServices::current().setClipboardText("コード123");
    EXPECT_EQ(HostServices::current().clipboardText(), "コード123");
}

TEST_F(HeadlessHostTest, ScreenshotsAreWrittenAtTheirFrames) {
    // The process id keeps test runs that go on at the same time out of each other's folders.
    fs::path dir = fs::temp_directory_path() / ("velmont-headless-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    scene->addChild(ColorLayer::create({255, 0, 0, 255}));
    host.screenshotAt(2, (dir / "two.png").string());
    host.addEvents(*InputScript::parse("3 screenshot " + (dir / "three.png").string() + "\n"));
    // The temporary stream closes at the end of this statement, so the file exists before any
    // frame runs. A path that goes through a regular file cannot be created, which forces the
    // screenshot of frame 4 to fail.
    std::ofstream(dir / "blocker") << "a file where a folder should be";
    host.screenshotAt(4, (dir / "blocker" / "four.png").string());
    host.step(1);
    EXPECT_FALSE(fs::exists(dir / "two.png"));
    // Runs frames 2 to 4, so the two good screenshots and the failing one are all due within this
    // call. The failure must not stop the stepping; it is only counted in failedScreenshots().
    host.step(3);
    EXPECT_TRUE(fs::exists(dir / "two.png"));
    EXPECT_TRUE(fs::exists(dir / "three.png"));
    EXPECT_EQ(host.writtenScreenshots().size(), 2u);
    EXPECT_EQ(host.failedScreenshots().size(), 1u);
    auto image = Image::decode(*FileUtils::instance().readBytes((dir / "two.png").string()));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 750);
    EXPECT_EQ(image->height(), 1334);
    EXPECT_EQ(image->pixel(10, 10), Color4B(255, 0, 0, 255));
    fs::remove_all(dir);
}

TEST_F(HeadlessHostTest, EndRequestStopsStepping) {
    // At 60 frames a second 0.05 s is 3 frames, so the request comes during frame 3. That frame is
    // still counted, and step() returns the 3 frames it ran instead of the 100 asked for.
    scene->scheduleOnce([](float) { Director::instance().end(); }, 0.05f, "end");
    EXPECT_EQ(host.step(100), 3);
    EXPECT_EQ(host.frame(), 3u);
}

TEST_F(HeadlessHostTest, RunUntilStopsWhenTheConditionHolds) {
    bool flag = false;
    scene->scheduleOnce([&](float) { flag = true; }, 0.5f, "flag");
    EXPECT_TRUE(host.runUntil([&] { return flag; }, 100));
    // 0.5 s at 60 frames a second is 30 frames, well inside the limit of 100. The second call has
    // a condition that never holds, so it uses up its 5 frames and returns false.
    EXPECT_EQ(host.frame(), 30u);
    EXPECT_FALSE(host.runUntil([] { return false; }, 5));
}

TEST(HeadlessHostFrames, SameInputsGiveTheSamePixels) {
    std::vector<uint32_t> first;
    for (int run = 0; run < 2; ++run) {
        // A new host for each run, so nothing carried over from the first can make the second
        // agree with it.
        HeadlessHost host;
        host.director().runWithScene(makeComparisonScene());
        host.step(3);
        const Image& frame = host.frameImage();
        // The pixels are copied out because the host, and the image it lends, are gone at the end
        // of each pass.
        std::vector<uint32_t> pixels(frame.data(), frame.data() + frame.width() * frame.height());
        if (run == 0)
            first = std::move(pixels);
        else
            EXPECT_TRUE(pixels == first);
    }
}

// Both hosts use the one Director and the one current HostServices, and the newer has taken them
// over. Destroying the older first is the order that could tear them down under the newer; they
// may be cleared only when the newer goes too.
TEST(HeadlessHostFrames, ANewerHostKeepsTheDirectorWhenTheOlderOneGoes) {
    auto older = std::make_unique<HeadlessHost>();
    auto newer = std::make_unique<HeadlessHost>();
    auto scene = Scene::create();
    newer->director().runWithScene(scene);
    newer->step(1);
    older.reset();
    EXPECT_EQ(Director::instance().getRunningScene(), scene.get());
    EXPECT_EQ(&HostServices::current(), &newer->services());
    newer.reset();
    EXPECT_EQ(Director::instance().getRunningScene(), nullptr);
}

TEST(HeadlessHostFrames, FrameSizeAndPolicyGiveTheVisibleArea) {
    HeadlessHost::Options options;
    options.frameSize = {1080, 1920};
    options.policy = ResolutionPolicy::NoBorder;
    HeadlessHost host(options);
    EXPECT_EQ(host.frameImage().width(), 1080);
    // NoBorder takes the larger of the two scales: 1080 / 750 = 1.44 against 1920 / 1334 = 1.4393.
    // The full width stays visible, and the height becomes 1920 / 1.44 = 1333.33, slightly less
    // than the design's 1334.
    EXPECT_NEAR(host.director().getVisibleSize().height, 1333.33, 0.01);
    auto scene = Scene::create();
    auto layer = ColorLayer::create({0, 255, 0, 255}, 10, 10);
    // A 10 by 10 layer at (370, 662) has its centre at (375, 667), the middle of the 750 by 1334
    // design. The same spot can then be read both in design units and as the middle pixel of the
    // frame.
    layer->setPosition(370, 662);
    scene->addChild(layer);
    host.director().runWithScene(scene);
    host.step(1);
    EXPECT_EQ(host.pixelAtDesign({375, 667}), Color4B(0, 255, 0, 255));
    EXPECT_EQ(host.pixel(540, 960), Color4B(0, 255, 0, 255)); // the centre of the frame
}

} // namespace

namespace {

struct BadLine {
    const char* text;
    const char* error;
};

class HeadlessHostScriptErrors : public ::testing::TestWithParam<BadLine> {};

TEST_P(HeadlessHostScriptErrors, NameTheLineAndTheFault) {
    std::string error;
    EXPECT_FALSE(InputScript::parse(GetParam().text, &error));
    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    HeadlessHostScript, HeadlessHostScriptErrors,
    ::testing::Values(BadLine{"0 tap 1 1", "line 1: expected a frame number from 1 to 1000000000"},
                      BadLine{"# ok\nten tap 1 1", "line 2: expected a frame number from 1 to 1000000000"},
                      BadLine{"5 jump 1 1", "line 1: unknown event 'jump'"},
                      BadLine{"5 began 1", "line 1: expected x and y after began"},
                      BadLine{"5 began nan 1", "line 1: expected x and y after began"},
                      BadLine{"5 began 1 1 12", "line 1: finger must be 0 to 9"},
                      BadLine{"5 ended 1 1 0 extra", "line 1: unexpected text after the touch"},
                      BadLine{"5 key home", "line 1: unknown key 'home'"},
                      BadLine{"5 dialog 7",
                              "line 1: dialog needs ok, cancel or a button index 0 to 2 (or -1 to dismiss)"},
                      BadLine{"5 dialog yes",
                              "line 1: dialog needs ok, cancel or a button index 0 to 2 (or -1 to dismiss)"},
                      BadLine{"5 pause now", "line 1: unexpected text after pause"},
                      BadLine{"5 resume 3", "line 1: unexpected text after resume"},
                      BadLine{"5 text", "line 1: text needs something to type"},
                      BadLine{"5 screenshot", "line 1: screenshot needs a file name"}));

TEST(HeadlessHostScript, EventsAreSortedByFrameKeepingTheirOrderWithinAFrame) {
    // The frames are given as 9, 3, 3, 1 and must come out as 1, 3, 3, 9. Within frame 3 "began"
    // has to stay ahead of "moved", so the sort must be stable. A # after the start of a text
    // event belongs to the text.
    auto script = InputScript::parse("9 key back\n3 began 1 1\n3 moved 2 2\n1 text a # not a comment\n");
    ASSERT_TRUE(script);
    const auto& e = script->events();
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].frame, 1u);
    EXPECT_EQ(e[0].text, "a # not a comment");
    EXPECT_EQ(e[1].kind, InputEvent::Kind::TouchBegan);
    EXPECT_EQ(e[2].kind, InputEvent::Kind::TouchMoved);
    EXPECT_EQ(e[3].key, KeyCode::Back);
}

} // namespace
