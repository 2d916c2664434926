/*
 * Fills a help item from a JSON object through the RecordJson readers, so parsing a second object
 * into it lays that one over the first.
 */
#include "src/data/Help.h"

void Help::parseJson(const rapidjson::Value& value) {
    if (!value.IsObject()) return;
    RecordJson::readInt(value, "help_id", help_id);
    RecordJson::readInt(value, "parent_help_id", parent_help_id);
    RecordJson::readInt(value, "title_id", title_id);
    RecordJson::readShort(value, "no", no);
    RecordJson::readString(value, "caption", caption);
    RecordJson::readString(value, "description", description);
    RecordJson::readShort(value, "type", type);
}
