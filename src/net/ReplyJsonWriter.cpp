/*
 * Turns decoded reply bodies back into JSON text. Each body overload passes a lambda to object(),
 * which owns the buffer and the outer braces; the lambda writes key and value pairs, using
 * writeList and writeMap for containers and RecordJsonWriter for single records. The keys follow
 * the C++ fields rather than the wire format, so the output cannot simply be fed back to
 * parseJson: "chapter_list" is read, "chapter_map" is written.
 */
#include "src/net/ReplyJsonWriter.h"

#include "src/data/RecordJsonWriter.h"

#include <map>
#include <vector>

namespace {

using Writer = RecordJsonWriter::Writer;

// An empty list still gives "[]", so the key before it always has a value.
template <typename Record> void writeList(Writer& w, const std::vector<Record>& list) {
    w.StartArray();
    for (const auto& r : list)
        RecordJsonWriter::write(w, r);
    w.EndArray();
}

// std::map iterates in ascending integer order, so key 2 comes before key 10 and equal maps give
// their members in the same order.
template <typename Record> void writeMap(Writer& w, const std::map<int, Record>& map) {
    w.StartObject();
    for (const auto& [key, r] : map) {
        // JSON member names must be strings: the record with id 1, held under 0, is written under
        // "0".
        std::string k = std::to_string(key);
        w.Key(k.c_str(), static_cast<rapidjson::SizeType>(k.size()));
        RecordJsonWriter::write(w, r);
    }
    w.EndObject();
}

// `fill` must write a value after every key, or the object is malformed. It runs before this
// returns, so the callers' lambdas can capture `body` by reference.
template <typename Fill> std::string object(Fill fill) {
    rapidjson::StringBuffer buffer;
    Writer w(buffer);
    w.StartObject();
    fill(w);
    w.EndObject();
    // Copies the text out, since the buffer ends with this call.
    return std::string(buffer.GetString(), buffer.GetSize());
}

} // namespace

// Members come in a fixed order and are written even when empty or never filled, so two outputs
// can be compared as text.
std::string ReplyJsonWriter::toJson(const ReceiveDataBodyAllData& body) {
    return object([&](Writer& w) {
        w.Key("chapter_map");
        writeMap(w, body.chapterMap);
        w.Key("character_map");
        writeMap(w, body.characterMap);
        w.Key("user_info");
        RecordJsonWriter::write(w, body.userInfo);
        w.Key("chapter_info_list");
        writeList(w, body.chapterInfoList);
        w.Key("still_info_list");
        writeList(w, body.stillInfoList);
        w.Key("letter_info_list");
        writeList(w, body.letterInfoList);
        w.Key("event_info_list");
        writeList(w, body.eventInfoList);
        w.Key("user_flag_info");
        RecordJsonWriter::write(w, body.userFlagInfo);
    });
}

// The code is nested under "user_code" here, while parseJson reads it from the top level.
std::string ReplyJsonWriter::toJson(const ReceiveDataBodyGetCode& body) {
    return object([&](Writer& w) {
        w.Key("user_code");
        RecordJsonWriter::write(w, body.userCode);
    });
}

// The reply is a bare array; here its items sit in an object under "help_map".
std::string ReplyJsonWriter::toJson(const ReceiveDataBodyGetHelpList& body) {
    return object([&](Writer& w) {
        w.Key("help_map");
        writeMap(w, body.helpMap);
    });
}

// The "news_list" array of the reply comes out as the object "news_map".
std::string ReplyJsonWriter::toJson(const ReceiveDataBodyGetNewsList& body) {
    return object([&](Writer& w) {
        w.Key("user_info");
        RecordJsonWriter::write(w, body.userInfo);
        w.Key("news_map");
        writeMap(w, body.newsMap);
    });
}

