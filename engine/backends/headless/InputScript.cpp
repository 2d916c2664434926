/*
 * Turns script text into events sorted by frame. parse() cuts the text into lines, takes words off
 * the front of each and builds one event per line, two for a tap; the first bad line ends it with
 * no script at all. The events are sorted once at the end, while add() inserts a single event into
 * an already sorted list. load() reads the file and hands its text to parse().
 */
#include "engine/backends/headless/InputScript.h"

#include <algorithm>
#include <charconv>
#include <cmath>

#include "engine/io/FileUtils.h"

namespace engine {

// Names match exactly, case included; escape is a second name for the back key.
KeyCode keyCodeFromName(std::string_view name) {
    static constexpr std::pair<std::string_view, KeyCode> names[] = {
        {"back", KeyCode::Back},   {"escape", KeyCode::Back}, {"menu", KeyCode::Menu},
        {"enter", KeyCode::Enter}, {"space", KeyCode::Space}, {"backspace", KeyCode::Backspace},
        {"tab", KeyCode::Tab},     {"left", KeyCode::Left},   {"right", KeyCode::Right},
        {"up", KeyCode::Up},       {"down", KeyCode::Down},
    };
    for (const auto& [n, code] : names)
        if (n == name) return code;
    return KeyCode::Unknown;
}

namespace {
constexpr uint64_t kMaxFrame = 1'000'000'000;
constexpr float kMaxCoordinate = 1e6f;

std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    // The carriage return is cut only at the end, so lines ending in CR LF parse like the others.
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// Splits off the next word.
std::string_view word(std::string_view& rest) {
    rest = trim(rest);
    size_t end = rest.find_first_of(" \t");
    std::string_view w = rest.substr(0, end);
    // From '12 tap 5 6' this returns '12' and leaves ' tap 5 6'; with nothing left it returns an
    // empty word, which the number readers refuse.
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end);
    return w;
}

bool toUnsigned(std::string_view s, uint64_t& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole word must be used up, so '12a' fails, as do a minus sign and a number too large
    // for 64 bits.
    return ec == std::errc() && p == s.data() + s.size();
}

bool toInt(std::string_view s, int& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && p == s.data() + s.size();
}

bool toFloat(std::string_view s, float& out) {
    if (s.empty()) return false;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // from_chars accepts inf and nan, so the value must also be finite and within the limit.
    return ec == std::errc() && p == s.data() + s.size() && std::isfinite(out) &&
           std::abs(out) <= kMaxCoordinate;
}
} // namespace

void InputScript::add(InputEvent event) {
    // Finds the place after the last event of the same frame: adding frame 3 to 1, 3, 3, 7 puts it
    // before the 7, so earlier additions stay first.
    auto pos = std::upper_bound(events_.begin(), events_.end(), event.frame,
                                [](uint64_t f, const InputEvent& e) { return f < e.frame; });
    events_.insert(pos, std::move(event));
}

std::optional<InputScript> InputScript::parse(std::string_view text, std::string* error) {
    InputScript script;
    std::vector<InputEvent> events;
    size_t lineNumber = 0;
    while (!text.empty()) {
        // Blank lines and comments count too, so the number in an error matches the line in the
        // file.
        ++lineNumber;
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        auto fail = [&](const std::string& why) -> std::optional<InputScript> {
            if (error) *error = "line " + std::to_string(lineNumber) + ": " + why;
            return std::nullopt;
        };
        line = trim(line);
        if (line.empty() || line.front() == '#') continue;
        std::string_view rest = line;
        InputEvent event;
        if (!toUnsigned(word(rest), event.frame) || event.frame == 0 || event.frame > kMaxFrame)
            return fail("expected a frame number from 1 to 1000000000");
        std::string_view verb = word(rest);
        if (verb == "began" || verb == "moved" || verb == "ended" || verb == "cancelled" || verb == "tap") {
            float x = 0, y = 0;
            if (!toFloat(word(rest), x) || !toFloat(word(rest), y))
                return fail("expected x and y after " + std::string(verb));
            event.location = {x, y};
            std::string_view finger = word(rest);
            // Without a finger the event keeps its default of 0.
            if (!finger.empty() && (!toInt(finger, event.finger) || event.finger < 0 || event.finger > 9))
                return fail("finger must be 0 to 9");
            if (!trim(rest).empty()) return fail("unexpected text after the touch");
            if (verb == "tap") {
                // A tap at frame 10 becomes a press at 10, added here, and a release at 11, added
                // by the shared push at the end of the loop.
                event.kind = InputEvent::Kind::TouchBegan;
                events.push_back(event);
                event.kind = InputEvent::Kind::TouchEnded;
                ++event.frame;
            } else {
                event.kind = verb == "began"   ? InputEvent::Kind::TouchBegan
                             : verb == "moved" ? InputEvent::Kind::TouchMoved
                             : verb == "ended" ? InputEvent::Kind::TouchEnded
                                               : InputEvent::Kind::TouchCancelled;
            }
        } else if (verb == "key") {
            std::string_view name = word(rest);
            event.kind = InputEvent::Kind::Key;
            event.key = keyCodeFromName(name);
            if (event.key == KeyCode::Unknown) return fail("unknown key '" + std::string(name) + "'");
            if (!trim(rest).empty()) return fail("unexpected text after the key");
        } else if (verb == "text") {
            event.kind = InputEvent::Kind::Text;
            rest = trim(rest);
            // Spaces inside the text stay, and a # in it starts no comment, since only the first
            // character of a line is checked for that.
            event.text = std::string(rest);
            if (event.text.empty()) return fail("text needs something to type");
        } else if (verb == "dialog") {
            event.kind = InputEvent::Kind::DialogAnswer;
            std::string_view answer = word(rest);
            if (answer == "ok") {
                event.answer = 0;
            } else if (answer == "cancel") {
                // Cancel gets its own kind because its button index depends on how many buttons
                // the box has.
                event.kind = InputEvent::Kind::DialogCancel;
            } else if (!toInt(answer, event.answer) || event.answer < -1 || event.answer > 2) {
                return fail("dialog needs ok, cancel or a button index 0 to 2 (or -1 to dismiss)");
            }
            if (!trim(rest).empty()) return fail("unexpected text after the dialog answer");
        } else if (verb == "pause" || verb == "resume") {
            event.kind = verb == "pause" ? InputEvent::Kind::Pause : InputEvent::Kind::Resume;
            if (!trim(rest).empty()) return fail("unexpected text after " + std::string(verb));
        } else if (verb == "screenshot") {
            event.kind = InputEvent::Kind::Screenshot;
            rest = trim(rest);
            event.text = std::string(rest);
            if (event.text.empty()) return fail("screenshot needs a file name");
        } else {
            return fail("unknown event '" + std::string(verb) + "'");
        }
        events.push_back(std::move(event));
    }
    // Lines may come in any order, and a tap adds its release ahead of a later line for the frame
    // of its press. A stable sort keeps the written order within a frame, so a press and a release
    // on one frame are not swapped.
    std::stable_sort(events.begin(), events.end(),
                     [](const InputEvent& a, const InputEvent& b) { return a.frame < b.frame; });
    script.events_ = std::move(events);
    return script;
}

std::optional<InputScript> InputScript::load(const std::string& path, std::string* error) {
    auto text = FileUtils::instance().readString(path);
    if (!text) {
        if (error) *error = "cannot read " + path;
        return std::nullopt;
    }
    return parse(*text, error);
}

} // namespace engine
