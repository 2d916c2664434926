/*
 * Copies the status of one tutorial, with its user and times, from a JSON object; other values
 * change nothing.
 */
#include "src/data/TutorialInfo.h"

void TutorialInfo::parseJson(const rapidjson::Value& value) {
    if (!value.IsObject()) return;
    RecordJson::readInt(value, "user_id", user_id);
    RecordJson::readInt(value, "tutorial_id", tutorial_id);
    RecordJson::readInt(value, "status", status);
    RecordJson::readTime(value, "created", created);
    RecordJson::readTime(value, "updated", updated);
}
