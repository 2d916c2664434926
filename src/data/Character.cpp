/*
 * Fills a character from a JSON object, leaving it untouched when the value is of another kind.
 */
#include "src/data/Character.h"

void Character::parseJson(const rapidjson::Value& value) {
    if (!value.IsObject()) return;
    RecordJson::readInt(value, "character_id", character_id);
    RecordJson::readInt(value, "title_id", title_id);
    RecordJson::readString(value, "name", name);
    RecordJson::readInt(value, "start_chapter_id", start_chapter_id);
}
