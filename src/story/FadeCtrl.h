#pragma once

#include <memory>

namespace engine {
class ColorLayer;
class Node;
} // namespace engine

// Fades of the whole story stage to and from black or white, and coloured
// flashes, on one full-screen colour layer whose depth the script picks from
// a table of three. `state`: 0 idle, 1 fading to a colour, 2 fading from a
// colour, 4 flash rising, 5 flash falling.
class FadeCtrl {
public:
    enum State {
        STATE_IDLE = 0,
        STATE_TO_COLOR = 1,
        STATE_FROM_COLOR = 2,
        STATE_FLASH_UP = 4,
        STATE_FLASH_DOWN = 5
    };
    static constexpr int kDepthCount = 3;

    FadeCtrl();
    ~FadeCtrl();
    FadeCtrl(const FadeCtrl&) = delete;
    FadeCtrl& operator=(const FadeCtrl&) = delete;

    void prepare(engine::Node* layer, int depth0, int depth1, int depth2);
    // Fades in from black / out to black / in from white / out to white over
    // `frames` frames (0 counts as 1). The middle argument is not used.
    void bi(int depthIndex, int unused, int frames);
    void bo(int depthIndex, int unused, int frames);
    void wi(int depthIndex, int unused, int frames);
    void wo(int depthIndex, int unused, int frames);
    // `count` pulses of colour, each rising over `frames` and falling over
    // `frames` frames.
    void flash(int depthIndex, int frames, int count, int red, int green, int blue);
    // Hides the colour at once; the state is left as it is.
    void clear();
    void update(float dt);

    bool isBusy() const { return state != STATE_IDLE; }
    engine::ColorLayer* colorLayer() const { return layerNode.get(); }

    // --- state
    engine::Node* layer = nullptr;
    int state = STATE_IDLE;
    int count = 0;
    float progress = 0;
    float step = 0;
    int depthTable[kDepthCount] = {};
    std::shared_ptr<engine::ColorLayer> layerNode;

private:
    void startFade(int depthIndex, int frames, bool white, bool fromColor);
    void placeAt(int depthIndex);
};
