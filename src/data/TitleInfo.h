#pragma once

#include "src/data/RecordJson.h"

#include <ctime>

#include <rapidjson/document.h>

// The user's data for one title. Fields carry the names of their JSON keys.
class TitleInfo {
public:
    // Reads every listed key present in `value`; absent keys keep their
    // field, and a value that is not an object changes nothing.
    void parseJson(const rapidjson::Value& value);

    int user_id = 0;
    short title_id = 0;
    short status = 0;
    short points = 0;
    struct tm created = RecordJson::defaultTime();
    struct tm updated = RecordJson::defaultTime();
};
