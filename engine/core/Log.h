#pragma once

#include <functional>
#include <string_view>

namespace engine {

enum class LogLevel { Debug, Info, Warning, Error };

// One line to stderr with its level; the headless host and the tools keep
// stdout for their own output.
void log(LogLevel level, std::string_view message);
inline void logError(std::string_view message) {
    log(LogLevel::Error, message);
}
inline void logWarning(std::string_view message) {
    log(LogLevel::Warning, message);
}
inline void logInfo(std::string_view message) {
    log(LogLevel::Info, message);
}

// An error logged the first time its exact text comes up: a picture that a
// script asks for every frame is reported once, not once a frame. What was
// logged is forgotten by forgetLoggedOnce() (the data folder set, removed or
// cleared through FileUtils calls it), so the error comes back if the file
// goes missing again.
void logErrorOnce(std::string_view message);
void forgetLoggedOnce();

// Off: lines reach only the hook, not stderr (a fuzzing run that did not ask
// for them). On by default.
void setLogToStderr(bool on);

// Messages below this level are dropped (default Info; VELMONT_LOG=debug
// shows everything).
void setLogLevel(LogLevel level);

// Also called with every line that is written (the app host turns them into
// trace lines). Main thread or not, as the caller of log; empty: none.
using LogHook = std::function<void(LogLevel level, std::string_view message)>;
void setLogHook(LogHook hook);

} // namespace engine
