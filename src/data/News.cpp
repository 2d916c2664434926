/*
 * Fills a news item from a JSON object, reading each key on its own, so one missing or non-string
 * time leaves the rest of the item unaffected.
 */
#include "src/data/News.h"

void News::parseJson(const rapidjson::Value& value) {
    if (!value.IsObject()) return;
    RecordJson::readInt(value, "news_id", news_id);
    RecordJson::readShort(value, "category", category);
    RecordJson::readTime(value, "date", date);
    RecordJson::readString(value, "title_name", title_name);
    RecordJson::readString(value, "caption", caption);
    RecordJson::readString(value, "description", description);
    RecordJson::readShort(value, "enabled", enabled);
    RecordJson::readTime(value, "start_time", start_time);
    RecordJson::readTime(value, "end_time", end_time);
}
