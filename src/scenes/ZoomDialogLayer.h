#pragma once

#include "engine/core/KeyCode.h"
#include "engine/core/Layer.h"

#include <memory>

namespace engine {
class ColorLayer;
class EventListenerKeyboard;
class EventListenerTouchOneByOne;
} // namespace engine

// What the my page's small modal dialogs share: a dim layer over the
// screen, a layout root that grows from the centre of the visible area in
// 0.25 s, a 16-frame opening and a 17-frame closing, every touch taken
// (the dialog's own widgets sit above it and hear first), the back key
// handed to the dialog, and removal from the parent once closed. A dialog
// reports its result from `onClosed`, just before it is removed.
class ZoomDialogLayer : public engine::Layer {
public:
    enum State { STATE_IDLE = 0, STATE_OPENING = 1, STATE_CLOSING = 2, STATE_CLOSED = 3 };

    static constexpr float kScaleSeconds = 0.25f;
    static constexpr int kOpenFrames = 16;
    static constexpr int kCloseFrames = 17;

    ~ZoomDialogLayer() override;

    // Starts closing with `result`; false (nothing happens) for 0 and unless idle.
    bool close(int result);

    int getState() const { return state_; }
    int getResult() const { return result_; }
    engine::Node* getLayoutRoot() const { return root_.get(); }

    void update(float dt) override;
    void onExit() override;

protected:
    ZoomDialogLayer() = default;

    // Adds the dim layer and `root` (a placeholder node when null) and
    // starts opening.
    void open(std::shared_ptr<engine::Node> root);
    // While closing has run its frames: true keeps the dialog waiting.
    virtual bool holdsClosed() const { return false; }
    virtual void onBackKey() {}
    virtual void onClosed(int result) = 0;

private:
    void runScale(bool opening);
    void installListeners();
    void removeListeners();
    void finishClosing();

    int state_ = STATE_CLOSED;
    int result_ = 0;
    float progress_ = 0;
    float step_ = 0;
    std::shared_ptr<engine::Node> root_;
    std::shared_ptr<engine::ColorLayer> dim_;
    std::shared_ptr<engine::EventListenerTouchOneByOne> touchListener_;
    std::shared_ptr<engine::EventListenerKeyboard> keyListener_;
};
