#pragma once

#include "engine/core/Layer.h"

#include <functional>
#include <memory>

namespace engine {
class EventListenerKeyboard;
class EventListenerTouchOneByOne;
} // namespace engine

// What the modal dialogs share (the menu's, the chapter dialog): the layout
// grows out of the centre of the visible area in 0.25 s and shrinks back into
// it, every touch that reaches the dialog stops there (its buttons sit above
// it in the scene graph and hear first), the back key goes to onBackKey, and
// once closed the result goes to the opener and the dialog leaves its parent.
class ModalDialogLayer : public engine::Layer {
public:
    ~ModalDialogLayer() override;
    void onExit() override;

protected:
    static constexpr float kScaleSeconds = 0.25f;
    static constexpr float kOpenStep = 1.0f / 16;
    static constexpr float kCloseStep = 1.0f / 17;

    static void growIn(engine::Node& layout);
    static void shrinkOut(engine::Node& layout);
    void installListeners();
    void removeListeners();
    // Stops the frame updates and the listeners, hands `result` to `callback`
    // (taken, so it runs once) and removes the dialog from its parent.
    void finish(std::function<void(int)>& callback, int result);

    virtual void onBackKey() = 0;

private:
    std::shared_ptr<engine::EventListenerTouchOneByOne> touchListener_;
    std::shared_ptr<engine::EventListenerKeyboard> keyListener_;
};
