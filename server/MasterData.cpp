/*
 * Loads a folder of JSON files into maps of records keyed by id, and answers lookups on chapters
 * and events. Loading runs in two stages. First loadList turns each array file into records, with
 * a RecordReader checking fields and publicJson keeping a client copy of the object. Then, once
 * the maps are filled, load checks that ids named by one record exist in the map they point to.
 * The first failure ends the load with its message in `error`. The lookups at the end read the
 * filled maps, so load must come before them.
 */
#include "server/MasterData.h"

#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>

namespace server {

namespace {

// Keys that steer the server and never reach a client.
constexpr const char* kServerOnlyKeys[] = {"open_at_start", "finish0", "finish1"};

bool isServerOnlyKey(const std::string& key) {
    return std::any_of(std::begin(kServerOnlyKeys), std::end(kServerOnlyKeys),
                       [&](const char* k) { return key == k; });
}

// Checks the layout and the range of each field by itself, not the calendar: day 31 passes for any
// month. Second 60 passes too, which leaves room for a leap second.
bool isTimeText(const std::string& text) {
    // "YYYY-MM-DD hh:mm:ss", digits where digits belong.
    static const std::string shape = "dddd-dd-dd dd:dd:dd";
    // Equal length comes first because the loop and `field` index the text at fixed positions
    // without further bounds checks.
    if (text.size() != shape.size()) return false;
    for (size_t i = 0; i < shape.size(); ++i) {
        bool digit = text[i] >= '0' && text[i] <= '9';
        if (shape[i] == 'd' ? !digit : text[i] != shape[i]) return false;
    }
    // Joins the two digits at a position into a number. For "2024-05-17 08:30:00", field(5) gives
    // 5, field(8) gives 17 and field(11) gives 8. The loop above has already proved that these
    // characters are digits.
    auto field = [&](size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); };
    int month = field(5), day = field(8), hour = field(11), minute = field(14), second = field(17);
    return month >= 1 && month <= 12 && day >= 1 && day <= 31 && hour < 24 && minute < 60 && second < 61;
}

// Reads one master file into `doc`. A missing file is an empty list.
bool readArrayFile(const std::string& path, rapidjson::Document& doc, bool& present, std::string& error) {
    std::ifstream in(path, std::ios::binary);
    present = static_cast<bool>(in);
    if (!present) {
        doc.SetArray();
        return true;
    }
    std::stringstream text;
    text << in.rdbuf();
    doc.Parse(text.str().c_str());
    if (doc.HasParseError()) {
        error = path + ": not valid JSON (offset " + std::to_string(doc.GetErrorOffset()) + ")";
        return false;
    }
    return true;
}

// Reads the fields of one JSON object and remembers whether any check failed. The getters return a
// value even after a failure, so the caller can read a whole record in a row and must ask ok()
// once at the end before using it. `value` must already be a JSON object, since FindMember works
// only on objects.
class RecordReader {
public:
    RecordReader(const std::string& file, size_t index, const rapidjson::Value& value, std::string& error)
        : file_(file), index_(index), value_(value), error_(error) {}

    // Only the first failure writes the message; later ones leave it alone, so `error` names the
    // earliest problem in the record. It returns false so that a bool helper can end with `return
    // reader.fail(...)`.
    bool fail(const std::string& what) {
        if (ok_) error_ = file_ + ", record " + std::to_string(index_) + ": " + what;
        ok_ = false;
        return false;
    }
    bool ok() const { return ok_; }

    // The range check covers only values that are present; a fallback is returned as it is, so it
    // may lie outside min..max. A value out of range is still returned, with the failure held in
    // ok(). Numbers such as 1.5, or too large for an int, fail the IsInt test.
    int integer(const char* key, bool required, int min, int max, int fallback = 0) {
        auto it = value_.FindMember(key);
        if (it == value_.MemberEnd()) {
            if (required) fail(std::string("\"") + key + "\" is missing");
            return fallback;
        }
        if (!it->value.IsInt()) {
            fail(std::string("\"") + key + "\" must be an integer");
            return fallback;
        }
        int v = it->value.GetInt();
        if (v < min || v > max) fail(std::string("\"") + key + "\" is out of range");
        return v;
    }

