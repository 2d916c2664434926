/*
 * Uses the ownership of alive_ as the one mark of life: bound callables and tokens watch it
 * weakly, so a single reset disables them all. Work registered before that waits in lists which
 * end drains; registered later, it is cancelled or run at once.
 */
#include "src/scenes/SceneLife.h"

#include "engine/net/Downloader.h"
#include "src/net/NetConnection.h"

#include <algorithm>

SceneLife::SceneLife() : alive_(std::make_shared<int>(0)) {}

SceneLife::~SceneLife() {
    end();
}

void SceneLife::send(const std::function<void()>& sendRequest) {
    uint64_t before = NetConnection::lastRequestId();
    sendRequest();
    uint64_t after = NetConnection::lastRequestId();
    // An unchanged id means nothing was sent. If it goes from 7 to 9, only 9 is tracked.
    if (after != before) {
        trackRequest(after);
    }
}

void SceneLife::trackRequest(engine::HttpClient::RequestId id) {
    if (!alive()) {
        NetConnection::cancel(id);
        return;
    }
    requests_.push_back(id);
}

void SceneLife::cancelOnEnd(engine::Downloader& downloader) {
    if (!alive()) {
        downloader.cancelAll();
        return;
    }
    downloaders_.push_back(&downloader);
}

void SceneLife::forget(engine::Downloader& downloader) {
    std::erase(downloaders_, &downloader);
}

void SceneLife::onEnd(std::function<void()> action) {
    if (!alive()) {
        action();
        return;
    }
    endActions_.push_back(std::move(action));
}

void SceneLife::end() {
    if (!alive()) {
        return;
    }
    // First expire every bound callable, so that nothing cancelled below can
    // reach the scene on its way out.
    alive_.reset();
    // The list is emptied before the loop, so re-entrant calls cannot disturb the iteration.
    for (auto id : std::exchange(requests_, {})) {
        NetConnection::cancel(id);
    }
    for (auto* downloader : std::exchange(downloaders_, {})) {
        downloader->cancelAll();
    }
    for (auto& action : std::exchange(endActions_, {})) {
        action();
    }
}
