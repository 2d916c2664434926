#include "engine/core/HostServices.h"

#include "engine/core/TaskQueue.h"

namespace engine {

namespace {
class QuietHostServices final : public HostServices {
public:
    void showMessageBox(const std::string&, const std::string&, const std::vector<std::string>&,
                        std::function<void(int)> onResult) override {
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

bool HostServices::openUrl(const std::string& url, std::string* error) {
    if (error) *error = "no system browser in this host (" + url.substr(0, 64) + ")";
    return false;
}

HostServices& HostServices::current() {
    static QuietHostServices quiet;
    HostServices* s = installed();
    return s ? *s : quiet;
}

void HostServices::install(HostServices* services) {
    installed() = services;
}

} // namespace engine
