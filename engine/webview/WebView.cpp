#include "engine/ui/WebView.h"

#include <SDL_keycode.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <deque>
#include <map>
#include <optional>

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

using Clock = std::chrono::steady_clock;

// Every wait of a page is bounded: a load, a script, the first picture.
constexpr auto kLoadTimeout = std::chrono::seconds(10);
constexpr auto kScriptTimeout = std::chrono::seconds(10);
constexpr auto kFirstPaintTimeout = std::chrono::milliseconds(1500);
// A page is laid out as on a phone with two device pixels per CSS pixel:
// the 750 design units of the screen's width are 375 CSS pixels.
constexpr double kPageZoom = 2.0;
constexpr int kMaxPageSide = 4096;
// Pictures of the page are taken when it reports damage, and at this
// interval anyway while it is shown.
constexpr auto kRefreshInterval = std::chrono::milliseconds(500);

std::string jsonString(const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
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

// The address as the browser's navigation events spell it (its own parser:
// lower-case scheme and host, "/" for an empty path, no default port,
// UTF-8 percent-encoded). A request made here reads its text as Latin-1,
// so bytes beyond ASCII are encoded first, as a load encodes them.
std::string browserSpelling(const std::string& url) {
    std::string ascii;
    for (const char c : url) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x80) {
            ascii.push_back(c);
        } else {
            char buf[4];
            std::snprintf(buf, sizeof buf, "%%%02X", u);
            ascii += buf;
        }
    }
    WebKitURIRequest* request = webkit_uri_request_new(ascii.c_str());
    const char* uri = webkit_uri_request_get_uri(request);
    std::string spelled = uri ? uri : "";
    g_object_unref(request);
    return spelled;
}

GdkModifierType gdkModifiers(unsigned sdlModifiers) {
    unsigned state = 0;
    if (sdlModifiers & KMOD_SHIFT) state |= GDK_SHIFT_MASK;
    if (sdlModifiers & KMOD_CTRL) state |= GDK_CONTROL_MASK;
    if (sdlModifiers & KMOD_ALT) state |= GDK_MOD1_MASK;
    return static_cast<GdkModifierType>(state);
}

// Keys the page gets as keys; printable ones arrive as text instead (the
// window host sends both for one keystroke).
guint gdkKeyval(int keySym, unsigned modifiers) {
    switch (keySym) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return GDK_KEY_Return;
    case SDLK_BACKSPACE: return GDK_KEY_BackSpace;
    case SDLK_TAB: return GDK_KEY_Tab;
    case SDLK_DELETE: return GDK_KEY_Delete;
    case SDLK_LEFT: return GDK_KEY_Left;
    case SDLK_RIGHT: return GDK_KEY_Right;
    case SDLK_UP: return GDK_KEY_Up;
    case SDLK_DOWN: return GDK_KEY_Down;
    case SDLK_HOME: return GDK_KEY_Home;
    case SDLK_END: return GDK_KEY_End;
    case SDLK_PAGEUP: return GDK_KEY_Page_Up;
    case SDLK_PAGEDOWN: return GDK_KEY_Page_Down;
    default: break;
    }
    if (keySym >= 32 && keySym < 127 && (modifiers & (KMOD_CTRL | KMOD_ALT)))
        return gdk_unicode_to_keyval(static_cast<guint32>(keySym));
    return 0;
}

} // namespace

// A load under way. Outside the view's class so that `std::optional` sees
// it complete (its member initialisers) where the class declares one.
struct PageLoad {
    std::string url;
    PendingWork::Token token;
    Clock::time_point deadline;
    bool httpError = false;
    // Our own load_uri / load_html. Until the browser asks about its
    // address (`ownAddress`), every load event and navigation question
    // belongs to what it replaced: the browser ends a replaced load (its
    // start, cancellation and finish) before it asks about the new one.
    bool awaitingDecision = false;
    std::string ownAddress;
    // Decided, not yet started.
    bool awaitingStart = false;

    // Events of this load itself, not of one it replaced.
    bool underWay() const { return !awaitingDecision && !awaitingStart; }
};

