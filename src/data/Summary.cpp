/*
 * Fills a summary's id and description from a JSON object.
 */
#include "src/data/Summary.h"

void Summary::parseJson(const rapidjson::Value& value) {
    if (!value.IsObject()) return;
    RecordJson::readInt(value, "summary_id", summary_id);
    RecordJson::readString(value, "description", description);
}
