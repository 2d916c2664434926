/*
 * Turns JSON members into record fields, and date-times into text and back. The readers go through
 * find, whose null for an absent key keeps the field untouched; integers are then converted by
 * CommonUtil::getInt, while strings and times are taken only from string values. The functions
 * share no state.
 */
#include "src/data/RecordJson.h"

#include "src/platform/CommonUtil.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

struct tm RecordJson::defaultTime() {
    struct tm t {};
    // tm_year counts from 1900 and tm_mon from 0, so 101 and 0 mean January 2001.
    t.tm_year = 2001 - 1900;
    t.tm_mon = 0;
    t.tm_mday = 1;
    t.tm_wday = 1; // a Monday
    t.tm_isdst = -1;
    return t;
}

void RecordJson::parseTime(const std::string& text, struct tm& out) {
    strptime(text.c_str(), kTimeFormat, &out);
}

std::string RecordJson::formatTime(const struct tm& time) {
    // snprintf rather than strftime: any field value prints, none overflows.
    char buffer[96];
    // The year is widened before 1900 is added, so the sum cannot overflow an int.
    std::snprintf(buffer, sizeof(buffer), "%04lld-%02d-%02d %02d:%02d:%02d",
                  static_cast<long long>(time.tm_year) + 1900, time.tm_mon + 1, time.tm_mday, time.tm_hour,
                  time.tm_min, time.tm_sec);
    return buffer;
}

const rapidjson::Value* RecordJson::find(const rapidjson::Value& object, const char* key) {
    if (!object.IsObject()) return nullptr;
    auto it = object.FindMember(key);
    return it == object.MemberEnd() ? nullptr : &it->value;
}

void RecordJson::readInt(const rapidjson::Value& object, const char* key, int& out) {
    if (const auto* v = find(object, key)) out = CommonUtil::getInt(*v);
}

void RecordJson::readShort(const rapidjson::Value& object, const char* key, short& out) {
    // Keeps the low 16 bits: 65541 arrives as 5.
    if (const auto* v = find(object, key)) out = static_cast<short>(CommonUtil::getInt(*v));
}

void RecordJson::readString(const rapidjson::Value& object, const char* key, std::string& out) {
    const auto* v = find(object, key);
    if (v && v->IsString()) out.assign(v->GetString(), v->GetStringLength());
}

void RecordJson::readTime(const rapidjson::Value& object, const char* key, struct tm& out) {
    const auto* v = find(object, key);
    if (v && v->IsString()) parseTime(std::string(v->GetString(), v->GetStringLength()), out);
}

void RecordJson::readStringInto(const rapidjson::Value& object, const char* key, int index,
                                std::map<int, std::string>& out) {
    const auto* v = find(object, key);
    // operator[] creates the entry, hence the type check before it.
    if (v && v->IsString()) out[index].assign(v->GetString(), v->GetStringLength());
}

// An empty piece still takes a slot: "3,,7" fills 3, 0, 7. Entries beyond `count` are ignored.
void RecordJson::fillIntList(const std::string& text, int* slots, size_t count) {
    size_t slot = 0;
    size_t start = 0;
    while (slot < count) {
        size_t end = text.find(',', start);
        std::string piece = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // `number` only points at the characters of `piece`, which must stay alive until getInt
        // returns.
        rapidjson::Value number(piece.c_str(), static_cast<rapidjson::SizeType>(piece.size()));
        slots[slot++] = CommonUtil::getInt(number);
        if (end == std::string::npos) break;
        // After a trailing comma `start` equals the text's length, which substr accepts and
        // answers with an empty piece.
        start = end + 1;
    }
}
