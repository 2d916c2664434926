#pragma once

#include "src/data/ChapterInfo.h"
#include "src/data/LetterInfo.h"
#include "src/data/StillInfo.h"
#include "src/data/UserFlagInfo.h"
#include "src/data/UserInfo.h"

#include <vector>

#include <rapidjson/document.h>

// The chapter progress reply: the records the report changed or created.
class ReceiveDataBodyUpdateChapter {
public:
    // Reads `body`, which must be an object; anything else leaves every field as it was.
    void parseJson(const rapidjson::Value& body);
    // Empties the lists before a request, so that two replies never mix.
    void clearLists();

    UserInfo userInfo;
    std::vector<ChapterInfo> chapterInfoList;
    std::vector<StillInfo> stillInfoList;
    std::vector<LetterInfo> letterInfoList;
    UserFlagInfo userFlagInfo;
};
