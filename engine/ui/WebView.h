#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Node.h"

namespace engine {

// A browser page shown where the node is (its position, anchor, content size
// and visibility; drawn in the scene like a sprite, so it is clipped to the
// window and appears in headless screenshots). Backed by a real browser
// engine; the game sees only this node and its reports.
//
// Navigation rules (whatever the reports say): only http, https and
// about:blank ever load; any other scheme (a "flwk:" command, say) reaches
// the should-start report and is then refused. Every navigation asks the
// should-start report first: the first load, link clicks, script
// navigation and redirects, each with the exact address asked for.
//
// Several users may share one view. Each user binds the reports to its own
// life (`setReportOwner`): once the owner is gone no report reaches it, and
// a user that goes calls `clearReports` and hides the view.
class WebView : public Node {
public:
    using ShouldStartLoading = std::function<bool(WebView& view, const std::string& url)>;
    using LoadReport = std::function<void(WebView& view, const std::string& url)>;

    static std::shared_ptr<WebView> create();
    ~WebView() override;

    void loadURL(const std::string& url);
    // `loadHTMLString("", "")` shows an empty page.
    void loadHTMLString(const std::string& html, const std::string& baseUrl);
    void evaluateJS(const std::string& script);

    // Unset: every load that the scheme rule allows may start.
    void setOnShouldStartLoading(ShouldStartLoading report);
    void setOnDidFinishLoading(LoadReport report);
    void setOnDidFailLoading(LoadReport report);
    // Reports are delivered only while `owner` lives; an expired owner
    // clears them. Without an owner they are delivered as long as they are set.
    void setReportOwner(std::weak_ptr<const void> owner);
    void clearReports();

    // False when the browser engine could not start here (no display, no
    // sandbox, no session bus); `startError` says why. Loads then report
    // did-fail at once.
    bool isAvailable() const;
    std::string startError() const;
    // The address of the page shown now ("" before the first load).
    std::string currentURL() const;

    // Window host: input over the page's rectangle, in design units
    // (origin bottom-left). True when the page took it.
    bool handleMouse(Vec2 designPoint, int button, bool pressed);
    bool handleMouseMove(Vec2 designPoint);
    bool handleWheel(Vec2 designPoint, float dx, float dy);
    bool handleKey(int sdlKeySym, bool pressed, unsigned modifiers);
    bool handleText(const std::string& utf8);

    void draw(Renderer& renderer, const VisitState& state) override;

    class Impl;

protected:
    WebView();

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace engine