class WebView::Impl final : public InputInterceptor, public WebRuntime::Client {
public:
    explicit Impl(WebView& view) : view_(view) {}
    ~Impl() override;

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

    void afterEvents() override;

    bool available() const { return web_ != nullptr; }

    ShouldStartLoading shouldStart;
    LoadReport didFinish;
    LoadReport didFail;
    std::weak_ptr<const void> reportOwner;
    bool hasReportOwner = false;
    std::string currentUrl;

private:
    using Load = PageLoad;
    struct Decision {
        WebKitPolicyDecision* decision;
        WebKitPolicyDecisionType type;
        std::string url;
        bool redirect;
        uint64_t ownLoad; // `ownLoads_` when it was asked
    };
    struct Script {
        PendingWork::Token token;
        Clock::time_point deadline;
        GCancellable* cancel;
    };
    struct ScriptCall {
        std::weak_ptr<int> alive;
        Impl* impl;
        uint64_t id;
    };

    bool ownerAlive();
    bool ask(const std::string& url);
    void beginOwnLoad(const std::string& url);
    void endLoad(bool ok, const std::string& url);
    void postReport(bool ok, const std::string& url);
    void deliver(bool ok, const std::string& url);
    void handleDecision(Decision& d);
    void runScript(const std::string& script, bool quiet);
    void syncSize();
    void refreshPixels();
    bool pagePoint(Vec2 designPoint, double& x, double& y) const;
    // The story window in design units (the window host may show more around it).
    static void visibleArea(Vec2& from, Vec2& to);
    bool shownInRunningScene() const;
    void sendButton(double x, double y, int button, bool pressed);
    void sendMotion(double x, double y);
    void focusPage();

    static gboolean onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                   WebKitPolicyDecisionType type, gpointer self);
    static void onLoadChanged(WebKitWebView*, WebKitLoadEvent event, gpointer self);
    static gboolean onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self);
    static void onProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason, gpointer self);
    static gboolean onDamage(GtkWidget*, GdkEvent*, gpointer self);
    static void onSizeAllocate(GtkWidget*, GdkRectangle*, gpointer self);
    static gboolean onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer);
    static gboolean onPermission(WebKitWebView*, WebKitPermissionRequest* request, gpointer);
    static gboolean onFileChooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer);
    static gboolean onRefuse(WebKitWebView*, gpointer) { return TRUE; }
    static gboolean onContextMenu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult*,
                                  gpointer) {
        return TRUE;
    }
    static gboolean onOptionMenu(WebKitWebView*, WebKitOptionMenu*, GdkRectangle*, gpointer) { return TRUE; }
    static GtkWidget* onCreate(WebKitWebView*, WebKitNavigationAction*, gpointer) { return nullptr; }
    static void onScriptDone(GObject* source, GAsyncResult* result, gpointer data);

    WebView& view_;
    std::weak_ptr<WebView> self_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    GtkWidget* window_ = nullptr;
    WebKitWebView* web_ = nullptr;

    std::optional<Load> load_;
    // Counts the app's own loads: a navigation asked about before the
    // latest one was replaced by it.
    uint64_t ownLoads_ = 0;
    std::deque<Decision> decisions_;
    std::map<uint64_t, Script> scripts_;
    uint64_t nextScript_ = 1;

    // The first picture of a committed page (bounded), so a screenshot
    // taken after the load shows it.
    PendingWork::Token paintToken_;
    Clock::time_point paintDeadline_;

    TexturePtr texture_;
    bool dirty_ = true;
    bool cleared_ = false;
    Clock::time_point lastRefresh_;
    int requestedWidth_ = 0;
    int requestedHeight_ = 0;
    // Until GTK has laid the page out at its new size, it cannot be drawn.
    bool resizePending_ = false;
    Clock::time_point resizeDeadline_;

    bool buttonDown_ = false;
    bool focused_ = false;
};

// --- set-up and tear-down

