/*
 * Splits the waiting actions into due and later in one pass, both in their old order; an action
 * whose scene has no entry frame yet stays waiting.
 */
#include "app/ActionSchedule.h"

std::vector<ScriptedAction> ActionSchedule::takeDue(uint64_t frame, const SceneWatch& scenes) {
    std::vector<ScriptedAction> due;
    std::vector<ScriptedAction> later;
    for (auto& action : waiting_) {
        bool ready = action.at.frame <= frame;
        if (action.at.relative()) {
            uint64_t entered = 0;
            ready = scenes.enteredAt(action.at.scene, entered) && entered + action.at.frame <= frame;
        }
        (ready ? due : later).push_back(std::move(action));
    }
    waiting_ = std::move(later);
    return due;
}
