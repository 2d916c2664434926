#pragma once

#include "src/platform/InstallAttribution.h"

namespace platform {

// The phone's attribution wrapper: a thin call into the app's Java front of
// the attribution service's client, class
// "jp/co/norvane/appli/android/qvx/AttributionClient", static methods
//   start(String appToken, String environment, String logLevel)
//   "(Ljava/lang/String;Ljava/lang/String;Ljava/lang/String;)V" onPause()  "()V",  onResume()  "()V"
//   trackEvent(String eventToken)  "(Ljava/lang/String;)V"
// Without that class (or a method) the call does nothing.
class JniInstallAttribution final : public InstallAttribution {
public:
    static constexpr const char* kEnvironment = "production";
    static constexpr const char* kLogLevel = "silent";

    void startService(const std::string& appToken) override;
    void pause() override;
    void resume() override;
    void sendEvent(const std::string& eventToken) override;

    static JniInstallAttribution& host();
};

} // namespace platform
