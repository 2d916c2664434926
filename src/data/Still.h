#pragma once

#include "src/data/RecordJson.h"

#include <ctime>
#include <string>

#include <rapidjson/document.h>

// Master data of one still picture. Fields carry the names of their JSON keys.
class Still {
public:
    // Reads every listed key present in `value`; absent keys keep their
    // field, and a value that is not an object changes nothing.
    void parseJson(const rapidjson::Value& value);

    int still_id = 0;
    int title_id = 0;
    int bg = 0;
    std::string bg_name;
    std::string description;
    struct tm updated = RecordJson::defaultTime();
};
