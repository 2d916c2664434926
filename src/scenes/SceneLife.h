#pragma once

#include "engine/net/HttpClient.h"

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {
class Downloader;
}

// Ties a scene's or dialog's asynchronous work to its life. A scene holds one
// as a member and ends it when it leaves the screen (onExit) or at the latest
// when it is destroyed. After the end:
// - every callable made by `bind` does nothing (a server reply, a download
//   report or a message box answered late never touches the gone scene);
// - the server requests sent through `send` are cancelled, the downloaders
//   given to `cancelOnEnd` stop, and the `onEnd` actions run, once.
// Web view reports are tied through `token()` (WebView::setReportOwner).
// Main thread only, like the scenes themselves.
class SceneLife {
public:
    SceneLife();
    ~SceneLife();
    SceneLife(const SceneLife&) = delete;
    SceneLife& operator=(const SceneLife&) = delete;

    // A callable with the same parameters as `callback` that calls it only
    // while this life lasts; afterwards it does nothing and returns a
    // default value.
    template <class Callback> auto bind(Callback callback) const {
        return [alive = std::weak_ptr<const void>(alive_),
                callback = std::move(callback)](auto&&... args) mutable {
            using Result = std::invoke_result_t<Callback&, decltype(args)...>;
            if (alive.expired()) {
                if constexpr (!std::is_void_v<Result>) {
                    return Result{};
                } else {
                    return;
                }
            }
            return callback(std::forward<decltype(args)>(args)...);
        };
    }

    // Runs `sendRequest` (one NetAPI operation, its callback made with
    // `bind`) and remembers the server request it sent, so that it is
    // cancelled when the life ends (an answered one is ignored then):
    //   life_.send([&] { NetAPI::login(life_.bind([this](ReceiveData* d) { onLogin(d); })); });
    void send(const std::function<void()>& sendRequest);
    // A request sent some other way.
    void trackRequest(engine::HttpClient::RequestId id);

    // `downloader` is stopped (cancelAll) when the life ends. It must outlive
    // this life or be released with `forget` first.
    void cancelOnEnd(engine::Downloader& downloader);
    void forget(engine::Downloader& downloader);
    // Any other cleanup (an assets manager, a web view's reports).
    void onEnd(std::function<void()> action);

    // Idempotent.
    void end();
    bool alive() const { return alive_ != nullptr; }
    // Expires when the life ends; for owners held by weak pointer.
    std::weak_ptr<const void> token() const { return alive_; }

private:
    std::shared_ptr<const void> alive_;
    std::vector<engine::HttpClient::RequestId> requests_;
    std::vector<engine::Downloader*> downloaders_;
    std::vector<std::function<void()>> endActions_;
};