void WebView::Impl::start(std::weak_ptr<WebView> self) {
    self_ = std::move(self);
    WebRuntime& runtime = WebRuntime::instance();
    if (!runtime.available()) return;
    window_ = gtk_offscreen_window_new();
    web_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", runtime.context(), nullptr));
    WebKitSettings* settings = webkit_web_view_get_settings(web_);
    webkit_settings_set_enable_developer_extras(settings, FALSE);
    webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
    webkit_settings_set_allow_file_access_from_file_urls(settings, FALSE);
    webkit_settings_set_allow_universal_access_from_file_urls(settings, FALSE);
    webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
    // Drawn by the CPU: the picture is read back into the engine anyway, and
    // GL under a virtual display is a software renderer too. It costs the
    // page's process a third less memory and starts faster.
    webkit_settings_set_hardware_acceleration_policy(settings, WEBKIT_HARDWARE_ACCELERATION_POLICY_NEVER);
    webkit_web_view_set_zoom_level(web_, kPageZoom);
    gtk_widget_set_size_request(GTK_WIDGET(web_), 1, 1);
    gtk_container_add(GTK_CONTAINER(window_), GTK_WIDGET(web_));
    gtk_widget_show_all(window_);
    gtk_widget_set_can_focus(GTK_WIDGET(web_), TRUE);
    gtk_widget_grab_focus(GTK_WIDGET(web_));

    g_signal_connect(web_, "decide-policy", G_CALLBACK(onDecidePolicy), this);
    g_signal_connect(web_, "load-changed", G_CALLBACK(onLoadChanged), this);
    g_signal_connect(web_, "load-failed", G_CALLBACK(onLoadFailed), this);
    g_signal_connect(web_, "web-process-terminated", G_CALLBACK(onProcessTerminated), this);
    g_signal_connect(window_, "damage-event", G_CALLBACK(onDamage), this);
    g_signal_connect(web_, "size-allocate", G_CALLBACK(onSizeAllocate), this);
    // Nothing of the browser opens on the desktop: no dialogs, menus, file
    // choosers, new windows; permission requests are refused.
    g_signal_connect(web_, "script-dialog", G_CALLBACK(onScriptDialog), this);
    g_signal_connect(web_, "permission-request", G_CALLBACK(onPermission), this);
    g_signal_connect(web_, "run-file-chooser", G_CALLBACK(onFileChooser), this);
    g_signal_connect(web_, "context-menu", G_CALLBACK(onContextMenu), this);
    g_signal_connect(web_, "show-option-menu", G_CALLBACK(onOptionMenu), this);
    g_signal_connect(web_, "create", G_CALLBACK(onCreate), this);
    g_signal_connect(web_, "enter-fullscreen", G_CALLBACK(onRefuse), this);
    g_signal_connect(web_, "run-color-chooser", G_CALLBACK(onRefuse), this);
    runtime.addClient(this);
    InputInterceptor::add(this);
}

WebView::Impl::~Impl() {
    if (!web_) return;
    WebRuntime::instance().removeClient(this);
    InputInterceptor::remove(this);
    g_signal_handlers_disconnect_by_data(web_, this);
    g_signal_handlers_disconnect_by_data(window_, this);
    for (auto& d : decisions_) {
        webkit_policy_decision_ignore(d.decision);
        g_object_unref(d.decision);
    }
    for (auto& [id, script] : scripts_) {
        g_cancellable_cancel(script.cancel);
        g_object_unref(script.cancel);
    }
    webkit_web_view_stop_loading(web_);
    gtk_widget_destroy(window_);
}

// --- reports

