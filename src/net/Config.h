#pragma once

#include <string>
#include <vector>

// The two server addresses of the program. They are settings, not built in:
// the desktop host reads them from its command line ("--app-url URL",
// "--cont-url URL") or its environment (VELMONT_APP_URL, VELMONT_CONT_URL),
// the command line winning. Empty means "not given" (the desktop host then
// starts the reference server in the process and fills them in).
class Config {
public:
    // Base of the game API, ending in ".../application", no trailing slash.
    static std::string appUrl;
    // Base of the content server, no trailing slash.
    static std::string contUrl;

    // Checks that `url` is an http or https address and stores it without
    // trailing slashes; false with `error` filled otherwise (nothing changes).
    static bool setAppUrl(const std::string& url, std::string& error);
    static bool setContUrl(const std::string& url, std::string& error);

    // Reads the environment, then takes the two options out of `args` (the
    // rest is left for the host). False with `error` on a bad value or an
    // option without its value.
    static bool configure(std::vector<std::string>& args, std::string& error);
};
