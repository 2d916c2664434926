#pragma once

#include <memory>

namespace engine {
class WebView;
}

// Owner of the one web view the app shares (the maintenance page, the
// loading scene's warm-up, the in-app page scene): created on first use,
// kept for the rest of the process. Each user holds its own reference and
// binds the view's reports to its own life (WebView::setReportOwner).
class WebViewFactory {
public:
    // Null only in a build without a browser engine (or when disabled).
    static std::shared_ptr<engine::WebView> create();
    // Drops the factory's reference (program exit, tests).
    static void reset();
    // With false, `create` gives no view, as in a build without a browser
    // engine (tests of scenes that must not start one). True by default.
    static void setEnabled(bool enabled);
};
