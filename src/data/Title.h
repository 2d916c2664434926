#pragma once

#include "src/data/RecordJson.h"

#include <ctime>
#include <string>

#include <rapidjson/document.h>

// Master data of one title. Fields carry the names of their JSON keys.
class Title {
public:
    // Reads every listed key present in `value`; absent keys keep their
    // field, and a value that is not an object changes nothing.
    void parseJson(const rapidjson::Value& value);

    int title_id = 0;
    std::string name;
    short type = 0;
    struct tm start_time = RecordJson::defaultTime();
    struct tm end_time = RecordJson::defaultTime();
};
