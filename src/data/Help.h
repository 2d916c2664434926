#pragma once

#include "src/data/RecordJson.h"

#include <string>

#include <rapidjson/document.h>

// One help item. Fields carry the names of their JSON keys.
class Help {
public:
    // Reads every listed key present in `value`; absent keys keep their
    // field, and a value that is not an object changes nothing.
    void parseJson(const rapidjson::Value& value);

    int help_id = 0;
    int parent_help_id = 0;
    int title_id = 0;
    short no = 4;
    std::string caption;
    std::string description;
    short type = 0;
};
