// Runs under a virtual X display (see CMakeLists.txt).

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>

#include "HostScenes.h"
#include "WindowPixels.h"
#include "engine/backends/headless/HeadlessHost.h"
#include "engine/backends/sdl/SdlHost.h"
#include "engine/core/EventListenerKeyboard.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/Scene.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Sprite.h"

using namespace engine;

namespace {

// SDL_Event is a union, so the type decides whether the motion or the button fields are filled in.
// Coordinates are window pixels with y pointing down.
void pushMouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        // Motion events report the left button as held whatever came before, so a test gets a
        // touch move only by pushing a button-down first.
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
        e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    }
    SDL_PushEvent(&e);
}

// Sets the key symbol only; the scancode stays zero, so these events suit code that goes by the
// symbol.
void pushKey(Uint32 type, SDL_Keycode key) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&e);
}

// With maxFrames set, run() ends by itself and returns the number of frames it ran, which must
// agree with the director's own count.
TEST(SdlHost, OpensAResizableWindowAndRunsFrames) {
    SdlHost::Options options;
    options.maxFrames = 30;
    SdlHost host(options);
    std::string error;
    ASSERT_TRUE(host.open(&error)) << error;
    EXPECT_FALSE(host.rendererName().empty());
    EXPECT_EQ(host.director().getFrameSize(), Size(375, 667));
    host.director().runWithScene(Scene::create());
    EXPECT_EQ(host.run(), 30u);
    EXPECT_EQ(host.director().getTotalFrames(), 30u);
}

TEST(SdlHost, MouseIsTheFingerAndEscapeIsTheBackKey) {
    SdlHost host; // 375 x 667 window: half the design size
    ASSERT_TRUE(host.open());
    auto scene = Scene::create();
    host.director().runWithScene(scene);
    ASSERT_TRUE(host.runFrame());

    // The listeners write to these locals by reference, during the single runFrame that takes in
    // all the queued events.
    std::vector<std::string> log;
    Vec2 began, ended;
    auto touch = EventListenerTouchOneByOne::create();
    touch->onTouchBegan = [&](Touch* t, Event*) {
        began = t->getLocation();
        log.push_back("began");
        return true;
    };
    touch->onTouchMoved = [&](Touch*, Event*) { log.push_back("moved"); };
    touch->onTouchEnded = [&](Touch* t, Event*) {
        ended = t->getLocation();
        log.push_back("ended");
    };
    auto keys = EventListenerKeyboard::create();
    // Only the release is logged, so pressing and letting go of Escape gives one "back".
    keys->onKeyReleased = [&](KeyCode k, Event*) {
        if (k == KeyCode::Back) log.push_back("back");
    };
    host.director().getEventDispatcher().addEventListenerWithSceneGraphPriority(touch, scene.get());
    host.director().getEventDispatcher().addEventListenerWithSceneGraphPriority(keys, scene.get());

    pushMouse(SDL_MOUSEMOTION, 10, 10); // no button held: not a touch
    pushMouse(SDL_MOUSEBUTTONDOWN, 100, 200);
    pushMouse(SDL_MOUSEMOTION, 120, 200);
    pushMouse(SDL_MOUSEBUTTONUP, 120, 210);
    pushKey(SDL_KEYDOWN, SDLK_ESCAPE);
    pushKey(SDL_KEYUP, SDLK_ESCAPE);
    ASSERT_TRUE(host.runFrame());

    EXPECT_EQ(log, (std::vector<std::string>{"began", "moved", "ended", "back"}));
    // Window pixel centres scaled by two, y flipped.
    EXPECT_NEAR(began.x, 201, 0.01);
    // For the press at pixel (100, 200) the centre is (100.5, 200.5), which doubles to (201, 401),
    // and flipping y gives 1334 - 401 = 933. The release at (120, 210) becomes (241, 913) in the
    // same way.
    EXPECT_NEAR(began.y, 1334 - 401, 0.01);
    EXPECT_NEAR(ended.x, 241, 0.01);
    EXPECT_NEAR(ended.y, 1334 - 421, 0.01);
}

