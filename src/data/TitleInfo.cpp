/*
 * Copies one user's status and points for a title out of a JSON object, keeping 16 bits of each
 * number.
 */
#include "src/data/TitleInfo.h"

void TitleInfo::parseJson(const rapidjson::Value& value) {
    if (!value.IsObject()) return;
    RecordJson::readInt(value, "user_id", user_id);
    RecordJson::readShort(value, "title_id", title_id);
    RecordJson::readShort(value, "status", status);
    RecordJson::readShort(value, "points", points);
    RecordJson::readTime(value, "created", created);
    RecordJson::readTime(value, "updated", updated);
}
