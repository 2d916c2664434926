/*
 * Serialises records into JSON through a RapidJSON Writer. toJson picks the overload by record
 * type, and that overload emits one complete object, each key directly followed by its value,
 * because the Writer needs the two to alternate. Local helpers cover keys built at run time,
 * date-times and integer arrays. For records such as News, Help and Letter the keys are those
 * their parseJson reads, so a key changed there has to be changed here too. Handing a std::string
 * to String needs RapidJSON's RAPIDJSON_HAS_STDSTRING switched on.
 */
#include "src/data/RecordJsonWriter.h"

#include <cstddef>

namespace {

// Serves keys put together at run time. The Writer copies the characters into its buffer before
// Key returns, so a temporary such as "type" + n may be passed.
void writeKey(RecordJsonWriter::Writer& w, const std::string& key) {
    w.Key(key.data(), static_cast<rapidjson::SizeType>(key.size()));
}

// Emits the key and its value together, so no Key call may come right before it. A field still at
// RecordJson::defaultTime() goes out as "2001-01-01 00:00:00".
void writeTime(RecordJsonWriter::Writer& w, const char* key, const struct tm& time) {
    w.Key(key);
    w.String(RecordJson::formatTime(time));
}

// Writes all `count` values, zeros included, so the length of the output array is the slot count
// and not the number of slots in use. A count of 0 gives [].
void writeInts(RecordJsonWriter::Writer& w, const int* values, size_t count) {
    w.StartArray();
    for (size_t i = 0; i < count; ++i)
        w.Int(values[i]);
    w.EndArray();
}

} // namespace

void RecordJsonWriter::write(Writer& w, const UserInfo& r) {
    w.StartObject();
    w.Key("user_id");
    w.Int(r.user_id);
    w.Key("nicknames");
    w.StartObject();
    // JSON keys must be strings, so index 2 becomes "2". With no nicknames the loop adds nothing
    // and the inner object stays {}.
    for (const auto& [index, nickname] : r.nicknames) {
        writeKey(w, std::to_string(index));
        w.String(nickname);
    }
    w.EndObject();
    writeTime(w, "last_login", r.last_login);
    w.Key("login_count");
    w.Int(r.login_count);
    w.Key("continued_login");
    w.Int(r.continued_login);
    writeTime(w, "last_news", r.last_news);
    writeTime(w, "created", r.created);
    writeTime(w, "updated", r.updated);
    w.EndObject();
}

void RecordJsonWriter::write(Writer& w, const UserFlagInfo& r) {
    w.StartObject();
    w.Key("user_id");
    w.Int(r.user_id);
    w.Key("sflags");
    // The whole list goes out in slot order, so a flag's position in the array is its index in
    // sflags.
    writeInts(w, r.sflags.data(), r.sflags.size());
    writeTime(w, "created", r.created);
    writeTime(w, "updated", r.updated);
    w.EndObject();
}

void RecordJsonWriter::write(Writer& w, const ChapterInfo& r) {
    w.StartObject();
    w.Key("user_id");
    w.Int(r.user_id);
    w.Key("chapter_id");
    w.Int(r.chapter_id);
    w.Key("route");
    w.Int(r.route);
    w.Key("status");
    w.Int(r.status);
    w.Key("times");
    w.Int(r.times);
    writeTime(w, "created", r.created);
    writeTime(w, "updated", r.updated);
    w.EndObject();
}

// The keys come out in a fixed order, so equal records give equal text and two outputs can be
// compared as strings.
void RecordJsonWriter::write(Writer& w, const StillInfo& r) {
    w.StartObject();
    w.Key("user_id");
    w.Int(r.user_id);
    w.Key("still_id");
    w.Int(r.still_id);
    w.Key("status");
    w.Int(r.status);
    writeTime(w, "created", r.created);
    writeTime(w, "updated", r.updated);
    w.EndObject();
}

void RecordJsonWriter::write(Writer& w, const LetterInfo& r) {
    w.StartObject();
    w.Key("user_id");
    w.Int(r.user_id);
    w.Key("letter_id");
    w.Int(r.letter_id);
    w.Key("status");
    // `status` is a short here; it widens to int without loss.
    w.Int(r.status);
    writeTime(w, "created", r.created);
    writeTime(w, "updated", r.updated);
    w.EndObject();
}

void RecordJsonWriter::write(Writer& w, const TutorialInfo& r) {
    w.StartObject();
    w.Key("user_id");
    w.Int(r.user_id);
    w.Key("tutorial_id");
    w.Int(r.tutorial_id);
    w.Key("status");
    w.Int(r.status);
    writeTime(w, "created", r.created);
    writeTime(w, "updated", r.updated);
    w.EndObject();
}

void RecordJsonWriter::write(Writer& w, const TitleInfo& r) {
    w.StartObject();
    w.Key("user_id");
    w.Int(r.user_id);
    w.Key("title_id");
    w.Int(r.title_id);
    w.Key("status");
    w.Int(r.status);
    w.Key("points");
    // Int is signed, so negative points keep their sign.
    w.Int(r.points);
    writeTime(w, "created", r.created);
    writeTime(w, "updated", r.updated);
    w.EndObject();
}

void RecordJsonWriter::write(Writer& w, const EventInfo& r) {
    w.StartObject();
    w.Key("event_id");
    w.Int(r.event_id);
    w.Key("is_new");
    // Goes out as a number, not as true or false.
    w.Int(r.is_new);
    w.EndObject();
}

