/*
 * Copies a progress record from a JSON object into the fields of the same names, using the time
 * reader for the two dates.
 */
#include "src/data/ChapterInfo.h"

void ChapterInfo::parseJson(const rapidjson::Value& value) {
    if (!value.IsObject()) return;
    RecordJson::readInt(value, "user_id", user_id);
    RecordJson::readInt(value, "chapter_id", chapter_id);
    RecordJson::readInt(value, "route", route);
    RecordJson::readInt(value, "status", status);
    RecordJson::readInt(value, "times", times);
    RecordJson::readTime(value, "created", created);
    RecordJson::readTime(value, "updated", updated);
}
