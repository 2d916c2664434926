#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/Event.h"
#include "engine/core/EventListener.h"
#include "engine/core/KeyCode.h"

namespace engine {

// Hears key presses and releases (the back key among them) and typed text.
class EventListenerKeyboard : public EventListener {
public:
    static std::shared_ptr<EventListenerKeyboard> create() {
        return std::make_shared<EventListenerKeyboard>();
    }
    EventListenerKeyboard() : EventListener(Type::Keyboard) {}

    std::function<void(KeyCode, Event*)> onKeyPressed;
    std::function<void(KeyCode, Event*)> onKeyReleased;
    // Text typed while the host's text input is on (UTF-8).
    std::function<void(const std::string&, Event*)> onTextInput;
};

} // namespace engine
