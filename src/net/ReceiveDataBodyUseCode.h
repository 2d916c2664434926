#pragma once

#include "src/data/User.h"

#include <rapidjson/document.h>

// The take-over reply: the account now bound to this device and its agreement version.
class ReceiveDataBodyUseCode {
public:
    // Reads `body`, which must be an object; anything else leaves every field as it was.
    void parseJson(const rapidjson::Value& body);

    User user;
    int agreementVersion = 0;
};
