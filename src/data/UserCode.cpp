/*
 * Fills a user's code and its two times from a JSON object; other values are ignored.
 */
#include "src/data/UserCode.h"

void UserCode::parseJson(const rapidjson::Value& value) {
    if (!value.IsObject()) return;
    RecordJson::readInt(value, "user_id", user_id);
    RecordJson::readString(value, "code", code);
    RecordJson::readTime(value, "created", created);
    RecordJson::readTime(value, "updated", updated);
}
