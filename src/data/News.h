#pragma once

#include "src/data/RecordJson.h"

#include <ctime>
#include <string>

#include <rapidjson/document.h>

// One news item. Fields carry the names of their JSON keys.
class News {
public:
    // Reads every listed key present in `value`; absent keys keep their
    // field, and a value that is not an object changes nothing.
    void parseJson(const rapidjson::Value& value);

    int news_id = 0;
    short category = 0;
    struct tm date = RecordJson::defaultTime();
    std::string title_name;
    std::string caption;
    std::string description;
    short enabled = 0;
    struct tm start_time = RecordJson::defaultTime();
    struct tm end_time = RecordJson::defaultTime();
};
