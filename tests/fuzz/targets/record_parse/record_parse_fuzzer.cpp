// Every record reader on an arbitrary JSON document; what a record shows of
// itself must again be a JSON object.
#include "src/data/RecordJsonWriter.h"

#include <cstdint>
#include <cstdlib>
#include <string>

#include <rapidjson/document.h>

namespace {

template <typename Record> void parseAndShow(const rapidjson::Value& value) {
    Record record;
    record.parseJson(value);
    Record copy = record;
    std::string json = RecordJsonWriter::toJson(copy);
    rapidjson::Document again;
    again.Parse(json.c_str(), json.size());
    if (again.HasParseError() || !again.IsObject()) std::abort();
}

void parseAll(const rapidjson::Value& v) {
    parseAndShow<Chapter>(v);
    parseAndShow<Character>(v);
    parseAndShow<Title>(v);
    parseAndShow<Still>(v);
    parseAndShow<Letter>(v);
    parseAndShow<Summary>(v);
    parseAndShow<News>(v);
    parseAndShow<Help>(v);
    parseAndShow<User>(v);
    parseAndShow<UserCode>(v);
    parseAndShow<UserInfo>(v);
    parseAndShow<UserFlagInfo>(v);
    parseAndShow<ChapterInfo>(v);
    parseAndShow<StillInfo>(v);
    parseAndShow<LetterInfo>(v);
    parseAndShow<TutorialInfo>(v);
    parseAndShow<TitleInfo>(v);
    parseAndShow<EventInfo>(v);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rapidjson::Document doc;
    // Iterative parsing: deep nesting must not exhaust the stack.
    doc.Parse<rapidjson::kParseIterativeFlag>(reinterpret_cast<const char*>(data), size);
    if (doc.HasParseError()) return 0;
    parseAll(doc);
    // Replies carry records in arrays; each element goes through the readers too.
    if (doc.IsArray()) {
        for (const auto& element : doc.GetArray())
            parseAll(element);
    }
    return 0;
}
