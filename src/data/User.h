#pragma once

#include "src/data/RecordJson.h"

#include <string>

#include <rapidjson/document.h>

// The server identity of a user. Fields carry the names of their JSON keys.
class User {
public:
    // Reads every listed key present in `value`; absent keys keep their
    // field, and a value that is not an object changes nothing.
    void parseJson(const rapidjson::Value& value);

    int user_id = 0;
    std::string uid;
};
