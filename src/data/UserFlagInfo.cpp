/*
 * Fills the flag slots, their user and two times from a JSON object; other values are ignored.
 */
#include "src/data/UserFlagInfo.h"

void UserFlagInfo::parseJson(const rapidjson::Value& value) {
    if (!value.IsObject()) return;
    RecordJson::readInt(value, "user_id", user_id);
    RecordJson::readIntList(value, "sflags", sflags, false);
    RecordJson::readTime(value, "created", created);
    RecordJson::readTime(value, "updated", updated);
}
