/*
 * Runs per-frame updates and timers for owners known by address. A frame goes through the updates
 * in priority order, then the timers. While it runs, removals only set a flag and additions wait
 * in pending lists, so indexes and references into the main lists survive the callbacks;
 * compacting at the end applies both. Pauses are recorded either in a list of nodes or in a map of
 * plain addresses, and are copied to a flag on the entries, which is what the frame loop tests.
 */
#include "engine/core/Scheduler.h"

#include <algorithm>

#include "engine/core/Node.h"

namespace engine {

template <typename Visit> void Scheduler::forEachEntryOf(const void* owner, const Visit& visit) {
    for (auto* list : {&updates_, &pendingUpdates_}) {
        for (auto& e : *list)
            if (e.owner == owner) visit(e);
    }
    for (auto* list : {&timers_, &pendingTimers_}) {
        for (auto& t : *list)
            if (t.owner == owner) visit(t);
    }
}

bool Scheduler::paused(const void* owner) const {
    auto it = pausedOwners_.find(owner);
    return it != pausedOwners_.end() && it->second;
}

// Entries added through the address overloads do not set the node's flag, so while any plain entry
// exists the lists must be searched to be sure.
bool Scheduler::mayHaveEntries(const Node& owner) const {
    return owner.hasSchedulerEntries_ || plainEntries_ > 0;
}

void Scheduler::scheduleUpdate(Node& owner, std::weak_ptr<void> keepAlive, int priority, Callback callback,
                               bool startPaused) {
    owner.hasSchedulerEntries_ = true;
    if (startPaused) pauseOwner(owner);
    addUpdate(&owner, std::move(keepAlive), priority, std::move(callback), false, false);
    // addUpdate consults only the map of plain owners, so a node paused through its own list needs
    // its new entry marked here; otherwise it would run despite the pause.
    if (owner.pausedPlace_ != Node::kNotPaused) markEntries(&owner, true);
}

void Scheduler::schedule(Node& owner, std::weak_ptr<void> keepAlive, const std::string& key,
                         Callback callback, float interval, unsigned repeat, float delay, bool startPaused) {
    owner.hasSchedulerEntries_ = true;
    if (startPaused) pauseOwner(owner);
    addTimer(&owner, std::move(keepAlive), key, std::move(callback), interval, repeat, delay, false, false);
    if (owner.pausedPlace_ != Node::kNotPaused) markEntries(&owner, true);
}

void Scheduler::unscheduleAllForOwner(Node& owner) {
    if (mayHaveEntries(owner)) {
        unscheduleAllForOwner(static_cast<const void*>(&owner));
    } else if (!pausedOwners_.empty()) {
        pausedOwners_.erase(&owner);
    }
    // Removed entries still listed until the end of a frame are passed over,
    // paused or not.
    owner.hasSchedulerEntries_ = false;
    // The paused list holds bare pointers, so a node has to leave it before it is destroyed. The
    // flag is already cleared, which spares this call the search unless plain entries exist.
    resumeOwner(owner);
}

void Scheduler::pauseOwner(Node& owner) {
    // The node keeps its index in the list, so pausing twice adds it once and resuming needs no
    // search.
    if (owner.pausedPlace_ == Node::kNotPaused) {
        owner.pausedPlace_ = pausedNodes_.size();
        pausedNodes_.push_back(&owner);
    }
    if (mayHaveEntries(owner)) markEntries(&owner, true);
}

void Scheduler::resumeOwner(Node& owner) {
    if (owner.pausedPlace_ == Node::kNotPaused) return;
    // Fills the gap with the last node: with A, B, C at 0, 1, 2, resuming A moves C to 0 and
    // leaves C, B. If the owner is itself the last, these writes change nothing, and its place
    // must be reset after them, not before.
    Node* last = pausedNodes_.back();
    pausedNodes_[owner.pausedPlace_] = last;
    last->pausedPlace_ = owner.pausedPlace_;
    pausedNodes_.pop_back();
    owner.pausedPlace_ = Node::kNotPaused;
    // The same node may also be paused by address; its entries then stay paused.
    if (mayHaveEntries(owner)) markEntries(&owner, paused(&owner));
}

void Scheduler::markEntries(const void* owner, bool isPaused) {
    forEachEntryOf(owner, [isPaused](auto& entry) { entry.paused = isPaused; });
}

void Scheduler::scheduleUpdate(const void* owner, std::weak_ptr<void> keepAlive, int priority,
                               Callback callback, bool startPaused) {
    addUpdate(owner, std::move(keepAlive), priority, std::move(callback), startPaused, true);
}

void Scheduler::addUpdate(const void* owner, std::weak_ptr<void> keepAlive, int priority, Callback callback,
                          bool startPaused, bool plain) {
    // An owner has at most one update, so a new one replaces the old, callback and priority
    // included.
    unscheduleUpdate(owner);
    // False does not resume anything: an owner already paused in the map gets a paused entry all
    // the same.
    if (startPaused) pausedOwners_[owner] = true;
    UpdateEntry entry{owner, std::move(keepAlive), priority, std::move(callback), nextSequence_++};
    entry.paused = paused(owner);
    entry.plain = plain;
    if (plain) ++plainEntries_;
    // The frame loop is walking updates_ by index, and an insertion would shift entries under it.
    // The new update first runs in the next frame.
    if (updating_) {
        pendingUpdates_.push_back(std::move(entry));
        needsCompact_ = true;
        return;
    }
    // Equal priorities keep the order they were scheduled in: with priorities 0 and 5 listed,
    // another 0 lands between them.
    auto pos = std::upper_bound(updates_.begin(), updates_.end(), entry, [](const auto& a, const auto& b) {
        return a.priority < b.priority || (a.priority == b.priority && a.sequence < b.sequence);
    });
    updates_.insert(pos, std::move(entry));
}

void Scheduler::unscheduleUpdate(const void* owner) {
    for (auto* list : {&updates_, &pendingUpdates_}) {
        for (auto& e : *list)
            if (e.owner == owner) e.removed = needsCompact_ = true;
    }
    if (!updating_) compact();
}

void Scheduler::schedule(const void* owner, std::weak_ptr<void> keepAlive, const std::string& key,
                         Callback callback, float interval, unsigned repeat, float delay, bool startPaused) {
    addTimer(owner, std::move(keepAlive), key, std::move(callback), interval, repeat, delay, startPaused,
             true);
}

void Scheduler::addTimer(const void* owner, std::weak_ptr<void> keepAlive, const std::string& key,
                         Callback callback, float interval, unsigned repeat, float delay, bool startPaused,
                         bool plain) {
    // Replacing a key starts over: the old timer's elapsed time and run count are lost.
    unschedule(owner, key);
    if (startPaused) pausedOwners_[owner] = true;
    Timer timer{owner,
                std::move(keepAlive),
                key,
                std::move(callback),
                std::max(0.0, static_cast<double>(interval)),
                std::max(0.0, static_cast<double>(delay)),
                0,
                repeat,
                0,
                delay > 0};
    timer.paused = paused(owner);
    timer.plain = plain;
    if (plain) ++plainEntries_;
    if (updating_) {
        pendingTimers_.push_back(std::move(timer));
        needsCompact_ = true;
    } else {
        timers_.push_back(std::move(timer));
    }
}

void Scheduler::unschedule(const void* owner, const std::string& key) {
    for (auto* list : {&timers_, &pendingTimers_}) {
        for (auto& t : *list)
            if (t.owner == owner && t.key == key) t.removed = needsCompact_ = true;
    }
    if (!updating_) compact();
}

bool Scheduler::isScheduled(const void* owner, const std::string& key) const {
    for (const auto* list : {&timers_, &pendingTimers_}) {
        for (const auto& t : *list)
            if (t.owner == owner && t.key == key && !t.removed) return true;
    }
    return false;
}

void Scheduler::unscheduleAllForOwner(const void* owner) {
    forEachEntryOf(owner, [this](auto& entry) { entry.removed = needsCompact_ = true; });
    // Forgetting the pause as well means that entries scheduled later for this address start
    // unpaused.
    pausedOwners_.erase(owner);
    if (!updating_) compact();
}

void Scheduler::unscheduleAll() {
    for (auto& e : updates_)
        e.removed = true;
    for (auto& t : timers_)
        t.removed = true;
    // Pending lists can be emptied even in mid-frame, since the loops walk only the main ones,
    // whose entries are just marked.
    pendingUpdates_.clear();
    pendingTimers_.clear();
    needsCompact_ = true;
    pausedOwners_.clear();
    // Each node must forget its index before the list is emptied, or a later resume would use it
    // on a list that no longer holds the node.
    for (Node* node : pausedNodes_)
        node->pausedPlace_ = Node::kNotPaused;
    pausedNodes_.clear();
    if (!updating_) compact();
}

void Scheduler::pauseOwner(const void* owner) {
    pausedOwners_[owner] = true;
    markEntries(owner, true);
}
void Scheduler::resumeOwner(const void* owner) {
    if (pausedOwners_.erase(owner) > 0) markEntries(owner, false);
}
bool Scheduler::isOwnerPaused(const void* owner) const {
    // A bare address gives no access to a node's stored index, hence the linear search.
    return paused(owner) || std::find(pausedNodes_.begin(), pausedNodes_.end(), owner) != pausedNodes_.end();
}

void Scheduler::runTimer(Timer& timer, float dt) {
    timer.elapsed += dt;
    double due = timer.waitingForDelay ? timer.delay : timer.interval;
    // An interval of 0 fires every frame, but never more than once a frame.
    if (timer.elapsed + kTimeEpsilon < due) return;
    // The callback receives the time carried over from the previous firing too, not just the last
    // frame's dt.
    float passed = static_cast<float>(timer.elapsed);
    // The excess counts towards the next firing: interval 0.5 with frames of 0.2 fires at 0.6 and
    // keeps 0.1. A frame longer than several intervals still fires once and catches up in later
    // frames. The clamp covers a firing that the epsilon let through slightly early.
    timer.elapsed = due > 0 ? std::max(0.0, timer.elapsed - due) : 0;
    timer.waitingForDelay = false;
    ++timer.timesExecuted;
    // repeat counts the calls after the first: 0 gives one call, 2 gives three.
    bool last = timer.repeat != kRepeatForever && timer.timesExecuted > timer.repeat;
    // Marked before the call, so the callback already sees the key as unscheduled and can schedule
    // it anew.
    if (last) timer.removed = needsCompact_ = true;
    // The callback may destroy the owner's other entries; keep a copy of it.
    auto keep = timer.keepAlive.lock();
    Callback callback = timer.callback;
    callback(passed);
}

void Scheduler::update(float dt) {
    updating_ = true;
    for (size_t i = 0; i < updates_.size(); ++i) {
        // Tested at each entry's turn, so one removed or paused by an earlier callback is skipped
        // in this same frame. Paused timers gather no elapsed time either.
        if (updates_[i].removed || updates_[i].paused) continue;
        // Holds what keepAlive refers to until the callback has returned, even if the callback
        // drops the last other reference.
        auto keep = updates_[i].keepAlive.lock();
        Callback callback = updates_[i].callback;
        callback(dt);
    }
    for (size_t i = 0; i < timers_.size(); ++i) {
        if (timers_[i].removed || timers_[i].paused) continue;
        // runTimer may append to pendingTimers_, never to timers_, so the
        // reference stays valid.
        runTimer(timers_[i], dt);
    }
    updating_ = false;
    compact();
}

void Scheduler::compact() {
    if (!needsCompact_) return;
    needsCompact_ = false;
    std::erase_if(updates_, [](const UpdateEntry& e) { return e.removed; });
    std::erase_if(timers_, [](const Timer& t) { return t.removed; });
    auto updates = std::move(pendingUpdates_);
    pendingUpdates_.clear();
    for (auto& e : updates) {
        // An update both added and removed during the frame never reaches the main list.
        if (e.removed) continue;
        auto pos = std::upper_bound(updates_.begin(), updates_.end(), e, [](const auto& a, const auto& b) {
            return a.priority < b.priority || (a.priority == b.priority && a.sequence < b.sequence);
        });
        updates_.insert(pos, std::move(e));
    }
    for (auto& t : pendingTimers_)
        if (!t.removed) timers_.push_back(std::move(t));
    pendingTimers_.clear();
    // Removed plain entries stay in the count until this recount; being too high in the meantime
    // costs only a needless search.
    plainEntries_ = static_cast<size_t>(
        std::count_if(updates_.begin(), updates_.end(), [](const UpdateEntry& e) { return e.plain; }) +
        std::count_if(timers_.begin(), timers_.end(), [](const Timer& t) { return t.plain; }));
}

} // namespace engine