    // A missing key and an empty string both give "", so callers can't tell them apart. A key that
    // is present with another JSON type, null included, is a failure.
    std::string text(const char* key) {
        auto it = value_.FindMember(key);
        if (it == value_.MemberEnd()) return {};
        if (!it->value.IsString()) {
            fail(std::string("\"") + key + "\" must be a string");
            return {};
        }
        return it->value.GetString();
    }

    // The fallback is not checked, which lets a caller pass "" for an optional time. A key that is
    // present must hold a full time: an empty string there fails.
    std::string time(const char* key, const std::string& fallback) {
        auto it = value_.FindMember(key);
        if (it == value_.MemberEnd()) return fallback;
        std::string t = text(key);
        if (ok_ && !isTimeText(t))
            fail(std::string("\"") + key + "\" must be a time \"YYYY-MM-DD hh:mm:ss\"");
        return t;
    }

    const rapidjson::Value& value() const { return value_; }

private:
    std::string file_;
    size_t index_;
    // Both references belong to the caller: the JSON document and the error string must outlive
    // the reader.
    const rapidjson::Value& value_;
    std::string& error_;
    bool ok_ = true;
};

// Writes the object again without its server-only keys, for example {"chapter_id":5,"finish0":{}}
// becomes {"chapter_id":5}. Only top-level names are filtered; nested values are copied whole, so
// a key that must stay on the server has to sit at the top level and be listed in kServerOnlyKeys.
std::string publicJson(const rapidjson::Value& object) {
    rapidjson::StringBuffer buffer;
    rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
    writer.StartObject();
    for (auto it = object.MemberBegin(); it != object.MemberEnd(); ++it) {
        std::string key(it->name.GetString(), it->name.GetStringLength());
        if (isServerOnlyKey(key)) continue;
        writer.Key(key.c_str(), static_cast<rapidjson::SizeType>(key.size()));
        it->value.Accept(writer);
    }
    writer.EndObject();
    return buffer.GetString();
}

// Turns "12,7,30" into {12, 7, 30}, keeping order and duplicates. An empty text is a valid empty
// list, while "12,,7" and "0" are refused. On false, `out` may hold the ids read so far, so the
// caller must treat the record as failed.
bool parseTicketList(const std::string& text, std::vector<int>& out) {
    out.clear();
    if (text.empty()) return true;
    std::stringstream in(text);
    std::string item;
    while (std::getline(in, item, ',')) {
        // Nine digits at most keep the value at or below 999999999, which fits an int; std::stoi
        // would throw on a number beyond the int range instead of returning an error.
        if (item.empty() || item.size() > 9 || !std::all_of(item.begin(), item.end(), ::isdigit))
            return false;
        int id = std::stoi(item);
        if (id <= 0) return false;
        out.push_back(id);
    }
    return out.size() <= 31;
}

// Reads [[5,0],[8,1]] into (5,0) and (8,1). Pairs are appended without clearing `out`, and those
// before a bad item stay in it. The meaning and range of the numbers are left to the caller.
bool readIntPairs(const rapidjson::Value& array, std::vector<std::pair<int, int>>& out) {
    if (!array.IsArray()) return false;
    for (const auto& item : array.GetArray()) {
        if (!item.IsArray() || item.Size() != 2 || !item[0].IsInt() || !item[1].IsInt()) return false;
        out.emplace_back(item[0].GetInt(), item[1].GetInt());
    }
    return true;
}

bool readInts(const rapidjson::Value& array, std::vector<int>& out) {
    if (!array.IsArray()) return false;
    for (const auto& item : array.GetArray()) {
        if (!item.IsInt()) return false;
        out.push_back(item.GetInt());
    }
    return true;
}

// The object and each of its four lists are optional; an absent one leaves its vector empty.
// Whether the listed chapters, stills and letters exist can't be decided here, because other
// records and files may not be loaded yet, so load checks that later. The slot range needs no
// other data and is checked at once.
bool readUnlocks(RecordReader& reader, const char* key, ChapterUnlocks& out) {
    auto it = reader.value().FindMember(key);
    if (it == reader.value().MemberEnd()) return true;
    const auto& v = it->value;
    if (!v.IsObject()) return reader.fail(std::string("\"") + key + "\" must be an object");
    auto member = [&](const char* name) -> const rapidjson::Value* {
        auto m = v.FindMember(name);
        return m == v.MemberEnd() ? nullptr : &m->value;
    };
    if (auto* c = member("chapters"); c && !readIntPairs(*c, out.chapters))
        return reader.fail(std::string("\"") + key + "\".chapters must list [chapter id, route] pairs");
    if (auto* s = member("stills"); s && !readInts(*s, out.stills))
        return reader.fail(std::string("\"") + key + "\".stills must list still ids");
    if (auto* l = member("letters"); l && !readInts(*l, out.letters))
        return reader.fail(std::string("\"") + key + "\".letters must list letter ids");
    if (auto* f = member("sflags"); f && !readIntPairs(*f, out.sflags))
        return reader.fail(std::string("\"") + key + "\".sflags must list [slot, value] pairs");
    for (const auto& [slot, value] : out.sflags) {
        (void)value;
        if (slot < 0 || slot > 99)
            return reader.fail(std::string("\"") + key + "\".sflags slot must be 0..99");
    }
    return true;
}

constexpr int kMaxId = 999999999;

// Reads every object of one file; `fill` reads the fields of one record.
template <typename Record, typename Fill>
bool loadList(const std::string& dir, const char* fileName, const char* idKey, std::map<int, Record>& out,
              std::string& error, Fill fill) {
    // Records are added to `out` without clearing it, so the map must start empty: an id left from
    // an earlier load would be reported as appearing twice.
    std::string path = dir + "/" + fileName;
    rapidjson::Document doc;
    bool present = false;
    if (!readArrayFile(path, doc, present, error)) return false;
    if (!doc.IsArray()) {
        error = path + ": must hold a JSON array of records";
        return false;
    }
    size_t index = 0;
    for (const auto& value : doc.GetArray()) {
        if (!value.IsObject()) {
            error = path + ", record " + std::to_string(index) + ": not a JSON object";
            return false;
        }
        // The reader points into `doc`, and the record owns copies of what it needs, so the
        // document can go when this function returns.
        RecordReader reader(path, index, value, error);
        Record record;
        record.id = reader.integer(idKey, true, 1, kMaxId);
        fill(reader, record);
        // `fill` runs even when the id was bad, so this one test covers the id and the fields
        // together. It must precede the duplicate check, which would otherwise compare a fallback
        // or out-of-range id and overwrite the first message.
        if (!reader.ok()) return false;
        if (out.count(record.id)) {
            error = path + ", record " + std::to_string(index) + ": " + idKey + " " +
                    std::to_string(record.id) + " appears twice";
            return false;
        }
        // Made from the whole source object, not from the parsed fields, so keys that no reader
        // looks at reach the JSON too, apart from the server-only ones.
        record.json = publicJson(value);
        out.emplace(record.id, std::move(record));
        ++index;
    }
    return true;
}

} // namespace

