#pragma once

#include "src/data/RecordJson.h"

#include <ctime>
#include <string>

#include <rapidjson/document.h>

// Master data of one letter. Fields carry the names of their JSON keys.
class Letter {
public:
    // Reads every listed key present in `value`; absent keys keep their
    // field, and a value that is not an object changes nothing.
    void parseJson(const rapidjson::Value& value);

    int letter_id = 0;
    int title_id = 0;
    std::string subject;
    int bg = 0;
    std::string description;
    std::string signature;
    struct tm updated = RecordJson::defaultTime();
};
