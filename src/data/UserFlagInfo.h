#pragma once

#include "src/data/RecordJson.h"

#include <array>
#include <cstddef>
#include <ctime>

#include <rapidjson/document.h>

// The user's story flags. Fields carry the names of their JSON keys.
class UserFlagInfo {
public:
    static constexpr size_t kFlagCount = 100;

    // Reads every listed key present in `value`; absent keys keep their
    // field, and a value that is not an object changes nothing.
    void parseJson(const rapidjson::Value& value);

    int user_id = 0;
    // "sflags" is a text of numbers separated by ","; the first 100 fill the slots.
    std::array<int, kFlagCount> sflags{};
    struct tm created = RecordJson::defaultTime();
    struct tm updated = RecordJson::defaultTime();
};
