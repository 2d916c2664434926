/*
 * Turns text into a frame mark and back: the first plus sign splits a scene name from its offset,
 * text without one is an absolute frame, and toString writes the same two forms.
 */
#include "app/FrameMark.h"

#include <cctype>

namespace {

bool parseCount(std::string_view text, uint64_t& out) {
    // Ten digits are enough for kMaxFrame, and the largest such number, 9999999999, cannot
    // overflow value, so the range test can wait until after the loop.
    if (text.empty() || text.size() > 10) return false;
    uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    if (value > FrameMark::kMaxFrame) return false;
    out = value;
    return true;
}

bool isSceneName(std::string_view name) {
    // The casts matter: the ctype functions are undefined for a negative char.
    if (name.empty() || std::isalpha(static_cast<unsigned char>(name.front())) == 0) return false;
    for (const char c : name) {
        if (std::isalnum(static_cast<unsigned char>(c)) == 0 && c != '_') return false;
    }
    return true;
}

} // namespace

std::optional<FrameMark> FrameMark::parse(std::string_view text, std::string& error) {
    FrameMark mark;
    const size_t plus = text.find('+');
    if (plus == std::string_view::npos) {
        if (!parseCount(text, mark.frame) || mark.frame == 0) {
            error = "'" + std::string(text) + "' is not a frame (1.." + std::to_string(kMaxFrame) +
                    " or SCENE+N)";
            return std::nullopt;
        }
        return mark;
    }
    const std::string_view name = text.substr(0, plus);
    if (!isSceneName(name)) {
        error = "'" + std::string(name) + "' is not a scene class name";
        return std::nullopt;
    }
    // TitleScene+0 is accepted, unlike a plain 0. A+1+2 fails here because the rest, 1+2, holds a
    // non-digit.
    if (!parseCount(text.substr(plus + 1), mark.frame)) {
        error = "'" + std::string(text) + "': N of SCENE+N must be a number 0.." + std::to_string(kMaxFrame);
        return std::nullopt;
    }
    mark.scene = std::string(name);
    return mark;
}

std::string FrameMark::toString() const {
    return relative() ? scene + "+" + std::to_string(frame) : std::to_string(frame);
}
