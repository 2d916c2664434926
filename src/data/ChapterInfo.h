#pragma once

#include "src/data/RecordJson.h"

#include <ctime>

#include <rapidjson/document.h>

// Progress of one chapter on one route. Fields carry the names of their JSON keys.
class ChapterInfo {
public:
    // Reads every listed key present in `value`; absent keys keep their
    // field, and a value that is not an object changes nothing.
    void parseJson(const rapidjson::Value& value);

    int user_id = 0;
    int chapter_id = 0;
    int route = 0;
    int status = 0;
    int times = 0;
    struct tm created = RecordJson::defaultTime();
    struct tm updated = RecordJson::defaultTime();
};
