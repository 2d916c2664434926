/*
 * Copies one user's state of one letter out of a JSON object, keeping the fields whose keys are
 * absent.
 */
#include "src/data/LetterInfo.h"

void LetterInfo::parseJson(const rapidjson::Value& value) {
    if (!value.IsObject()) return;
    RecordJson::readInt(value, "user_id", user_id);
    RecordJson::readInt(value, "letter_id", letter_id);
    RecordJson::readShort(value, "status", status);
    RecordJson::readTime(value, "created", created);
    RecordJson::readTime(value, "updated", updated);
}
