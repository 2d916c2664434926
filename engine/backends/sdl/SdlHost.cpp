#include "engine/backends/sdl/SdlHost.h"

#include <SDL.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <vector>

#include "engine/backends/sdl/SdlRenderer.h"
#include "engine/backends/sdl/SdlRendererPresent.h"
#include "engine/backends/sdl/SdlServices.h"
#include "engine/core/Application.h"
#include "engine/core/InputInterceptor.h"
#include "engine/core/Log.h"
#include "engine/render/PixelOps.h"
#include "engine/render/SoftwareRenderer.h"

namespace engine {

namespace {
KeyCode keyOf(SDL_Keycode key) {
    switch (key) {
    case SDLK_ESCAPE:
    case SDLK_AC_BACK: return KeyCode::Back;
    case SDLK_MENU: return KeyCode::Menu;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return KeyCode::Enter;
    case SDLK_SPACE: return KeyCode::Space;
    case SDLK_BACKSPACE: return KeyCode::Backspace;
    case SDLK_TAB: return KeyCode::Tab;
    case SDLK_LEFT: return KeyCode::Left;
    case SDLK_RIGHT: return KeyCode::Right;
    case SDLK_UP: return KeyCode::Up;
    case SDLK_DOWN: return KeyCode::Down;
    default: return KeyCode::Unknown;
    }
}
} // namespace

namespace {
// The host that owns the director now (a newer host takes over).
const SdlHost* activeHost = nullptr;

// At the end of this file (Xlib's macros stay out of the code here).
void* x11DisplayOf(SDL_Window* window);
bool x11InputWaiting(void* display);
// Runs `create` with X errors recorded instead of ending the program (Xlib's
// own handler exits), and tells whether one came. A GL context the server
// refuses (no direct driver, and indirect GLX off) is reported that way.
bool x11ErrorsDuring(void* display, const std::function<void()>& create);
} // namespace

SdlHost::SdlHost() : SdlHost(Options{}) {}

SdlHost::SdlHost(Options options) : options_(std::move(options)) {
    Director& d = Director::instance();
    d.reset();
    d.setDesignResolutionSize(options_.designSize.width, options_.designSize.height, options_.policy);
    activeHost = this;
}

SdlHost::~SdlHost() {
    if (activeHost == this) {
        Director::instance().reset();
        activeHost = nullptr;
    }
    if (services_ && &HostServices::current() == services_.get()) HostServices::install(nullptr);
    if (frameTexture_) SDL_DestroyTexture(frameTexture_);
    if (gpuFrame_) SDL_DestroyTexture(gpuFrame_);
    renderer_.reset();
    if (sdlRenderer_) SDL_DestroyRenderer(sdlRenderer_);
    if (window_) SDL_DestroyWindow(window_);
    if (window_ || sdlRenderer_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

bool SdlHost::open(std::string* error) {
    auto fail = [&](const std::string& what) {
        std::string why = what + ": " + SDL_GetError();
        if (error) *error = why;
        logError(why);
        return false;
    };
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return fail("cannot start SDL video");
    window_ = SDL_CreateWindow(options_.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               options_.windowWidth, options_.windowHeight,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) return fail("cannot open a window");
    // Frames drawn in memory need no GPU: they go straight into the window's
    // own surface (no renderer, no texture, no GL driver loaded), and only
    // the changed boxes are converted and sent to the display.
    // (SDL would put a GL texture behind the window surface.)
    if (options_.softwareRendering) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        windowSurface_ = SDL_GetWindowSurface(window_) != nullptr;
        if (!windowSurface_) logInfo(std::string("no window surface, using a renderer: ") + SDL_GetError());
    }
    x11Display_ = x11DisplayOf(window_);
    if (!windowSurface_) {
        const Uint32 first = options_.softwareRendering ? SDL_RENDERER_SOFTWARE : SDL_RENDERER_ACCELERATED;
        const Uint32 second = options_.softwareRendering ? SDL_RENDERER_ACCELERATED : SDL_RENDERER_SOFTWARE;
        const bool refused =
            x11ErrorsDuring(x11Display_, [&] { sdlRenderer_ = SDL_CreateRenderer(window_, -1, first); });
        // Putting the refused GL set-up away may raise more of its errors.
        x11ErrorsDuring(x11Display_, [&] {
            if (refused && sdlRenderer_) {
                logInfo("the display refused the renderer's set-up; trying the other renderer");
                SDL_DestroyRenderer(sdlRenderer_);
                sdlRenderer_ = nullptr;
            }
            if (!sdlRenderer_) sdlRenderer_ = SDL_CreateRenderer(window_, -1, second);
        });
        if (!sdlRenderer_) return fail("cannot create a renderer");
        renderer_ = std::make_unique<SdlRenderer>(sdlRenderer_);
    }
    useSoftware_ = options_.softwareRendering;
    if (!useSoftware_ && !renderer_->supportsCustomBlending()) {
        logInfo("the render driver lacks custom blend modes; drawing in memory instead");
        useSoftware_ = true;
    }
    if (useSoftware_) incremental_.setWholeFrameShare(IncrementalFrame::kMemoryWholeFrameShare);
    if (!useSoftware_) {
        partialPresent_ = SdlPartialPresent::create(window_);
        outputSize(swappedWidth_, swappedHeight_);
    }
    services_ = std::make_unique<SdlServices>(window_);
    services_->setOpenerProgram(options_.urlOpener);
    HostServices::install(services_.get());
    updateFrameSize();
    return true;
}

std::string SdlHost::rendererName() const {
    if (windowSurface_) return "window surface+software";
    if (!sdlRenderer_) return "none";
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(sdlRenderer_, &info);
    std::string name = info.name ? info.name : "unknown";
    return useSoftware_ ? name + "+software" : name;
}

void SdlHost::outputSize(int& w, int& h) const {
    w = h = 0;
    if (sdlRenderer_)
        SDL_GetRendererOutputSize(sdlRenderer_, &w, &h);
    else if (window_)
        SDL_GetWindowSizeInPixels(window_, &w, &h);
}

void SdlHost::updateFrameSize() {
    int w = 0, h = 0;
    outputSize(w, h);
    if (w <= 0 || h <= 0) return;
    director().setFrameSize({static_cast<float>(w), static_cast<float>(h)});
    if (useSoftware_ && (frame_.width() != w || frame_.height() != h)) {
        frame_ = Image(w, h, Color4B::BLACK);
        software_ = std::make_unique<SoftwareRenderer>(frame_);
        // Every frame drawn into it ends with finish().
        software_->deferOpaqueFills(true);
        if (frameTexture_) SDL_DestroyTexture(frameTexture_);
        frameTexture_ = nullptr;
        if (sdlRenderer_)
            frameTexture_ =
                SDL_CreateTexture(sdlRenderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STREAMING, w, h);
    }
    if (!useSoftware_ && !partialPresent_ && sdlRenderer_ && SDL_RenderTargetSupported(sdlRenderer_) &&
        (gpuFrameWidth_ != w || gpuFrameHeight_ != h)) {
        if (gpuFrame_) SDL_DestroyTexture(gpuFrame_);
        gpuFrame_ = SDL_CreateTexture(sdlRenderer_, SDL_PIXELFORMAT_RGBA8888, SDL_TEXTUREACCESS_TARGET, w, h);
        gpuFrameWidth_ = gpuFrame_ ? w : 0;
        gpuFrameHeight_ = gpuFrame_ ? h : 0;
        // Shown as it is: its alpha is the frame's coverage, not a see-through.
        if (gpuFrame_) SDL_SetTextureBlendMode(gpuFrame_, SDL_BLENDMODE_NONE);
    }
}

Vec2 SdlHost::toDesign(int windowX, int windowY) const {
    int ww = 1, wh = 1, ow = 1, oh = 1;
    SDL_GetWindowSize(window_, &ww, &wh);
    outputSize(ow, oh);
    float px =
        (static_cast<float>(windowX) + 0.5f) * static_cast<float>(ow) / static_cast<float>(std::max(1, ww));
    float py =
        (static_cast<float>(windowY) + 0.5f) * static_cast<float>(oh) / static_cast<float>(std::max(1, wh));
    return Director::instance().convertFrameToDesign({px, py});
}

// Pumps where input may wait: events on the X connection or already read
// from it (during a present's round trip to the server); in every frame for
// a while after input (an input method answers a key over a connection of
// its own); and every kPumpEveryFrames frames for whatever else SDL
// watches. Off X11 every frame pumps. Events queued in SDL (pushed by
// another thread) are taken in every frame either way.
bool SdlHost::shouldPump() {
    if (!x11Display_) {
        ++pumps_;
        return true;
    }
    ++framesSincePump_;
    if (x11InputWaiting(x11Display_))
        framesSinceInput_ = 0;
    else if (framesSinceInput_ < kPumpFramesAfterInput)
        ++framesSinceInput_;
    const bool pump = framesSincePump_ >= kPumpEveryFrames || framesSinceInput_ < kPumpFramesAfterInput;
    if (pump) {
        framesSincePump_ = 0;
        ++pumps_;
    }
    return pump;
}

void SdlHost::handleEvents() {
    auto& dispatcher = director().getEventDispatcher();
    if (shouldPump()) SDL_PumpEvents();
    SDL_Event e;
    while (SDL_PeepEvents(&e, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0) {
        switch (e.type) {
        case SDL_QUIT: quit_ = true; break;
        case SDL_WINDOWEVENT: handleWindowEvent(e.window.event); break;
        case SDL_MOUSEBUTTONDOWN:
            // A browser page under the pointer takes the pointer first.
            if (!mouseDown_ &&
                InputInterceptor::mouseButton(toDesign(e.button.x, e.button.y), e.button.button, true))
                break;
            if (e.button.button == SDL_BUTTON_LEFT && !mouseDown_) {
                mouseDown_ = true;
                dispatcher.dispatchTouch(EventDispatcher::TouchPhase::Began, 0,
                                         toDesign(e.button.x, e.button.y));
            }
            break;
        case SDL_MOUSEMOTION:
            if (!mouseDown_ && InputInterceptor::mouseMove(toDesign(e.motion.x, e.motion.y))) break;
            if (mouseDown_)
                dispatcher.dispatchTouch(EventDispatcher::TouchPhase::Moved, 0,
                                         toDesign(e.motion.x, e.motion.y));
            break;
        case SDL_MOUSEBUTTONUP:
            if (!(e.button.button == SDL_BUTTON_LEFT && mouseDown_) &&
                InputInterceptor::mouseButton(toDesign(e.button.x, e.button.y), e.button.button, false))
                break;
            if (e.button.button == SDL_BUTTON_LEFT && mouseDown_) {
                mouseDown_ = false;
                dispatcher.dispatchTouch(EventDispatcher::TouchPhase::Ended, 0,
                                         toDesign(e.button.x, e.button.y));
            }
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (InputInterceptor::key(e.key.keysym.sym, e.type == SDL_KEYDOWN, e.key.keysym.mod)) break;
            if (e.key.repeat == 0) {
                KeyCode key = keyOf(e.key.keysym.sym);
                if (key != KeyCode::Unknown) dispatcher.dispatchKey(key, e.type == SDL_KEYDOWN);
            }
            break;
        case SDL_TEXTINPUT:
            if (!InputInterceptor::text(e.text.text)) dispatcher.dispatchText(e.text.text);
            break;
        case SDL_MOUSEWHEEL: {
            int x = 0, y = 0;
            SDL_GetMouseState(&x, &y);
            InputInterceptor::wheel(toDesign(x, y), e.wheel.preciseX, e.wheel.preciseY);
            break;
        }
        default: break;
        }
    }
}

void SdlHost::handleWindowEvent(uint8_t event) {
    switch (event) {
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        updateFrameSize();
        incremental_.invalidate();
        break;
    case SDL_WINDOWEVENT_EXPOSED: incremental_.invalidate(); break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        if (mouseDown_) {
            mouseDown_ = false;
            director().getEventDispatcher().cancelAllTouches();
        }
        unfocused_ = true;
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED: unfocused_ = false; break;
    case SDL_WINDOWEVENT_MINIMIZED: minimised_ = true; break;
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_SHOWN:
        minimised_ = false;
        incremental_.invalidate();
        break;
    default: break;
    }
    updateBackground();
}

// The phone's app is in the background while it cannot be seen or used: here
// while the window is minimised or another window has the focus.
void SdlHost::updateBackground() {
    const bool background = minimised_ || unfocused_;
    if (background == background_) return;
    background_ = background;
    if (background) {
        if (mouseDown_) {
            mouseDown_ = false;
            director().getEventDispatcher().cancelAllTouches();
        }
        if (Application* app = Application::current()) app->applicationDidEnterBackground();
        if (onEnterBackground) onEnterBackground();
    } else {
        if (Application* app = Application::current()) app->applicationWillEnterForeground();
        if (onEnterForeground) onEnterForeground();
    }
}

// Only what changed since the last frame is drawn (IncrementalFrame); an
// unchanged frame is neither drawn nor presented. Frames drawn in memory keep
// their pixels, so a change is drawn and sent on in its boxes alone. The
// GPU's back buffer is lost at each present, so the GPU draws into a target
// texture that keeps the frame, in the changed boxes, and copies it whole to
// the screen (one quad), unless the driver keeps its back buffer
// (presentInBackBuffer); without target textures a changed frame is drawn
// whole.
bool SdlHost::present() {
    if (useSoftware_ && windowSurface_) {
        if (!presentToSurface()) return false;
    } else if (useSoftware_ && software_ && frameTexture_) {
        const auto result = incremental_.draw(director(), *software_);
        lastDrawn_ = result.drawn;
        if (result.drawn == IncrementalFrame::Drawn::Nothing) return false;
        for (const auto& box : result.boxes) {
            const SDL_Rect rect{box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0};
            SDL_UpdateTexture(frameTexture_, &rect, frame_.row(box.y0) + box.x0, frame_.width() * 4);
        }
        // The frame covers the whole output: no clear needed.
        SDL_RenderCopy(sdlRenderer_, frameTexture_, nullptr, nullptr);
        SDL_RenderPresent(sdlRenderer_);
    } else if (partialPresent_) {
        if (!presentInBackBuffer()) return false;
    } else if (gpuFrame_ && SDL_SetRenderTarget(sdlRenderer_, gpuFrame_) == 0) {
        lastDrawn_ = incremental_.draw(director(), *renderer_).drawn;
        SDL_SetRenderTarget(sdlRenderer_, nullptr);
        if (lastDrawn_ == IncrementalFrame::Drawn::Nothing) return false;
        SDL_RenderCopy(sdlRenderer_, gpuFrame_, nullptr, nullptr);
        SDL_RenderPresent(sdlRenderer_);
    } else {
        lastDrawn_ = incremental_.draw(director(), *renderer_, false).drawn;
        if (lastDrawn_ == IncrementalFrame::Drawn::Nothing) return false;
        SDL_RenderPresent(sdlRenderer_);
    }
    stats_.firstFramePresented();
    return true;
}

// Mesa's software driver (where partialPresent_ exists) keeps its back
// buffer from frame to frame: a swap copies it to the window and leaves it as
// it was. So the frame is kept there, no target texture in between: a frame
// changed in boxes is drawn in them and only they go to the window (no
// swap); a frame drawn whole is swapped. The back buffer takes a new window
// size only after a swap, and then holds nothing, so at a new size the old
// frame is swapped once (the window shows what it showed) and the frame is
// drawn whole.
bool SdlHost::presentInBackBuffer() {
    int w = 0, h = 0;
    outputSize(w, h);
    if (w != swappedWidth_ || h != swappedHeight_) {
        SDL_RenderPresent(sdlRenderer_);
        swappedWidth_ = w;
        swappedHeight_ = h;
        incremental_.invalidate();
    }
    const auto result = incremental_.draw(director(), *renderer_);
    lastDrawn_ = result.drawn;
    if (result.drawn == IncrementalFrame::Drawn::Nothing) return false;
    if (result.drawn == IncrementalFrame::Drawn::Part) {
        SDL_RenderFlush(sdlRenderer_);
        partialPresent_->show(result.boxes, h);
    } else {
        SDL_RenderPresent(sdlRenderer_);
    }
    return true;
}

bool SdlHost::presentToSurface() {
    lastDrawn_ = IncrementalFrame::Drawn::Nothing;
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return false;
    // A new surface (the window was resized) holds nothing of the last frame.
    if (surface != shownSurface_ || surface->w != frame_.width() || surface->h != frame_.height()) {
        shownSurface_ = surface;
        updateFrameSize();
        incremental_.invalidate();
        if (surface->w != frame_.width() || surface->h != frame_.height() || !software_) return false;
    }
    const auto result = incremental_.draw(director(), *software_);
    lastDrawn_ = result.drawn;
    if (result.drawn == IncrementalFrame::Drawn::Nothing) return false;
    std::vector<SDL_Rect> rects;
    rects.reserve(result.boxes.size());
    const bool locked = SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) == 0;
    auto* pixels = static_cast<uint8_t*>(surface->pixels);
    const int bytesPerPixel = surface->format->BytesPerPixel;
    // The usual surfaces (X11's, Windows') differ from the frame only in the
    // order of red and blue: swapped whole rows at a time instead of SDL's
    // general conversion.
    const bool redBlueSwapped = surface->format->format == SDL_PIXELFORMAT_ARGB8888 ||
                                surface->format->format == SDL_PIXELFORMAT_RGB888;
    for (const auto& box : result.boxes) {
        const SDL_Rect rect{box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0};
        uint8_t* shown = pixels + static_cast<ptrdiff_t>(box.y0) * surface->pitch + box.x0 * bytesPerPixel;
        if (redBlueSwapped) {
            for (int y = 0; y < rect.h; ++y)
                pixel::swapRedBlueRow(
                    reinterpret_cast<uint32_t*>(shown + static_cast<ptrdiff_t>(y) * surface->pitch),
                    frame_.row(box.y0 + y) + box.x0, rect.w);
        } else {
            SDL_ConvertPixels(rect.w, rect.h, SDL_PIXELFORMAT_RGBA32, frame_.row(box.y0) + box.x0,
                              frame_.width() * 4, surface->format->format, shown, surface->pitch);
        }
        rects.push_back(rect);
    }
    if (locked) SDL_UnlockSurface(surface);
    SDL_UpdateWindowSurfaceRects(window_, rects.data(), static_cast<int>(rects.size()));
    return true;
}

Image SdlHost::capture() {
    if (!sdlRenderer_ && !windowSurface_) return {};
    // Drawn here from scratch; the next frame does not build on it.
    incremental_.invalidate();
    if (useSoftware_ && software_) {
        director().render(*software_);
        return frame_;
    }
    director().render(*renderer_);
    Image image(renderer_->targetWidth(), renderer_->targetHeight());
    if (SDL_RenderReadPixels(sdlRenderer_, nullptr, SDL_PIXELFORMAT_RGBA32, image.data(),
                             image.width() * 4) != 0) {
        logError(std::string("cannot read the frame back: ") + SDL_GetError());
        return {};
    }
    return image;
}

Image SdlHost::shownFrame() {
    if (useSoftware_) return frame_;
    if (partialPresent_) {
        Image image(swappedWidth_, swappedHeight_);
        if (SDL_RenderReadPixels(sdlRenderer_, nullptr, SDL_PIXELFORMAT_RGBA32, image.data(),
                                 image.width() * 4) != 0)
            return {};
        return image;
    }
    if (!gpuFrame_ || SDL_SetRenderTarget(sdlRenderer_, gpuFrame_) != 0) return {};
    Image image(gpuFrameWidth_, gpuFrameHeight_);
    const int read =
        SDL_RenderReadPixels(sdlRenderer_, nullptr, SDL_PIXELFORMAT_RGBA32, image.data(), image.width() * 4);
    SDL_SetRenderTarget(sdlRenderer_, nullptr);
    if (read != 0) return {};
    return image;
}

bool SdlHost::runFrame() {
    if (!window_) return false;
    handleEvents();
    if (quit_ || director().isEndRequested()) return false;
    double interval = director().getAnimationInterval();
    bool ticking = director().isAnimating() && !background_;
    bool presented = false;
    if (ticking) {
        director().tick(static_cast<float>(interval));
        presented = present();
        ++frames_;
    }
    if (options_.maxFrames > 0 && frames_ >= options_.maxFrames) return false;
    // Frames are paced against a running deadline, so the rate stays at one
    // frame per interval on average whatever the timer's granularity.
    double frequency = static_cast<double>(SDL_GetPerformanceFrequency());
    double now = static_cast<double>(SDL_GetPerformanceCounter()) / frequency;
    if (ticking) stats_.frameEnded(now, interval, presented);
    if (!ticking) interval = 0.1; // idle while in the background
    if (nextDeadline_ <= 0 || now - nextDeadline_ > 0.25) nextDeadline_ = now;
    nextDeadline_ += interval;
    double wait = nextDeadline_ - now;
    if (wait > 0) SDL_Delay(static_cast<Uint32>(wait * 1000));
    return !quit_ && !director().isEndRequested();
}

uint64_t SdlHost::run() {
    while (runFrame()) {
    }
    writeFrameStats();
    return frames_;
}

void SdlHost::writeFrameStats() const {
    // The window benchmark reads what the loop did from this file.
    if (const char* path = std::getenv("VELMONT_FRAME_STATS"); path && *path && !stats_.writeJson(path))
        logError(std::string("cannot write the frame statistics to ") + path);
}

} // namespace engine

// SDL's window-manager header includes Xlib's wherever SDL has its X11 driver.
#if defined(SDL_VIDEO_DRIVER_X11) && defined(VELMONT_HAVE_XLIB)
#include <SDL_syswm.h>
#endif

namespace engine {
namespace {
#if defined(SDL_VIDEO_DRIVER_X11) && defined(VELMONT_HAVE_XLIB)
void* x11DisplayOf(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return nullptr;
    return info.info.x11.display;
}

// Without waiting: what the connection holds, and what xcb read from it
// during other requests, moved into Xlib's queue for the pump to find.
bool x11InputWaiting(void* display) {
    return XEventsQueued(static_cast<Display*>(display), QueuedAfterReading) > 0;
}

bool x11ErrorSeen = false;

int recordX11Error(Display* /*display*/, XErrorEvent* /*event*/) {
    x11ErrorSeen = true;
    return 0;
}

bool x11ErrorsDuring(void* display, const std::function<void()>& create) {
    if (!display) {
        create();
        return false;
    }
    auto* x11 = static_cast<Display*>(display);
    XSync(x11, False);
    x11ErrorSeen = false;
    auto* previous = XSetErrorHandler(recordX11Error);
    create();
    XSync(x11, False); // errors of requests still on their way arrive here
    XSetErrorHandler(previous);
    return x11ErrorSeen;
}
#else
// An SDL without X11 (or a build without Xlib): no X connection, so every
// frame pumps and errors end up in SDL's own reports.
void* x11DisplayOf(SDL_Window* /*window*/) {
    return nullptr;
}

bool x11InputWaiting(void* /*display*/) {
    return true;
}

bool x11ErrorsDuring(void* /*display*/, const std::function<void()>& create) {
    create();
    return false;
}
#endif
} // namespace
} // namespace engine
