/*
 * Shows a browser page as a scene node: the node forwards its calls to an Impl, which owns the
 * page and is both the page's host and an input interceptor. Loads go down to the page, which asks
 * back before starting; results are posted to the main task queue and reach the game's callbacks
 * from there. Drawing keeps the page's size in step with the node and copies new pictures into a
 * texture. Input is mapped from design points to page pixels, and a press inside the page decides
 * who gets the keys and text that follow. Without a browser engine the page pointer stays null,
 * loads report failure and input is left to the game.
 */
#include "engine/ui/WebView.h"

#include <SDL_keycode.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "engine/core/Director.h"
#include "engine/core/InputInterceptor.h"
#include "engine/core/Log.h"
#include "engine/core/PendingWork.h"
#include "engine/core/Scene.h"
#include "engine/core/TaskQueue.h"
#include "engine/core/Trace.h"
#include "engine/render/Renderer.h"
#include "engine/render/Sprite.h"
#include "engine/render/Texture.h"
#include "engine/webview/NavigationRules.h"
#include "engine/webview/WebRuntime.h"

namespace engine {

namespace {

// Longest side of a page in pixels. A node 5000 units wide gets a page 4096 wide, and draw
// stretches the picture back over the whole node.
constexpr int kMaxPageSide = 4096;

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
        // Unsigned, because where char is signed the bytes of a multi-byte UTF-8 character are
        // negative and would pass the test for control characters below.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out.push_back('\\');
            out.push_back(c);
        } else if (u < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", u);
            out += buf;
        } else {
            out.push_back(c);
        }
    }
    // U+2028 and U+2029 end a line in older script parsers.
    for (size_t pos = 0; (pos = out.find("\xE2\x80\xA8", pos)) != std::string::npos;)
        out.replace(pos, 3, "\\u2028");
    for (size_t pos = 0; (pos = out.find("\xE2\x80\xA9", pos)) != std::string::npos;)
        out.replace(pos, 3, "\\u2029");
    out.push_back('"');
    return out;
}

void traceDecision(const std::string& url, bool allowed) {
    if (!Trace::enabled()) return;
    Trace::emit(TraceEvent().add("web", url).add("allowed", allowed));
}

void traceDone(const std::string& url, bool ok) {
    if (!Trace::enabled()) return;
    Trace::emit(TraceEvent().add("web_done", url).add("ok", ok));
}

} // namespace

// The node's side of a page: its reports, picture, place on the screen and
// input. The page itself is the browser engine module's.
class WebView::Impl final : public InputInterceptor, public webmodule::PageHost {
public:
    explicit Impl(WebView& view) : view_(view) {}
    ~Impl() override;

    // Second step of construction: the weak pointer can only be had once a shared_ptr owns the
    // view.
    void start(std::weak_ptr<WebView> self);

    // --- the game's side
    void loadURL(const std::string& url);
    void loadHTMLString(const std::string& html, const std::string& baseUrl);
    void evaluateJS(const std::string& script);
    void draw(Renderer& renderer, const VisitState& state);

    bool handleMouse(Vec2 designPoint, int button, bool pressed);
    bool handleMouseMove(Vec2 designPoint);
    bool handleWheel(Vec2 designPoint, float dx, float dy);
    bool handleKey(int keySym, bool pressed, unsigned modifiers);
    bool handleText(const std::string& utf8);

    bool interceptMouseButton(Vec2 p, int button, bool pressed) override {
        return handleMouse(p, button, pressed);
    }
    bool interceptMouseMove(Vec2 p) override { return handleMouseMove(p); }
    bool interceptWheel(Vec2 p, float dx, float dy) override { return handleWheel(p, dx, dy); }
    bool interceptKey(int keySym, bool pressed, unsigned modifiers) override {
        return handleKey(keySym, pressed, modifiers);
    }
    bool interceptText(const std::string& utf8) override { return handleText(utf8); }

    // --- the page's side
    bool askToStart(const std::string& url) override;
    void report(bool ok, const std::string& url) override;
    // The shared pointer remembers how to destroy the Token, so the page can end the wait by
    // resetting a plain void hold.
    webmodule::WorkHold holdWork(const std::string& what) override {
        return std::make_shared<PendingWork::Token>(what);
    }
    // Gives an empty pointer once the last owner has let go of the view, even while its destructor
    // is still running.
    std::shared_ptr<void> keepAlive() override { return self_.lock(); }
    void afterEvents() override { syncSize(); }

    bool available() const { return page_ != nullptr; }
    std::string currentURL() const { return page_ ? page_->currentURL() : std::string(); }

