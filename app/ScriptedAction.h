#pragma once

#include "app/FrameMark.h"
#include "engine/backends/headless/InputEvent.h"

#include <string>

// One thing a scripted run does at a frame, from the command line.
struct ScriptedAction {
    enum class Kind {
        Input,      // `event` (its frame is ignored: `at` says when)
        Answer,     // answers the next message box from `at` on
        Switch,     // sets a switch of the in-process server
        Pause,      // the app goes to the background
        Resume,     // ... and comes back
        Screenshot, // `path` after the frame is drawn
    };
    // How an answer picks its button.
    enum class Answer {
        Ok,     // the first button
        Cancel, // the second, or the only one
        Index,  // `button`
    };

    FrameMark at;
    Kind kind = Kind::Input;
    engine::InputEvent event;
    Answer answer = Answer::Ok;
    int button = 0;
    std::string name; // switch name
    int value = 0;    // switch value
    std::string path; // screenshot file
};
