#pragma once

#include <map>
#include <string>
#include <vector>

#include <rapidjson/document.h>

#include "src/platform/CommonUtil.h"

// The decoding rules every reply body shares: a member of the wrong JSON
// type is skipped and leaves its field as it was; integers are read as the
// records read them (a number or a numeric string, "3" reads 3); lists are read in array
// order into fresh records; maps store each record under its id − 1, so the
// last of two equal ids wins.
class ReplyReader {
public:
    static const rapidjson::Value* member(const rapidjson::Value& object, const char* key) {
        if (!object.IsObject()) return nullptr;
        auto it = object.FindMember(key);
        return it == object.MemberEnd() ? nullptr : &it->value;
    }

    static void readInt(const rapidjson::Value& object, const char* key, int& out) {
        const auto* v = member(object, key);
        if (v && (v->IsNumber() || v->IsString())) out = CommonUtil::getInt(*v);
    }

    static void readString(const rapidjson::Value& object, const char* key, std::string& out) {
        const auto* v = member(object, key);
        if (v && v->IsString()) out.assign(v->GetString(), v->GetStringLength());
    }

    template <typename Record>
    static void readRecord(const rapidjson::Value& object, const char* key, Record& out) {
        const auto* v = member(object, key);
        if (v && v->IsObject()) out.parseJson(*v);
    }

    template <typename Record> static void readList(const rapidjson::Value& array, std::vector<Record>& out) {
        if (!array.IsArray()) return;
        for (const auto& item : array.GetArray()) {
            Record record;
            record.parseJson(item);
            out.push_back(record);
        }
    }

    template <typename Record>
    static void readList(const rapidjson::Value& object, const char* key, std::vector<Record>& out) {
        if (const auto* v = member(object, key)) readList(*v, out);
    }

    // `idOf` gives the record's id; the key is id − 1.
    template <typename Record, typename IdOf>
    static void readMap(const rapidjson::Value& array, std::map<int, Record>& out, IdOf idOf) {
        if (!array.IsArray()) return;
        for (const auto& item : array.GetArray()) {
            Record record;
            record.parseJson(item);
            // In 64 bits, so that the lowest id cannot overflow.
            out[static_cast<int>(static_cast<long long>(idOf(record)) - 1)] = record;
        }
    }

    template <typename Record, typename IdOf>
    static void readMap(const rapidjson::Value& object, const char* key, std::map<int, Record>& out,
                        IdOf idOf) {
        if (const auto* v = member(object, key)) readMap(*v, out, idOf);
    }
};
