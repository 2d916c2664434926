/*
 * Fills a still's master data from a JSON object; a second parse overwrites at most the fields
 * whose keys are present.
 */
#include "src/data/Still.h"

void Still::parseJson(const rapidjson::Value& value) {
    if (!value.IsObject()) return;
    RecordJson::readInt(value, "still_id", still_id);
    RecordJson::readInt(value, "title_id", title_id);
    RecordJson::readInt(value, "bg", bg);
    RecordJson::readString(value, "bg_name", bg_name);
    RecordJson::readString(value, "description", description);
    RecordJson::readTime(value, "updated", updated);
}