bool WebView::Impl::ownerAlive() {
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

bool WebView::Impl::ask(const std::string& url) {
    bool hookSays = true;
    if (ownerAlive() && shouldStart) {
        auto hook = shouldStart; // the hook may replace itself
        hookSays = hook(view_, url);
    }
    const bool allowed = hookSays && isLoadableAddress(url);
    traceDecision(url, allowed);
    return allowed;
}

void WebView::Impl::postReport(bool ok, const std::string& url) {
    TaskQueue::main().post([weak = self_, ok, url] {
        if (auto view = weak.lock()) view->impl_->deliver(ok, url);
    });
}

void WebView::Impl::deliver(bool ok, const std::string& url) {
    traceDone(url, ok);
    if (!ownerAlive()) return;
    auto report = ok ? didFinish : didFail;
    if (report) report(view_, url);
}

// --- loads

void WebView::Impl::beginOwnLoad(const std::string& url) {
    // A load the app replaces ends quietly; the new one reports.
    load_.reset();
    load_.emplace();
    load_->url = url;
    load_->token = PendingWork::Token("web page " + url);
    load_->deadline = Clock::now() + kLoadTimeout;
    load_->awaitingDecision = true;
    load_->ownAddress = browserSpelling(url);
    load_->awaitingStart = true;
    ++ownLoads_;
}

void WebView::Impl::endLoad(bool ok, const std::string& url) {
    if (!load_) return;
    postReport(ok, url.empty() ? load_->url : url);
    load_.reset(); // releases the token after the report was posted
}

void WebView::Impl::loadURL(const std::string& url) {
    if (!available()) {
        postReport(false, url);
        return;
    }
    if (!ask(url)) {
        load_.reset();
        postReport(false, url);
        return;
    }
    if (!g_uri_is_valid(url.c_str(), G_URI_FLAGS_NONE, nullptr)) {
        logError("web view: not a valid address: " + url);
        load_.reset();
        postReport(false, url);
        return;
    }
    beginOwnLoad(url);
    webkit_web_view_load_uri(web_, url.c_str());
}

void WebView::Impl::loadHTMLString(const std::string& html, const std::string& baseUrl) {
    const std::string url = baseUrl.empty() ? "about:blank" : baseUrl;
    if (!available()) {
        postReport(false, url);
        return;
    }
    // The base address is the page's origin: a local or scripted one would
    // give the page rights no server page has.
    if (!isAllowedBaseAddress(baseUrl)) {
        logError("web view: refused base address " + baseUrl + " (only http and https)");
        postReport(false, url);
        return;
    }
    if (html.empty() && baseUrl.empty()) {
        // Cleared at once, and nothing is drawn until another page commits:
        // until the empty page has painted, a picture would still be the
        // old page.
        texture_.reset();
        cleared_ = true;
    }
    beginOwnLoad(url);
    webkit_web_view_load_html(web_, html.c_str(), baseUrl.empty() ? nullptr : baseUrl.c_str());
}

void WebView::Impl::evaluateJS(const std::string& script) {
    if (!available()) {
        logError("web view: no browser engine to run a script in");
        return;
    }
    runScript(script, false);
}

void WebView::Impl::runScript(const std::string& script, bool quiet) {
    const uint64_t id = nextScript_++;
    Script entry{PendingWork::Token("web page script"), Clock::now() + kScriptTimeout, g_cancellable_new()};
    auto* call = new ScriptCall{alive_, this, id};
    if (quiet) call->id |= uint64_t{1} << 63;
    webkit_web_view_evaluate_javascript(web_, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, entry.cancel, onScriptDone, call);
    scripts_.emplace(id, std::move(entry));
}

void WebView::Impl::onScriptDone(GObject* source, GAsyncResult* result, gpointer data) {
    auto* call = static_cast<ScriptCall*>(data);
    GError* error = nullptr;
    JSCValue* value = webkit_web_view_evaluate_javascript_finish(WEBKIT_WEB_VIEW(source), result, &error);
    const bool quiet = (call->id >> 63) != 0;
    const uint64_t id = call->id & ~(uint64_t{1} << 63);
    if (error) {
        if (!g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED) && !quiet)
            logError(std::string("web view script: ") + error->message);
        g_error_free(error);
    }
    if (value) g_object_unref(value);
    if (!call->alive.expired()) {
        auto& scripts = call->impl->scripts_;
        if (auto it = scripts.find(id); it != scripts.end()) {
            g_object_unref(it->second.cancel);
            scripts.erase(it);
        }
    }
    delete call;
}

// --- the engine's events (queued here, acted on in afterEvents)

