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
    // Empties every field before a request: the list is the whole list, so
    // an item of an earlier reply that this one lacks has expired.
    void clearLists();

    UserInfo userInfo;
    std::map<int, News> newsMap;
};
