#pragma once

#include "src/data/Chapter.h"
#include "src/data/ChapterInfo.h"
#include "src/data/Help.h"
#include "src/data/Title.h"
#include "src/data/TitleInfo.h"

#include <map>
#include <string>
#include <vector>

#include <rapidjson/document.h>

// The title list reply: the session id, the titles, the user's title data, help, and the chapter played last.
class ReceiveDataBodyGetTitleInfoList {
public:
    // Reads `body`, which must be an object; anything else leaves every field as it was.
    void parseJson(const rapidjson::Value& body);
    // Empties every field before a request, so that two replies never mix.
    void clearLists();

    std::string sessionId;
    std::map<int, Title> titleMap;
    std::vector<TitleInfo> titleInfoList;
    std::map<int, Help> helpMap;
    Chapter lastChapter;
    ChapterInfo lastChapterInfo;
};