gboolean WebView::Impl::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                       WebKitPolicyDecisionType type, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
        WebKitURIResponse* reply = webkit_response_policy_decision_get_response(response);
        const guint status = webkit_uri_response_get_status_code(reply);
        if (impl->load_ && impl->load_->underWay() && status != 0 && (status < 200 || status > 299))
            impl->load_->httpError = true;
        // Nothing is ever downloaded: what cannot be shown fails.
        if (!webkit_response_policy_decision_is_mime_type_supported(response)) {
            webkit_policy_decision_ignore(decision);
            return TRUE;
        }
        return FALSE;
    }
    WebKitNavigationAction* action =
        webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
    WebKitURIRequest* request = webkit_navigation_action_get_request(action);
    const char* uri = webkit_uri_request_get_uri(request);
    const bool redirect = webkit_navigation_action_is_redirect(action);
    if (impl->load_ && impl->load_->awaitingDecision) {
        if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && !redirect && uri &&
            impl->load_->ownAddress == uri) {
            // The app's own load: its address was asked about when it was given.
            impl->load_->awaitingDecision = false;
            webkit_policy_decision_use(decision);
        } else {
            // A navigation of the page or load the app has replaced.
            webkit_policy_decision_ignore(decision);
        }
        return TRUE;
    }
    g_object_ref(decision);
    impl->decisions_.push_back({decision, type, uri ? uri : "", redirect, impl->ownLoads_});
    return TRUE;
}

void WebView::Impl::onLoadChanged(WebKitWebView* web, WebKitLoadEvent event, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    const char* uri = webkit_web_view_get_uri(web);
    switch (event) {
    case WEBKIT_LOAD_STARTED:
        if (impl->load_ && impl->load_->awaitingDecision) break; // the replaced load's
        if (impl->load_ && impl->load_->awaitingStart) {
            impl->load_->awaitingStart = false;
        } else if (!impl->load_) {
            // A navigation of the page itself (link, script, form).
            impl->load_.emplace();
            impl->load_->url = uri ? uri : "";
            impl->load_->token = PendingWork::Token("web page " + impl->load_->url);
            impl->load_->deadline = Clock::now() + kLoadTimeout;
        }
        break;
    case WEBKIT_LOAD_REDIRECTED: break;
    case WEBKIT_LOAD_COMMITTED:
        if (impl->load_ && !impl->load_->underWay()) break;
        impl->currentUrl = uri ? uri : "";
        if (impl->currentUrl != "about:blank") impl->cleared_ = false;
        impl->paintToken_ = PendingWork::Token("web page picture");
        impl->paintDeadline_ = Clock::now() + kFirstPaintTimeout;
        impl->dirty_ = true;
        break;
    case WEBKIT_LOAD_FINISHED:
        if (impl->load_ && impl->load_->underWay())
            impl->endLoad(!impl->load_->httpError, uri ? uri : impl->load_->url);
        impl->dirty_ = true;
        break;
    }
}

gboolean WebView::Impl::onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error,
                                     gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    if (impl->load_ && impl->load_->underWay()) {
        logInfo(std::string("web view: ") + (uri ? uri : "?") + " failed: " + (error ? error->message : "?"));
        impl->endLoad(false, uri ? uri : "");
    }
    // Handled: the engine's own error page would be a load of its own, with
    // a finish of its own after the failure. The view keeps what it showed.
    return TRUE;
}

void WebView::Impl::onProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                        gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    logError(std::string("web view: the page's process ended (") +
             (reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "out of memory or ended") + ")");
    if (impl->load_) impl->endLoad(false, "");
    impl->dirty_ = true;
}

gboolean WebView::Impl::onDamage(GtkWidget*, GdkEvent*, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    impl->dirty_ = true;
    // The committed page has painted: the next frame's picture shows it.
    impl->paintToken_.finish();
    return FALSE;
}

void WebView::Impl::onSizeAllocate(GtkWidget*, GdkRectangle*, gpointer self) {
    auto* impl = static_cast<Impl*>(self);
    impl->resizePending_ = false;
    impl->dirty_ = true;
}

