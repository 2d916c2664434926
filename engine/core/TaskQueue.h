#pragma once

#include <functional>
#include <mutex>
#include <vector>

namespace engine {

// Work handed to the main thread from worker threads (HTTP replies, download
// progress). The director drains it at the start of every frame, so callbacks
// run on the main thread between frames.
class TaskQueue {
public:
    static TaskQueue& main();

    void post(std::function<void()> task);
    // Runs every task posted before the call; tasks posted while draining wait
    // for the next drain. Returns how many ran.
    size_t drain();
    // Forgets pending tasks without running them (shutdown).
    void clear();
    size_t pending() const;

private:
    mutable std::mutex mutex_;
    std::vector<std::function<void()>> tasks_;
};

} // namespace engine
