#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace engine {

class Node;

// Per-frame updates and timers, keyed by an owner (usually a node). Time is
// what the director hands to update(): exactly 1/60 s per frame in the
// headless host, so timers fire on exact frames. Callbacks may schedule and
// unschedule anything, including themselves, while they run.
class Scheduler {
public:
    using Callback = std::function<void(float)>;
    static constexpr unsigned kRepeatForever = 0xFFFFFFFEu;
    // Slack for the sum of float frame steps (1/60 is not exact in binary).
    static constexpr double kTimeEpsilon = 1e-5;

    // Nodes keep their place in the paused list: a copy would leave them
    // pointing into the wrong one.
    Scheduler() = default;
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // `keepAlive`, when set, is locked while the owner's callbacks run, so an
    // owner cannot be destroyed under its own callback.
    void scheduleUpdate(const void* owner, std::weak_ptr<void> keepAlive, int priority, Callback callback,
                        bool paused);
    void unscheduleUpdate(const void* owner);
    // First call after `delay` (0: after `interval`), then every `interval`
    // seconds (0: every frame), `repeat` times more (kRepeatForever: no end).
    // An existing timer with the same owner and key is replaced.
    void schedule(const void* owner, std::weak_ptr<void> keepAlive, const std::string& key, Callback callback,
                  float interval, unsigned repeat, float delay, bool paused);
    void unschedule(const void* owner, const std::string& key);
    bool isScheduled(const void* owner, const std::string& key) const;
    void unscheduleAllForOwner(const void* owner);
    void unscheduleAll();

    void pauseOwner(const void* owner);
    void resumeOwner(const void* owner);
    bool isOwnerPaused(const void* owner) const;

    // The same for a node owner, whose pause mark is kept on the node (see
    // pausedNodes_). The node is also marked as having entries here, so that
    // pausing, resuming and cleaning up a node that never scheduled anything
    // does not look through every entry.
    void scheduleUpdate(Node& owner, std::weak_ptr<void> keepAlive, int priority, Callback callback,
                        bool paused);
    void schedule(Node& owner, std::weak_ptr<void> keepAlive, const std::string& key, Callback callback,
                  float interval, unsigned repeat, float delay, bool paused);
    void unscheduleAllForOwner(Node& owner);
    void pauseOwner(Node& owner);
    void resumeOwner(Node& owner);

    void update(float dt);

private:
    struct UpdateEntry {
        const void* owner;
        std::weak_ptr<void> keepAlive;
        int priority;
        Callback callback;
        uint64_t sequence;
        bool removed = false;
        bool paused = false; // the owner's pause mark, kept with the entry
        bool plain = false;  // made through the owner-pointer calls, not a node's
    };
    struct Timer {
        const void* owner;
        std::weak_ptr<void> keepAlive;
        std::string key;
        Callback callback;
        double interval;
        double delay;
        double elapsed = 0;
        unsigned repeat;
        unsigned timesExecuted = 0;
        bool waitingForDelay;
        bool removed = false;
        bool paused = false;
        bool plain = false;
    };

    bool paused(const void* owner) const;
    void addUpdate(const void* owner, std::weak_ptr<void> keepAlive, int priority, Callback callback,
                   bool paused, bool plain);
    void addTimer(const void* owner, std::weak_ptr<void> keepAlive, const std::string& key, Callback callback,
                  float interval, unsigned repeat, float delay, bool paused, bool plain);
    // Whether any entry may belong to `owner`: one it scheduled as a node, or
    // any made through the owner-pointer calls (which may name a node too).
    bool mayHaveEntries(const Node& owner) const;
    // Copies the owner's pause mark onto its entries.
    void markEntries(const void* owner, bool paused);
    // Every update entry and timer of `owner`, the pending ones too.
    template <typename Visit> void forEachEntryOf(const void* owner, const Visit& visit);
    void runTimer(Timer& timer, float dt);
    void compact();

    std::vector<UpdateEntry> updates_;
    std::vector<UpdateEntry> pendingUpdates_;
    std::vector<Timer> timers_;
    std::vector<Timer> pendingTimers_;
    // Looked up when an owner is scheduled, paused or resumed, never per
    // frame: its buckets follow the owners' addresses, so a frame would take
    // other branches for the same scene from one run to the next.
    std::unordered_map<const void*, bool> pausedOwners_;
    // Paused node owners, each knowing its place: nodes enter and leave the
    // stage by the hundred, and a table keyed by their addresses would follow
    // the heap (other buckets, other branches for the same scene).
    std::vector<Node*> pausedNodes_;
    // Entries made through the owner-pointer calls, removed ones included
    // until they are taken off the lists (so never fewer than there are).
    size_t plainEntries_ = 0;
    // Something to take off the lists or to move in from the pending ones.
    bool needsCompact_ = false;
    uint64_t nextSequence_ = 0;
    bool updating_ = false;
};

} // namespace engine
