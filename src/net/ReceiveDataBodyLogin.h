#pragma once

#include "src/data/UserInfo.h"

#include <string>

#include <rapidjson/document.h>

// The login reply: a fresh session id, the user and the login value (1 on the first login of a day).
class ReceiveDataBodyLogin {
public:
    // Reads `body`, which must be an object; anything else leaves every field as it was.
    void parseJson(const rapidjson::Value& body);

    std::string sessionId;
    UserInfo userInfo;
    int login = 0;
};