TEST(SdlHost, ResizedWindowShowsTheWholeDesignScaledToFit) {
    SdlHost host;
    ASSERT_TRUE(host.open());
    auto scene = Scene::create();
    host.director().runWithScene(scene);
    // The new size may take effect some frames later, so the loop below runs up to 20 frames with
    // short pauses and stops as soon as the director reports it.
    SDL_SetWindowSize(host.window(), 600, 600);
    // The window manager of the virtual display applies the size with the next events.
    for (int i = 0; i < 20 && host.director().getFrameSize() != Size(600, 600); ++i) {
        ASSERT_TRUE(host.runFrame());
        SDL_Delay(10);
    }
    ASSERT_EQ(host.director().getFrameSize(), Size(600, 600));
    EXPECT_EQ(host.director().getVisibleSize(), Size(750, 1334)); // show all: borders left and right
    Vec2 centre, corner;
    auto touch = EventListenerTouchOneByOne::create();
    touch->onTouchBegan = [&](Touch* t, Event*) {
        centre = t->getLocation();
        return true;
    };
    touch->onTouchEnded = [&](Touch* t, Event*) { corner = t->getLocation(); };
    host.director().getEventDispatcher().addEventListenerWithSceneGraphPriority(touch, scene.get());
    pushMouse(SDL_MOUSEBUTTONDOWN, 299, 299);
    // This pixel lies in the left border, outside the design area. The touch began inside, so its
    // end is still delivered, with a negative x.
    pushMouse(SDL_MOUSEBUTTONUP, 0, 0);
    ASSERT_TRUE(host.runFrame());
    // 600 / 1334 pixels per unit; the design area is centred horizontally
    // (pixel centres are at half pixels).
    float scale = 600.0f / 1334, border = (600 - 750 * scale) / 2;
    // The scale is about 0.45 and each border about 131.3 pixels wide, so pixel 299 gives x =
    // (299.5 - 131.3) / 0.45, about 373.9. The corner pixel gives about -290.9 for x and 1332.9
    // for y.
    EXPECT_NEAR(centre.x, (299.5f - border) / scale, 0.01);
    EXPECT_NEAR(centre.y, 1334 - 299.5f / scale, 0.01);
    EXPECT_NEAR(std::abs(centre.x - 375), 0.5f / scale, 0.01); // half a pixel from the middle
    EXPECT_NEAR(corner.x, (0.5f - border) / scale, 0.01);
    EXPECT_NEAR(corner.y, 1334 - 0.5f / scale, 0.01);
}

TEST(SdlHost, RedrawnRenderTextureIsUploadedAgain) {
    SdlHost::Options options;
    // The window has the design size, so a captured pixel stands for one design unit and (375,
    // 667) falls in the middle of the render texture.
    options.windowWidth = 750;
    options.windowHeight = 1334;
    SdlHost host(options);
    ASSERT_TRUE(host.open());
    auto scene = Scene::create();
    auto rt = RenderTexture::create(100, 100);
    auto red = Sprite::createWithTexture(Texture::create(Image(100, 100, {255, 0, 0, 255})));
    red->setPosition(50, 50);
    rt->beginWithClear(0, 0, 0, 0);
    rt->render(*red);
    rt->end();
    rt->setPosition(375, 667);
    scene->addChild(rt);
    host.director().runWithScene(scene);
    ASSERT_TRUE(host.runFrame());
    Image before = host.capture();
    // The same texture object is cleared to blue without touching the scene. A copy kept from the
    // first drawing would still show red in the second capture.
    rt->beginWithClear(0, 0, 1, 1);
    rt->end();
    Image after = host.capture();
    EXPECT_EQ(before.pixel(375, 667), Color4B(255, 0, 0, 255));
    EXPECT_EQ(after.pixel(375, 667), Color4B(0, 0, 255, 255));
}

