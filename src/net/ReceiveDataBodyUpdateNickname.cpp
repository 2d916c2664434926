/*
 * Reads the user from the body itself, without a nested key.
 */
#include "src/net/ReceiveDataBodyUpdateNickname.h"

#include "src/net/ReplyReader.h"

void ReceiveDataBodyUpdateNickname::parseJson(const rapidjson::Value& body) {
    if (!body.IsObject()) return;
    userInfo.parseJson(body);
}
