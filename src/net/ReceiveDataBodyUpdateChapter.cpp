/*
 * Decodes the chapter progress reply, adding its list items to those already held.
 */
#include "src/net/ReceiveDataBodyUpdateChapter.h"

#include "src/net/ReplyReader.h"

void ReceiveDataBodyUpdateChapter::parseJson(const rapidjson::Value& body) {
    if (!body.IsObject()) return;
    ReplyReader::readRecord(body, "user_info", userInfo);
    ReplyReader::readList(body, "chapter_info_list", chapterInfoList);
    ReplyReader::readList(body, "still_info_list", stillInfoList);
    ReplyReader::readList(body, "letter_info_list", letterInfoList);
    ReplyReader::readRecord(body, "user_flag_info", userFlagInfo);
}

// Needed before each reply because readList appends; the user and flag records stay until a reply
// brings new ones.
void ReceiveDataBodyUpdateChapter::clearLists() {
    chapterInfoList.clear();
    stillInfoList.clear();
    letterInfoList.clear();
}
