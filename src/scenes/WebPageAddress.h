#pragma once

#include <optional>
#include <string>

// The address of an in-app page of the game server and the reading of the
// page's "flwk:" commands. Every value of the query is percent-encoded: a
// device name or a session id may hold spaces, "&" or "#", which would
// otherwise cut the query or change it.
class WebPageAddress {
public:
    // What a page address carries besides the controller and the action.
    struct Fields {
        std::string base; // the game API base, no trailing slash
        int appVersion = 0;
        int dataVersion = 0;
        std::string uid;
        std::string sessionId;
        float x = 0, y = 0, width = 0, height = 0; // the visible rectangle
        float deviceWidth = 0;
        std::string deviceName;
    };

    // base/controller/action?app_version=..&data_version=..&uid=..&session_id=..
    // &x=..&y=..&w=..&h=..&dw=..&device=.. followed by `extra` as it is (the
    // caller's own query fields). Geometry is truncated to integers.
    static std::string build(const Fields& fields, const std::string& controller, const std::string& action,
                             const std::string& extra);
    // The same from the global state, the director and the device.
    static std::string build(const std::string& controller, const std::string& action,
                             const std::string& extra);

    // The form in which two addresses are compared: scheme and host in
    // lower case, percent escapes with upper-case digits, escaped unreserved
    // characters decoded, no fragment. The browser reports the page it
    // loads in its own spelling; this makes both spellings one.
    static std::string comparable(const std::string& url);
    static bool same(const std::string& a, const std::string& b) { return comparable(a) == comparable(b); }

    // `url` up to its query: for the log, which never sees the ids a query carries.
    static std::string withoutQuery(const std::string& url) { return url.substr(0, url.find_first_of("?#")); }

    // The number after `prefix` at the start of `command`: its leading
    // decimal digits (none: 0). Nullopt when `command` does not start with
    // `prefix` or the digits do not fit in 9.
    static std::optional<int> commandNumber(const std::string& command, const std::string& prefix);
};
