/*
 * Sorts addresses by their text alone: the scheme is cut off at the first colon, lower-cased and
 * compared with a short list, and what does not match is refused.
 */
#include "engine/webview/NavigationRules.h"

#include <cctype>
#include <string>

namespace engine {

namespace {
std::string lowerScheme(std::string_view url) {
    const size_t colon = url.find(':');
    // An empty result means no usable scheme, which matches nothing in isHttpPage.
    if (colon == std::string_view::npos || colon == 0) return {};
    std::string scheme;
    for (size_t i = 0; i < colon; ++i) {
        const auto c = static_cast<unsigned char>(url[i]);
        if (!std::isalnum(c) && c != '+' && c != '-' && c != '.') return {};
        scheme.push_back(static_cast<char>(std::tolower(c)));
    }
    return scheme;
}

bool isHttpPage(std::string_view url) {
    const std::string scheme = lowerScheme(url);
    if (scheme != "http" && scheme != "https") return false;
    // "http:" alone or "http:foo" names no server.
    const std::string_view rest = url.substr(scheme.size() + 1);
    return rest.size() > 2 && rest.substr(0, 2) == "//";
}
} // namespace

bool isLoadableAddress(std::string_view url) {
    return url == "about:blank" || isHttpPage(url);
}

bool isAllowedBaseAddress(std::string_view url) {
    return url.empty() || isHttpPage(url);
}

} // namespace engine