TEST(SdlHost, ClosingTheWindowEndsTheLoop) {
    SdlHost host;
    ASSERT_TRUE(host.open());
    host.director().runWithScene(Scene::create());
    // The quit event is queued before the loop starts, so run() must notice it before it counts a
    // frame.
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    EXPECT_EQ(host.run(), 0u);
}

// Idle frames leave SDL's event pump out, but what the display sends is
// read in the next frame, and events queued in SDL are taken in every frame.
TEST(SdlHost, IdleFramesSkipTheEventPumpYetInputIsHandledInTheNextFrame) {
    SdlHost host;
    ASSERT_TRUE(host.open());
    auto scene = Scene::create();
    host.director().runWithScene(scene);
    std::vector<std::string> log;
    auto touch = EventListenerTouchOneByOne::create();
    touch->onTouchBegan = [&](Touch*, Event*) {
        log.push_back("began");
        return true;
    };
    touch->onTouchEnded = [&](Touch*, Event*) { log.push_back("ended"); };
    host.director().getEventDispatcher().addEventListenerWithSceneGraphPriority(touch, scene.get());

    // What the window's opening sent is read first.
    for (int i = 0; i < 2 * SdlHost::kPumpFramesAfterInput; ++i)
        ASSERT_TRUE(host.runFrame());
    // The baseline is taken after enough frames for the pumping that follows input to die down;
    // counting from the start would include the busier opening phase.
    const uint64_t opened = host.eventPumps();
    const int idle = 4 * SdlHost::kPumpEveryFrames;
    for (int i = 0; i < idle; ++i)
        ASSERT_TRUE(host.runFrame());
    // Over four pump intervals this allows five pumps: one per interval, and one more because the
    // count can start anywhere within an interval.
    EXPECT_LE(host.eventPumps() - opened, static_cast<uint64_t>(idle / SdlHost::kPumpEveryFrames + 1))
        << "an unchanged frame with nothing to read does not pump";

    // Right after a pump the next ones would wait kPumpEveryFrames frames.
    const uint64_t pumps = host.eventPumps();
    // Runs on until a pump has just happened, so that the next regular one is as far away as it
    // can be when the events are pushed.
    while (host.eventPumps() == pumps)
        ASSERT_TRUE(host.runFrame());
    // These go straight into SDL's own queue, so they can be read without asking the display for
    // anything.
    pushMouse(SDL_MOUSEBUTTONDOWN, 100, 200);
    pushMouse(SDL_MOUSEBUTTONUP, 100, 200);
    ASSERT_TRUE(host.runFrame());
    EXPECT_EQ(log, (std::vector<std::string>{"began", "ended"})) << "queued events wait for no pump";

    // Lines the frames up with a pump once more, so the close request below cannot be found merely
    // because a regular pump was due.
    const uint64_t before = host.eventPumps();
    while (host.eventPumps() == before)
        ASSERT_TRUE(host.runFrame());
    // Unlike the pushed events, this request travels through the X server and is not yet in SDL's
    // queue. The very next frame has to find it although no regular pump is due.
    ASSERT_TRUE(sendCloseRequest(host.window()));
    SDL_Delay(50); // the server passes the message on
    EXPECT_FALSE(host.runFrame()) << "the close request is read in the next frame";
}

// The parameter is the value for softwareRendering, so each test runs once with each setting.
class SdlHostRenderers : public ::testing::TestWithParam<bool> {};

