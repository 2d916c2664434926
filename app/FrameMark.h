#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// A frame of a scripted run: an absolute frame number ("120"), or a number
// of frames after a scene last became the running one ("TitleScene+30";
// scenes by their class name). The headless app host resolves the second
// kind while it runs.
struct FrameMark {
    std::string scene; // empty: `frame` is absolute
    uint64_t frame = 0;

    bool relative() const { return !scene.empty(); }
    FrameMark plus(uint64_t frames) const { return {scene, frame + frames}; }

    static constexpr uint64_t kMaxFrame = 1000000000;

    // Nullopt with `error` set for anything else (absolute frames start at 1).
    static std::optional<FrameMark> parse(std::string_view text, std::string& error);
    std::string toString() const;
};