    ShouldStartLoading shouldStart;
    LoadReport didFinish;
    LoadReport didFail;
    std::weak_ptr<const void> reportOwner;
    // Tells "no owner was set" from "the owner is gone"; an empty weak pointer reads as expired in
    // both cases.
    bool hasReportOwner = false;

private:
    bool ownerAlive();
    void deliver(bool ok, const std::string& url);
    void syncSize();
    bool pagePoint(Vec2 designPoint, double& x, double& y) const;
    // The story window in design units (the window host may show more around it).
    static void visibleArea(Vec2& from, Vec2& to);
    bool shownInRunningScene() const;
    void focusPage();

    WebView& view_;
    std::weak_ptr<WebView> self_;
    std::unique_ptr<webmodule::Page> page_;
    TexturePtr texture_;

    // Set by a press the page took and cleared by the release. While it is set, moves go to the
    // page even from outside it, so a drag is not cut off at the edge.
    bool buttonDown_ = false;
    // Keys and text reach the page only while this is set. A press on the shown page sets it, a
    // press elsewhere clears it.
    bool focused_ = false;
};

// --- set-up and tear-down

void WebView::Impl::start(std::weak_ptr<WebView> self) {
    // Must come before createPage: reports and keepAlive both work through this pointer.
    self_ = std::move(self);
    WebRuntime& runtime = WebRuntime::instance();
    if (!runtime.available()) return;
    page_ = runtime.createPage(*this);
    // Registered only with a page; the destructor relies on the same condition when it removes the
    // interceptor.
    if (page_) InputInterceptor::add(this);
}

WebView::Impl::~Impl() {
    if (!page_) return;
    // Input is cut off first, so no event can reach a page being destroyed. The page is then reset
    // by hand while the other members still exist, since it holds this object as its host.
    InputInterceptor::remove(this);
    page_.reset();
}

// --- reports

bool WebView::Impl::ownerAlive() {
    // Not a mere query: once the owner has died, its callbacks are dropped before one can run on a
    // dead object. The state then returns to "no owner", so callbacks set later work again.
    if (hasReportOwner && reportOwner.expired()) {
        shouldStart = nullptr;
        didFinish = nullptr;
        didFail = nullptr;
        reportOwner.reset();
        hasReportOwner = false;
        return false;
    }
    return true;
}

bool WebView::Impl::askToStart(const std::string& url) {
    bool hookSays = true;
    if (ownerAlive() && shouldStart) {
        auto hook = shouldStart; // the hook may replace itself
        hookSays = hook(view_, url);
    }
    // The hook can only narrow the choice: its yes does not open an address the rule refuses, and
    // with no hook the rule decides alone. Nothing from here on reads a member.
    const bool allowed = hookSays && isLoadableAddress(url);
    traceDecision(url, allowed);
    return allowed;
}

void WebView::Impl::report(bool ok, const std::string& url) {
    // Posted rather than called, so a callback never runs inside the load call that caused it. The
    // weak pointer drops the report if the view has gone by then; the locked one keeps the view
    // alive even if the callback releases the last other reference.
    TaskQueue::main().post([weak = self_, ok, url] {
        if (auto view = weak.lock()) view->impl_->deliver(ok, url);
    });
}

void WebView::Impl::deliver(bool ok, const std::string& url) {
    // Traced before the owner check, so the outcome is recorded even when nobody is left to hear
    // it.
    traceDone(url, ok);
    if (!ownerAlive()) return;
    // A copy, because the callback may replace or clear the stored one while it runs.
    auto onDone = ok ? didFinish : didFail;
    if (onDone) onDone(view_, url);
}

// --- loads

void WebView::Impl::loadURL(const std::string& url) {
    if (!available()) {
        report(false, url);
        return;
    }
    page_->loadURL(url);
}

void WebView::Impl::loadHTMLString(const std::string& html, const std::string& baseUrl) {
    // Only the reports made here use this substitute; the page is given the base address as it
    // came.
    const std::string url = baseUrl.empty() ? "about:blank" : baseUrl;
    if (!available()) {
        report(false, url);
        return;
    }
    // The base address is the page's origin: a local or scripted one would
    // give the page rights no server page has.
    if (!isAllowedBaseAddress(baseUrl)) {
        logError("web view: refused base address " + baseUrl + " (only http and https)");
        report(false, url);
        return;
    }
    // Without this the old picture would stay on the screen until the page delivers a new one;
    // with no texture, draw shows nothing.
    if (html.empty() && baseUrl.empty()) texture_.reset(); // cleared at once
    page_->loadHTML(html, baseUrl);
}

void WebView::Impl::evaluateJS(const std::string& script) {
    if (!available()) {
        logError("web view: no browser engine to run a script in");
        return;
    }
    page_->runScript(script, false);
}

// --- pictures

