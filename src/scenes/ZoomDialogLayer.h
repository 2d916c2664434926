#pragma once

#include "src/scenes/ModalDialogLayer.h"

#include <memory>

namespace engine {
class ColorLayer;
}

// A modal dialog with the usual life: a dim layer over the screen, the
// layout growing from the centre (ModalDialogLayer), a 16-frame opening and
// a 17-frame closing, and removal from the parent once closed. Buttons act
// only while it is idle (close() refuses otherwise). A dialog reports its
// result from `onClosed`, just before it is removed; `holdsClosed` lets it
// wait at the end of the closing (for a server reply).
class ZoomDialogLayer : public ModalDialogLayer {
public:
    enum State { STATE_IDLE = 0, STATE_OPENING = 1, STATE_CLOSING = 2, STATE_CLOSED = 3 };

    static constexpr int kOpenFrames = 16;
    static constexpr int kCloseFrames = 17;

    // Starts closing with `result`; false (nothing happens) for 0 and unless idle.
    bool close(int result);

    int getState() const { return state_; }
    int getResult() const { return result_; }
    engine::Node* getLayoutRoot() const { return root_.get(); }

    void update(float dt) override;

protected:
    ZoomDialogLayer() = default;

    // Adds the dim layer and `root` (a placeholder node when null) and
    // starts opening.
    void open(std::shared_ptr<engine::Node> root);
    // While closing has run its frames: true keeps the dialog waiting.
    virtual bool holdsClosed() const { return false; }
    virtual void onClosed(int result) = 0;

private:
    void finishClosing();

    int state_ = STATE_CLOSED;
    int result_ = 0;
    float progress_ = 0;
    float step_ = 0;
    std::shared_ptr<engine::Node> root_;
    std::shared_ptr<engine::ColorLayer> dim_;
};
