/*
 * Fills the user code from the body itself, without a nested key.
 */
#include "src/net/ReceiveDataBodyGetCode.h"

#include "src/net/ReplyReader.h"

void ReceiveDataBodyGetCode::parseJson(const rapidjson::Value& body) {
    if (!body.IsObject()) return;
    userCode.parseJson(body);
}
