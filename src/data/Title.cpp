/*
 * Fills a title from a JSON object; a non-string start or end time leaves that field unchanged.
 */
#include "src/data/Title.h"

void Title::parseJson(const rapidjson::Value& value) {
    if (!value.IsObject()) return;
    RecordJson::readInt(value, "title_id", title_id);
    RecordJson::readString(value, "name", name);
    RecordJson::readShort(value, "type", type);
    RecordJson::readTime(value, "start_time", start_time);
    RecordJson::readTime(value, "end_time", end_time);
}
