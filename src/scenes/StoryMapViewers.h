#pragma once

#include <functional>
#include <optional>
#include <string>

namespace engine {
class Node;
}

// How the chapter maps open the letter, still and summary viewers: a map
// button named "btn_letter_N", "btn_still_N" or "btn_summary_N" opens the
// viewer of item N over the map, and the map takes input again when it has
// closed.
class StoryMapViewers {
public:
    enum class Kind { Letter, Still, Summary };
    struct Target {
        Kind kind = Kind::Letter;
        int id = 0;
    };

    // The viewer a button opens; none for other names and for item 0.
    static std::optional<Target> targetOf(const std::string& buttonName);

    // Adds the viewer of `kind` for item `id` to `scene` and shows it;
    // `closed` runs once after it has closed. False when no viewer opened
    // (then `closed` never runs).
    static bool open(engine::Node& scene, Kind kind, int id, std::function<void()> closed);

    // The depth of the viewers in the map scenes: above the footer and the
    // fade, below the input block layer.
    static constexpr int kViewerDepth = 100;
};
