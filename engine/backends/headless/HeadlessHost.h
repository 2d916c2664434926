#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "engine/backends/headless/HeadlessServices.h"
#include "engine/backends/headless/InputScript.h"
#include "engine/core/Director.h"
#include "engine/render/Image.h"
#include "engine/render/SoftwareRenderer.h"

namespace engine {

// Runs the director without a display: every frame advances exactly 1/60 s,
// input comes from a script or from calls, frames are drawn by the software
// renderer into an image that can be read or written as PNG. Usable as a
// library by tests and tools; one host at a time (it owns the director).
class HeadlessHost {
public:
    static constexpr double kFrameTime = 1.0 / 60;

    struct Options {
        Size designSize{Director::kDesignWidth, Director::kDesignHeight};
        ResolutionPolicy policy = ResolutionPolicy::ShowAll;
        // Pixels of the frame; the design size when left empty.
        Size frameSize;
        // Draw every frame (false: only frames with a screenshot, and on
        // render()); logic runs either way.
        bool renderEveryFrame = true;
    };

    HeadlessHost();
    explicit HeadlessHost(const Options& options);
    ~HeadlessHost();
    HeadlessHost(const HeadlessHost&) = delete;
    HeadlessHost& operator=(const HeadlessHost&) = delete;

    Director& director() { return Director::instance(); }
    HeadlessServices& services() { return services_; }

    // Queued input, applied at the start of its frame (before the update).
    void addEvents(const InputScript& script);
    void addEvent(InputEvent event);
    void screenshotAt(uint64_t frame, std::string path);

    // Immediate input, delivered now (between frames).
    void touchBegan(Vec2 location, int finger = 0);
    void touchMoved(Vec2 location, int finger = 0);
    void touchEnded(Vec2 location, int finger = 0);
    void touchCancelled(Vec2 location, int finger = 0);
    void pressKey(KeyCode key);
    void typeText(const std::string& text);

    // The app leaves or returns to the foreground: the application
    // (Application::current()) hears it, touches in progress are cancelled,
    // and until the return frames pass without ticking the director, as the
    // phone stops the frame loop; touches, keys and text of those frames are
    // dropped. Repeats of the same change are ignored.
    void enterBackground();
    void enterForeground();
    bool isInBackground() const { return background_; }

    // Advances `frames` frames (each: input, tick, draw, screenshots).
    // Stops early when the program asked to end. Returns frames run.
    int step(int frames = 1);
    // Steps until `done` is true (checked after each frame) or `maxFrames`
    // ran; true when `done` became true.
    bool runUntil(const std::function<bool()>& done, int maxFrames);
    // Draws the running scene now.
    void render();
    // Frames run so far (the number of the last frame), including those
    // spent in the background.
    uint64_t frame() const;

    const Image& frameImage() const { return frame_; }
    // Pixel of the frame; (0, 0) is the top-left corner.
    Color4B pixel(int x, int y) const { return frame_.pixel(x, y); }
    // Pixel under a point in design units (origin bottom-left).
    Color4B pixelAtDesign(Vec2 point) const;
    bool writePng(const std::string& path) const { return frame_.writePng(path); }
    // Screenshots written so far, and failures.
    const std::vector<std::string>& writtenScreenshots() const { return written_; }
    const std::vector<std::string>& failedScreenshots() const { return failed_; }

    // Called after each frame with its number (tools print traces here).
    std::function<void(uint64_t frame)> onFrame;

private:
    void apply(const InputEvent& event);
    // Scripted touches of the first finger are the pointer, as the mouse is
    // in the window host: a browser page under it takes it first.
    bool offerToPage(const InputEvent& event);

    Options options_;
    Image frame_;
    SoftwareRenderer renderer_;
    HeadlessServices services_;
    std::multimap<uint64_t, InputEvent> pending_;
    std::vector<std::string> written_;
    std::vector<std::string> failed_;
    bool background_ = false;
    uint64_t backgroundFrames_ = 0; // frames that passed without a tick
    bool pointerOnPage_ = false;    // a page took the press in progress
};

} // namespace engine
