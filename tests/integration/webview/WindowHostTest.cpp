// The window host with a page over the top half of the story window: the
// pointer over the page goes to the page, elsewhere to the game; the back
// key stays with the game; the page is drawn in the window. Runs under a
// virtual display (the web view then uses the window's display).

#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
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

bool isColour(Color4B c, int r, int g, int b) {
    return std::abs(c.r - r) <= 8 && std::abs(c.g - g) <= 8 && std::abs(c.b - b) <= 8;
}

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

} // namespace
