#pragma once

#include <cstdint>
#include <string>

#include "engine/core/Geometry.h"
#include "engine/core/KeyCode.h"

namespace engine {

// One thing the headless host does at the start of a frame (see InputScript).
struct InputEvent {
    enum class Kind {
        TouchBegan,
        TouchMoved,
        TouchEnded,
        TouchCancelled,
        Key,
        Text,
        DialogAnswer,
        Screenshot,
        Pause,        // the app goes to the background
        Resume,       // ... and comes back to the foreground
        DialogCancel, // the cancelling button (the second, or the only one)
    };

    uint64_t frame = 0;
    Kind kind = Kind::TouchBegan;
    int finger = 0;
    Vec2 location;
    KeyCode key = KeyCode::Unknown;
    int answer = 0;
    std::string text; // typed text, or the screenshot path

    bool operator==(const InputEvent&) const = default;
};

} // namespace engine
