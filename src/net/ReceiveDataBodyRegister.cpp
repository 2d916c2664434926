/*
 * Reads the user from the body's top level, where the agreement version also sits.
 */
#include "src/net/ReceiveDataBodyRegister.h"

#include "src/net/ReplyReader.h"

void ReceiveDataBodyRegister::parseJson(const rapidjson::Value& body) {
    if (!body.IsObject()) return;
    user.parseJson(body);
    ReplyReader::readInt(body, "agreement_version", agreementVersion);
}