gboolean WebView::Impl::onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
    // Like a phone's view without a dialog handler: alerts are logged,
    // confirmations answered no, prompts left empty.
    const char* message = webkit_script_dialog_get_message(dialog);
    logInfo(std::string("web page dialog: ") + (message ? message : ""));
    if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM ||
        webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
        webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
    return TRUE;
}

gboolean WebView::Impl::onPermission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    webkit_permission_request_deny(request);
    return TRUE;
}

gboolean WebView::Impl::onFileChooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer) {
    webkit_file_chooser_request_cancel(request);
    return TRUE;
}

void WebView::Impl::handleDecision(Decision& d) {
    // The app loaded a page of its own since (a hook may do so while it is
    // asked): what the old page wanted is void, and its user is not asked.
    if (d.ownLoad != ownLoads_) {
        webkit_policy_decision_ignore(d.decision);
        return;
    }
    const bool allowed = ask(d.url);
    if (!allowed || d.ownLoad != ownLoads_) {
        webkit_policy_decision_ignore(d.decision);
        // A refused redirect ends the load it belonged to.
        if (!allowed && d.ownLoad == ownLoads_ && d.redirect && load_ && load_->underWay())
            endLoad(false, d.url);
        return;
    }
    if (d.type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
        // No second window: the page opens in this view.
        webkit_policy_decision_ignore(d.decision);
        beginOwnLoad(d.url);
        webkit_web_view_load_uri(web_, d.url.c_str());
        return;
    }
    webkit_policy_decision_use(d.decision);
}

void WebView::Impl::afterEvents() {
    auto keep = self_.lock(); // a report may drop the last reference elsewhere
    if (!keep || !web_) return;
    while (!decisions_.empty()) {
        Decision d = decisions_.front();
        decisions_.pop_front();
        handleDecision(d);
        g_object_unref(d.decision);
    }
    const auto now = Clock::now();
    if (load_ && now >= load_->deadline) {
        logError("web view: " + load_->url + " did not load within 10 s");
        const std::string url = load_->url;
        endLoad(false, url);
        webkit_web_view_stop_loading(web_);
    }
    for (auto it = scripts_.begin(); it != scripts_.end();) {
        if (now >= it->second.deadline) {
            logError("web view: a script did not end within 10 s");
            g_cancellable_cancel(it->second.cancel);
            g_object_unref(it->second.cancel);
            it = scripts_.erase(it);
        } else {
            ++it;
        }
    }
    if (paintToken_.active() && now >= paintDeadline_) paintToken_.finish();
    syncSize();
}

// --- pictures

void WebView::Impl::syncSize() {
    const Size& size = view_.getContentSize();
    const int w = std::clamp(static_cast<int>(std::lround(size.width)), 1, kMaxPageSide);
    const int h = std::clamp(static_cast<int>(std::lround(size.height)), 1, kMaxPageSide);
    if (w == requestedWidth_ && h == requestedHeight_) return;
    requestedWidth_ = w;
    requestedHeight_ = h;
    gtk_widget_set_size_request(GTK_WIDGET(web_), w, h);
    gtk_window_resize(GTK_WINDOW(window_), w, h);
    resizePending_ = true;
    resizeDeadline_ = Clock::now() + std::chrono::milliseconds(250);
    dirty_ = true;
}

void WebView::Impl::refreshPixels() {
    const auto now = Clock::now();
    if (resizePending_ && now >= resizeDeadline_) resizePending_ = false; // a size GTK kept as it was
    if (cleared_ || resizePending_ || (!dirty_ && now - lastRefresh_ < kRefreshInterval)) return;
    const int w = gtk_widget_get_allocated_width(GTK_WIDGET(web_));
    const int h = gtk_widget_get_allocated_height(GTK_WIDGET(web_));
    if (w <= 1 || h <= 1) return;
    dirty_ = false;
    lastRefresh_ = now;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(GTK_WIDGET(web_), cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    if (!texture_ || texture_->getPixelsWide() != w || texture_->getPixelsHigh() != h) {
        texture_ = Texture::create(Image(w, h));
        texture_->setPremultipliedAlpha(true);
    }
    Image& image = texture_->mutableImage();
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        uint32_t* dst = image.row(y);
        for (int x = 0; x < w; ++x) {
            // Cairo's ARGB word to the engine's R-lowest word (both premultiplied).
            const uint32_t p = src[x];
            dst[x] = (p & 0xff00ff00u) | ((p >> 16) & 0xffu) | ((p & 0xffu) << 16);
        }
    }
    texture_->markModified();
    cairo_surface_destroy(surface);
    if (paintToken_.active()) paintToken_.finish();
}

