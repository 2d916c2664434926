/*
 * Decodes a body that is itself the array; help id 1 gets key 0.
 */
#include "src/net/ReceiveDataBodyGetHelpList.h"

#include "src/net/ReplyReader.h"

void ReceiveDataBodyGetHelpList::parseJson(const rapidjson::Value& body) {
    if (!body.IsArray()) return;
    ReplyReader::readMap(body, helpMap, [](const Help& h) { return h.help_id; });
}
