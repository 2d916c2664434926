// The browser engine module: WebKitGTK pages drawn offscreen. Everything of
// GTK and WebKit lives here; the program's side (engine/webview/WebView.cpp)
// reaches it only through engine/webview/WebEngineModule.h.

#include <SDL_keycode.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <map>
#include <optional>
#include <vector>

#include "engine/webview/WebEngineModule.h"

namespace engine::webmodule {

namespace {

using Clock = std::chrono::steady_clock;

// Every wait of a page is bounded: a load, a script, the first picture.
constexpr auto kLoadTimeout = std::chrono::seconds(10);
constexpr auto kScriptTimeout = std::chrono::seconds(10);
constexpr auto kFirstPaintTimeout = std::chrono::milliseconds(1500);
// A page is laid out as on a phone with two device pixels per CSS pixel:
// the 750 design units of the screen's width are 375 CSS pixels.
constexpr double kPageZoom = 2.0;
// Pictures of the page are taken when it reports damage, and at this
// interval anyway while it is shown.
constexpr auto kRefreshInterval = std::chrono::milliseconds(500);

EngineHost* engineHost = nullptr;

void logInfo(const std::string& text) {
    if (engineHost) engineHost->log(LogLevel::Info, text);
}

void logError(const std::string& text) {
    if (engineHost) engineHost->log(LogLevel::Error, text);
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

// A load under way. Outside the page's class so that `std::optional` sees
// it complete (its member initialisers) where the class declares one.
struct PageLoad {
    std::string url;
    WorkHold token;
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

class WebKitEngine;

class WebKitPage final : public Page {
public:
    WebKitPage(WebKitEngine& engine, PageHost& host);
    ~WebKitPage() override;

    void loadURL(const std::string& url) override;
    void loadHTML(const std::string& html, const std::string& baseUrl) override;
    void runScript(const std::string& script, bool quiet) override;
    std::string currentURL() const override { return currentUrl_; }
    void resize(int width, int height) override;
    void allocatedSize(int& width, int& height) const override;
    bool takePicture(const std::function<uint32_t*(int width, int height)>& target) override;
    void focus() override;
    void sendButton(double x, double y, int button, bool pressed) override;
    void sendMotion(double x, double y, bool buttonDown) override;
    void sendScroll(double x, double y, double dx, double dy) override;
    bool sendKey(int keySym, bool pressed, unsigned modifiers) override;

    // After the engine's events ran: navigation decisions, deadlines.
    void afterEvents();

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
        WorkHold token;
        Clock::time_point deadline;
        GCancellable* cancel;
    };
    struct ScriptCall {
        std::weak_ptr<int> alive;
        WebKitPage* page;
        uint64_t id;
    };

    void beginOwnLoad(const std::string& url);
    void endLoad(bool ok, const std::string& url);
    void handleDecision(Decision& d);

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

    WebKitEngine& engine_;
    PageHost& host_;
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
    GtkWidget* window_ = nullptr;
    WebKitWebView* web_ = nullptr;
    std::string currentUrl_;

    std::optional<Load> load_;
    // Counts the app's own loads: a navigation asked about before the
    // latest one was replaced by it.
    uint64_t ownLoads_ = 0;
    std::deque<Decision> decisions_;
    std::map<uint64_t, Script> scripts_;
    uint64_t nextScript_ = 1;

    // The first picture of a committed page (bounded), so a screenshot
    // taken after the load shows it.
    WorkHold paintToken_;
    Clock::time_point paintDeadline_;

    bool dirty_ = true;
    bool cleared_ = false;
    Clock::time_point lastRefresh_;
    int requestedWidth_ = 0;
    int requestedHeight_ = 0;
    // Until GTK has laid the page out at its new size, it cannot be drawn.
    bool resizePending_ = false;
    Clock::time_point resizeDeadline_;
};

class WebKitEngine final : public Engine {
public:
    bool start(bool sandboxed, std::string* error) override;
    void pump() override;
    std::unique_ptr<Page> createPage(PageHost& host) override {
        return std::make_unique<WebKitPage>(*this, host);
    }

    WebKitWebContext* context() const { return context_; }
    void addPage(WebKitPage* page) { pages_.push_back(page); }
    void removePage(WebKitPage* page) { std::erase(pages_, page); }

private:
    WebKitWebContext* context_ = nullptr;
    std::vector<WebKitPage*> pages_;
    bool pumping_ = false;
};

// --- the engine

bool WebKitEngine::start(bool sandboxed, std::string* error) {
    // The process keeps its own locale: GTK would switch it to the user's,
    // and with it how numbers are printed and parsed everywhere.
    gtk_disable_setlocale();
    if (!gtk_init_check(nullptr, nullptr)) {
        const char* shown = std::getenv("DISPLAY");
        if (error) *error = std::string("GTK cannot open the display ") + (shown ? shown : "(none)");
        return false;
    }
    // Nothing of a page (cookies, caches, storage) is kept on disk.
    context_ = webkit_web_context_new_ephemeral();
    webkit_web_context_set_sandbox_enabled(context_, sandboxed ? TRUE : FALSE);
    webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
    return true;
}

void WebKitEngine::pump() {
    if (!context_ || pumping_) return;
    pumping_ = true;
    // Bounded: a flood of events never keeps a frame from ending.
    for (int i = 0; i < 500 && g_main_context_iteration(nullptr, FALSE); ++i) {
    }
    const auto pages = pages_;
    for (WebKitPage* page : pages) {
        if (std::find(pages_.begin(), pages_.end(), page) != pages_.end()) page->afterEvents();
    }
    pumping_ = false;
}

// --- set-up and tear-down of a page

WebKitPage::WebKitPage(WebKitEngine& engine, PageHost& host) : engine_(engine), host_(host) {
    window_ = gtk_offscreen_window_new();
    web_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", engine.context(), nullptr));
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
    engine_.addPage(this);
}

WebKitPage::~WebKitPage() {
    engine_.removePage(this);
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

// --- loads

void WebKitPage::beginOwnLoad(const std::string& url) {
    // A load the app replaces ends quietly; the new one reports.
    load_.reset();
    load_.emplace();
    load_->url = url;
    load_->token = host_.holdWork("web page " + url);
    load_->deadline = Clock::now() + kLoadTimeout;
    load_->awaitingDecision = true;
    load_->ownAddress = browserSpelling(url);
    load_->awaitingStart = true;
    ++ownLoads_;
}

void WebKitPage::endLoad(bool ok, const std::string& url) {
    if (!load_) return;
    host_.report(ok, url.empty() ? load_->url : url);
    load_.reset(); // releases the token after the report was posted
}

void WebKitPage::loadURL(const std::string& url) {
    if (!host_.askToStart(url)) {
        load_.reset();
        host_.report(false, url);
        return;
    }
    if (!g_uri_is_valid(url.c_str(), G_URI_FLAGS_NONE, nullptr)) {
        logError("web view: not a valid address: " + url);
        load_.reset();
        host_.report(false, url);
        return;
    }
    beginOwnLoad(url);
    webkit_web_view_load_uri(web_, url.c_str());
}

void WebKitPage::loadHTML(const std::string& html, const std::string& baseUrl) {
    const std::string url = baseUrl.empty() ? "about:blank" : baseUrl;
    // Nothing is drawn until another page commits: until the empty page has
    // painted, a picture would still be the old page.
    if (html.empty() && baseUrl.empty()) cleared_ = true;
    beginOwnLoad(url);
    webkit_web_view_load_html(web_, html.c_str(), baseUrl.empty() ? nullptr : baseUrl.c_str());
}

void WebKitPage::runScript(const std::string& script, bool quiet) {
    const uint64_t id = nextScript_++;
    Script entry{host_.holdWork("web page script"), Clock::now() + kScriptTimeout, g_cancellable_new()};
    auto* call = new ScriptCall{alive_, this, id};
    if (quiet) call->id |= uint64_t{1} << 63;
    webkit_web_view_evaluate_javascript(web_, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                        nullptr, entry.cancel, onScriptDone, call);
    scripts_.emplace(id, std::move(entry));
}

void WebKitPage::onScriptDone(GObject* source, GAsyncResult* result, gpointer data) {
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
        auto& scripts = call->page->scripts_;
        if (auto it = scripts.find(id); it != scripts.end()) {
            g_object_unref(it->second.cancel);
            scripts.erase(it);
        }
    }
    delete call;
}

// --- the engine's events (queued here, acted on in afterEvents)

gboolean WebKitPage::onDecidePolicy(WebKitWebView*, WebKitPolicyDecision* decision,
                                    WebKitPolicyDecisionType type, gpointer self) {
    auto* page = static_cast<WebKitPage*>(self);
    if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
        auto* response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
        if (!webkit_response_policy_decision_is_main_frame_main_resource(response)) return FALSE;
        WebKitURIResponse* reply = webkit_response_policy_decision_get_response(response);
        const guint status = webkit_uri_response_get_status_code(reply);
        if (page->load_ && page->load_->underWay() && status != 0 && (status < 200 || status > 299))
            page->load_->httpError = true;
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
    if (page->load_ && page->load_->awaitingDecision) {
        if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION && !redirect && uri &&
            page->load_->ownAddress == uri) {
            // The app's own load: its address was asked about when it was given.
            page->load_->awaitingDecision = false;
            webkit_policy_decision_use(decision);
        } else {
            // A navigation of the page or load the app has replaced.
            webkit_policy_decision_ignore(decision);
        }
        return TRUE;
    }
    g_object_ref(decision);
    page->decisions_.push_back({decision, type, uri ? uri : "", redirect, page->ownLoads_});
    return TRUE;
}

void WebKitPage::onLoadChanged(WebKitWebView* web, WebKitLoadEvent event, gpointer self) {
    auto* page = static_cast<WebKitPage*>(self);
    const char* uri = webkit_web_view_get_uri(web);
    switch (event) {
    case WEBKIT_LOAD_STARTED:
        if (page->load_ && page->load_->awaitingDecision) break; // the replaced load's
        if (page->load_ && page->load_->awaitingStart) {
            page->load_->awaitingStart = false;
        } else if (!page->load_) {
            // A navigation of the page itself (link, script, form).
            page->load_.emplace();
            page->load_->url = uri ? uri : "";
            page->load_->token = page->host_.holdWork("web page " + page->load_->url);
            page->load_->deadline = Clock::now() + kLoadTimeout;
        }
        break;
    case WEBKIT_LOAD_REDIRECTED: break;
    case WEBKIT_LOAD_COMMITTED:
        if (page->load_ && !page->load_->underWay()) break;
        page->currentUrl_ = uri ? uri : "";
        if (page->currentUrl_ != "about:blank") page->cleared_ = false;
        page->paintToken_ = page->host_.holdWork("web page picture");
        page->paintDeadline_ = Clock::now() + kFirstPaintTimeout;
        page->dirty_ = true;
        break;
    case WEBKIT_LOAD_FINISHED:
        if (page->load_ && page->load_->underWay())
            page->endLoad(!page->load_->httpError, uri ? uri : page->load_->url);
        page->dirty_ = true;
        break;
    }
}

gboolean WebKitPage::onLoadFailed(WebKitWebView*, WebKitLoadEvent, gchar* uri, GError* error, gpointer self) {
    auto* page = static_cast<WebKitPage*>(self);
    if (page->load_ && page->load_->underWay()) {
        logInfo(std::string("web view: ") + (uri ? uri : "?") + " failed: " + (error ? error->message : "?"));
        page->endLoad(false, uri ? uri : "");
    }
    // Handled: the engine's own error page would be a load of its own, with
    // a finish of its own after the failure. The view keeps what it showed.
    return TRUE;
}

void WebKitPage::onProcessTerminated(WebKitWebView*, WebKitWebProcessTerminationReason reason,
                                     gpointer self) {
    auto* page = static_cast<WebKitPage*>(self);
    logError(std::string("web view: the page's process ended (") +
             (reason == WEBKIT_WEB_PROCESS_CRASHED ? "crashed" : "out of memory or ended") + ")");
    if (page->load_) page->endLoad(false, "");
    page->dirty_ = true;
}

gboolean WebKitPage::onDamage(GtkWidget*, GdkEvent*, gpointer self) {
    auto* page = static_cast<WebKitPage*>(self);
    page->dirty_ = true;
    // The committed page has painted: the next frame's picture shows it.
    page->paintToken_.reset();
    return FALSE;
}

void WebKitPage::onSizeAllocate(GtkWidget*, GdkRectangle*, gpointer self) {
    auto* page = static_cast<WebKitPage*>(self);
    page->resizePending_ = false;
    page->dirty_ = true;
}

gboolean WebKitPage::onScriptDialog(WebKitWebView*, WebKitScriptDialog* dialog, gpointer) {
    // Like a phone's view without a dialog handler: alerts are logged,
    // confirmations answered no, prompts left empty.
    const char* message = webkit_script_dialog_get_message(dialog);
    logInfo(std::string("web page dialog: ") + (message ? message : ""));
    if (webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_CONFIRM ||
        webkit_script_dialog_get_dialog_type(dialog) == WEBKIT_SCRIPT_DIALOG_BEFORE_UNLOAD_CONFIRM)
        webkit_script_dialog_confirm_set_confirmed(dialog, FALSE);
    return TRUE;
}

gboolean WebKitPage::onPermission(WebKitWebView*, WebKitPermissionRequest* request, gpointer) {
    webkit_permission_request_deny(request);
    return TRUE;
}

gboolean WebKitPage::onFileChooser(WebKitWebView*, WebKitFileChooserRequest* request, gpointer) {
    webkit_file_chooser_request_cancel(request);
    return TRUE;
}

void WebKitPage::handleDecision(Decision& d) {
    // The app loaded a page of its own since (a hook may do so while it is
    // asked): what the old page wanted is void, and its user is not asked.
    if (d.ownLoad != ownLoads_) {
        webkit_policy_decision_ignore(d.decision);
        return;
    }
    const bool allowed = host_.askToStart(d.url);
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

void WebKitPage::afterEvents() {
    auto keep = host_.keepAlive(); // a report may drop the last reference elsewhere
    if (!keep) return;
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
    if (paintToken_ && now >= paintDeadline_) paintToken_.reset();
    host_.afterEvents();
}

// --- pictures

void WebKitPage::resize(int width, int height) {
    if (width == requestedWidth_ && height == requestedHeight_) return;
    requestedWidth_ = width;
    requestedHeight_ = height;
    gtk_widget_set_size_request(GTK_WIDGET(web_), width, height);
    gtk_window_resize(GTK_WINDOW(window_), width, height);
    resizePending_ = true;
    resizeDeadline_ = Clock::now() + std::chrono::milliseconds(250);
    dirty_ = true;
}

void WebKitPage::allocatedSize(int& width, int& height) const {
    width = gtk_widget_get_allocated_width(GTK_WIDGET(web_));
    height = gtk_widget_get_allocated_height(GTK_WIDGET(web_));
}

bool WebKitPage::takePicture(const std::function<uint32_t*(int width, int height)>& target) {
    const auto now = Clock::now();
    if (resizePending_ && now >= resizeDeadline_) resizePending_ = false; // a size GTK kept as it was
    if (cleared_ || resizePending_ || (!dirty_ && now - lastRefresh_ < kRefreshInterval)) return false;
    const int w = gtk_widget_get_allocated_width(GTK_WIDGET(web_));
    const int h = gtk_widget_get_allocated_height(GTK_WIDGET(web_));
    if (w <= 1 || h <= 1) return false;
    dirty_ = false;
    lastRefresh_ = now;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(GTK_WIDGET(web_), cr);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    uint32_t* pixels = target(w, h);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < h; ++y) {
        const auto* src = reinterpret_cast<const uint32_t*>(data + static_cast<ptrdiff_t>(y) * stride);
        uint32_t* dst = pixels + static_cast<ptrdiff_t>(y) * w;
        for (int x = 0; x < w; ++x) {
            // Cairo's ARGB word to the engine's R-lowest word (both premultiplied).
            const uint32_t p = src[x];
            dst[x] = (p & 0xff00ff00u) | ((p >> 16) & 0xffu) | ((p & 0xffu) << 16);
        }
    }
    cairo_surface_destroy(surface);
    paintToken_.reset();
    return true;
}

// --- input

void WebKitPage::focus() {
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

guint32 eventTime() {
    return static_cast<guint32>(g_get_monotonic_time() / 1000);
}

// The fields every pointer event (button, motion, scroll) carries.
template <typename PointerEvent>
void aimPointerEvent(PointerEvent& event, GdkWindow* target, double x, double y) {
    event.window = GDK_WINDOW(g_object_ref(target));
    event.send_event = TRUE;
    event.time = eventTime();
    event.x = x;
    event.y = y;
    event.x_root = x;
    event.y_root = y;
}

// Hands a made-up event to GTK as if the seat's pointer or keyboard sent it.
void deliver(GdkEvent* event, bool fromKeyboard) {
    if (GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default())) {
        gdk_event_set_device(event, fromKeyboard ? gdk_seat_get_keyboard(seat) : gdk_seat_get_pointer(seat));
    }
    gtk_main_do_event(event);
    gdk_event_free(event);
}

void WebKitPage::sendButton(double x, double y, int button, bool pressed) {
    GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(web_));
    if (!target) return;
    GdkEvent* event = gdk_event_new(pressed ? GDK_BUTTON_PRESS : GDK_BUTTON_RELEASE);
    aimPointerEvent(event->button, target, x, y);
    event->button.button = static_cast<guint>(button);
    event->button.state = pressed ? 0 : GDK_BUTTON1_MASK;
    deliver(event, false);
}

void WebKitPage::sendMotion(double x, double y, bool buttonDown) {
    GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(web_));
    if (!target) return;
    GdkEvent* event = gdk_event_new(GDK_MOTION_NOTIFY);
    aimPointerEvent(event->motion, target, x, y);
    event->motion.state = buttonDown ? GDK_BUTTON1_MASK : 0;
    deliver(event, false);
}

