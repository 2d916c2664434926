/*
 * Holds the two server addresses and fills them from the environment first and the command line
 * second, so an option overwrites what a variable set. Both setters share one check, which writes
 * its output after the whole address has passed.
 */
#include "src/net/Config.h"

#include <cstdlib>

std::string Config::appUrl;
std::string Config::contUrl;

namespace {

bool normalizeUrl(const std::string& url, std::string& out, std::string& error) {
    std::string u = url;
    while (!u.empty() && u.back() == '/')
        u.pop_back();
    auto scheme = u.find("://");
    std::string name = scheme == std::string::npos ? "" : u.substr(0, scheme);
    if ((name != "http" && name != "https") || u.size() <= scheme + 3) {
        error = "not an http or https address: " + url;
        return false;
    }
    for (char c : u) {
        // The cast keeps bytes from 0x80 up, as in UTF-8 text, from counting as negative where
        // char is signed.
        if (static_cast<unsigned char>(c) <= ' ' || c == '"' || c == '<' || c == '>' || c == '\\' ||
            c == '#' || c == '?') {
            error = "the address has a character it may not hold: " + url;
            return false;
        }
    }
    out = u;
    return true;
}

} // namespace

bool Config::setAppUrl(const std::string& url, std::string& error) {
    return normalizeUrl(url, appUrl, error);
}
bool Config::setContUrl(const std::string& url, std::string& error) {
    return normalizeUrl(url, contUrl, error);
}

bool Config::configure(std::vector<std::string>& args, std::string& error) {
    if (const char* env = std::getenv("VELMONT_APP_URL"); env && *env && !setAppUrl(env, error)) return false;
    if (const char* env = std::getenv("VELMONT_CONT_URL"); env && *env && !setContUrl(env, error))
        return false;
    // Replaces `args` at the end, so a failure leaves the list whole, though an address accepted
    // earlier stays set.
    std::vector<std::string> rest;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        bool isApp = a == "--app-url";
        bool isCont = a == "--cont-url";
        if (!isApp && !isCont) {
            rest.push_back(a);
            continue;
        }
        if (i + 1 >= args.size()) {
            error = a + " needs an address";
            return false;
        }
        const std::string& value = args[++i];
        if (!(isApp ? setAppUrl(value, error) : setContUrl(value, error))) return false;
    }
    args = std::move(rest);
    return true;
}