void RecordJsonWriter::write(Writer& w, const User& r) {
    w.StartObject();
    w.Key("user_id");
    w.Int(r.user_id);
    w.Key("uid");
    // String adds the quotes and escapes what JSON does not allow raw, so text fields are passed
    // as they are.
    w.String(r.uid);
    w.EndObject();
}

void RecordJsonWriter::write(Writer& w, const UserCode& r) {
    w.StartObject();
    w.Key("user_id");
    w.Int(r.user_id);
    w.Key("code");
    w.String(r.code);
    writeTime(w, "created", r.created);
    writeTime(w, "updated", r.updated);
    w.EndObject();
}

void RecordJsonWriter::write(Writer& w, const Title& r) {
    w.StartObject();
    w.Key("title_id");
    w.Int(r.title_id);
    w.Key("name");
    w.String(r.name);
    w.Key("type");
    w.Int(r.type);
    // Both times go out as stored; nothing here checks that the start comes before the end.
    writeTime(w, "start_time", r.start_time);
    writeTime(w, "end_time", r.end_time);
    w.EndObject();
}

void RecordJsonWriter::write(Writer& w, const Chapter& r) {
    w.StartObject();
    w.Key("chapter_id");
    w.Int(r.chapter_id);
    w.Key("title_id");
    w.Int(r.title_id);
    w.Key("character_id");
    w.Int(r.character_id);
    w.Key("event_id");
    w.Int(r.event_id);
    w.Key("no_entrance");
    w.Int(r.no_entrance);
    // Each route adds a block of six keys ending in its number: i = 1 gives "type1", "route1",
    // "next1", "next_route1", "name1" and "tab_no1". They lie flat in the chapter object and are
    // not nested per route.
    for (int i = 0; i < Chapter::kRouteCount; ++i) {
        const auto index = static_cast<size_t>(i);
        const std::string n = std::to_string(i);
        writeKey(w, "type" + n);
        w.Int(r.type[index]);
        writeKey(w, "route" + n);
        writeInts(w, r.route[index].data(), r.route[index].size());
        writeKey(w, "next" + n);
        w.Int(r.next[index]);
        writeKey(w, "next_route" + n);
        w.Int(r.next_route[index]);
        writeKey(w, "name" + n);
        // Uses find because operator[] would insert a missing entry and so cannot be called on a
        // const record. A route without a name still gets its key, which keeps the set of keys the
        // same for every chapter.
        auto name = r.name.find(i);
        w.String(name == r.name.end() ? std::string() : name->second);
        writeKey(w, "tab_no" + n);
        w.Int(r.tab_no[index]);
    }
    w.EndObject();
}

void RecordJsonWriter::write(Writer& w, const Character& r) {
    w.StartObject();
    w.Key("character_id");
    w.Int(r.character_id);
    w.Key("title_id");
    w.Int(r.title_id);
    w.Key("name");
    w.String(r.name);
    w.Key("start_chapter_id");
    w.Int(r.start_chapter_id);
    w.EndObject();
}

void RecordJsonWriter::write(Writer& w, const Still& r) {
    w.StartObject();
    w.Key("still_id");
    w.Int(r.still_id);
    w.Key("title_id");
    w.Int(r.title_id);
    w.Key("bg");
    w.Int(r.bg);
    w.Key("bg_name");
    w.String(r.bg_name);
    w.Key("description");
    w.String(r.description);
    // Prints in the form of CACHE_STILL_UPDATED_DEFAULT, the text LocalSettings gives for a still
    // with no stored time.
    writeTime(w, "updated", r.updated);
    w.EndObject();
}

// Line breaks inside the text fields come out escaped, so the whole letter stays on one line of
// output.
void RecordJsonWriter::write(Writer& w, const Letter& r) {
    w.StartObject();
    w.Key("letter_id");
    w.Int(r.letter_id);
    w.Key("title_id");
    w.Int(r.title_id);
    w.Key("subject");
    w.String(r.subject);
    w.Key("bg");
    w.Int(r.bg);
    w.Key("description");
    w.String(r.description);
    w.Key("signature");
    w.String(r.signature);
    writeTime(w, "updated", r.updated);
    w.EndObject();
}

// No field is dropped for holding its default: an unfilled summary gives
// {"summary_id":0,"description":""}.
void RecordJsonWriter::write(Writer& w, const Summary& r) {
    w.StartObject();
    w.Key("summary_id");
    w.Int(r.summary_id);
    w.Key("description");
    w.String(r.description);
    w.EndObject();
}

void RecordJsonWriter::write(Writer& w, const News& r) {
    w.StartObject();
    w.Key("news_id");
    w.Int(r.news_id);
    w.Key("category");
    w.Int(r.category);
    writeTime(w, "date", r.date);
    w.Key("title_name");
    w.String(r.title_name);
    w.Key("caption");
    w.String(r.caption);
    w.Key("description");
    w.String(r.description);
    w.Key("enabled");
    // A short, written as the number it holds and not as true or false.
    w.Int(r.enabled);
    writeTime(w, "start_time", r.start_time);
    writeTime(w, "end_time", r.end_time);
    w.EndObject();
}

void RecordJsonWriter::write(Writer& w, const Help& r) {
    w.StartObject();
    w.Key("help_id");
    w.Int(r.help_id);
    w.Key("parent_help_id");
    // Only the parent's id is written; the parent item is neither looked up nor nested.
    w.Int(r.parent_help_id);
    w.Key("title_id");
    w.Int(r.title_id);
    w.Key("no");
    w.Int(r.no);
    w.Key("caption");
    w.String(r.caption);
    w.Key("description");
    w.String(r.description);
    w.Key("type");
    w.Int(r.type);
    w.EndObject();
}
