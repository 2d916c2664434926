#pragma once

#include "src/data/RecordJson.h"

#include <string>

#include <rapidjson/document.h>

// Master data of one summary. Fields carry the names of their JSON keys.
class Summary {
public:
    // Reads every listed key present in `value`; absent keys keep their
    // field, and a value that is not an object changes nothing.
    void parseJson(const rapidjson::Value& value);

    int summary_id = 0;
    std::string description;
};
