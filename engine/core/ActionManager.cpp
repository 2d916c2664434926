#include "engine/core/ActionManager.h"

#include <algorithm>
#include <utility>

#include "engine/core/Node.h"

namespace engine {

ActionManager::Entry* ActionManager::find(const Node* target) const {
    auto it = byTarget_.find(target);
    return it == byTarget_.end() ? nullptr : it->second;
}

void ActionManager::addAction(std::shared_ptr<Action> action, Node* target, bool paused) {
    if (!action || !target) return;
    Entry* entry = find(target);
    if (!entry) {
        auto fresh = std::make_unique<Entry>();
        fresh->target = target;
        fresh->keepAlive = target->weak_from_this();
        fresh->paused = paused;
        entry = fresh.get();
        byTarget_[target] = entry;
        entries_.push_back(std::move(fresh));
    }
    Action* raw = action.get();
    entry->actions.push_back(std::move(action));
    raw->startWithTarget(target);
}

void ActionManager::removeAction(Action* action) {
    if (!action) return;
    Entry* entry = find(action->getTarget());
    if (!entry) return;
    auto& list = entry->actions;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& a) { return a.get() == action; });
    if (it == list.end()) return;
    auto keep = *it;
    list.erase(it);
    keep->stop();
}

void ActionManager::removeActionByTag(int tag, const Node* target) {
    Entry* entry = find(target);
    if (!entry) return;
    auto& list = entry->actions;
    auto it = std::find_if(list.begin(), list.end(), [&](const auto& a) { return a->getTag() == tag; });
    if (it == list.end()) return;
    auto keep = *it;
    list.erase(it);
    keep->stop();
}

void ActionManager::removeAllActionsFromTarget(const Node* target) {
    Entry* entry = find(target);
    if (!entry) return;
    auto list = std::move(entry->actions);
    entry->actions.clear();
    // The node may be on its way out; a new node at the same address must
    // not find this entry.
    byTarget_.erase(target);
    entry->target = nullptr;
    for (auto& a : list)
        a->stop();
    if (!updating_) compact();
}

void ActionManager::removeAllActions() {
    std::vector<Node*> targets;
    for (auto& e : entries_)
        targets.push_back(e->target);
    for (Node* t : targets)
        removeAllActionsFromTarget(t);
}

Action* ActionManager::getActionByTag(int tag, const Node* target) const {
    Entry* entry = find(target);
    if (!entry) return nullptr;
    for (const auto& a : entry->actions)
        if (a->getTag() == tag) return a.get();
    return nullptr;
}

size_t ActionManager::getNumberOfRunningActionsInTarget(const Node* target) const {
    Entry* entry = find(target);
    return entry ? entry->actions.size() : 0;
}

void ActionManager::pauseTarget(const Node* target) {
    if (Entry* entry = find(target)) entry->paused = true;
}

void ActionManager::resumeTarget(const Node* target) {
    if (Entry* entry = find(target)) entry->paused = false;
}

void ActionManager::update(float dt) {
    updating_ = true;
    size_t count = entries_.size();
    for (size_t i = 0; i < count; ++i) {
        Entry* entry = entries_[i].get();
        if (entry->paused || entry->actions.empty()) continue;
        auto keep = entry->keepAlive.lock();
        auto snapshot = entry->actions;
        for (auto& action : snapshot) {
            auto& list = entry->actions;
            if (std::find(list.begin(), list.end(), action) == list.end()) continue; // stopped meanwhile
            action->step(dt);
            if (!action->isDone()) continue;
            auto it = std::find(list.begin(), list.end(), action);
            if (it == list.end()) continue;
            list.erase(it);
            action->stop();
        }
    }
    updating_ = false;
    compact();
}

void ActionManager::compact() {
    for (auto& e : entries_) {
        if (!e->actions.empty()) continue;
        auto it = byTarget_.find(e->target);
        if (it != byTarget_.end() && it->second == e.get()) byTarget_.erase(it);
    }
    std::erase_if(entries_, [](const auto& e) { return e->actions.empty(); });
}

} // namespace engine
