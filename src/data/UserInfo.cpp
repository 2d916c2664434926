/*
 * Fills the nicknames, login counters and times from one JSON object, and leaves the record alone
 * for other values.
 */
#include "src/data/UserInfo.h"

#include <cstdio>

void UserInfo::parseJson(const rapidjson::Value& value) {
    if (!value.IsObject()) return;
    RecordJson::readInt(value, "user_id", user_id);
    RecordJson::readStringInto(value, "nickname", 0, nicknames);
    // The number in the key is also the map key: "nickname3" goes under 3, while 0 belongs to the
    // plain "nickname".
    for (int n = 1; n <= kMaxNickname; ++n) {
        char key[32];
        std::snprintf(key, sizeof(key), "nickname%d", n);
        RecordJson::readStringInto(value, key, n, nicknames);
    }
    RecordJson::readTime(value, "last_login", last_login);
    RecordJson::readShort(value, "login_count", login_count);
    RecordJson::readShort(value, "continued_login", continued_login);
    RecordJson::readTime(value, "last_news", last_news);
    RecordJson::readTime(value, "created", created);
    RecordJson::readTime(value, "updated", updated);
}
