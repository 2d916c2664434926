/*
 * Takes the agreement version, sent as a number or a numeric string.
 */
#include "src/net/ReceiveDataBodyUpdateAgreement.h"

#include "src/net/ReplyReader.h"

void ReceiveDataBodyUpdateAgreement::parseJson(const rapidjson::Value& body) {
    if (!body.IsObject()) return;
    ReplyReader::readInt(body, "agreement_version", agreementVersion);
}
