#pragma once

#include "src/data/EventInfo.h"

#include <vector>

#include <rapidjson/document.h>

// The event reply: the events now marked as seen.
class ReceiveDataBodyUpdateEvent {
public:
    // Reads `body`, which must be an object; anything else leaves every field as it was.
    void parseJson(const rapidjson::Value& body);

    std::vector<EventInfo> eventInfoList;
};
