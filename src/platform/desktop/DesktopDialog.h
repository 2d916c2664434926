#pragma once

#include <functional>
#include <string>
#include <vector>

namespace platform {

// A modal dialog of the running host (a real window in the SDL host, the
// scripted answer in the headless host). The answer (button index, -1 when
// dismissed) is delivered on the main thread and never before `show`
// returns, even when the host answers while still inside its own call.
class DesktopDialog {
public:
    static void show(const std::string& title, const std::string& message,
                     const std::vector<std::string>& buttons, std::function<void(int)> onAnswer);
};

} // namespace platform
