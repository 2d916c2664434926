/*
 * Answers install-attribution calls on the desktop by printing them to stderr and keeping them in
 * a list that can be read back. Callers reach the active object through `instance()`, which
 * prefers one set with `install` and otherwise uses the static desktop object. One mutex guards
 * the started flag and the list.
 */
#include "src/platform/desktop/DesktopInstallAttribution.h"

#include <cstdio>

namespace platform {

namespace {
InstallAttribution*& installed() {
    static InstallAttribution* attribution = nullptr;
    return attribution;
}
} // namespace

InstallAttribution& InstallAttribution::instance() {
    InstallAttribution* attribution = installed();
    return attribution ? *attribution : DesktopInstallAttribution::host();
}

// The pointer is stored, not owned; passing null brings the desktop object back.
void InstallAttribution::install(InstallAttribution* attribution) {
    installed() = attribution;
}

DesktopInstallAttribution& DesktopInstallAttribution::host() {
    static DesktopInstallAttribution attribution;
    return attribution;
}

void DesktopInstallAttribution::startService(const std::string& appToken) {
    {
        // This block ends before `record` runs, because `record` takes the same non-recursive
        // mutex and would deadlock under it.
        std::lock_guard lock(mutex_);
        if (started_) {
            std::fprintf(stderr, "platform: attribution already started\n");
            return;
        }
        started_ = true;
    }
    record("start " + appToken);
}

void DesktopInstallAttribution::pause() {
    record("pause");
}

void DesktopInstallAttribution::resume() {
    record("resume");
}

void DesktopInstallAttribution::sendEvent(const std::string& eventToken) {
    // An early event is only warned about; it still goes into the list.
    if (!started()) std::fprintf(stderr, "platform: attribution event before start\n");
    record("event " + eventToken);
}

bool DesktopInstallAttribution::started() const {
    std::lock_guard lock(mutex_);
    return started_;
}

std::vector<std::string> DesktopInstallAttribution::records() const {
    std::lock_guard lock(mutex_);
    return records_;
}

void DesktopInstallAttribution::clear() {
    std::lock_guard lock(mutex_);
    started_ = false;
    records_.clear();
}

void DesktopInstallAttribution::record(std::string entry) {
    std::fprintf(stderr, "platform: attribution %s\n", entry.c_str());
    std::lock_guard lock(mutex_);
    records_.push_back(std::move(entry));
}

} // namespace platform
