/*
 * Fills a chapter from a JSON object, first the fields of the chapter as a whole, then those of
 * each route under numbered keys.
 */
#include "src/data/Chapter.h"

#include <cstdio>

void Chapter::parseJson(const rapidjson::Value& value) {
    if (!value.IsObject()) return;
    RecordJson::readInt(value, "chapter_id", chapter_id);
    RecordJson::readInt(value, "title_id", title_id);
    RecordJson::readInt(value, "character_id", character_id);
    RecordJson::readInt(value, "event_id", event_id);
    RecordJson::readShort(value, "no_entrance", no_entrance);
    for (int r = 0; r < kRouteCount; ++r) {
        // One buffer serves all keys, so each must be built right before its read. Route 1 reads
        // "type1", "route1" and so on; the longest, "next_route1", needs 12 bytes.
        char key[32];
        std::snprintf(key, sizeof(key), "type%d", r);
        RecordJson::readShort(value, key, type[r]);
        std::snprintf(key, sizeof(key), "route%d", r);
        RecordJson::readIntList(value, key, route[r], true);
        std::snprintf(key, sizeof(key), "next%d", r);
        RecordJson::readInt(value, key, next[r]);
        std::snprintf(key, sizeof(key), "next_route%d", r);
        RecordJson::readInt(value, key, next_route[r]);
        std::snprintf(key, sizeof(key), "name%d", r);
        RecordJson::readStringInto(value, key, r, name);
        std::snprintf(key, sizeof(key), "tab_no%d", r);
        RecordJson::readShort(value, key, tab_no[r]);
    }
}
