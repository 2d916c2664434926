#pragma once

#include "src/data/Chapter.h"
#include "src/data/ChapterInfo.h"
#include "src/data/Character.h"
#include "src/data/EventInfo.h"
#include "src/data/LetterInfo.h"
#include "src/data/StillInfo.h"
#include "src/data/UserFlagInfo.h"
#include "src/data/UserInfo.h"

#include <map>
#include <vector>

#include <rapidjson/document.h>

// The load-data reply: one title's master data and the user's progress in it.
class ReceiveDataBodyAllData {
public:
    // Reads `body`, which must be an object; anything else leaves every field as it was.
    void parseJson(const rapidjson::Value& body);
    // Empties the lists before a request, so that two replies never mix.
    void clearLists();

    std::map<int, Chapter> chapterMap;
    std::map<int, Character> characterMap;
    UserInfo userInfo;
    std::vector<ChapterInfo> chapterInfoList;
    std::vector<StillInfo> stillInfoList;
    std::vector<LetterInfo> letterInfoList;
    std::vector<EventInfo> eventInfoList;
    UserFlagInfo userFlagInfo;
};
