#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace engine {

// Work started on the main thread that finishes elsewhere (an HTTP request, a
// file transfer, a web page load). Each piece holds a token while it is under
// way; the headless app host waits for none to be left before it starts a
// frame, so a scripted frame number always names the same point of a flow.
// Tokens are released when the completion has been posted to the main task
// queue (or the work was cancelled), never later.
class PendingWork {
public:
    class Token {
    public:
        Token() = default;
        explicit Token(std::string what);
        Token(const Token&) = delete;
        Token& operator=(const Token&) = delete;
        Token(Token&& other) noexcept;
        Token& operator=(Token&& other) noexcept;
        ~Token() { finish(); }
        // Idempotent; callable from any thread.
        void finish();
        bool active() const { return id_ != 0; }

    private:
        uint64_t id_ = 0;
    };

    // Something that makes progress only when called on the main thread
    // (an event loop of a library); waitIdle calls every pump while it waits.
    using Pump = std::function<void()>;
    static int addPump(Pump pump);
    static void removePump(int id);
    static void runPumps();

    static size_t count();
    // What is under way now (for the log of a wait that timed out).
    static std::vector<std::string> describe();

    // Main thread: runs the pumps until no token is left or the timeout
    // passed. True when nothing is left.
    static bool waitIdle(std::chrono::milliseconds timeout);
};

} // namespace engine
