/*
 * Keeps a mutex-guarded list of tasks that drain() empties in one swap and runs in posting order.
 */
#include "engine/core/TaskQueue.h"

namespace engine {

TaskQueue& TaskQueue::main() {
    static TaskQueue queue;
    return queue;
}

void TaskQueue::post(std::function<void()> task) {
    std::lock_guard lock(mutex_);
    tasks_.push_back(std::move(task));
}

size_t TaskQueue::drain() {
    std::vector<std::function<void()>> batch;
    {
        std::lock_guard lock(mutex_);
        batch.swap(tasks_);
    }
    // The lock is released by now, so a task may call post() on this queue without deadlocking.
    for (auto& task : batch)
        task();
    return batch.size();
}

void TaskQueue::clear() {
    std::lock_guard lock(mutex_);
    tasks_.clear();
}

size_t TaskQueue::pending() const {
    std::lock_guard lock(mutex_);
    return tasks_.size();
}

} // namespace engine
