/*
 * Decodes the load-data body through ReplyReader, each key on its own, so one that is missing or
 * of the wrong type does not stop the rest.
 */
#include "src/net/ReceiveDataBodyAllData.h"

#include "src/net/ReplyReader.h"

void ReceiveDataBodyAllData::parseJson(const rapidjson::Value& body) {
    if (!body.IsObject()) return;
    // Chapter id 1 is stored under key 0.
    ReplyReader::readMap(body, "chapter_list", chapterMap, [](const Chapter& c) { return c.chapter_id; });
    ReplyReader::readMap(body, "character_list", characterMap,
                         [](const Character& c) { return c.character_id; });
    ReplyReader::readRecord(body, "user_info", userInfo);
    ReplyReader::readList(body, "chapter_info_list", chapterInfoList);
    ReplyReader::readList(body, "still_info_list", stillInfoList);
    ReplyReader::readList(body, "letter_info_list", letterInfoList);
    ReplyReader::readList(body, "event_info_list", eventInfoList);
    ReplyReader::readRecord(body, "user_flag_info", userFlagInfo);
}

void ReceiveDataBodyAllData::clearLists() {
    // readList appends, so these would grow with each reply; maps and records are kept and
    // overwritten.
    chapterInfoList.clear();
    stillInfoList.clear();
    letterInfoList.clear();
    eventInfoList.clear();
}
