/*
 * Decodes the user and the news items.
 */
#include "src/net/ReceiveDataBodyGetNewsList.h"

#include "src/net/ReplyReader.h"

void ReceiveDataBodyGetNewsList::parseJson(const rapidjson::Value& body) {
    if (!body.IsObject()) return;
    ReplyReader::readRecord(body, "user_info", userInfo);
    ReplyReader::readMap(body, "news_list", newsMap, [](const News& n) { return n.news_id; });
}

// Assigning a fresh object also resets userInfo, which clearing the map would not.
void ReceiveDataBodyGetNewsList::clearLists() {
    *this = ReceiveDataBodyGetNewsList();
}
