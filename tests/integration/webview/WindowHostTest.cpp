// The window host with a page over the top half of the story window: the
// pointer over the page goes to the page, elsewhere to the game; the back
// key stays with the game; the wheel scrolls the page under the pointer;
// keys and text reach the page's focused field; the page is drawn in the
// window and only inside the story window. Runs under a virtual display
// (the web view then uses the window's display).

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "engine/backends/sdl/SdlHost.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/Scene.h"
#include "engine/ui/WebView.h"
#include "tests/integration/webview/PageServer.h"

using namespace engine;
using namespace std::chrono_literals;

namespace {

void pushButton(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.x = x;
    e.button.y = y;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
}

void pushKey(Uint32 type, SDL_Keycode key) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
}

bool frames(SdlHost& host, const std::function<bool()>& done, std::chrono::milliseconds limit = 15s) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
        if (!host.runFrame()) return false;
        if (done()) return true;
    }
    return done();
}

void pushText(const char* text) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    std::snprintf(e.text.text, sizeof e.text.text, "%s", text);
    SDL_PushEvent(&e);
}

// The wheel acts where the pointer is, so the pointer is moved there first.
void pushWheel(SdlHost& host, int x, int y, float notches) {
    SDL_WarpMouseInWindow(host.window(), x, y);
    host.runFrame();
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = static_cast<Sint32>(notches);
    e.wheel.preciseY = notches;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    SDL_PushEvent(&e);
}

bool isColour(Color4B c, int r, int g, int b) {
    return std::abs(c.r - r) <= 8 && std::abs(c.g - g) <= 8 && std::abs(c.b - b) <= 8;
}

// A scene with a page over the top half of a 375 x 667 window (design
// 750 x 1334), recording what the game hears.
struct PageInWindow {
    explicit PageInWindow(SdlHost::Options options = {}) : host(std::move(options)) {}

    bool open(std::string& error) {
        if (!host.open(&error)) return false;
        scene = Scene::create();
        host.director().runWithScene(scene);
        if (!host.runFrame()) return false;
        auto touch = EventListenerTouchOneByOne::create();
        touch->onTouchBegan = [this](Touch*, Event*) {
            game.push_back("began");
            return true;
        };
        touch->onTouchEnded = [this](Touch*, Event*) { game.push_back("ended"); };
        auto keys = EventListenerKeyboard::create();
        keys->onKeyReleased = [this](KeyCode k, Event*) {
            if (k == KeyCode::Back) game.push_back("back");
        };
        host.director().getEventDispatcher().addEventListenerWithSceneGraphPriority(touch, scene.get());
        host.director().getEventDispatcher().addEventListenerWithSceneGraphPriority(keys, scene.get());
        view = WebView::create();
        if (!view->isAvailable()) {
            error = view->startError();
            return false;
        }
        view->setAnchorPoint({0, 0});
        view->setPosition(0, 667);
        view->setContentSize({750, 667});
        scene->addChild(view);
        view->setOnShouldStartLoading([this](WebView&, const std::string& url) {
            asked.push_back(url);
            return true;
        });
        view->setOnDidFinishLoading([this](WebView&, const std::string&) { ++finished; });
        return true;
    }
    bool load(const std::string& url) {
        const int before = finished;
        view->loadURL(url);
        return frames(host, [&] { return finished > before; });
    }
    bool shows(int x, int y, int r, int g, int b) {
        return frames(
            host, [&] { return isColour(host.capture().pixel(x, y), r, g, b); }, 5s);
    }

    SdlHost host;
    std::shared_ptr<Scene> scene;
    std::shared_ptr<WebView> view;
    std::vector<std::string> game, asked;
    int finished = 0;
};

