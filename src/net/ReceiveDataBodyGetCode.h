#pragma once

#include "src/data/UserCode.h"

#include <rapidjson/document.h>

// The take-over code reply: this user's code.
class ReceiveDataBodyGetCode {
public:
    // Reads `body`, which must be an object; anything else leaves every field as it was.
    void parseJson(const rapidjson::Value& body);

    UserCode userCode;
};