void WebKitPage::sendScroll(double x, double y, double dx, double dy) {
    GdkWindow* target = gtk_widget_get_window(GTK_WIDGET(web_));
    if (!target) return;
    GdkEvent* event = gdk_event_new(GDK_SCROLL);
    aimPointerEvent(event->scroll, target, x, y);
    event->scroll.direction = GDK_SCROLL_SMOOTH;
    // The wheel's "up" scrolls the page up.
    event->scroll.delta_x = dx;
    event->scroll.delta_y = -dy;
    deliver(event, false);
}

bool WebKitPage::sendKey(int keySym, bool pressed, unsigned modifiers) {
    const guint keyval = gdkKeyval(keySym, modifiers);
    if (keyval == 0) return keySym >= 32 && keySym < 127; // its text follows
    GdkWindow* target = gtk_widget_get_window(window_);
    if (!target) return false;
    GdkEvent* event = gdk_event_new(pressed ? GDK_KEY_PRESS : GDK_KEY_RELEASE);
    event->key.window = GDK_WINDOW(g_object_ref(target));
    event->key.send_event = TRUE;
    event->key.time = eventTime();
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
    deliver(event, true);
    return true;
}

} // namespace

} // namespace engine::webmodule

// The module's entry points (see WebEngineModule.h).
extern "C" __attribute__((visibility("default"))) int velmont_webview_interface() {
    return engine::webmodule::kWebEngineInterface;
}

extern "C" __attribute__((visibility("default"))) engine::webmodule::Engine*
velmont_webview_create(engine::webmodule::EngineHost* host) {
    // One engine per process: GTK cannot be started twice.
    static engine::webmodule::WebKitEngine* engine = nullptr;
    engine::webmodule::engineHost = host;
    if (!engine) engine = new engine::webmodule::WebKitEngine();
    return engine;
}