TEST(WebViewWindowHost, PointerOverThePageGoesToItAndElsewhereToTheGame) {
    webviewtest::PageServer server;
    SdlHost host; // 375 x 667: half the design size
    std::string error;
    ASSERT_TRUE(host.open(&error)) << error;
    auto scene = Scene::create();
    host.director().runWithScene(scene);
    ASSERT_TRUE(host.runFrame());

    std::vector<std::string> game;
    auto touch = EventListenerTouchOneByOne::create();
    touch->onTouchBegan = [&](Touch*, Event*) {
        game.push_back("began");
        return true;
    };
    touch->onTouchEnded = [&](Touch*, Event*) { game.push_back("ended"); };
    auto keys = EventListenerKeyboard::create();
    keys->onKeyReleased = [&](KeyCode k, Event*) {
        if (k == KeyCode::Back) game.push_back("back");
    };
    host.director().getEventDispatcher().addEventListenerWithSceneGraphPriority(touch, scene.get());
    host.director().getEventDispatcher().addEventListenerWithSceneGraphPriority(keys, scene.get());

    auto view = WebView::create();
    ASSERT_TRUE(view->isAvailable()) << view->startError();
    view->setAnchorPoint({0, 0});
    view->setPosition(0, 667);
    view->setContentSize({750, 667}); // the top half of the screen
    scene->addChild(view);
    std::vector<std::string> asked;
    int finished = 0;
    view->setOnShouldStartLoading([&](WebView&, const std::string& url) {
        asked.push_back(url);
        return true;
    });
    view->setOnDidFinishLoading([&](WebView&, const std::string&) { ++finished; });
    view->loadURL(server.url("/link"));
    ASSERT_TRUE(frames(host, [&] { return finished == 1; }));
    ASSERT_TRUE(frames(
        host, [&] { return isColour(host.capture().pixel(187, 150), 0, 0, 255); }, 5s));
    const Image shown = host.capture();
    EXPECT_TRUE(isColour(shown.pixel(187, 500), 0, 0, 0)); // the game's half: the scene's black

    // A click on the page follows its link; the game sees nothing of it.
    pushButton(SDL_MOUSEBUTTONDOWN, 187, 150);
    pushButton(SDL_MOUSEBUTTONUP, 187, 150);
    ASSERT_TRUE(frames(host, [&] { return finished == 2; }));
    EXPECT_EQ(asked.back(), server.url("/next?from=link&n=1"));
    EXPECT_TRUE(game.empty());
    EXPECT_TRUE(frames(
        host, [&] { return isColour(host.capture().pixel(187, 150), 0, 255, 0); }, 5s));

    // Below the page the mouse is the finger again, and Escape is the back
    // key even while the page has the keyboard.
    pushButton(SDL_MOUSEBUTTONDOWN, 187, 500);
    pushButton(SDL_MOUSEBUTTONUP, 187, 500);
    ASSERT_TRUE(host.runFrame());
    pushButton(SDL_MOUSEBUTTONDOWN, 187, 150);
    pushButton(SDL_MOUSEBUTTONUP, 187, 150);
    pushKey(SDL_KEYDOWN, SDLK_ESCAPE);
    pushKey(SDL_KEYUP, SDLK_ESCAPE);
    ASSERT_TRUE(host.runFrame());
    EXPECT_EQ(game, (std::vector<std::string>{"began", "ended", "back"}));

    // A hidden page takes nothing: the press reaches the game.
    view->setVisible(false);
    pushButton(SDL_MOUSEBUTTONDOWN, 187, 150);
    pushButton(SDL_MOUSEBUTTONUP, 187, 150);
    ASSERT_TRUE(host.runFrame());
    EXPECT_EQ(game.size(), 5u);
    EXPECT_TRUE(isColour(host.capture().pixel(187, 150), 0, 0, 0));
}

TEST(WebViewWindowHost, TheWheelScrollsThePageUnderThePointerOnly) {
    webviewtest::PageServer server;
    PageInWindow w;
    std::string error;
    ASSERT_TRUE(w.open(error)) << error;
    ASSERT_TRUE(w.load(server.url("/tall")));
    ASSERT_TRUE(w.shows(187, 150, 0, 0, 255));

    // Over the game's half the wheel does nothing to the page.
    for (int i = 0; i < 10; ++i)
        pushWheel(w.host, 187, 500, -1);
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(w.host.runFrame());
    EXPECT_TRUE(isColour(w.host.capture().pixel(187, 150), 0, 0, 255));

    // Over the page it scrolls down to the green below the first screen.
    for (int i = 0; i < 10; ++i)
        pushWheel(w.host, 187, 150, -1);
    EXPECT_TRUE(w.shows(187, 150, 0, 255, 0));
    EXPECT_TRUE(w.game.empty());
}

