#pragma once

#include "src/data/User.h"

#include <rapidjson/document.h>

// The registration reply: the new user and the agreement version stored for it.
class ReceiveDataBodyRegister {
public:
    // Reads `body`, which must be an object; anything else leaves every field as it was.
    void parseJson(const rapidjson::Value& body);

    User user;
    int agreementVersion = 0;
};
