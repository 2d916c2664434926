#pragma once

#include "src/data/Help.h"

#include <map>

#include <rapidjson/document.h>

// The help list reply: help items keyed by help id - 1.
class ReceiveDataBodyGetHelpList {
public:
    // Reads `body`, which must be an array; anything else leaves every field as it was.
    void parseJson(const rapidjson::Value& body);

    std::map<int, Help> helpMap;
};