TEST(WebViewWindowHost, KeysAndTextGoToThePagesFieldAndEscapeStaysTheBackKey) {
    webviewtest::PageServer server;
    PageInWindow w;
    std::string error;
    ASSERT_TRUE(w.open(error)) << error;
    ASSERT_TRUE(w.load(server.url("/field")));
    ASSERT_TRUE(w.shows(187, 150, 255, 255, 255));

    pushButton(SDL_MOUSEBUTTONDOWN, 187, 150); // focuses the field
    pushButton(SDL_MOUSEBUTTONUP, 187, 150);
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(w.host.runFrame());
    // One keystroke is a key and its text, as SDL sends them.
    pushText("ab");
    pushKey(SDL_KEYDOWN, SDLK_x);
    pushText("x");
    pushKey(SDL_KEYUP, SDLK_x);
    pushKey(SDL_KEYDOWN, SDLK_BACKSPACE);
    pushKey(SDL_KEYUP, SDLK_BACKSPACE);
    pushText("c");
    pushKey(SDL_KEYDOWN, SDLK_ESCAPE);
    pushKey(SDL_KEYUP, SDLK_ESCAPE);
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(w.host.runFrame());
    EXPECT_EQ(w.game, std::vector<std::string>{"back"});
    w.view->evaluateJS("document.body.style.background = "
                       "document.getElementById('f').value == 'abc' ? '#00ff00' : '#ff0000';"
                       "document.getElementById('f').style.display = 'none';");
    EXPECT_TRUE(w.shows(187, 150, 0, 255, 0));
}

// A window wider than the story (borders left and right): a page hanging
// out of the story window to the left shows only inside it and takes no
// press over its hidden part; a page below the screen shows nothing.
TEST(WebViewWindowHost, ThePageIsClippedToTheStoryWindow) {
    webviewtest::PageServer server;
    SdlHost::Options options;
    options.windowWidth = 575; // the story is 375 wide in the middle: 100 of border each side
    PageInWindow w(options);
    std::string error;
    ASSERT_TRUE(w.open(error)) << error;
    w.view->setPosition(-375, 667); // its left half is outside the story window
    ASSERT_TRUE(w.load(server.url("/link")));
    ASSERT_TRUE(w.shows(200, 150, 0, 0, 255));
    const Image shown = w.host.capture();
    ASSERT_EQ(shown.width(), 575);
    EXPECT_TRUE(isColour(shown.pixel(50, 150), 0, 0, 0)) << "nothing in the border";
    EXPECT_TRUE(isColour(shown.pixel(99, 150), 0, 0, 0));
    EXPECT_TRUE(isColour(shown.pixel(101, 150), 0, 0, 255));
    EXPECT_TRUE(isColour(shown.pixel(300, 150), 0, 0, 0)) << "the page ends in the middle";

    // A press on the border over the hidden half follows no link.
    const size_t asked = w.asked.size();
    pushButton(SDL_MOUSEBUTTONDOWN, 50, 150);
    pushButton(SDL_MOUSEBUTTONUP, 50, 150);
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(w.host.runFrame());
    EXPECT_EQ(w.asked.size(), asked);

    // Below the screen (where the loading scene warms the view up).
    w.view->setPosition(0, -700);
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(w.host.runFrame());
    const Image below = w.host.capture();
    int blue = 0;
    for (int y = 0; y < below.height(); y += 3)
        for (int x = 0; x < below.width(); x += 3)
            blue += isColour(below.pixel(x, y), 0, 0, 255) ? 1 : 0;
    EXPECT_EQ(blue, 0);
}

} // namespace
