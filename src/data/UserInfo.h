#pragma once

#include "src/data/RecordJson.h"

#include <ctime>
#include <map>
#include <string>

#include <rapidjson/document.h>

// The user: nicknames and login counters. Fields carry the names of their JSON keys.
class UserInfo {
public:
    static constexpr int kMaxNickname = 16;

    // Reads every listed key present in `value`; absent keys keep their
    // field, and a value that is not an object changes nothing.
    void parseJson(const rapidjson::Value& value);

    int user_id = 0;
    // "nickname" under 0, "nickname1" to "nickname16" under 1 to 16; absent keys have no entry.
    std::map<int, std::string> nicknames;
    struct tm last_login = RecordJson::defaultTime();
    short login_count = 0;
    short continued_login = 0;
    struct tm last_news = RecordJson::defaultTime();
    struct tm created = RecordJson::defaultTime();
    struct tm updated = RecordJson::defaultTime();
};
