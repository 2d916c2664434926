/*
 * Appends the reply's events to the list; nothing here empties it first.
 */
#include "src/net/ReceiveDataBodyUpdateEvent.h"

#include "src/net/ReplyReader.h"

void ReceiveDataBodyUpdateEvent::parseJson(const rapidjson::Value& body) {
    if (!body.IsObject()) return;
    ReplyReader::readList(body, "event_info_list", eventInfoList);
}
