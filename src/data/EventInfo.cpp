/*
 * Reads an event's id and its new mark from a JSON object.
 */
#include "src/data/EventInfo.h"

void EventInfo::parseJson(const rapidjson::Value& value) {
    if (!value.IsObject()) return;
    RecordJson::readInt(value, "event_id", event_id);
    RecordJson::readShort(value, "is_new", is_new);
}
