/*
 * Builds the addresses of in-app pages, brings addresses into one spelling for comparison and
 * reads numbers out of page commands. The short build() collects its fields from the global state,
 * the director and the device and hands them to the long one, which does the formatting. The
 * functions keep no state of their own.
 */
#include "src/scenes/WebPageAddress.h"

#include "engine/core/Director.h"
#include "src/data/GlobalData.h"
#include "src/net/Config.h"
#include "src/net/NetAPI.h"
#include "src/net/NetConnection.h"
#include "src/platform/NativeBridge.h"

#include <cstdio>

namespace {

// Nine digits reach 999999999 at most, which an int holds; a tenth could overflow it.
constexpr size_t kMaxCommandDigits = 9;

std::string escaped(const std::string& value) {
    return NetConnection::escapePath(value, false);
}

// The cast cuts toward zero: 12.9 gives "12" and -0.5 gives "0".
std::string integer(float value) {
    return std::to_string(static_cast<int>(value));
}

// Returns -1 for a character that is no hex digit, which tells comparable() to copy the "%" as it
// stands.
int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isUnreserved(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

} // namespace

// `extra` is appended unescaped, so it has to start with "&" and carry values that are already
// encoded. The controller and the action are not escaped either.
std::string WebPageAddress::build(const Fields& f, const std::string& controller, const std::string& action,
                                  const std::string& extra) {
    std::string url = f.base + "/" + controller + "/" + action;
    url += "?app_version=" + std::to_string(f.appVersion);
    url += "&data_version=" + std::to_string(f.dataVersion);
    url += "&uid=" + escaped(f.uid);
    url += "&session_id=" + escaped(f.sessionId);
    url += "&x=" + integer(f.x) + "&y=" + integer(f.y) + "&w=" + integer(f.width) + "&h=" + integer(f.height);
    url += "&dw=" + integer(f.deviceWidth);
    url += "&device=" + escaped(f.deviceName);
    return url + extra;
}

std::string WebPageAddress::build(const std::string& controller, const std::string& action,
                                  const std::string& extra) {
    const GlobalData& global = *GlobalData::getGlobalData();
    auto& director = engine::Director::instance();
    const engine::Vec2 origin = director.getVisibleOrigin();
    const engine::Size visible = director.getVisibleSize();
    Fields fields;
    fields.base = Config::appUrl;
    fields.appVersion = NetAPI::kAppVersion;
    fields.dataVersion = global.dataVersion;
    fields.uid = global.uid;
    fields.sessionId = global.sessionId;
    fields.x = origin.x;
    fields.y = origin.y;
    fields.width = visible.width;
    fields.height = visible.height;
    fields.deviceWidth = global.deviceWidth;
    fields.deviceName = platform::NativeBridge::getDeviceName();
    return build(fields, controller, action, extra);
}

// Turns "/a%7eb%2f#top" into "/a~b%2F": the escaped "~" is decoded, the escaped slash only gets
// upper-case digits, and the fragment goes. Without "://" nothing is put in lower case.
std::string WebPageAddress::comparable(const std::string& url) {
    std::string out;
    out.reserve(url.size());
    // Scheme and authority: up to the first "/" after "://".
    size_t authorityEnd = 0;
    const size_t scheme = url.find("://");
    if (scheme != std::string::npos) {
        authorityEnd = url.find('/', scheme + 3);
        if (authorityEnd == std::string::npos) authorityEnd = url.size();
    }
    for (size_t i = 0; i < url.size(); ++i) {
        const char c = url[i];
        if (c == '#') break;
        if (i < authorityEnd) {
            out += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
            continue;
        }
        if (c == '%' && i + 2 < url.size()) {
            const int high = hexValue(url[i + 1]);
            const int low = hexValue(url[i + 2]);
            if (high >= 0 && low >= 0) {
                const auto decoded = static_cast<unsigned char>(high * 16 + low);
                // Only unreserved characters may be decoded; a decoded "&" or "/" would change how
                // the address divides into parts.
                if (isUnreserved(decoded)) {
                    out += static_cast<char>(decoded);
                } else {
                    char escape[4];
                    std::snprintf(escape, sizeof escape, "%%%02X", decoded);
                    out += escape;
                }
                // Skips the two hex digits; the loop itself steps over the "%".
                i += 2;
                continue;
            }
        }
        out += c;
    }
    return out;
}

// With prefix "open:", "open:42x" gives 42 and "open:" gives 0. Leading zeros count as digits, so
// ten digits give nullopt even when the value is small.
std::optional<int> WebPageAddress::commandNumber(const std::string& command, const std::string& prefix) {
    if (command.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    int value = 0;
    size_t digits = 0;
    for (size_t i = prefix.size(); i < command.size() && command[i] >= '0' && command[i] <= '9'; ++i) {
        if (++digits > kMaxCommandDigits) return std::nullopt;
        value = value * 10 + (command[i] - '0');
    }
    return value;
}
