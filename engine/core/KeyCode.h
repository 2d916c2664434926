#pragma once

namespace engine {

// The keys the game reacts to. Back is the phone's back key; the desktop host
// sends it for Escape.
enum class KeyCode {
    Unknown,
    Back,
    Menu,
    Enter,
    Space,
    Backspace,
    Tab,
    Left,
    Right,
    Up,
    Down,
};

} // namespace engine
