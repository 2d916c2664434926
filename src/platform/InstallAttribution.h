#pragma once

#include <string>

namespace platform {

// The install-attribution service: started once at launch with the app
// token, told when the app pauses and resumes, and sent a few named events.
// The phone build calls the service's Java client; the desktop host records
// and logs what it would have sent. Tokens come from ServiceSettings.
class InstallAttribution {
public:
    virtual ~InstallAttribution() = default;

    // Production environment, quietest log level.
    virtual void startService(const std::string& appToken) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
    virtual void sendEvent(const std::string& eventToken) = 0;

    // With the tokens of ServiceSettings::instance().
    void start();
    void trackLaunch();
    void trackTutorial();

    // The host's wrapper, or the one a test installed (null: the host's again).
    static InstallAttribution& instance();
    static void install(InstallAttribution* attribution);
};

} // namespace platform
