#pragma once

#include "src/data/UserInfo.h"

#include <rapidjson/document.h>

// The nickname reply: the user with the nicknames as stored.
class ReceiveDataBodyUpdateNickname {
public:
    // Reads `body`, which must be an object; anything else leaves every field as it was.
    void parseJson(const rapidjson::Value& body);

    UserInfo userInfo;
};
