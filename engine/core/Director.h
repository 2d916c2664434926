#pragma once

#include <cstdint>
#include <memory>

#include "engine/core/ActionManager.h"
#include "engine/core/EventDispatcher.h"
#include "engine/core/Geometry.h"
#include "engine/core/ResolutionPolicy.h"
#include "engine/core/Scheduler.h"
#include "engine/core/Transform.h"

namespace engine {

class Renderer;
class Scene;

// The one director of the program: the running scene, the design
// resolution and the frame step. Hosts call tick() and render() once per
// frame; the game calls the rest.
class Director {
public:
    static constexpr float kDesignWidth = 750;
    static constexpr float kDesignHeight = 1334;

    static Director& instance();
    // False once the director is gone at program exit (nodes held by other
    // statics may die later and must not reach it).
    static bool isAlive();
    ~Director();

    Scheduler& getScheduler() { return scheduler_; }
    ActionManager& getActionManager() { return actionManager_; }
    EventDispatcher& getEventDispatcher() { return eventDispatcher_; }

    // --- view
    // Pixels of the window (or of the headless frame); set by the host.
    void setFrameSize(Size pixels);
    Size getFrameSize() const { return frameSize_; }
    void setDesignResolutionSize(float width, float height, ResolutionPolicy policy);
    Size getDesignResolutionSize() const { return designSize_; }
    // The same: the size scenes are laid out in.
    Size getWinSize() const { return designSize_; }
    ResolutionPolicy getResolutionPolicy() const { return policy_; }
    // The part of the design area that is on screen, in design units.
    Size getVisibleSize() const;
    Vec2 getVisibleOrigin() const;
    // Design units to pixels of a target of the given size, y downward.
    Transform designToTargetTransform(float targetWidth, float targetHeight) const;
    // A point of the frame (pixels, y downward) in design units.
    Vec2 convertFrameToDesign(Vec2 framePoint) const;

    // --- scenes
    // The first scene; starts at the next frame.
    void runWithScene(std::shared_ptr<Scene> scene);
    // Takes effect at the start of the next frame, or at the end of this one
    // when called during a frame's update. The old scene is cleaned up.
    void replaceScene(std::shared_ptr<Scene> scene);
    Scene* getRunningScene() const { return running_.get(); }
    std::shared_ptr<Scene> getRunningSceneShared() const { return running_; }

    // --- frame loop
    void setAnimationInterval(double seconds) { interval_ = seconds; }
    double getAnimationInterval() const { return interval_; }
    // While stopped the host neither ticks nor renders (the app in the background).
    void stopAnimation() { animating_ = false; }
    void startAnimation() { animating_ = true; }
    bool isAnimating() const { return animating_; }
    // Asks the host to end the program after this frame.
    void end() { endRequested_ = true; }
    bool isEndRequested() const { return endRequested_; }

    // One frame of logic: main-thread tasks, scene change, actions, updates, timers.
    void tick(float dt);
    // Draws the running scene into the whole target (borders black).
    void render(Renderer& renderer);
    uint64_t getTotalFrames() const { return frames_; }

    // Drops the scenes, listeners, timers and actions and restores the
    // defaults (used at shutdown and between tests).
    void reset();

private:
    Director();
    void applyPendingScene();
    float viewScale() const;

    Scheduler scheduler_;
    ActionManager actionManager_;
    EventDispatcher eventDispatcher_;
    std::shared_ptr<Scene> running_;
    std::shared_ptr<Scene> next_;
    Size frameSize_{kDesignWidth, kDesignHeight};
    Size designSize_{kDesignWidth, kDesignHeight};
    ResolutionPolicy policy_ = ResolutionPolicy::ShowAll;
    double interval_ = 1.0 / 60;
    uint64_t frames_ = 0;
    bool animating_ = true;
    bool endRequested_ = false;
};

} // namespace engine
