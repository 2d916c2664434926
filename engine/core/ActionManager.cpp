/*
 * Keeps one entry per node with the actions running on it, and steps them once per update. The
 * node points back at its entry, which makes lookups direct but means the pointer must be cleared
 * before the entry is freed. While an update runs, removals leave empty slots and dead entries in
 * place; compact() sweeps them when the outermost update ends. Code called from a step can
 * therefore add and remove actions freely.
 */
#include "engine/core/ActionManager.h"

#include <algorithm>
#include <utility>

#include "engine/core/Node.h"

namespace engine {

ActionManager::Entry* ActionManager::find(const Node* target) {
    return target ? target->actionEntry_ : nullptr;
}

void ActionManager::forget(Entry& entry) {
    // The node may already point at a newer entry, made after this one was dropped; that link must
    // stay.
    if (entry.target && entry.target->actionEntry_ == &entry) entry.target->actionEntry_ = nullptr;
}

void ActionManager::addAction(std::shared_ptr<Action> action, Node* target, bool paused) {
    if (!action || !target) return;
    Entry* entry = find(target);
    if (!entry) {
        auto fresh = std::make_unique<Entry>();
        fresh->target = target;
        fresh->keepAlive = target->weak_from_this();
        // `paused` counts only for a new entry; a node that already has one keeps its state.
        fresh->paused = paused;
        entry = fresh.get();
        target->actionEntry_ = entry;
        entries_.push_back(std::move(fresh));
    }
    Action* raw = action.get();
    entry->actions.push_back(std::move(action));
    ++entry->running;
    // Comes last, so the list and the count are already right if starting the action calls back
    // into the manager.
    raw->startWithTarget(target);
}

void ActionManager::take(Entry& entry, std::vector<std::shared_ptr<Action>>::iterator slot) {
    // Holds the action past its removal from the list, so that stop() runs on a live object, and
    // leaves the slot null.
    auto keep = std::move(*slot);
    needsCompact_ = true;
    if (updating_ > 0) {
        entry.hasHoles = true;
    } else {
        entry.actions.erase(slot);
    }
    --entry.running;
    keep->stop();
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    // Looks the entry up through the action's own target, so an action that has none is ignored.
    Entry* entry = find(action->getTarget());
    if (!entry) return;
    auto& list = entry->actions;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& a) { return a.get() == action; });
    if (it == list.end()) return;
    take(*entry, it);
}

void ActionManager::removeActionByTag(int tag, const Node* target) {
    Entry* entry = find(target);
    if (!entry) return;
    auto& list = entry->actions;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& a) { return a && a->getTag() == tag; });
    if (it == list.end()) return;
    take(*entry, it);
}

void ActionManager::removeAllActionsFromTarget(const Node* target) {
    Entry* entry = find(target);
    if (!entry) return;
    // The actions move to a local list first, so a stop() that calls the manager cannot disturb
    // the loop below. An action added to the node from there gets a fresh entry, as the old one is
    // already unlinked.
    auto list = std::move(entry->actions);
    entry->actions.clear();
    entry->running = 0;
    needsCompact_ = true;
    // The node may be on its way out.
    forget(*entry);
    entry->target = nullptr;
    for (auto& a : list)
        if (a) a->stop();
    if (updating_ == 0) compact();
}

void ActionManager::removeAllActions() {
    std::vector<Node*> targets;
    // Collects the nodes first, because each removal may compact entries_ and invalidate an
    // iterator over it.
    for (auto& e : entries_)
        targets.push_back(e->target);
    for (Node* t : targets)
        removeAllActionsFromTarget(t);
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    Entry* entry = find(target);
    if (!entry) return nullptr;
    for (const auto& a : entry->actions)
        if (a && a->getTag() == tag) return a.get();
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    Entry* entry = find(target);
    return entry ? entry->running : 0;
}

void ActionManager::pauseTarget(const Node* target) {
    if (Entry* entry = find(target)) entry->paused = true;
}

void ActionManager::resumeTarget(const Node* target) {
    if (Entry* entry = find(target)) entry->paused = false;
}

void ActionManager::update(float dt) {
    ++updating_;
    // Entries added during the steps lie beyond this count and wait for the next update. Their
    // growth may move the vector's storage, but not the entries, which are held by pointer.
    size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
        Entry* entry = entries_[i].get();
        if (entry->paused || entry->running == 0) continue;
        // Keeps a node owned by a shared pointer alive until its actions have been stepped, even
        // if a step drops the last other reference.
        auto keep = entry->keepAlive.lock();
        // Actions added during the step wait for the next frame; removed ones
        // leave empty slots, so the indices stay put.
        const size_t listed = entry->actions.size();
        for (size_t a = 0; a < listed && a < entry->actions.size(); ++a) {
            std::shared_ptr<Action> action = entry->actions[a]; // the step may remove it
            if (!action) continue;
            action->step(dt);
            if (!action->isDone()) continue;
            // Unless the step stopped it; one it started again sits elsewhere.
            auto& list = entry->actions;
            // Example: of two actions, the first removes itself and is added again in its step.
            // Slot 0 is then null and the action sits at index 2, where the search finds it.
            auto slot = a < list.size() && list[a] == action ? list.begin() + static_cast<std::ptrdiff_t>(a)
                                                             : std::find(list.begin(), list.end(), action);
            if (slot != list.end()) take(*entry, slot);
        }
    }
    // A step that ticks the manager again leaves the closing up to the outer one.
    if (--updating_ == 0) compact();
}

void ActionManager::compact() {
    if (!needsCompact_) return;
    needsCompact_ = false;
    for (auto& e : entries_) {
        if (e->hasHoles) {
            std::erase(e->actions, nullptr);
            e->hasHoles = false;
        }
        if (!e->actions.empty()) continue;
        // Unlinks the node before the entry is freed below, or its pointer would dangle.
        forget(*e);
    }
    std::erase_if(entries_, [](const auto& e) { return e->actions.empty(); });
}

} // namespace engine
