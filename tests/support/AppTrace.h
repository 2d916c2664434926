#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// One line of the app's JSON-lines trace: {"f": FRAME, "KIND": ..., ...}.
struct TraceLine {
    long frame = -1;
    std::string kind; // the first key after "f"
    std::string text; // the line as written
};

// A trace file of `velmont --trace`, read back.
struct AppTrace {
    std::vector<TraceLine> lines;
    std::vector<std::string> malformed; // lines that are no trace lines

    // An unreadable file gives an empty trace.
    static AppTrace read(const std::filesystem::path& file);

    // Frames of the lines of `kind` whose text holds `part`, in order.
    std::vector<long> frames(const std::string& kind, const std::string& part = "") const;
    // The frame of the first such line; -1 when there is none.
    long first(const std::string& kind, const std::string& part = "") const;
    // The scenes that came on screen (class names) and their phases, in order.
    std::vector<std::string> scenes() const;
    std::vector<int> phases() const;
};

} // namespace testsupport
