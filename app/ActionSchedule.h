#pragma once

#include "app/SceneWatch.h"
#include "app/ScriptedAction.h"

#include <cstdint>
#include <vector>

// The scripted actions of a run, handed out when their frame comes. An
// absolute frame is due at that frame; SCENE+N is due N frames after SCENE
// last became the running scene (at the next frame when that is already
// past). Each action is handed out once, in the order given.
class ActionSchedule {
public:
    void add(ScriptedAction action) { waiting_.push_back(std::move(action)); }
    // The actions due at the start of `frame`.
    std::vector<ScriptedAction> takeDue(uint64_t frame, const SceneWatch& scenes);
    bool empty() const { return waiting_.empty(); }
    size_t size() const { return waiting_.size(); }

private:
    std::vector<ScriptedAction> waiting_;
};
