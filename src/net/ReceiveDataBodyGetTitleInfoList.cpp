#include "src/net/ReceiveDataBodyGetTitleInfoList.h"

#include "src/net/ReplyReader.h"

void ReceiveDataBodyGetTitleInfoList::parseJson(const rapidjson::Value& body) {
    if (!body.IsObject()) return;
    ReplyReader::readString(body, "session_id", sessionId);
    ReplyReader::readMap(body, "title_list", titleMap, [](const Title& t) { return t.title_id; });
    ReplyReader::readList(body, "title_info_list", titleInfoList);
    ReplyReader::readMap(body, "help_list", helpMap, [](const Help& h) { return h.help_id; });
    ReplyReader::readRecord(body, "last_chapter", lastChapter);
    ReplyReader::readRecord(body, "last_chapter_info", lastChapterInfo);
}

void ReceiveDataBodyGetTitleInfoList::clearLists() {
    // A reply without a played chapter leaves those keys out: what an earlier
    // reply (another account, before a take-over) said must not show through.
    *this = ReceiveDataBodyGetTitleInfoList();
}
