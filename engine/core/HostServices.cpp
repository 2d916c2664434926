/*
 * Keeps one pointer to the host services in use and falls back to a quiet in-process object while
 * none is installed. current() reads the pointer at each call, so an install takes effect from the
 * next call on. The address check needs no host, and the base openUrl runs it before reporting
 * that it has no browser.
 */
#include "engine/core/HostServices.h"

#include "engine/core/TaskQueue.h"

#include <cctype>
#include <string_view>

namespace engine {

namespace {
class QuietHostServices final : public HostServices {
public:
    void showMessageBox(const std::string&, const std::string&, const std::vector<std::string>&,
                        std::function<void(int)> onResult) override {
        // Posted to the main queue, so the answer is not given directly by this call; an empty
        // callback is skipped because calling one throws.
        if (onResult) TaskQueue::main().post([cb = std::move(onResult)] { cb(-1); });
    }
    void setClipboardText(const std::string& text) override { clipboard_ = text; }
    std::string clipboardText() const override { return clipboard_; }

private:
    std::string clipboard_;
};

HostServices*& installed() {
    static HostServices* services = nullptr;
    return services;
}
} // namespace

bool HostServices::isBrowserAddress(const std::string& url, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        return false;
    };
    // The address is shown in messages only in part: it may be long or odd.
    const std::string shown = url.substr(0, 64);
    std::string_view rest;
    for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
        if (url.size() < scheme.size()) continue;
        bool same = true;
        // tolower needs the value of an unsigned char; a negative char is undefined there.
        for (size_t i = 0; i < scheme.size() && same; ++i)
            same = std::tolower(static_cast<unsigned char>(url[i])) == scheme[i];
        if (same) rest = std::string_view(url).substr(scheme.size());
    }
    if (rest.data() == nullptr)
        return fail("only http and https addresses open in the browser, not '" + shown + "'");
    if (rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#')
        return fail("the address '" + shown + "' names no host");
    for (const char c : url) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) return fail("the address '" + shown + "' holds a control character");
    }
    return true;
}

bool HostServices::openUrl(const std::string& url, std::string* error) {
    if (!isBrowserAddress(url, error)) return false;
    if (error) *error = "no system browser in this host (" + url.substr(0, 64) + ")";
    return false;
}

HostServices& HostServices::current() {
    static QuietHostServices quiet;
    HostServices* s = installed();
    return s ? *s : quiet;
}

// The pointer is kept without ownership, so the object must outlive its use here; null brings the
// quiet one back.
void HostServices::install(HostServices* services) {
    installed() = services;
}

} // namespace engine
