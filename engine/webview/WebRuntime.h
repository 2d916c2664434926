#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "engine/webview/WebEngineModule.h"

namespace engine {

class PrivateDisplay;

// The browser engine of the process: the module that holds it
// (libvelmont-webview.so beside the executable, opened here), the display it
// draws on, its sandbox. Started on the first view, kept to the end of the
// process. Main thread only.
class WebRuntime {
public:
    static WebRuntime& instance();

    bool available() const { return available_; }
    const std::string& error() const { return error_; }
    bool sandboxed() const { return sandboxed_; }
    // "" when the display was there already.
    std::string privateDisplayName() const;
    pid_t privateDisplayPid() const;

    // Only while available.
    std::unique_ptr<webmodule::Page> createPage(webmodule::PageHost& host);

    // The module's full path for this program: beside its executable.
    static std::string modulePath();

private:
    WebRuntime();
    bool start();
    bool loadModule();
    bool prepareSandbox();

    bool available_ = false;
    bool sandboxed_ = false;
    std::string error_;
    std::unique_ptr<PrivateDisplay> display_;
    webmodule::Engine* engine_ = nullptr;
};

} // namespace engine
