#pragma once

#include <array>
#include <cstddef>
#include <ctime>
#include <map>
#include <string>

#include <rapidjson/document.h>

// The reading rules every record shares. Each reader looks up `key` in
// `object` (which the caller has checked to be an object) and leaves the
// field as it was when the key is absent.
class RecordJson {
public:
    // "%Y-%m-%d %H:%M:%S", the form of every date-time the server sends.
    static constexpr const char* kTimeFormat = "%Y-%m-%d %H:%M:%S";
    static constexpr const char* kDefaultTimeText = "2001-01-01 00:00:00";

    // The default of every date-time field: 2001-01-01 00:00:00.
    static struct tm defaultTime();
    // Parses `text` into `out` field by field; a mismatch keeps the fields
    // read before it (and every other field as it was).
    static void parseTime(const std::string& text, struct tm& out);
    // `time` as "%Y-%m-%d %H:%M:%S".
    static std::string formatTime(const struct tm& time);

    // Integers go through CommonUtil::getInt: numbers or numeric strings,
    // anything else gives 0.
    static void readInt(const rapidjson::Value& object, const char* key, int& out);
    // As readInt, then truncated to 16 bits.
    static void readShort(const rapidjson::Value& object, const char* key, short& out);
    // A value that is not a string leaves the field as it was.
    static void readString(const rapidjson::Value& object, const char* key, std::string& out);
    static void readTime(const rapidjson::Value& object, const char* key, struct tm& out);
    // A string value goes into `out` under `index`; anything else adds nothing.
    static void readStringInto(const rapidjson::Value& object, const char* key, int index,
                               std::map<int, std::string>& out);

    // Decimal numbers separated by ",": the first N fill the slots in order,
    // every other slot becomes 0; an entry that is not a number gives 0.
    // With `reserveLast` the last slot always stays 0 (a terminated list).
    template <size_t N>
    static void readIntList(const rapidjson::Value& object, const char* key, std::array<int, N>& out,
                            bool reserveLast) {
        const rapidjson::Value* v = find(object, key);
        if (!v || !v->IsString()) return;
        out.fill(0);
        fillIntList(std::string(v->GetString(), v->GetStringLength()), out.data(), reserveLast ? N - 1 : N);
    }

    // The member `key` of `object`, or null.
    static const rapidjson::Value* find(const rapidjson::Value& object, const char* key);

private:
    static void fillIntList(const std::string& text, int* slots, size_t count);
};
