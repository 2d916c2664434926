#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/backends/sdl/FrameStats.h"
#include "engine/core/Director.h"
#include "engine/render/Image.h"
#include "engine/render/IncrementalFrame.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;
struct SDL_Surface;

namespace engine {

class SdlPartialPresent;
class SdlRenderer;
class SdlServices;
class SoftwareRenderer;

// The desktop window: shows the design resolution scaled to fit a
// resizable window, turns the left mouse button into the finger and Escape
// into the back key, and runs the frame loop at the director's interval
// (60 frames per second). Each frame advances the game by exactly one
// interval, as on the phone.
class SdlHost {
public:
    struct Options {
        std::string title = "Velmont";
        Size designSize{Director::kDesignWidth, Director::kDesignHeight};
        ResolutionPolicy policy = ResolutionPolicy::ShowAll;
        int windowWidth = 375; // half the design size fits most screens
        int windowHeight = 667;
        // Draw with the software renderer and show the result (what the
        // headless host draws, pixel for pixel).
        bool softwareRendering = false;
        // 0: until the program ends or the window closes.
        uint64_t maxFrames = 0;
        // What opens web addresses in the system browser (SdlServices).
        std::string urlOpener = "xdg-open";
    };

    SdlHost();
    explicit SdlHost(Options options);
    ~SdlHost();
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    // Opens the window; false with `error` set when there is no display.
    bool open(std::string* error = nullptr);
    // Runs frames until the end; returns the number of frames run.
    uint64_t run();
    // One frame: events, tick, draw, present. False once the program ends.
    bool runFrame();

    // Draws the running scene as the next frame would and reads the pixels
    // back (tests compare them with the headless host's).
    Image capture();
    // The kept frame as the last present left it, read back without drawing
    // (tests of what the changed boxes built up); empty when the GPU keeps
    // no frame.
    Image shownFrame();

    Director& director() { return Director::instance(); }
    SDL_Window* window() const { return window_; }
    // Name of the SDL render driver in use, with "+software" when the
    // frames are drawn in memory.
    std::string rendererName() const;
    const FrameStats& frameStats() const { return stats_; }
    // Writes frameStats() to the file VELMONT_FRAME_STATS names, if any
    // (run() does it when the loop ends).
    void writeFrameStats() const;
    // How much of the last frame was drawn (Nothing: it was unchanged and
    // not presented).
    IncrementalFrame::Drawn lastDrawn() const { return lastDrawn_; }
    // The GPU path keeps the frame in the driver's back buffer and shows a
    // frame changed in boxes by those boxes alone, without a swap (on Mesa's
    // software GL driver, see SdlPartialPresent).
    bool presentsParts() const { return partialPresent_ != nullptr; }

    // The app went to the background (the window was minimised or lost the
    // focus) or came back (restored and focused again): the application
    // (Application::current()) hears it, then these callbacks. The frame
    // loop is stopped meanwhile.
    std::function<void()> onEnterBackground;
    std::function<void()> onEnterForeground;
    bool isInBackground() const { return background_; }

    // SDL's event pump asks the window system with several system calls;
    // a frame pumps only when there may be something to read (see
    // shouldPump), and at least once in this many frames...
    static constexpr int kPumpEveryFrames = 6;
    // ... and in every frame for this many after input came.
    static constexpr int kPumpFramesAfterInput = 30;
    // How many times the frame loop pumped SDL's events (tests).
    uint64_t eventPumps() const { return pumps_; }

private:
    void handleEvents();
    bool shouldPump();
    void handleWindowEvent(uint8_t event);
    void updateBackground();
    void updateFrameSize();
    // The window's size in pixels, as drawn into.
    void outputSize(int& w, int& h) const;
    Vec2 toDesign(int windowX, int windowY) const;
    // Draws what changed and presents it; false when the frame was unchanged.
    bool present();
    // The software path without a renderer: the changed boxes of the frame
    // converted into the window's surface and sent to the display.
    bool presentToSurface();
    // The GPU path where the driver keeps its back buffer: the frame is kept
    // there and its changed boxes go to the window without a swap.
    bool presentInBackBuffer();

    Options options_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* sdlRenderer_ = nullptr;
    SDL_Texture* frameTexture_ = nullptr;
    // The GPU's kept frame (a target texture), drawn in its changed boxes.
    SDL_Texture* gpuFrame_ = nullptr;
    int gpuFrameWidth_ = 0;
    int gpuFrameHeight_ = 0;
    // Shows changed boxes without a swap, on Mesa's software GL driver.
    std::unique_ptr<SdlPartialPresent> partialPresent_;
    // The window's size at the last swap: the driver's back buffer follows
    // a new window size only after a swap.
    int swappedWidth_ = 0;
    int swappedHeight_ = 0;
    // Software frames go into the window's own surface (no SDL renderer).
    bool windowSurface_ = false;
    const SDL_Surface* shownSurface_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
    std::unique_ptr<SdlServices> services_;
    std::unique_ptr<SoftwareRenderer> software_;
    Image frame_;
    bool useSoftware_ = false;
    bool mouseDown_ = false;
    bool quit_ = false;
    bool background_ = false;
    bool minimised_ = false;
    bool unfocused_ = false;
    uint64_t frames_ = 0;
    FrameStats stats_;
    IncrementalFrame incremental_;
    IncrementalFrame::Drawn lastDrawn_ = IncrementalFrame::Drawn::Nothing;
    double nextDeadline_ = 0; // seconds on the performance counter
    // The X connection (an X11 Display) when the window is on X11.
    void* x11Display_ = nullptr;
    int framesSincePump_ = 0;
    int framesSinceInput_ = kPumpFramesAfterInput;
    uint64_t pumps_ = 0;
};

} // namespace engine
