#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/backends/headless/InputEvent.h"
#include "engine/core/KeyCode.h"

namespace engine {

// What the headless host does at a given frame, read from a text file; the
// format is in docs/hosts.md. One event per line:
//   <frame> began|moved|ended|cancelled <x> <y> [finger]
//   <frame> tap <x> <y>            (began at the frame, ended one frame later)
//   <frame> key back|menu|enter|space|backspace|tab|left|right|up|down
//   <frame> text <UTF-8 text to the end of the line>
//   <frame> dialog <button index>|ok|cancel  (answers the oldest open message box)
//   <frame> screenshot <file.png>
//   <frame> pause | resume         (the app leaves / returns to the foreground)
// Coordinates are design units, origin bottom-left. Lines starting with '#'
// are comments.

class InputScript {
public:
    // Events sorted by frame (stable, so events of one frame keep their
    // order). On a bad line: nullopt and `error` names the line and the fault.
    static std::optional<InputScript> parse(std::string_view text, std::string* error = nullptr);
    static std::optional<InputScript> load(const std::string& path, std::string* error = nullptr);

    const std::vector<InputEvent>& events() const { return events_; }
    void add(InputEvent event);

private:
    std::vector<InputEvent> events_;
};

// "back" -> KeyCode::Back; Unknown for a name it does not know.
KeyCode keyCodeFromName(std::string_view name);

} // namespace engine