TEST_P(SdlHostRenderers, SameSceneLooksTheSameAsInTheHeadlessHost) {
    struct Point {
        float x, y;
    };
    // Inside the shapes, away from edges.
    const Point points[] = {{150, 1100}, {400, 1100}, {600, 900}, {700, 900}, {150, 850},
                            {375, 250},  {100, 100},  {375, 450}, {50, 1300}};
    // Filled in the order of points, so the same index means the same place in both. Each host
    // lives in its own block, and the window host is gone before the headless one is created.
    std::vector<Color4B> window, headless;
    {
        SdlHost::Options options;
        options.windowWidth = 750;
        options.windowHeight = 1334;
        options.softwareRendering = GetParam();
        SdlHost host(options);
        ASSERT_TRUE(host.open());
        host.director().runWithScene(makeComparisonScene());
        ASSERT_TRUE(host.runFrame());
        Image frame = host.capture();
        ASSERT_EQ(frame.width(), 750);
        ASSERT_EQ(frame.height(), 1334);
        // Captured rows count from the top and design y from the bottom: the point (150, 1100)
        // reads column 150, row 234.
        for (auto p : points)
            window.push_back(frame.pixel(static_cast<int>(p.x), static_cast<int>(1334 - p.y)));
    }
    {
        HeadlessHost host;
        host.director().runWithScene(makeComparisonScene());
        host.step(1);
        // Aims at the centre of the pixel the window was read at. Column 150, row 234 has its
        // centre at (150.5, 1099.5) in design units, hence the half added to x and taken from y.
        for (auto p : points)
            headless.push_back(host.pixelAtDesign({p.x + 0.5f, p.y - 0.5f}));
    }
    // Rounding in blending may differ between the renderers, so each colour channel may be off by
    // up to 3. Alpha is not compared.
    for (size_t i = 0; i < window.size(); ++i) {
        EXPECT_NEAR(window[i].r, headless[i].r, 3) << "point " << i;
        EXPECT_NEAR(window[i].g, headless[i].g, 3) << "point " << i;
        EXPECT_NEAR(window[i].b, headless[i].b, 3) << "point " << i;
    }
    // And the spotlight is lit in both.
    EXPECT_GT(window[5].r, window[6].r + 30);
}

// The generator turns the bool into a readable test name suffix in place of an index.
INSTANTIATE_TEST_SUITE_P(SdlHost, SdlHostRenderers, ::testing::Values(false, true),
                         [](const auto& p) { return std::string(p.param ? "Software" : "Hardware"); });

} // namespace

namespace {
// Queues the event for the next runFrame. Nothing happens to the real window, so an expose or a
// size change can be announced at an exact frame.
void pushWindowEvent(SDL_Window* window, Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    e.window.windowID = SDL_GetWindowID(window);
    SDL_PushEvent(&e);
}
} // namespace

TEST(SdlHost, OnlyChangedFramesAreDrawnAndExposeOrResizeRedrawsAll) {
    using Drawn = IncrementalFrame::Drawn;
    for (bool software : {true, false}) {
        SCOPED_TRACE(software ? "software" : "gpu");
        SdlHost::Options options;
        options.softwareRendering = software;
        SdlHost host(options);
        ASSERT_TRUE(host.open());
        auto scene = Scene::create();
        auto sprite = Sprite::createWithTexture(Texture::create(Image(60, 60, Color4B(200, 30, 30, 255))));
        sprite->setPosition(375, 667);
        scene->addChild(sprite);
        host.director().runWithScene(scene);

        // The first frame has no earlier one to build on, so it is drawn whole and presented.
        ASSERT_TRUE(host.runFrame());
        EXPECT_EQ(host.lastDrawn(), Drawn::All);
        EXPECT_EQ(host.frameStats().presented(), 1u);
        // These three frames change nothing: with the first they make four ticks, while the
        // presented count stays at one.
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(host.runFrame());
            EXPECT_EQ(host.lastDrawn(), Drawn::Nothing);
        }
        EXPECT_EQ(host.frameStats().presented(), 1u) << "unchanged frames are not presented";
        EXPECT_EQ(host.frameStats().ticked(), 4u) << "the game still runs every frame";

        // A small move changes only the old and new places of the sprite, so a partial redraw is
        // enough and the presented count rises to two.
        sprite->setPosition(380, 660);
        ASSERT_TRUE(host.runFrame());
        EXPECT_EQ(host.lastDrawn(), Drawn::Part) << "the kept frame is drawn in the changed box";
        EXPECT_EQ(host.frameStats().presented(), 2u);

        // The scene is unchanged here, so the full redraw can only come from the event.
        pushWindowEvent(host.window(), SDL_WINDOWEVENT_EXPOSED);
        ASSERT_TRUE(host.runFrame());
        EXPECT_EQ(host.lastDrawn(), Drawn::All) << "an exposed window is drawn whole";

        // The size change is also pushed by hand, so the next frame handles it without waiting for
        // the display to report it.
        SDL_SetWindowSize(host.window(), 300, 600);
        pushWindowEvent(host.window(), SDL_WINDOWEVENT_SIZE_CHANGED);
        ASSERT_TRUE(host.runFrame());
        EXPECT_EQ(host.lastDrawn(), Drawn::All) << "a resized window is drawn whole";
        EXPECT_EQ(host.director().getFrameSize(), Size(300, 600));
        // The full redraw after a resize must be a single one; the next unchanged frame draws
        // nothing again.
        ASSERT_TRUE(host.runFrame());
        EXPECT_EQ(host.lastDrawn(), Drawn::Nothing);
    }
}