// Fills the object directly, file by file. After a false return it may hold part of the data, so
// the caller must not go on to use it.
bool MasterData::load(const std::string& dir, std::string& error) {
    {
        std::string path = dir + "/server.json";
        std::ifstream in(path, std::ios::binary);
        if (in) {
            std::stringstream text;
            text << in.rdbuf();
            rapidjson::Document doc;
            doc.Parse(text.str().c_str());
            if (doc.HasParseError() || !doc.IsObject()) {
                error = path + ": must hold one JSON object";
                return false;
            }
            RecordReader reader(path, 0, doc, error);
            // The current value is the fallback, so a key left out of server.json keeps the
            // member's default, as does a missing server.json.
            dataVersion_ = reader.integer("data_version", false, 0, kMaxId, dataVersion_);
            agreementVersion_ = reader.integer("agreement_version", false, 0, kMaxId, agreementVersion_);
            minAppVersion_ = reader.integer("min_app_version", false, 0, kMaxId, minAppVersion_);
            if (!reader.ok()) return false;
        }
    }

    auto withTitle = [](RecordReader& r, MasterRecord& rec) {
        rec.titleId = r.integer("title_id", true, 0, kMaxId);
    };
    // The && chain stops at the first file that fails, which keeps that file's message in `error`.
    // Reads whose result is dropped, such as the title's "name", are there for their type or range
    // check; the value itself travels in the record's JSON.
    bool ok = loadList(dir, "titles.json", "title_id", titles_, error,
                       [](RecordReader& r, MasterRecord& rec) {
                           // A title belongs to itself, so titleId can be read the same way on a
                           // title as on the records below it.
                           rec.titleId = rec.id;
                           r.text("name");
                           r.time("start_time", "");
                           r.time("end_time", "");
                           if (rec.id > 16) r.fail("title ids run from 1 to 16 (one nickname slot each)");
                       }) &&
              loadList(dir, "characters.json", "character_id", characters_, error,
                       [&](RecordReader& r, MasterRecord& rec) {
                           withTitle(r, rec);
                           r.integer("start_chapter_id", false, 0, kMaxId);
                       }) &&
              loadList(dir, "chapters.json", "chapter_id", chapters_, error,
                       [&](RecordReader& r, MasterChapter& rec) {
                           withTitle(r, rec);
                           rec.characterId = r.integer("character_id", false, 0, kMaxId);
                           rec.eventId = r.integer("event_id", false, 0, kMaxId);
                           rec.noEntrance = r.integer("no_entrance", false, 0, 1);
                           // The route index is part of the key: route 0 reads "route0", "next0",
                           // "next_route0" and "finish0", route 1 the same names ending in 1. A
                           // missing "route1" gives an empty ticket list, and a missing "next1"
                           // gives 0, meaning no next chapter.
                           for (int route = 0; route < 2; ++route) {
                               std::string n = std::to_string(route);
                               std::string list = r.text(("route" + n).c_str());
                               if (!parseTicketList(list, rec.tickets[route]))
                                   r.fail("\"route" + n +
                                          "\" must be up to 31 positive ticket ids joined with \",\"");
                               rec.next[route] = r.integer(("next" + n).c_str(), false, 0, kMaxId);
                               rec.nextRoute[route] = r.integer(("next_route" + n).c_str(), false, 0, 1);
                               readUnlocks(r, ("finish" + n).c_str(), rec.finish[route]);
                           }
                           auto open = r.value().FindMember("open_at_start");
                           // The range test runs only after readInts succeeded. It matters beyond
                           // this record: the reference check below uses these numbers as indices
                           // into the two-element `tickets` array.
                           if (open != r.value().MemberEnd()) {
                               if (!readInts(open->value, rec.openAtStart) ||
                                   std::any_of(rec.openAtStart.begin(), rec.openAtStart.end(),
                                               [](int route) { return route < 0 || route > 1; }))
                                   r.fail("\"open_at_start\" must list route indices 0 or 1");
                           }
                       }) &&
              loadList(dir, "stills.json", "still_id", stills_, error, withTitle) &&
              loadList(dir, "letters.json", "letter_id", letters_, error, withTitle) &&
              loadList(dir, "summaries.json", "summary_id", summaries_, error,
                       [](RecordReader& r, MasterRecord&) { r.text("description"); }) &&
              loadList(dir, "news.json", "news_id", news_, error,
                       [](RecordReader& r, MasterNews& rec) {
                           // With these defaults, a news record that gives only its id is enabled
                           // and has a start and an end time.
                           rec.enabled = r.integer("enabled", false, 0, 1, 1);
                           rec.date = r.time("date", "2001-01-01 00:00:00");
                           rec.startTime = r.time("start_time", "2001-01-01 00:00:00");
                           rec.endTime = r.time("end_time", "2099-12-31 23:59:59");
                           rec.titleName = r.text("title_name");
                           rec.caption = r.text("caption");
                           rec.description = r.text("description");
                       }) &&
              loadList(dir, "help.json", "help_id", help_, error, [](RecordReader& r, MasterRecord& rec) {
                  rec.titleId = r.integer("title_id", false, 0, kMaxId);
                  r.integer("parent_help_id", false, 0, kMaxId);
              });
    if (!ok) return false;

    // References between files.
    auto titleKnown = [&](int id) { return titles_.count(id) > 0; };
    auto refError = [&](const char* file, int id, const std::string& what) {
        error = dir + "/" + file + ", id " + std::to_string(id) + ": " + what;
        return false;
    };
    // References wait until the files are all loaded, since a chapter may name a chapter further
    // down its own file, or a still from a file read later.
    for (const auto& [id, c] : characters_) {
        if (!titleKnown(c.titleId)) return refError("characters.json", id, "unknown title_id");
    }
    for (const auto& [id, c] : chapters_) {
        if (!titleKnown(c.titleId)) return refError("chapters.json", id, "unknown title_id");
        // Id 0 means "none" for the character and for `next`, so it is skipped here. The title has
        // no such exception: titles start at 1, so a title_id of 0 passes the range check but
        // fails as unknown.
        if (c.characterId != 0 && !characters_.count(c.characterId))
            return refError("chapters.json", id, "unknown character_id");
        for (int route = 0; route < 2; ++route) {
            if (c.next[route] != 0 && !chapters_.count(c.next[route]))
                return refError("chapters.json", id,
                                "next" + std::to_string(route) + " names an unknown chapter");
            const auto& f = c.finish[route];
            for (const auto& [chapterId, r] : f.chapters) {
                if (!chapters_.count(chapterId) || r < 0 || r > 1)
                    return refError("chapters.json", id,
                                    "finish" + std::to_string(route) + " names an unknown chapter");
            }
            for (int s : f.stills) {
                if (!stills_.count(s)) return refError("chapters.json", id, "finish names an unknown still");
            }
            for (int l : f.letters) {
                if (!letters_.count(l))
                    return refError("chapters.json", id, "finish names an unknown letter");
            }
        }
        // A route opened at the start needs at least one ticket id, so "open_at_start": [1]
        // requires a non-empty "route1".
        for (int route : c.openAtStart) {
            if (c.tickets[route].empty())
                return refError("chapters.json", id, "an open route has no tickets");
        }
    }
    for (const auto& [id, s] : stills_) {
        if (!titleKnown(s.titleId)) return refError("stills.json", id, "unknown title_id");
    }
    for (const auto& [id, l] : letters_) {
        if (!titleKnown(l.titleId)) return refError("letters.json", id, "unknown title_id");
    }
    return true;
}

// Gives nullptr for an unknown id. The pointer leads into the map and stays valid as long as this
// object lives and the entry is not removed.
const MasterChapter* MasterData::chapter(int id) const {
    auto it = chapters_.find(id);
    return it == chapters_.end() ? nullptr : &it->second;
}

// The set both sorts and removes repeats: chapters with events 7, 3, 7 and 0 give {3, 7}. Event 0
// marks a chapter outside any event and is left out.
std::vector<int> MasterData::eventIdsOfTitle(int titleId) const {
    std::set<int> ids;
    for (const auto& [id, c] : chapters_) {
        (void)id;
        if (c.titleId == titleId && c.eventId != 0) ids.insert(c.eventId);
    }
    return {ids.begin(), ids.end()};
}

// Events have no file of their own; one exists when a chapter names it. The test for > 0 keeps 0
// from matching the chapters that have no event.
bool MasterData::hasEvent(int eventId) const {
    return eventId > 0 && std::any_of(chapters_.begin(), chapters_.end(),
                                      [&](const auto& entry) { return entry.second.eventId == eventId; });
}

} // namespace server
