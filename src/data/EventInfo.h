#pragma once

#include "src/data/RecordJson.h"

#include <rapidjson/document.h>

// The "new" mark of one event. Fields carry the names of their JSON keys.
class EventInfo {
public:
    // Reads every listed key present in `value`; absent keys keep their
    // field, and a value that is not an object changes nothing.
    void parseJson(const rapidjson::Value& value);

    int event_id = 0;
    short is_new = 0;
};
