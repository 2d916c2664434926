/*
 * Runs the director frame by frame against a queue of events keyed by frame number and draws into
 * an image in memory. step() takes the due events, passes them through apply(), ticks the director
 * or counts a background frame, then draws and writes screenshots. Queued input can be dropped or
 * taken by a page on the way; the direct touch, key and text calls go straight to the dispatcher.
 * The director and the installed services are shared by the process, so a host takes them over
 * when built and gives back only what it still holds.
 */
#include "engine/backends/headless/HeadlessHost.h"

#include <cmath>

#include "engine/core/Application.h"
#include "engine/core/InputInterceptor.h"
#include "engine/core/Log.h"

namespace engine {

namespace {
// The host that owns the director now (a newer host takes over).
const HeadlessHost* activeHost = nullptr;

// Both sides must be positive: a frame of 800 by 0 falls back to the whole design size, not to one
// side of it.
Size frameSizeOf(const HeadlessHost::Options& options) {
    return options.frameSize.width > 0 && options.frameSize.height > 0 ? options.frameSize
                                                                       : options.designSize;
}
} // namespace

HeadlessHost::HeadlessHost() : HeadlessHost(Options{}) {}

HeadlessHost::HeadlessHost(const Options& options)
    : options_(options), frame_(static_cast<int>(std::lround(frameSizeOf(options).width)),
                                static_cast<int>(std::lround(frameSizeOf(options).height)), Color4B::BLACK),
      renderer_(frame_) {
    Director& d = Director::instance();
    d.reset();
    d.setFrameSize(frameSizeOf(options));
    d.setDesignResolutionSize(options.designSize.width, options.designSize.height, options.policy);
    HostServices::install(&services_);
    activeHost = this;
}

HeadlessHost::~HeadlessHost() {
    // A host replaced by a newer one leaves the director to it.
    if (activeHost == this) {
        Director::instance().reset();
        activeHost = nullptr;
    }
    // Checked apart from activeHost, because the services can be replaced on their own; leaving
    // services_ installed would leave a pointer to a destroyed member.
    if (&HostServices::current() == &services_) HostServices::install(nullptr);
}

void HeadlessHost::addEvents(const InputScript& script) {
    for (const auto& e : script.events())
        addEvent(e);
}

void HeadlessHost::addEvent(InputEvent event) {
    uint64_t frame = event.frame;
    // A multimap keeps equal keys in insertion order, so events of one frame are applied in the
    // order they were added.
    pending_.emplace(frame, std::move(event));
}

void HeadlessHost::screenshotAt(uint64_t frame, std::string path) {
    InputEvent e;
    e.frame = frame;
    e.kind = InputEvent::Kind::Screenshot;
    e.text = std::move(path);
    addEvent(std::move(e));
}

void HeadlessHost::touchBegan(Vec2 location, int finger) {
    director().getEventDispatcher().dispatchTouch(EventDispatcher::TouchPhase::Began, finger, location);
}
void HeadlessHost::touchMoved(Vec2 location, int finger) {
    director().getEventDispatcher().dispatchTouch(EventDispatcher::TouchPhase::Moved, finger, location);
}
void HeadlessHost::touchEnded(Vec2 location, int finger) {
    director().getEventDispatcher().dispatchTouch(EventDispatcher::TouchPhase::Ended, finger, location);
}
void HeadlessHost::touchCancelled(Vec2 location, int finger) {
    director().getEventDispatcher().dispatchTouch(EventDispatcher::TouchPhase::Cancelled, finger, location);
}
void HeadlessHost::pressKey(KeyCode key) {
    // Press and release go out back to back, so no frame runs while the key is down.
    director().getEventDispatcher().dispatchKey(key, true);
    director().getEventDispatcher().dispatchKey(key, false);
}
void HeadlessHost::typeText(const std::string& text) {
    director().getEventDispatcher().dispatchText(text);
}

void HeadlessHost::enterBackground() {
    if (background_) return;
    background_ = true;
    director().getEventDispatcher().cancelAllTouches();
    if (Application* app = Application::current()) app->applicationDidEnterBackground();
}

void HeadlessHost::enterForeground() {
    if (!background_) return;
    background_ = false;
    if (Application* app = Application::current()) app->applicationWillEnterForeground();
}

void HeadlessHost::apply(const InputEvent& e) {
    const bool input = e.kind == InputEvent::Kind::TouchBegan || e.kind == InputEvent::Kind::TouchMoved ||
                       e.kind == InputEvent::Kind::TouchEnded || e.kind == InputEvent::Kind::TouchCancelled ||
                       e.kind == InputEvent::Kind::Key || e.kind == InputEvent::Kind::Text;
    if (background_ && input) {
        logWarning("frame " + std::to_string(frame() + 1) +
                   ": input while the app is in the background; dropped");
        return;
    }
    if (offerToPage(e)) {
        return;
    }
    switch (e.kind) {
    case InputEvent::Kind::TouchBegan: touchBegan(e.location, e.finger); break;
    case InputEvent::Kind::TouchMoved: touchMoved(e.location, e.finger); break;
    case InputEvent::Kind::TouchEnded: touchEnded(e.location, e.finger); break;
    case InputEvent::Kind::TouchCancelled: touchCancelled(e.location, e.finger); break;
    case InputEvent::Kind::Key: pressKey(e.key); break;
    case InputEvent::Kind::Text: typeText(e.text); break;
    case InputEvent::Kind::DialogAnswer: services_.answerDialog(e.answer); break;
    case InputEvent::Kind::DialogCancel: services_.cancelDialog(); break;
    case InputEvent::Kind::Pause: enterBackground(); break;
    case InputEvent::Kind::Resume: enterForeground(); break;
    case InputEvent::Kind::Screenshot: break; // after drawing
    }
}

bool HeadlessHost::offerToPage(const InputEvent& e) {
    if (e.finger != 0) {
        return false;
    }
    constexpr int kLeftButton = 1;
    switch (e.kind) {
    case InputEvent::Kind::TouchBegan:
        // The press decides for the whole gesture: once a page takes it, moves and the release
        // follow to the page wherever they land; otherwise the app gets them.
        pointerOnPage_ = InputInterceptor::mouseButton(e.location, kLeftButton, true);
        return pointerOnPage_;
    case InputEvent::Kind::TouchMoved:
        if (!pointerOnPage_) {
            return false;
        }
        InputInterceptor::mouseMove(e.location);
        return true;
    case InputEvent::Kind::TouchEnded:
    case InputEvent::Kind::TouchCancelled:
        if (!pointerOnPage_) {
            return false;
        }
        pointerOnPage_ = false;
        // A cancel reaches the page as a release too, and the result is ignored so that the
        // dispatcher gets no end for a touch it never saw begin.
        InputInterceptor::mouseButton(e.location, kLeftButton, false);
        return true;
    default: return false;
    }
}

uint64_t HeadlessHost::frame() const {
    // With 10 ticks and 5 background frames this is 15, so script frame numbers keep advancing
    // while the director stands still.
    return Director::instance().getTotalFrames() + backgroundFrames_;
}

void HeadlessHost::render() {
    director().render(renderer_);
}

int HeadlessHost::step(int frames) {
    int ran = 0;
    for (; ran < frames; ++ran) {
        if (director().isEndRequested()) break;
        uint64_t current = frame() + 1;
        std::vector<InputEvent> shots;
        // Events of this frame and any left from frames already past.
        while (!pending_.empty() && pending_.begin()->first <= current) {
            // Taken out of the queue before it is applied, so a handler may add events; one due by
            // this frame is still picked up by this loop.
            InputEvent e = std::move(pending_.begin()->second);
            pending_.erase(pending_.begin());
            if (e.kind == InputEvent::Kind::Screenshot)
                shots.push_back(std::move(e));
            else
                apply(e);
        }
        // Read after the events: with a pause at frame 5 and a resume at frame 8, frames 5, 6 and
        // 7 pass without a tick and 8 ticks.
        if (background_) {
            ++backgroundFrames_;
            if (!shots.empty()) render();
        } else {
            director().tick(static_cast<float>(kFrameTime));
            if (options_.renderEveryFrame || !shots.empty()) render();
        }
        for (const auto& shot : shots) {
            if (frame_.writePng(shot.text))
                written_.push_back(shot.text);
            else
                failed_.push_back(shot.text);
        }
        if (onFrame) onFrame(current);
    }
    return ran;
}

bool HeadlessHost::runUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        // No frame ran because the end was requested, so the condition gets one last check.
        if (step(1) == 0) return done();
        if (done()) return true;
    }
    return false;
}

Color4B HeadlessHost::pixelAtDesign(Vec2 point) const {
    Transform t = Director::instance().designToTargetTransform(static_cast<float>(frame_.width()),
                                                               static_cast<float>(frame_.height()));
    Vec2 p = t.apply(point);
    // Rounds down rather than toward zero, so -0.5 becomes -1 and stays outside the frame instead
    // of reading column 0.
    return frame_.pixel(static_cast<int>(std::floor(p.x)), static_cast<int>(std::floor(p.y)));
}

} // namespace engine
