/*
 * Turns a JSON-lines trace file into records that tests can search. Reading sorts lines into
 * parsed ones and malformed ones and keeps the raw text of both. The frame queries search that raw
 * text, while the scene queries parse it again to reach fields that the record does not hold.
 */
#include "tests/support/AppTrace.h"

#include <rapidjson/document.h>

#include <fstream>

namespace testsupport {

AppTrace AppTrace::read(const std::filesystem::path& file) {
    AppTrace trace;
    std::ifstream in(file);
    for (std::string text; std::getline(in, text);) {
        rapidjson::Document doc;
        doc.Parse(text.c_str(), text.size());
        // Key order counts: "f" must come first, and the key after it becomes the kind.
        // {"f":3,"api":"x"} gives frame 3 and kind "api"; {"api":"x","f":3} is malformed, and so
        // is a blank line.
        if (doc.HasParseError() || !doc.IsObject() || doc.MemberCount() < 2 || !doc.HasMember("f") ||
            !doc["f"].IsInt64() || doc.MemberBegin()->name != "f") {
            trace.malformed.push_back(text);
            continue;
        }
        trace.lines.push_back(
            {static_cast<long>(doc["f"].GetInt64()), (doc.MemberBegin() + 1)->name.GetString(), text});
    }
    return trace;
}

std::vector<long> AppTrace::frames(const std::string& kind, const std::string& part) const {
    std::vector<long> found;
    // The part is matched against the raw line, JSON quotes included; an empty part matches on
    // kind alone.
    for (const auto& line : lines)
        if (line.kind == kind && line.text.find(part) != std::string::npos) found.push_back(line.frame);
    return found;
}

long AppTrace::first(const std::string& kind, const std::string& part) const {
    for (const auto& line : lines)
        if (line.kind == kind && line.text.find(part) != std::string::npos) return line.frame;
    return -1;
}

namespace {
template <class Value, class Read>
std::vector<Value> ofScenes(const std::vector<TraceLine>& lines, Read read) {
    std::vector<Value> found;
    for (const auto& line : lines) {
        if (line.kind != "scene") continue;
        rapidjson::Document doc;
        doc.Parse(line.text.c_str(), line.text.size());
        found.push_back(read(doc));
    }
    return found;
}
} // namespace

std::vector<std::string> AppTrace::scenes() const {
    return ofScenes<std::string>(lines, [](const rapidjson::Document& doc) {
        return doc["scene"].IsString() ? std::string(doc["scene"].GetString()) : std::string();
    });
}

std::vector<int> AppTrace::phases() const {
    return ofScenes<int>(lines, [](const rapidjson::Document& doc) {
        // A missing phase still yields an entry, so phases() and scenes() stay matched index by
        // index.
        return doc.HasMember("phase") && doc["phase"].IsInt() ? doc["phase"].GetInt() : -1;
    });
}

} // namespace testsupport
