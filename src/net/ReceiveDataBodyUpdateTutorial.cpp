/*
 * Hands the nested tutorial object to its record, which otherwise stays unchanged.
 */
#include "src/net/ReceiveDataBodyUpdateTutorial.h"

#include "src/net/ReplyReader.h"

void ReceiveDataBodyUpdateTutorial::parseJson(const rapidjson::Value& body) {
    if (!body.IsObject()) return;
    ReplyReader::readRecord(body, "tutorial_info", tutorialInfo);
}
