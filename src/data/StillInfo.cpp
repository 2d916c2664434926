/*
 * Copies one user's state of one still out of a JSON object, cutting `status` to 16 bits.
 */
#include "src/data/StillInfo.h"

void StillInfo::parseJson(const rapidjson::Value& value) {
    if (!value.IsObject()) return;
    RecordJson::readInt(value, "user_id", user_id);
    RecordJson::readInt(value, "still_id", still_id);
    RecordJson::readShort(value, "status", status);
    RecordJson::readTime(value, "created", created);
    RecordJson::readTime(value, "updated", updated);
}
