#pragma once

#include <rapidjson/document.h>

// The agreement reply: the agreement version stored for the user.
class ReceiveDataBodyUpdateAgreement {
public:
    // Reads `body`, which must be an object; anything else leaves every field as it was.
    void parseJson(const rapidjson::Value& body);

    int agreementVersion = 0;
};
