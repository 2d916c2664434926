/*
 * Prints vibration requests to stderr and keeps their names, in call order, in one static list
 * behind a mutex.
 */
#include "src/platform/desktop/VibrationLog.h"

#include <cstdio>
#include <mutex>

namespace platform {

namespace {
struct Log {
    std::mutex mutex;
    std::vector<std::string> calls;
};
Log& log() {
    static Log instance;
    return instance;
}
} // namespace

void VibrationLog::record(const std::string& name) {
    std::fprintf(stderr, "platform: vibration %s\n", name.c_str());
    std::lock_guard lock(log().mutex);
    log().calls.push_back(name);
}

// Returns a copy, so the caller can read it after the lock is released.
std::vector<std::string> VibrationLog::calls() {
    std::lock_guard lock(log().mutex);
    return log().calls;
}

void VibrationLog::clear() {
    std::lock_guard lock(log().mutex);
    log().calls.clear();
}

} // namespace platform
