/*
 * Hands out one shared web view, made on the first call that finds the switch on; switching it off
 * withholds the view from later callers but leaves the kept one alive.
 */
#include "src/scenes/WebViewFactory.h"

#include "engine/core/Log.h"
#include "engine/ui/WebView.h"

namespace {
std::shared_ptr<engine::WebView> sharedView;
bool enabled = true;
} // namespace

std::shared_ptr<engine::WebView> WebViewFactory::create() {
#ifdef VELMONT_NO_WEBVIEW
    engine::logError("this build has no web view");
    return nullptr;
#else
    if (!enabled) {
        return nullptr;
    }
    if (!sharedView) {
        sharedView = engine::WebView::create();
    }
    return sharedView;
#endif
}

void WebViewFactory::reset() {
    sharedView.reset();
}

void WebViewFactory::setEnabled(bool on) {
    enabled = on;
}
