/*
 * Fills a letter from a JSON object through the RecordJson readers; a missing or non-string
 * `updated` leaves a new letter at the 2001 default.
 */
#include "src/data/Letter.h"

void Letter::parseJson(const rapidjson::Value& value) {
    if (!value.IsObject()) return;
    RecordJson::readInt(value, "letter_id", letter_id);
    RecordJson::readInt(value, "title_id", title_id);
    RecordJson::readString(value, "subject", subject);
    RecordJson::readInt(value, "bg", bg);
    RecordJson::readString(value, "description", description);
    RecordJson::readString(value, "signature", signature);
    RecordJson::readTime(value, "updated", updated);
}