std::string ReplyJsonWriter::toJson(const ReceiveDataBodyGetTitleInfoList& body) {
    return object([&](Writer& w) {
        w.Key("session_id");
        // The length is passed along, so the id is written whole even if it holds a NUL character.
        w.String(body.sessionId.c_str(), static_cast<rapidjson::SizeType>(body.sessionId.size()));
        w.Key("title_map");
        writeMap(w, body.titleMap);
        w.Key("title_info_list");
        writeList(w, body.titleInfoList);
        w.Key("help_map");
        writeMap(w, body.helpMap);
        // Written even when the reply named no chapter; the records then show whatever values they
        // hold.
        w.Key("last_chapter");
        RecordJsonWriter::write(w, body.lastChapter);
        w.Key("last_chapter_info");
        RecordJsonWriter::write(w, body.lastChapterInfo);
    });
}

std::string ReplyJsonWriter::toJson(const ReceiveDataBodyLogin& body) {
    return object([&](Writer& w) {
        w.Key("session_id");
        w.String(body.sessionId.c_str(), static_cast<rapidjson::SizeType>(body.sessionId.size()));
        w.Key("user_info");
        RecordJsonWriter::write(w, body.userInfo);
        // An int field, so a reply that sent "1" as a string is written as the number 1.
        w.Key("login");
        w.Int(body.login);
    });
}

// The user gets its own key here, although parseJson reads its fields beside "agreement_version".
std::string ReplyJsonWriter::toJson(const ReceiveDataBodyRegister& body) {
    return object([&](Writer& w) {
        w.Key("user");
        RecordJsonWriter::write(w, body.user);
        w.Key("agreement_version");
        w.Int(body.agreementVersion);
    });
}

std::string ReplyJsonWriter::toJson(const ReceiveDataBodyUpdateAgreement& body) {
    return object([&](Writer& w) {
        w.Key("agreement_version");
        w.Int(body.agreementVersion);
    });
}

// Same keys as the reply, since this body has lists and records but no maps.
std::string ReplyJsonWriter::toJson(const ReceiveDataBodyUpdateChapter& body) {
    return object([&](Writer& w) {
        w.Key("user_info");
        RecordJsonWriter::write(w, body.userInfo);
        w.Key("chapter_info_list");
        writeList(w, body.chapterInfoList);
        w.Key("still_info_list");
        writeList(w, body.stillInfoList);
        w.Key("letter_info_list");
        writeList(w, body.letterInfoList);
        w.Key("user_flag_info");
        RecordJsonWriter::write(w, body.userFlagInfo);
    });
}

std::string ReplyJsonWriter::toJson(const ReceiveDataBodyUpdateEvent& body) {
    return object([&](Writer& w) {
        w.Key("event_info_list");
        writeList(w, body.eventInfoList);
    });
}

// Nested under "user_info", though the reply has the user's fields at the top level.
std::string ReplyJsonWriter::toJson(const ReceiveDataBodyUpdateNickname& body) {
    return object([&](Writer& w) {
        w.Key("user_info");
        RecordJsonWriter::write(w, body.userInfo);
    });
}

std::string ReplyJsonWriter::toJson(const ReceiveDataBodyUpdateTutorial& body) {
    return object([&](Writer& w) {
        w.Key("tutorial_info");
        RecordJsonWriter::write(w, body.tutorialInfo);
    });
}

// Same layout as the registration body, so the two outputs differ only in their values.
std::string ReplyJsonWriter::toJson(const ReceiveDataBodyUseCode& body) {
    return object([&](Writer& w) {
        w.Key("user");
        RecordJsonWriter::write(w, body.user);
        w.Key("agreement_version");
        w.Int(body.agreementVersion);
    });
}

// Letter, Still and Summary are single records, so they go straight to RecordJsonWriter without
// object() and get no wrapping key.
std::string ReplyJsonWriter::toJson(const Letter& body) {
    return RecordJsonWriter::toJson(body);
}
std::string ReplyJsonWriter::toJson(const Still& body) {
    return RecordJsonWriter::toJson(body);
}
std::string ReplyJsonWriter::toJson(const Summary& body) {
    return RecordJsonWriter::toJson(body);
}
