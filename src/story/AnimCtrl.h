#pragma once

#include <memory>
#include <string>

namespace engine {
class Node;
class Timeline;
} // namespace engine

// One animation slot of the story stage: numbers above 49 are still
// pictures ("images/anim/NNN.png") that fade in and out over 0.25 s,
// numbers up to 49 studio animations ("images/anim/NNN.csb") played from
// their timeline. `state`: 0 idle, 1 starting, 2 ending; a studio animation
// keeps the slot busy for one frame only, so a graphics wait does not wait
// for the animation itself.
class AnimCtrl {
public:
    enum State { STATE_IDLE = 0, STATE_START = 1, STATE_END = 2 };
    static constexpr int kFirstPicture = 50;
    static constexpr int kDepth = 45;
    static constexpr int kFadeFrames = 15;

    // Full path of animation `number`'s file ("png" or "csb").
    static std::string animationPath(int number, const char* extension);

    AnimCtrl();
    ~AnimCtrl();
    AnimCtrl(const AnimCtrl&) = delete;
    AnimCtrl& operator=(const AnimCtrl&) = delete;

    void prepare(engine::Node* layer, int slot);
    // Replaces the slot's animation; a missing file leaves the slot empty.
    void start(int number, bool loop);
    void end();
    void update(float dt);

    bool isBusy() const { return state != STATE_IDLE; }
    engine::Node* animationNode() const { return node.get(); }

    // --- state
    engine::Node* layer = nullptr;
    int state = STATE_IDLE;
    float progress = 0;
    float step = 0;
    int slot = 0;
    int number = 0;
    std::shared_ptr<engine::Node> node;
    std::shared_ptr<engine::Timeline> timeline;

private:
    void removeNode();
    bool startPicture(int n);
    bool startStudioAnimation(int n, bool loop);
};
