#pragma once

#include "src/data/Chapter.h"
#include "src/data/ChapterInfo.h"
#include "src/data/Character.h"
#include "src/data/EventInfo.h"
#include "src/data/Help.h"
#include "src/data/Letter.h"
#include "src/data/LetterInfo.h"
#include "src/data/News.h"
#include "src/data/Still.h"
#include "src/data/StillInfo.h"
#include "src/data/Summary.h"
#include "src/data/Title.h"
#include "src/data/TitleInfo.h"
#include "src/data/TutorialInfo.h"
#include "src/data/User.h"
#include "src/data/UserCode.h"
#include "src/data/UserFlagInfo.h"
#include "src/data/UserInfo.h"

#include <string>

#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

// Writes a record as one JSON object: every field under its JSON key,
// integers as numbers, date-times as "%Y-%m-%d %H:%M:%S", nicknames as an
// object keyed by the index text, flag and ticket lists as arrays, the
// per-route Chapter fields under "type0", "route0" ... "tab_no1" (a missing
// route name as ""). Tools and tests show with it what a reply became.
class RecordJsonWriter {
public:
    using Writer = rapidjson::Writer<rapidjson::StringBuffer>;

    static void write(Writer& w, const UserInfo& r);
    static void write(Writer& w, const UserFlagInfo& r);
    static void write(Writer& w, const ChapterInfo& r);
    static void write(Writer& w, const StillInfo& r);
    static void write(Writer& w, const LetterInfo& r);
    static void write(Writer& w, const TutorialInfo& r);
    static void write(Writer& w, const TitleInfo& r);
    static void write(Writer& w, const EventInfo& r);
    static void write(Writer& w, const User& r);
    static void write(Writer& w, const UserCode& r);
    static void write(Writer& w, const Title& r);
    static void write(Writer& w, const Chapter& r);
    static void write(Writer& w, const Character& r);
    static void write(Writer& w, const Still& r);
    static void write(Writer& w, const Letter& r);
    static void write(Writer& w, const Summary& r);
    static void write(Writer& w, const News& r);
    static void write(Writer& w, const Help& r);

    template <typename Record> static std::string toJson(const Record& record) {
        rapidjson::StringBuffer buffer;
        Writer w(buffer);
        write(w, record);
        return std::string(buffer.GetString(), buffer.GetSize());
    }
};
