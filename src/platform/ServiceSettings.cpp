/*
 * Fills the service addresses and tokens in two layers: the compiled-in macros first, then
 * environment variables of the same names. instance() runs both once and hands out the shared
 * result for the rest of the program. The page address helpers turn a stored value into a full
 * address at the time of the call, and the token checks test only length and characters.
 */
#include "src/platform/ServiceSettings.h"

#include <algorithm>
#include <cstdlib>

#ifndef VELMONT_TERMS_PAGE_URL
#define VELMONT_TERMS_PAGE_URL ""
#endif
#ifndef VELMONT_STORE_PAGE_URL
#define VELMONT_STORE_PAGE_URL ""
#endif
#ifndef VELMONT_INQUIRY_PAGE_URL
#define VELMONT_INQUIRY_PAGE_URL ""
#endif
#ifndef VELMONT_ATTRIBUTION_APP_TOKEN
#define VELMONT_ATTRIBUTION_APP_TOKEN ""
#endif
#ifndef VELMONT_ATTRIBUTION_LAUNCH_EVENT
#define VELMONT_ATTRIBUTION_LAUNCH_EVENT ""
#endif
#ifndef VELMONT_ATTRIBUTION_TUTORIAL_EVENT
#define VELMONT_ATTRIBUTION_TUTORIAL_EVENT ""
#endif

namespace platform {

namespace {
void overrideFrom(const char* variable, std::string& field) {
    // An unset variable keeps the build default, while one that is set but empty replaces it with
    // "".
    if (const char* value = std::getenv(variable)) field = value;
}

bool isLowerAlnum(char c) {
    // Plain range checks do not depend on the locale and are defined for negative char values,
    // unlike std::isalnum.
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}
bool isAlnum(char c) {
    return isLowerAlnum(c) || (c >= 'A' && c <= 'Z');
}

std::string addressBelow(const std::string& url, const std::string& appUrl) {
    if (url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0) return url;
    std::string path = url;
    // All leading slashes go, because exactly one is put back below: "//a/b" becomes appUrl +
    // "/a/b". appUrl itself should not end in a slash, or two would meet.
    while (!path.empty() && path.front() == '/') {
        path.erase(0, 1);
    }
    return appUrl + "/" + path;
}
} // namespace

ServiceSettings ServiceSettings::defaults() {
    ServiceSettings s;
    s.termsPageUrl = VELMONT_TERMS_PAGE_URL;
    s.storePageUrl = VELMONT_STORE_PAGE_URL;
    s.inquiryPageUrl = VELMONT_INQUIRY_PAGE_URL;
    s.attributionAppToken = VELMONT_ATTRIBUTION_APP_TOKEN;
    s.attributionLaunchEventToken = VELMONT_ATTRIBUTION_LAUNCH_EVENT;
    s.attributionTutorialEventToken = VELMONT_ATTRIBUTION_TUTORIAL_EVENT;
    return s;
}

ServiceSettings ServiceSettings::fromEnvironment() {
    ServiceSettings s = defaults();
    overrideFrom("VELMONT_TERMS_PAGE_URL", s.termsPageUrl);
    overrideFrom("VELMONT_STORE_PAGE_URL", s.storePageUrl);
    overrideFrom("VELMONT_INQUIRY_PAGE_URL", s.inquiryPageUrl);
    overrideFrom("VELMONT_ATTRIBUTION_APP_TOKEN", s.attributionAppToken);
    overrideFrom("VELMONT_ATTRIBUTION_LAUNCH_EVENT", s.attributionLaunchEventToken);
    overrideFrom("VELMONT_ATTRIBUTION_TUTORIAL_EVENT", s.attributionTutorialEventToken);
    return s;
}

ServiceSettings& ServiceSettings::instance() {
    // Built on the first call, so environment changes after that are not seen. Callers share one
    // mutable object.
    static ServiceSettings settings = fromEnvironment();
    return settings;
}

std::string ServiceSettings::storePageAddress(const std::string& appUrl) const {
    return addressBelow(storePageUrl, appUrl);
}

std::string ServiceSettings::inquiryPageAddress(const std::string& appUrl) const {
    return addressBelow(inquiryPageUrl, appUrl);
}

bool ServiceSettings::isValidAppToken(const std::string& token) {
    // all_of is true for an empty range, so the size test is what rejects an empty token.
    return token.size() == 12 && std::all_of(token.begin(), token.end(), isLowerAlnum);
}

bool ServiceSettings::isValidEventToken(const std::string& token) {
    return token.size() == 6 && std::all_of(token.begin(), token.end(), isAlnum);
}

} // namespace platform
