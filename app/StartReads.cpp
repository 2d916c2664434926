/*
 * Keeps one read in flight behind a future: start fills it, take empties it, and the static read
 * does the work using nothing but its request.
 */
#include "app/StartReads.h"

#include "app/ContentMirror.h"

#include <system_error>
#include <utility>

StartReads::~StartReads() {
    if (pending_.valid()) pending_.wait();
}

StartReads::Result StartReads::read(const Request& request) {
    Result result;
    result.settings = std::make_unique<engine::SettingsStore>(request.settingsPath);
    if (!request.contentSource.empty()) {
        ContentMirror mirror;
        result.contentOk = mirror.update(request.contentSource, request.contentCopy, result.error);
        result.copied = mirror.copied;
        result.unchanged = mirror.unchanged;
    }
    return result;
}

void StartReads::start(const Request& request) {
    // Without this wait the new worker would already run beside an unfinished old one.
    if (pending_.valid()) pending_.wait();
    try {
        pending_ = std::async(std::launch::async, [request] { return read(request); });
    } catch (const std::system_error&) {
        std::promise<Result> done;
        done.set_value(read(request));
        pending_ = done.get_future();
    }
}

StartReads::Result StartReads::take() {
    // Taking empties the future, so a second take gives a default Result with null settings.
    if (!pending_.valid()) return {};
    return pending_.get();
}