void WebView::Impl::draw(Renderer& renderer, const VisitState& state) {
    if (!web_) return;
    syncSize();
    refreshPixels();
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
    Scene* scene = view_.getScene();
    return scene && scene == Director::instance().getRunningScene() && view_.isVisibleInTree();
}

bool WebView::Impl::pagePoint(Vec2 designPoint, double& x, double& y) const {
    const Size& size = view_.getContentSize();
    if (size.width <= 0 || size.height <= 0) return false;
    const Vec2 local = view_.convertToNodeSpace(designPoint);
    const double w = gtk_widget_get_allocated_width(GTK_WIDGET(web_));
    const double h = gtk_widget_get_allocated_height(GTK_WIDGET(web_));
    x = local.x / size.width * w;
    y = (size.height - local.y) / size.height * h;
    // The part of the page outside the story window is not shown, so it takes nothing.
    Vec2 from, to;
    visibleArea(from, to);
    const bool shown =
        designPoint.x >= from.x && designPoint.y >= from.y && designPoint.x < to.x && designPoint.y < to.y;
    return shown && local.x >= 0 && local.y >= 0 && local.x < size.width && local.y < size.height;
}

void WebView::Impl::focusPage() {
    if (focused_) return;
    focused_ = true;
    gtk_widget_grab_focus(GTK_WIDGET(web_));
    GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(web_));
    if (!target) return;
    // To the page itself: the offscreen window's own focus handling asks
    // the X server about a window that does not exist there.
    GdkEvent* event = gdk_event_new(GDK_FOCUS_CHANGE);
    event->focus_change.window = GDK_WINDOW(g_object_ref(target));
    event->focus_change.send_event = TRUE;
    event->focus_change.in = TRUE;
    gtk_widget_send_focus_change(GTK_WIDGET(web_), event);
    gdk_event_free(event);
}

void WebView::Impl::sendButton(double x, double y, int button, bool pressed) {
    GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(web_));
    if (!target) return;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    GdkEvent* event = gdk_event_new(pressed ? GDK_BUTTON_PRESS : GDK_BUTTON_RELEASE);
    event->button.window = GDK_WINDOW(g_object_ref(target));
    event->button.send_event = TRUE;
    event->button.time = static_cast<guint32>(g_get_monotonic_time() / 1000);
    event->button.x = x;
    event->button.y = y;
    event->button.x_root = x;
    event->button.y_root = y;
    event->button.button = static_cast<guint>(button);
    event->button.state = pressed ? 0 : GDK_BUTTON1_MASK;
    if (seat) gdk_event_set_device(event, gdk_seat_get_pointer(seat));
    gtk_main_do_event(event);
    gdk_event_free(event);
}

void WebView::Impl::sendMotion(double x, double y) {
    GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(web_));
    if (!target) return;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    GdkEvent* event = gdk_event_new(GDK_MOTION_NOTIFY);
    event->motion.window = GDK_WINDOW(g_object_ref(target));
    event->motion.send_event = TRUE;
    event->motion.time = static_cast<guint32>(g_get_monotonic_time() / 1000);
    event->motion.x = x;
    event->motion.y = y;
    event->motion.x_root = x;
    event->motion.y_root = y;
    event->motion.state = buttonDown_ ? GDK_BUTTON1_MASK : 0;
    if (seat) gdk_event_set_device(event, gdk_seat_get_pointer(seat));
    gtk_main_do_event(event);
    gdk_event_free(event);
}

