#pragma once

#include <cstdio>
#include <memory>
#include <string>

namespace engine {
class Node;
class Sprite;
} // namespace engine

// A picture that opens from a thin line, holds for a second and bursts
// away: "images/cutin/NNNN.png" of the downloaded content. The interpreter
// waits in a phase of its own until `state` is 0 (1 showing, 2 ending);
// the whole cut-in takes 94 frames.
class CutIn {
public:
    enum State { STATE_IDLE = 0, STATE_SHOW = 1, STATE_END = 2 };
    static constexpr int kShowFrames = 77;
    static constexpr int kEndFrames = 17;

    CutIn();
    ~CutIn();
    CutIn(const CutIn&) = delete;
    CutIn& operator=(const CutIn&) = delete;

    void prepare(int x, int y, int depth, engine::Node* layer);
    // Cut-in picture `number`, in the downloaded content's folder.
    static std::string pictureName(int number) {
        char name[40];
        std::snprintf(name, sizeof name, "images/cutin/%04d.png", number);
        return name;
    }
    // Shows picture `number`; a picture that cannot be read shows nothing
    // and leaves the cut-in idle, so the script does not wait for it.
    void start(int number);
    // Removes the picture at once; idle.
    void clear();
    void update(float dt);

    bool isBusy() const { return state != STATE_IDLE; }
    engine::Sprite* picture() const { return sprite.get(); }

    // --- state
    engine::Node* layer = nullptr;
    int state = STATE_IDLE;
    int number = 0;
    float progress = 0;
    float step = 0;
    int x = 0;
    int y = 0;
    int depth = 0;
    std::shared_ptr<engine::Sprite> sprite;
};
