#pragma once

#include "src/platform/InstallAttribution.h"

#include <mutex>
#include <string>
#include <vector>

namespace platform {

// The desktop host's attribution wrapper: nothing leaves the machine; each
// call is logged and recorded in order ("start <token>", "pause", "resume",
// "event <token>") so tests and developers can see what the phone would send.
class DesktopInstallAttribution final : public InstallAttribution {
public:
    void startService(const std::string& appToken) override;
    void pause() override;
    void resume() override;
    void sendEvent(const std::string& eventToken) override;

    bool started() const;
    std::vector<std::string> records() const;
    void clear();

    // The one the desktop host uses.
    static DesktopInstallAttribution& host();

private:
    void record(std::string entry);

    mutable std::mutex mutex_;
    bool started_ = false;
    std::vector<std::string> records_;
};

} // namespace platform
