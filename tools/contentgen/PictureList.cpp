/*
 * Turns the text of a picture list into entries, one for each valid line, and gathers a numbered
 * message for each line it refuses. A line is split into six words and a label, then place, style,
 * size, colours and path are checked in that order. The first failed check drops the line and
 * reading goes on with the next, so one pass reports the problems of the whole list. Entries keep
 * the order of the text.
 */
#include "tools/contentgen/PictureList.h"

#include "engine/io/FileUtils.h"

#include <cstdlib>
#include <sstream>

namespace contentgen {

namespace {

// The limit for each side, used by the size check and quoted in its error message.
constexpr int kMaxSide = 4096;

bool parseColor(const std::string& text, engine::Color4B& out) {
    if (text == "-") {
        out = engine::Color4B::TRANSPARENT;
        return true;
    }
    if ((text.size() != 7 && text.size() != 9) || text[0] != '#') return false;
    // Alpha starts at 255, so the short form is opaque: "#ff8000" gives 255, 128, 0, 255.
    unsigned value[4] = {0, 0, 0, 255};
    // Steps through the digit pairs after the '#': three rounds for seven characters, four for
    // nine, so c stays within the array.
    for (size_t i = 1, c = 0; i + 1 < text.size(); i += 2, ++c) {
        char* end = nullptr;
        const std::string pair = text.substr(i, 2);
        value[c] = static_cast<unsigned>(std::strtoul(pair.c_str(), &end, 16));
        if (*end != '\0') return false;
    }
    out = engine::Color4B(static_cast<uint8_t>(value[0]), static_cast<uint8_t>(value[1]),
                          static_cast<uint8_t>(value[2]), static_cast<uint8_t>(value[3]));
    return true;
}

// Splits at the first 'x'. In "64x32x1" the height text is "32x1", which fails the end test. Both
// results are set only when the whole size is valid.
bool parseSize(const std::string& text, int& width, int& height) {
    const auto x = text.find('x');
    if (x == std::string::npos) return false;
    const std::string widthText = text.substr(0, x);
    const std::string heightText = text.substr(x + 1);
    if (widthText.empty() || heightText.empty()) return false;
    char* end = nullptr;
    const long w = std::strtol(widthText.c_str(), &end, 10);
    if (*end != '\0') return false;
    const long h = std::strtol(heightText.c_str(), &end, 10);
    // strtol stops at the largest long when a number is too big, so the upper limit catches
    // overflow as well.
    if (*end != '\0' || w < 1 || h < 1 || w > kMaxSide || h > kMaxSide) return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

} // namespace

// Adds to errors without clearing it, and returns the good entries even when other lines failed.
std::vector<PictureEntry> parsePictureList(const std::string& text, std::vector<std::string>& errors) {
    std::vector<PictureEntry> pictures;
    std::istringstream in(text);
    std::string raw;
    int lineNumber = 0;
    while (std::getline(in, raw)) {
        ++lineNumber;
        // getline leaves the carriage return of a Windows line ending, which would otherwise end
        // up in the label.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        const auto first = raw.find_first_not_of(" \t");
        if (first == std::string::npos || raw[first] == '#') continue;
        std::istringstream fields(raw);
        std::string place, style, size, color, accent, path;
        fields >> place >> style >> size >> color >> accent >> path;
        // The label is the rest of the line, so it may contain spaces. Blanks before it are
        // removed, those after it stay.
        std::string label;
        std::getline(fields, label);
        const auto labelStart = label.find_first_not_of(" \t");
        label = labelStart == std::string::npos ? "" : label.substr(labelStart);
        const auto fail = [&](const std::string& message) {
            errors.push_back(std::to_string(lineNumber) + ": " + message);
        };
        // The words are read in order, so an empty path also reveals that any earlier one is
        // missing.
        if (path.empty() || label.empty()) {
            fail("expected PLACE STYLE WIDTHxHEIGHT COLOUR ACCENT PATH LABEL");
            continue;
        }
        PictureEntry entry;
        entry.line = lineNumber;
        if (place == "all") {
            entry.place = PictureEntry::Place::All;
        } else if (place == "server") {
            entry.place = PictureEntry::Place::Server;
        } else {
            fail("place must be 'all' or 'server', not '" + place + "'");
            continue;
        }
        if (style == "fill") {
            entry.style = PictureEntry::Style::Fill;
        } else if (style == "figure") {
            entry.style = PictureEntry::Style::Figure;
        } else if (style == "face") {
            entry.style = PictureEntry::Style::Face;
        } else if (style == "disc") {
            entry.style = PictureEntry::Style::Disc;
        } else if (style == "clear") {
            entry.style = PictureEntry::Style::Clear;
        } else {
            fail("unknown style '" + style + "' (fill, figure, face, disc, clear)");
            continue;
        }
        if (!parseSize(size, entry.width, entry.height)) {
            fail("size must be WIDTHxHEIGHT, each 1.." + std::to_string(kMaxSide) + ", not '" + size + "'");
            continue;
        }
        if (!parseColor(color, entry.color) || !parseColor(accent, entry.accent)) {
            fail("colours are #rrggbb, #rrggbbaa or '-'");
            continue;
        }
        // The length is tested before substr, since taking 4 from a shorter size would wrap
        // around. Five characters is the least that leaves a name before ".png".
        if (!engine::isSafeRelativePath(path) || path.size() < 5 || path.substr(path.size() - 4) != ".png") {
            fail("the path must be a relative .png path inside the content root: '" + path + "'");
            continue;
        }
        entry.path = path;
        // A label may not be left out, so "-" is the way to ask for none.
        entry.label = label == "-" ? "" : label;
        pictures.push_back(std::move(entry));
    }
    return pictures;
}

} // namespace contentgen
