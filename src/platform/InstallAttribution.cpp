/*
 * Passes launch and event calls on to the host's virtual startService and sendEvent, reading the
 * tokens from ServiceSettings at each call; a malformed app token is logged and still handed over.
 */
#include "src/platform/InstallAttribution.h"

#include "src/platform/ServiceSettings.h"

#include <cstdio>

namespace platform {

void InstallAttribution::start() {
    const std::string& token = ServiceSettings::instance().attributionAppToken;
    if (!ServiceSettings::isValidAppToken(token))
        std::fprintf(stderr, "platform: the attribution app token is not 12 lower-case letters or digits\n");
    startService(token);
}

void InstallAttribution::trackLaunch() {
    sendEvent(ServiceSettings::instance().attributionLaunchEventToken);
}

void InstallAttribution::trackTutorial() {
    sendEvent(ServiceSettings::instance().attributionTutorialEventToken);
}

} // namespace platform
