#pragma once

#include <memory>
#include <vector>

#include "engine/core/Action.h"

namespace engine {

class Node;

// One node's running actions. While the manager steps, a removed action
// leaves an empty slot (the step walks the list by index), and the list
// closes up after the step.
struct ActionEntry {
    Node* target = nullptr;
    std::weak_ptr<Node> keepAlive;
    std::vector<std::shared_ptr<Action>> actions;
    size_t running = 0; // the slots that hold an action
    bool paused = false;
    bool hasHoles = false;
};

// Steps the running actions of every node once per frame, in the order the
// nodes got their first action. A node is kept alive while its actions run.
class ActionManager {
public:
    // Nodes point at their entries.
    ActionManager() = default;
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    void addAction(std::shared_ptr<Action> action, Node* target, bool paused);
    void removeAction(Action* action);
    void removeActionByTag(int tag, const Node* target);
    void removeAllActionsFromTarget(const Node* target);
    void removeAllActions();
    Action* getActionByTag(int tag, const Node* target) const;
    size_t getNumberOfRunningActionsInTarget(const Node* target) const;
    void pauseTarget(const Node* target);
    void resumeTarget(const Node* target);

    void update(float dt);

private:
    using Entry = ActionEntry;
    static Entry* find(const Node* target);
    // The target's entry stops being found.
    static void forget(Entry& entry);
    // Takes the action in `slot` off its entry's list and stops it.
    void take(Entry& entry, std::vector<std::shared_ptr<Action>>::iterator slot);
    void compact();

    std::vector<std::unique_ptr<Entry>> entries_;
    int updating_ = 0; // nesting depth of update()
    // An action was taken off since the last compaction (a hole or an empty entry).
    bool needsCompact_ = false;
};

} // namespace engine
