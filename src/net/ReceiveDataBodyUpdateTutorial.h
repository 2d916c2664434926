#pragma once

#include "src/data/TutorialInfo.h"

#include <rapidjson/document.h>

// The tutorial reply: the stored tutorial state.
class ReceiveDataBodyUpdateTutorial {
public:
    // Reads `body`, which must be an object; anything else leaves every field as it was.
    void parseJson(const rapidjson::Value& body);

    TutorialInfo tutorialInfo;
};