namespace {
// What the window shows now, read from its surface (software frames).
Image shownPixels(SDL_Window* window) {
    // The surface belongs to the window, so it is not freed here.
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (!surface) return {};
    Image image(surface->w, surface->h);
    // The surface has its own pixel format and may pad its rows, so it is converted into the
    // image's tightly packed four bytes per pixel.
    if (SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels, surface->pitch,
                          SDL_PIXELFORMAT_RGBA32, image.data(), surface->w * 4) != 0)
        return {};
    return image;
}

// Colour channels only: the window keeps no alpha.
bool sameColours(const Image& a, const Image& b) {
    // Empty images never count as equal, so a failed read of the window cannot pass as a match.
    if (a.width() != b.width() || a.height() != b.height() || a.empty()) return false;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if ((a.row(y)[x] & 0xffffff) != (b.row(y)[x] & 0xffffff)) return false;
    return true;
}

// A full-screen background and a small square on it, shown in the host;
// returns the square, which the tests move to change a small part.
std::shared_ptr<Sprite> showBackgroundAndMover(SdlHost& host) {
    auto scene = Scene::create();
    // Covers the whole design area, so every place the square leaves has to be repainted in blue,
    // and a missed box shows up as leftover orange.
    auto background = Sprite::createWithTexture(Texture::create(Image(750, 1334, Color4B(20, 40, 200, 255))));
    background->setPosition(375, 667);
    scene->addChild(background);
    auto mover = Sprite::createWithTexture(Texture::create(Image(60, 60, Color4B(230, 120, 30, 255))));
    mover->setPosition(200, 300);
    scene->addChild(mover);
    host.director().runWithScene(scene);
    return mover;
}
} // namespace