bool WebView::Impl::handleMouse(Vec2 designPoint, int button, bool pressed) {
    if (!web_) return false;
    double x = 0, y = 0;
    const bool inside = pagePoint(designPoint, x, y);
    if (pressed) {
        if (!inside || !shownInRunningScene()) {
            focused_ = false;
            return false;
        }
        buttonDown_ = true;
        focusPage();
        sendMotion(x, y);
        sendButton(x, y, button, true);
        return true;
    }
    if (!buttonDown_) return false;
    buttonDown_ = false;
    sendButton(x, y, button, false);
    return true;
}

bool WebView::Impl::handleMouseMove(Vec2 designPoint) {
    if (!web_) return false;
    double x = 0, y = 0;
    const bool inside = pagePoint(designPoint, x, y);
    if (!buttonDown_ && (!inside || !shownInRunningScene())) return false;
    sendMotion(x, y);
    return true;
}

bool WebView::Impl::handleWheel(Vec2 designPoint, float dx, float dy) {
    if (!web_) return false;
    double x = 0, y = 0;
    if (!pagePoint(designPoint, x, y) || !shownInRunningScene()) return false;
    GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(web_));
    if (!target) return false;
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    GdkEvent* event = gdk_event_new(GDK_SCROLL);
    event->scroll.window = GDK_WINDOW(g_object_ref(target));
    event->scroll.send_event = TRUE;
    event->scroll.time = static_cast<guint32>(g_get_monotonic_time() / 1000);
    event->scroll.x = x;
    event->scroll.y = y;
    event->scroll.x_root = x;
    event->scroll.y_root = y;
    event->scroll.direction = GDK_SCROLL_SMOOTH;
    // The wheel's "up" scrolls the page up.
    event->scroll.delta_x = dx;
    event->scroll.delta_y = -dy;
    if (seat) gdk_event_set_device(event, gdk_seat_get_pointer(seat));
    gtk_main_do_event(event);
    gdk_event_free(event);
    return true;
}

bool WebView::Impl::handleKey(int keySym, bool pressed, unsigned modifiers) {
    if (!web_ || !focused_ || !shownInRunningScene()) return false;
    // The back key stays with the game.
    if (keySym == SDLK_ESCAPE || keySym == SDLK_AC_BACK) return false;
    const guint keyval = gdkKeyval(keySym, modifiers);
    if (keyval == 0) return keySym >= 32 && keySym < 127; // its text follows
    GdkWindow* target = gtk_widget_get_window(window_);
    if (!target) return false;
    GdkEvent* event = gdk_event_new(pressed ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
    event->key.window = GDK_WINDOW(g_object_ref(target));
    event->key.send_event = TRUE;
    event->key.time = static_cast<guint32>(g_get_monotonic_time() / 1000);
    event->key.state = gdkModifiers(modifiers);
    event->key.keyval = keyval;
    GdkKeymapKey* keys = nullptr;
    gint count = 0;
    if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval,
                                          &keys, &count) &&
        count > 0) {
        event->key.hardware_keycode = static_cast<guint16>(keys[0].keycode);
        event->key.group = static_cast<guint8>(keys[0].group);
    }
    g_free(keys);
    GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
    if (seat) gdk_event_set_device(event, gdk_seat_get_keyboard(seat));
    gtk_main_do_event(event);
    gdk_event_free(event);
    return true;
}

bool WebView::Impl::handleText(const std::string& utf8) {
    if (!web_ || !focused_ || !shownInRunningScene()) return false;
    if (utf8.empty()) return true;
    // Typed text goes into the focused field as the page's own editing
    // command, whatever the keyboard layout of the display.
    runScript("document.execCommand('insertText', false, " + jsonString(utf8) + ");", true);
    return true;
}

// --- the node

std::shared_ptr<WebView> WebView::create() {
    auto view = std::shared_ptr<WebView>(new WebView());
    view->impl_->start(view);
    return view;
}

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
    return impl_->currentUrl;
}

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
