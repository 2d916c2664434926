/*
 * Copies the session id, user and login value; a missing key leaves the earlier value in place.
 */
#include "src/net/ReceiveDataBodyLogin.h"

#include "src/net/ReplyReader.h"

void ReceiveDataBodyLogin::parseJson(const rapidjson::Value& body) {
    if (!body.IsObject()) return;
    ReplyReader::readString(body, "session_id", sessionId);
    ReplyReader::readRecord(body, "user_info", userInfo);
    ReplyReader::readInt(body, "login", login);
}
