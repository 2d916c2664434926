/*
 * Compares the director's running scene with the last one noted, and on a change records its name,
 * phase and frame and emits a trace event.
 */
#include "app/SceneWatch.h"

#include "engine/core/Director.h"
#include "engine/core/Trace.h"
#include "engine/core/TransitionScene.h"
#include "src/data/GlobalData.h"

bool SceneWatch::check(uint64_t frame) {
    std::shared_ptr<engine::Scene> scene = engine::Director::instance().getRunningSceneShared();
    if (!scene || scene == running_.lock()) return false;
    // running_ stays untouched here, so the scene left after the transition is compared with the
    // one before it.
    if (dynamic_cast<const engine::TransitionScene*>(scene.get())) return false;
    running_ = scene;
    name_ = scene->getName();
    phase_ = GlobalData::getGlobalData()->phase;
    entered_[name_] = frame;
    engine::TraceEvent event;
    event.add("scene", name_).add("phase", phase_);
    engine::Trace::emit(event);
    return true;
}

bool SceneWatch::enteredAt(const std::string& name, uint64_t& frame) const {
    auto it = entered_.find(name);
    if (it == entered_.end()) return false;
    frame = it->second;
    return true;
}