void WebView::Impl::syncSize() {
    const Size& size = view_.getContentSize();
    // Rounded, then kept within 1 to 4096: a width of 300.6 gives 301, and an empty node still
    // gives a page of one pixel. The caller must make sure there is a page.
    const int w = std::clamp(static_cast<int>(std::lround(size.width)), 1, kMaxPageSide);
    const int h = std::clamp(static_cast<int>(std::lround(size.height)), 1, kMaxPageSide);
    page_->resize(w, h);
}

void WebView::Impl::draw(Renderer& renderer, const VisitState& state) {
    if (!page_) return;
    syncSize();
    // Taken before the opacity and size checks, so a hidden or fully transparent view that is
    // still drawn has a current picture when it fades in.
    const bool taken = page_->takePicture([this](int w, int h) {
        // The texture is reused while the picture keeps its size. A change of size replaces it,
        // and the page writes straight into the new one's pixels.
        if (!texture_ || texture_->getPixelsWide() != w || texture_->getPixelsHigh() != h) {
            texture_ = Texture::create(Image(w, h));
            texture_->setPremultipliedAlpha(true);
        }
        return texture_->mutableImage().row(0);
    });
    // The pixels were written behind the texture's back, so it has to be told. When no picture was
    // taken the previous one is drawn again.
    if (taken) texture_->markModified();
    if (!texture_ || state.opacity == 0) return;
    const Size& size = view_.getContentSize();
    if (size.width <= 0 || size.height <= 0) return;
    const BlendFunc blend = BlendFunc::ALPHA_PREMULTIPLIED;
    const Rect source({0, 0}, texture_->getContentSize());
    // Only inside the story window: a window wider than the story shows
    // borders, and nothing of the page may appear in them.
    Vec2 from, to;
    visibleArea(from, to);
    renderer.pushClip(state.toTarget.apply(view_.convertToNodeSpace(from)),
                      state.toTarget.apply(view_.convertToNodeSpace(to)));
    // The corners run from the node's top left to its bottom right: node coordinates grow upwards,
    // while the picture's first row is its top.
    renderer.drawTexture(*texture_, source, state.toTarget.apply({0, size.height}),
                         state.toTarget.apply({size.width, 0}), drawColor(state, blend), blend, true);
    renderer.popClip();
}

void WebView::Impl::visibleArea(Vec2& from, Vec2& to) {
    const Director& director = Director::instance();
    from = director.getVisibleOrigin();
    const Size size = director.getVisibleSize();
    to = {from.x + size.width, from.y + size.height};
}

// --- input

bool WebView::Impl::shownInRunningScene() const {
    // A view outside the running scene may still be registered for input, so each handler that
    // starts an interaction asks this first.
    Scene* scene = view_.getScene();
    return scene && scene == Director::instance().getRunningScene() && view_.isVisibleInTree();
}

bool WebView::Impl::pagePoint(Vec2 designPoint, double& x, double& y) const {
    const Size& size = view_.getContentSize();
    // Leaves x and y untouched; the callers start them at 0.
    if (size.width <= 0 || size.height <= 0) return false;
    const Vec2 local = view_.convertToNodeSpace(designPoint);
    int pageWidth = 0, pageHeight = 0;
    // The size the page is really laid out at, which may differ from the one last asked for. With
    // a node 5000 wide and a page 4096 wide, a point at 2500 lands on page pixel 2048.
    page_->allocatedSize(pageWidth, pageHeight);
    x = local.x / size.width * pageWidth;
    // Flipped, as page rows count down from the top: in a node and page both 300 high, a local y
    // of 75 becomes 225. The point is computed even when the result is false, since drags and
    // releases outside the page need it.
    y = (size.height - local.y) / size.height * pageHeight;
    // The part of the page outside the story window is not shown, so it takes nothing.
    Vec2 from, to;
    visibleArea(from, to);
    const bool shown =
        designPoint.x >= from.x && designPoint.y >= from.y && designPoint.x < to.x && designPoint.y < to.y;
    // The near edges belong to the page and the far ones do not, so a point on the border of two
    // adjoining areas is taken once.
    return shown && local.x >= 0 && local.y >= 0 && local.x < size.width && local.y < size.height;
}

void WebView::Impl::focusPage() {
    // The page is told once per spell of focus; a press elsewhere clears the flag, and the next
    // press inside tells it again.
    if (focused_) return;
    focused_ = true;
    page_->focus();
}

bool WebView::Impl::handleMouse(Vec2 designPoint, int button, bool pressed) {
    if (!page_) return false;
    double x = 0, y = 0;
    const bool inside = pagePoint(designPoint, x, y);
    if (pressed) {
        if (!inside || !shownInRunningScene()) {
            // A press elsewhere takes the keyboard back to the game, and is itself left for others
            // to handle.
            focused_ = false;
            return false;
        }
        buttonDown_ = true;
        focusPage();
        // The pointer is brought to the spot first, as a press can come without any move before
        // it.
        page_->sendMotion(x, y, buttonDown_);
        page_->sendButton(x, y, button, true);
        return true;
    }
    // A release whose press the page did not take belongs to the game. One whose press it did take
    // is sent wherever it happens, or the page would think the button still held.
    if (!buttonDown_) return false;
    buttonDown_ = false;
    page_->sendButton(x, y, button, false);
    return true;
}

