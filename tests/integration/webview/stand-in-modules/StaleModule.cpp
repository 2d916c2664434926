// A browser engine module of another interface version, as a stale build
// would leave beside the program: it must be refused before it is used.

#include <cstdlib>

#include "engine/webview/WebEngineModule.h"

extern "C" __attribute__((visibility("default"))) int velmont_webview_interface() {
    return engine::webmodule::kWebEngineInterface + 1;
}

extern "C" __attribute__((visibility("default"))) engine::webmodule::Engine*
velmont_webview_create(engine::webmodule::EngineHost*) {
    std::abort(); // a program that calls this took a stale module
}
