#pragma once

#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace server {

// How many wrong take-over codes a device or a client address may send.
struct CodeThrottleLimits {
    int freeFailures = 5; // failures before the first wait
    std::chrono::milliseconds firstWait{30'000};
    std::chrono::milliseconds longestWait{60 * 60 * 1000};      // the wait doubles up to this
    std::chrono::milliseconds forgetAfter{24 * 60 * 60 * 1000}; // failures this old no longer count
    size_t maxEntries = 100'000;                                // devices and addresses remembered at once
};

// Counts failed take-over code uses per key (a device, a client address)
// and tells how long a key must wait before its next try. After
// `freeFailures` failures each further failure doubles the wait. Kept in
// memory: a restart forgives everyone, which only ever errs on the side of
// the player.
class CodeThrottle {
public:
    using Clock = std::chrono::steady_clock;

    explicit CodeThrottle(CodeThrottleLimits limits) : limits_(limits) {}

    // The longest wait any of `keys` still has; zero: go ahead.
    // `firstRefusal` (when given) tells whether this is the first refusal
    // of a key's current wait, so that a log need not repeat every one.
    std::chrono::milliseconds waitFor(const std::vector<std::string>& keys, Clock::time_point now,
                                      bool* firstRefusal = nullptr);
    // Counts one failure for each key; the wait that now applies (zero
    // while failures are still free).
    std::chrono::milliseconds failed(const std::vector<std::string>& keys, Clock::time_point now);
    // A right code: the key (the device) starts afresh.
    void succeeded(const std::string& key);
    // Failures counted for `key` (0 when none or forgotten).
    int failures(const std::string& key, Clock::time_point now);

private:
    struct Entry {
        int failures = 0;
        Clock::time_point lastFailure;
        Clock::time_point allowedAt;
        bool refusalReported = false;
    };
    Entry* find(const std::string& key, Clock::time_point now);
    void makeRoom(Clock::time_point now);

    CodeThrottleLimits limits_;
    std::mutex mutex_;
    std::unordered_map<std::string, Entry> entries_;
};

} // namespace server
