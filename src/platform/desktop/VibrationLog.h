#pragma once

#include <string>
#include <vector>

namespace platform {

// The desktop host has no vibrator: every vibration request is logged and
// kept here, by its operation name ("vibrateShort", ...), so tests can read
// what a phone would have done.
class VibrationLog {
public:
    static void record(const std::string& name);
    static std::vector<std::string> calls();
    static void clear();
};

} // namespace platform