bool WebView::Impl::handleMouseMove(Vec2 designPoint) {
    if (!page_) return false;
    double x = 0, y = 0;
    const bool inside = pagePoint(designPoint, x, y);
    if (!buttonDown_ && (!inside || !shownInRunningScene())) return false;
    page_->sendMotion(x, y, buttonDown_);
    return true;
}

bool WebView::Impl::handleWheel(Vec2 designPoint, float dx, float dy) {
    if (!page_) return false;
    double x = 0, y = 0;
    if (!pagePoint(designPoint, x, y) || !shownInRunningScene()) return false;
    page_->sendScroll(x, y, dx, dy);
    return true;
}

bool WebView::Impl::handleKey(int keySym, bool pressed, unsigned modifiers) {
    // Focus outlasts a hidden view or a change of scene: keys stop meanwhile and go to the page
    // again once it is shown.
    if (!page_ || !focused_ || !shownInRunningScene()) return false;
    // The back key stays with the game.
    if (keySym == SDLK_ESCAPE || keySym == SDLK_AC_BACK) return false;
    return page_->sendKey(keySym, pressed, modifiers);
}

bool WebView::Impl::handleText(const std::string& utf8) {
    if (!page_ || !focused_ || !shownInRunningScene()) return false;
    // Counts as taken although there is nothing to insert, so the game does not see it either.
    if (utf8.empty()) return true;
    // Typed text goes into the focused field as the page's own editing
    // command, whatever the keyboard layout of the display.
    page_->runScript("document.execCommand('insertText', false, " + jsonString(utf8) + ");", true);
    return true;
}

// --- the node

std::shared_ptr<WebView> WebView::create() {
    auto view = std::shared_ptr<WebView>(new WebView());
    // Only now does a shared_ptr own the view, which the weak pointer kept by Impl needs.
    view->impl_->start(view);
    return view;
}

// The view is still being built here, so Impl's constructor may only store the reference.
WebView::WebView() : impl_(std::make_unique<Impl>(*this)) {}

WebView::~WebView() = default;

void WebView::loadURL(const std::string& url) {
    impl_->loadURL(url);
}

void WebView::loadHTMLString(const std::string& html, const std::string& baseUrl) {
    impl_->loadHTMLString(html, baseUrl);
}

void WebView::evaluateJS(const std::string& script) {
    impl_->evaluateJS(script);
}

void WebView::setOnShouldStartLoading(ShouldStartLoading report) {
    impl_->shouldStart = std::move(report);
}

void WebView::setOnDidFinishLoading(LoadReport report) {
    impl_->didFinish = std::move(report);
}

void WebView::setOnDidFailLoading(LoadReport report) {
    impl_->didFail = std::move(report);
}

void WebView::setReportOwner(std::weak_ptr<const void> owner) {
    impl_->reportOwner = std::move(owner);
    // An owner that is already gone, or an empty pointer, counts as dead: the callbacks are
    // dropped at the next load question or report.
    impl_->hasReportOwner = true;
}

void WebView::clearReports() {
    impl_->shouldStart = nullptr;
    impl_->didFinish = nullptr;
    impl_->didFail = nullptr;
    impl_->reportOwner.reset();
    impl_->hasReportOwner = false;
}

bool WebView::isAvailable() const {
    return impl_->available();
}

std::string WebView::startError() const {
    return impl_->available() ? std::string() : WebRuntime::instance().error();
}

std::string WebView::currentURL() const {
    return impl_->currentURL();
}

// This and the handlers below take the same path as intercepted input, with the same focus and
// drag state.
bool WebView::handleMouse(Vec2 designPoint, int button, bool pressed) {
    return impl_->handleMouse(designPoint, button, pressed);
}

bool WebView::handleMouseMove(Vec2 designPoint) {
    return impl_->handleMouseMove(designPoint);
}

bool WebView::handleWheel(Vec2 designPoint, float dx, float dy) {
    return impl_->handleWheel(designPoint, dx, dy);
}

bool WebView::handleKey(int sdlKeySym, bool pressed, unsigned modifiers) {
    return impl_->handleKey(sdlKeySym, pressed, modifiers);
}

bool WebView::handleText(const std::string& utf8) {
    return impl_->handleText(utf8);
}

void WebView::draw(Renderer& renderer, const VisitState& state) {
    impl_->draw(renderer, state);
}

} // namespace engine
