#include "engine/core/Log.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace engine {

namespace {
LogLevel& threshold() {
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
} // namespace

void setLogHook(LogHook h) {
    hook() = std::move(h);
}

void setLogLevel(LogLevel level) {
    threshold() = level;
}

void log(LogLevel level, std::string_view message) {
    if (level < threshold()) return;
    static const char* const names[] = {"debug", "info", "warning", "error"};
    std::fprintf(stderr, "[%s] %.*s\n", names[static_cast<int>(level)], static_cast<int>(message.size()),
                 message.data());
    if (auto& h = hook()) h(level, message);
}

} // namespace engine
