#include "src/scenes/WebViewFactory.h"

#include "engine/core/Log.h"
#include "engine/ui/WebView.h"

namespace {
std::shared_ptr<engine::WebView> sharedView;
}

std::shared_ptr<engine::WebView> WebViewFactory::create() {
#ifdef VELMONT_NO_WEBVIEW
    engine::logError("this build has no web view");
    return nullptr;
#else
    if (!sharedView) {
        sharedView = engine::WebView::create();
    }
    return sharedView;
#endif
}

void WebViewFactory::reset() {
    sharedView.reset();
}