TEST(SdlHost, FramesBuiltFromChangedBoxesMatchAFullRedraw) {
    for (bool software : {true, false}) {
        SCOPED_TRACE(software ? "software" : "gpu");
        SdlHost::Options options;
        options.softwareRendering = software;
        SdlHost host(options);
        ASSERT_TRUE(host.open());
        if (software) {
            // Makes sure the software pass really draws through the window surface, since that is
            // where shownPixels reads.
            EXPECT_NE(host.rendererName().find("window surface"), std::string::npos) << host.rendererName();
        }
        auto mover = showBackgroundAndMover(host);
        ASSERT_TRUE(host.runFrame());
        // Each step changes a small part; what the window shows must be the
        // whole frame as drawn from scratch: no box missed or put wrongly.
        const Vec2 steps[] = {{230, 310}, {500, 900}, {510, 905}};
        // The first and last moves overlap the square's previous place; the middle one jumps from
        // (230, 310) to (500, 900), so the two changed places lie far apart.
        for (const auto& to : steps) {
            mover->setPosition(to);
            ASSERT_TRUE(host.runFrame());
            EXPECT_EQ(host.lastDrawn(), IncrementalFrame::Drawn::Part);
        }
        // Software frames are read from the window's surface, GPU frames from the host's kept
        // frame. Either way the result is held as an image of its own, to be compared after the
        // redraw.
        const Image shown = software ? shownPixels(host.window()) : host.shownFrame();
        // The same frame drawn whole into the same kind of target.
        pushWindowEvent(host.window(), SDL_WINDOWEVENT_EXPOSED);
        // Nothing has moved since the last step, so any difference between the two images comes
        // from the partial drawing.
        ASSERT_TRUE(host.runFrame());
        ASSERT_EQ(host.lastDrawn(), IncrementalFrame::Drawn::All);
        const Image full = software ? shownPixels(host.window()) : host.shownFrame();
        EXPECT_TRUE(sameColours(shown, full));
    }
}

TEST(SdlHost, GpuWindowShowsTheWholeFrameAfterChangedBoxesAndAResize) {
    SdlHost host;
    ASSERT_TRUE(host.open());
    // The window host tests run on Mesa's software GL driver (llvmpipe).
    if (host.rendererName().rfind("opengl", 0) == 0) {
        EXPECT_TRUE(host.presentsParts());
    }
    auto mover = showBackgroundAndMover(host);
    ASSERT_TRUE(host.runFrame());
    // Shows first that the window can be read at all, so that a later mismatch points to the
    // drawing.
    ASSERT_FALSE(windowPixels(host.window()).empty());

    // What the window shows after boxes of changes must be the kept frame,
    // also after a new size, where the driver's back buffer changes size.
    struct Step {
        Vec2 to;
        int width = 0, height = 0; // a new window size first
    };
    // Partial frames follow each other before and after each resize, so boxes are drawn both onto
    // a freshly resized window and onto one that already holds earlier partial frames.
    const Step steps[] = {{{230, 310}}, {{500, 900}}, {{510, 905}, 300, 600},
                          {{120, 200}}, {{130, 210}}, {{400, 700}, 420, 700},
                          {{410, 720}}};
    for (const auto& step : steps) {
        SCOPED_TRACE(testing::Message() << "to " << step.to.x << "," << step.to.y);
        // A width of zero, the default, keeps the current size.
        if (step.width > 0) {
            SDL_SetWindowSize(host.window(), step.width, step.height);
            pushWindowEvent(host.window(), SDL_WINDOWEVENT_SIZE_CHANGED);
            ASSERT_TRUE(host.runFrame());
            ASSERT_EQ(host.director().getFrameSize(),
                      Size(static_cast<float>(step.width), static_cast<float>(step.height)));
            // Compared before the square moves, so a fault in the full redraw after a resize is
            // not mistaken for one in the partial drawing that follows.
            EXPECT_TRUE(sameColours(windowPixels(host.window()), host.shownFrame())) << "drawn whole";
        }
        mover->setPosition(step.to);
        ASSERT_TRUE(host.runFrame());
        EXPECT_EQ(host.lastDrawn(), IncrementalFrame::Drawn::Part);
        EXPECT_TRUE(sameColours(windowPixels(host.window()), host.shownFrame()));
    }
    // And the kept frame is the whole frame as drawn from scratch.
    const Image shown = windowPixels(host.window());
    // The scene stays as it is, so the redraw from scratch must give the same colours as the
    // window image taken just before.
    pushWindowEvent(host.window(), SDL_WINDOWEVENT_EXPOSED);
    ASSERT_TRUE(host.runFrame());
    ASSERT_EQ(host.lastDrawn(), IncrementalFrame::Drawn::All);
    EXPECT_TRUE(sameColours(shown, windowPixels(host.window())));
}
