/*
 * Slows down repeated failures per key: every failure raises a count, and from a set count on each
 * one also sets a time before which the key is refused, doubling up to a limit. Callers ask
 * waitFor before a try and report its outcome through failed or succeeded. The public calls take
 * the mutex, while find and makeRoom rely on it being held already. Stale entries go when they are
 * looked up or when the table is full.
 */
#include "server/CodeThrottle.h"

#include <algorithm>

namespace server {

using std::chrono::milliseconds;

CodeThrottle::Entry* CodeThrottle::find(const std::string& key, Clock::time_point now) {
    auto it = entries_.find(key);
    if (it == entries_.end()) return nullptr;
    // Both must hold, so an entry never vanishes while its key still waits, even with a
    // forgetAfter shorter than the wait.
    if (now - it->second.lastFailure >= limits_.forgetAfter && now >= it->second.allowedAt) {
        entries_.erase(it);
        return nullptr;
    }
    return &it->second;
}

milliseconds CodeThrottle::waitFor(const std::vector<std::string>& keys, Clock::time_point now,
                                   bool* firstRefusal) {
    std::lock_guard lock(mutex_);
    milliseconds longest{0};
    if (firstRefusal) *firstRefusal = false;
    for (const auto& key : keys) {
        Entry* entry = find(key, now);
        if (!entry || entry->allowedAt <= now) continue;
        // Rounded up, so a wait with 0.2 ms left counts as 1 ms and not as zero, which would mean
        // go ahead.
        longest = std::max(longest, std::chrono::ceil<milliseconds>(entry->allowedAt - now));
        if (firstRefusal && !entry->refusalReported) *firstRefusal = true;
        entry->refusalReported = true;
    }
    return longest;
}

milliseconds CodeThrottle::failed(const std::vector<std::string>& keys, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    milliseconds longest{0};
    for (const auto& key : keys) {
        Entry* entry = find(key, now);
        if (!entry) {
            // Room is made before the insert: a new entry has no wait yet, so the sweep in
            // makeRoom would drop it at once.
            makeRoom(now);
            entry = &entries_[key];
        }
        entry->failures += 1;
        entry->lastFailure = now;
        // With the default limits the 5th failure gives 0 and a wait of 30 s, the 6th gives 1 and
        // 60 s, and the 12th would reach 3840 s and is cut to 3600 s.
        int over = entry->failures - limits_.freeFailures;
        if (over < 0) continue;
        // Doubling in 64 bits, stopped at the longest wait before it can overflow.
        milliseconds wait = limits_.firstWait;
        for (int i = 0; i < over && wait < limits_.longestWait; ++i)
            wait *= 2;
        wait = std::min(wait, limits_.longestWait);
        entry->allowedAt = now + wait;
        entry->refusalReported = false;
        longest = std::max(longest, wait);
    }
    return longest;
}

void CodeThrottle::succeeded(const std::string& key) {
    std::lock_guard lock(mutex_);
    entries_.erase(key);
}

int CodeThrottle::failures(const std::string& key, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    Entry* entry = find(key, now);
    return entry ? entry->failures : 0;
}

void CodeThrottle::makeRoom(Clock::time_point now) {
    if (entries_.size() < limits_.maxEntries) return;
    // First what is forgotten anyway, then keys that wait for nothing.
    std::erase_if(entries_, [&](const auto& item) {
        return now - item.second.lastFailure >= limits_.forgetAfter && now >= item.second.allowedAt;
    });
    if (entries_.size() < limits_.maxEntries) return;
    std::erase_if(entries_, [&](const auto& item) { return now >= item.second.allowedAt; });
    if (entries_.size() < limits_.maxEntries) return;
    // Everyone is waiting: drop the one whose wait ends first.
    auto soonest = std::min_element(entries_.begin(), entries_.end(), [](const auto& a, const auto& b) {
        return a.second.allowedAt < b.second.allowedAt;
    });
    if (soonest != entries_.end()) entries_.erase(soonest->first);
}

} // namespace server
