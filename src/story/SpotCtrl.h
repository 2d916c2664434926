#pragma once

#include <memory>

namespace engine {
class ColorLayer;
class DrawNode;
class Node;
} // namespace engine

// The spotlight: the stage dimmed except for a disc that can travel.
// Script coordinates measure y downward from the top of a screen 1334
// points high. `state`: 0 idle, 1 moving.
class SpotCtrl {
public:
    enum State { STATE_IDLE = 0, STATE_MOVE = 1 };
    static constexpr float kRadius = 150.0f;
    static constexpr float kScreenHeight = 1334.0f;
    static constexpr int kDimAlpha = 192;

    SpotCtrl();
    ~SpotCtrl();
    SpotCtrl(const SpotCtrl&) = delete;
    SpotCtrl& operator=(const SpotCtrl&) = delete;

    void prepare(engine::Node* layer, int depth);
    // Shows the dim layer and the disc centred at (x, y); `value` is kept
    // and not used. The state does not change.
    void in(int value, int x, int y);
    // Moves the disc to (x, y) over `frames` frames (0: at once).
    void move(int x, int y, int frames);
    // Hides the spotlight at once; the state does not change.
    void out();
    void update(float dt);

    bool isBusy() const { return state != STATE_IDLE; }
    engine::ColorLayer* dimLayer() const { return dim.get(); }
    engine::DrawNode* discNode() const { return disc.get(); }

    // --- state
    engine::Node* layer = nullptr;
    int state = STATE_IDLE;
    int value = 0;
    float progress = 0;
    float step = 0;
    int depth = 0;
    int x0 = 0;
    int y0 = 0;
    float offsetX = 0;
    float offsetY = 0;
    std::shared_ptr<engine::ColorLayer> dim;
    std::shared_ptr<engine::DrawNode> disc;
};
