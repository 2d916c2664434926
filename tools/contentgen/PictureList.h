#pragma once

#include "engine/core/Color.h"

#include <string>
#include <vector>

namespace contentgen {

// One picture of the demo content as the list describes it.
struct PictureEntry {
    enum class Place { All, Server }; // Server: only the content server has it
    enum class Style { Fill, Figure, Face, Disc, Clear };

    int line = 0;
    Place place = Place::All;
    Style style = Style::Fill;
    int width = 0;
    int height = 0;
    engine::Color4B color;  // fill, body, face or disc
    engine::Color4B accent; // border and label
    std::string path;       // relative to the content root
    std::string label;      // UTF-8; "-" for none
};

// Reads the list: one picture per line,
//   PLACE STYLE WIDTHxHEIGHT COLOUR ACCENT PATH LABEL...
// with '#' starting a comment line and blank lines skipped. Returns the
// pictures, or fills `errors` with "LINE: message" for every bad line.
std::vector<PictureEntry> parsePictureList(const std::string& text, std::vector<std::string>& errors);

} // namespace contentgen
