/*
 * Fills the user's number and text identifier from a JSON object.
 */
#include "src/data/User.h"

void User::parseJson(const rapidjson::Value& value) {
    if (!value.IsObject()) return;
    RecordJson::readInt(value, "user_id", user_id);
    RecordJson::readString(value, "uid", uid);
}
