#pragma once

#include "server/MasterData.h"

#include <string>

namespace server {

// The few HTML pages the app opens in its web view. They talk back to the
// app only through "flwk:" addresses, which the app takes as commands.
class WebPages {
public:
    static std::string dummy();
    static std::string maintenance();
    // Where an app too old for the server is sent to get the new version.
    static std::string store();
    // The inquiry form the help screens open in the browser; `device` is the
    // app's encoded device id, shown so that a reply can name the device.
    static std::string inquiry(const std::string& device);
    // The news item `newsId`, or a "not found" page; always with a way back.
    static std::string newsDetail(const MasterData& master, int newsId, const std::string& now);
    static std::string escapeHtml(const std::string& text);
};

} // namespace server
