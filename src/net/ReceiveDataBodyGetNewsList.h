#pragma once

#include "src/data/News.h"
#include "src/data/UserInfo.h"

#include <map>

#include <rapidjson/document.h>

// The news reply: the user and the news items, keyed by news id - 1.
class ReceiveDataBodyGetNewsList {
public:
    // Reads `body`, which must be an object; anything else leaves every field as it was.
    void parseJson(const rapidjson::Value& body);

    UserInfo userInfo;
    std::map<int, News> newsMap;
};
