/*
 * Filters each message by level, then writes it to stderr if that is on and hands it to the hook
 * if one is set. The settings live in function-local statics built at first use, so logging works
 * while other statics are still being constructed. logErrorOnce puts a remembered set of texts in
 * front of the same path.
 */
#include "engine/core/Log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <utility>

namespace engine {

namespace {
LogLevel& threshold() {
    // The environment is read once, at first use; setLogLevel passes through here too, so its
    // value replaces the environment's.
    static LogLevel level = [] {
        const char* env = std::getenv("VELMONT_LOG");
        if (env && std::strcmp(env, "debug") == 0) return LogLevel::Debug;
        if (env && std::strcmp(env, "error") == 0) return LogLevel::Error;
        return LogLevel::Info;
    }();
    return level;
}

LogHook& hook() {
    static LogHook h;
    return h;
}

std::atomic<bool>& toStderr() {
    static std::atomic<bool> on{true};
    return on;
}

// Distinct texts are few in a game (one per missing file); the limit only
// bounds what made-up names can grow it to. Past it, errors are logged every
// time again.
constexpr size_t kLoggedOnceLimit = 4096;

struct LoggedOnce {
    std::mutex mutex;
    // The transparent comparison looks up a string_view without building a string.
    std::set<std::string, std::less<>> texts;
};

LoggedOnce& loggedOnce() {
    static LoggedOnce logged;
    return logged;
}
} // namespace

void setLogHook(LogHook h) {
    hook() = std::move(h);
}

void setLogToStderr(bool on) {
    toStderr() = on;
}

void logErrorOnce(std::string_view message) {
    {
        LoggedOnce& logged = loggedOnce();
        std::lock_guard lock(logged.mutex);
        if (logged.texts.contains(message)) return;
        if (logged.texts.size() < kLoggedOnceLimit) logged.texts.emplace(message);
    }
    // Outside the lock, so a hook that calls logErrorOnce itself does not block on the mutex.
    logError(message);
}

void forgetLoggedOnce() {
    LoggedOnce& logged = loggedOnce();
    std::lock_guard lock(logged.mutex);
    logged.texts.clear();
}

void setLogLevel(LogLevel level) {
    threshold() = level;
}

void log(LogLevel level, std::string_view message) {
    if (level < threshold()) return;
    // In the order of LogLevel, whose value is the index.
    static const char* const names[] = {"debug", "info", "warning", "error"};
    if (toStderr())
        std::fprintf(stderr, "[%s] %.*s\n", names[static_cast<int>(level)], static_cast<int>(message.size()),
                     message.data());
    if (auto& h = hook()) h(level, message);
}

} // namespace engine
