/*
 * Checks how server records are read from JSON and written back: which keys are taken, how wrong
 * types are treated, and where lists are cut. Most tests feed a JSON text through parse<Record>()
 * and look at the fields, or compare the text that RecordJsonWriter makes of them. Reading is
 * lenient throughout: a bad value costs at most its own field, and the rest of the record is still
 * filled. Because absent keys leave fields alone, the result also depends on what the record held
 * before.
 */
#include "src/data/RecordJsonWriter.h"

#include <string>

#include <gtest/gtest.h>

namespace {

// Starts from a new record, so fields without a key show their defaults. The JSON document is gone
// when the function returns, so the record has to own its texts.
template <typename Record> Record parse(const std::string& json) {
    rapidjson::Document doc;
    doc.Parse(json.c_str());
    EXPECT_FALSE(doc.HasParseError()) << json;
    Record record;
    record.parseJson(doc);
    return record;
}

// Gives the numbers from one bound to the other, both included, joined by commas: numbers(1, 3) is
// "1,2,3". It is empty when from is greater than to.
std::string numbers(int from, int to) {
    std::string out;
    for (int i = from; i <= to; ++i)
        out += (out.empty() ? "" : ",") + std::to_string(i);
    return out;
}

TEST(Records, DefaultsAreZeroEmptyAndTheYear2001) {
    // Help is the exception to the zeros: its no field starts at 4.
    EXPECT_EQ(RecordJsonWriter::toJson(Help()), R"({"help_id":0,"parent_help_id":0,"title_id":0,"no":4,)"
                                                R"("caption":"","description":"","type":0})");
    EXPECT_EQ(RecordJsonWriter::toJson(EventInfo()), R"({"event_id":0,"is_new":0})");
    EXPECT_EQ(RecordJsonWriter::toJson(UserCode()),
              R"({"user_id":0,"code":"","created":"2001-01-01 00:00:00",)"
              R"("updated":"2001-01-01 00:00:00"})");
    Chapter chapter;
    EXPECT_TRUE(chapter.name.empty());
    for (const auto& route : chapter.route) {
        for (int id : route)
            EXPECT_EQ(id, 0);
    }
    UserFlagInfo flags;
    for (int f : flags.sflags)
        EXPECT_EQ(f, 0);
    EXPECT_TRUE(UserInfo().nicknames.empty());
}

// Compares whole output texts, so the order of the keys counts as well as their values. Some ids
// arrive as quoted numbers, such as title_id "2", and must come out as plain numbers.
TEST(Records, ParsesEveryListedKey) {
    auto still =
        parse<Still>(R"({"still_id":3,"title_id":"2","bg":17,"bg_name":"st003","description":"雨の日",)"
                     R"("updated":"2024-05-06 07:08:09"})");
    EXPECT_EQ(RecordJsonWriter::toJson(still), R"({"still_id":3,"title_id":2,"bg":17,"bg_name":"st003",)"
                                               R"("description":"雨の日","updated":"2024-05-06 07:08:09"})");
    auto news =
        parse<News>(R"({"news_id":9,"category":2,"date":"2023-12-31 23:59:59","title_name":"t",)"
                    R"("caption":"c","description":"d","enabled":1,"start_time":"2023-01-01 00:00:00",)"
                    R"("end_time":"2030-01-01 00:00:00"})");
    EXPECT_EQ(
        RecordJsonWriter::toJson(news),
        R"({"news_id":9,"category":2,"date":"2023-12-31 23:59:59","title_name":"t","caption":"c",)"
        R"("description":"d","enabled":1,"start_time":"2023-01-01 00:00:00","end_time":"2030-01-01 00:00:00"})");
    auto info = parse<ChapterInfo>(R"({"user_id":1,"chapter_id":"12","route":1,"status":2,"times":3})");
    EXPECT_EQ(info.chapter_id, 12);
    EXPECT_EQ(info.route, 1);
    EXPECT_EQ(info.times, 3);
    auto title = parse<TitleInfo>(R"({"user_id":1,"title_id":2,"status":1,"points":"250"})");
    EXPECT_EQ(title.points, 250);
}

// A quoted number is read up to its first character that does not fit, so "7 apples" gives 7 and
// "abc" gives 0. A fraction loses its decimals, and objects, arrays and null give 0.
TEST(Records, IntegerFieldsAreTolerant) {
    struct Case {
        const char* value;
        int expected;
    } cases[] = {
        {"12", 12}, {"\"12\"", 12}, {"\"abc\"", 0}, {"\"7 apples\"", 7},
        {"{}", 0},  {"[3]", 0},     {"null", 0},    {"2.5", 2},
    };
    for (const auto& c : cases) {
        auto character = parse<Character>(std::string(R"({"character_id":)") + c.value + "}");
        EXPECT_EQ(character.character_id, c.expected) << c.value;
    }
}

// These two counters hold 16 bits, so a larger value wraps around instead of stopping at the
// limit.
TEST(Records, ShortFieldsAreCutToSixteenBits) {
    auto user = parse<UserInfo>(R"({"login_count":70000,"continued_login":"-1"})");
    EXPECT_EQ(user.login_count, 4464); // 70000 - 65536
    EXPECT_EQ(user.continued_login, -1);
}

// One letter goes through all the documents in turn and must come out unchanged each time. A root
// that is not an object is ignored, just like an object without any known key.
TEST(Records, AbsentKeysAndNonObjectsLeaveFieldsAsTheyWere) {
    Letter letter;
    letter.letter_id = 5;
    letter.subject = "kept";
    for (const char* json : {"[]", "3", "\"text\"", "null", R"({"other":1})"}) {
        rapidjson::Document doc;
        doc.Parse(json);
        letter.parseJson(doc);
        EXPECT_EQ(letter.letter_id, 5) << json;
        EXPECT_EQ(letter.subject, "kept") << json;
    }
}

// Unlike integer fields, text fields are not converted: the number 12 leaves the old text in
// place. The id beside it is still read.
TEST(Records, TextFieldsTakeOnlyStrings) {
    Summary summary;
    summary.description = "before";
    rapidjson::Document doc;
    doc.Parse(R"({"summary_id":4,"description":12})");
    summary.parseJson(doc);
    EXPECT_EQ(summary.summary_id, 4);
    EXPECT_EQ(summary.description, "before");
    auto user = parse<User>(R"({"user_id":"8","uid":"abc-123"})");
    EXPECT_EQ(user.uid, "abc-123");
}

// The date is filled from left to right and stops at the first part that does not fit. Parts
// already read stay, and the remaining ones keep their 2001 defaults.
TEST(Records, DateTimesParseFieldByFieldUpToAMismatch) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"2024-05-06 07:08:09", "2024-05-06 07:08:09"},
        {"2024-05-xx 07:08:09", "2024-05-01 00:00:00"}, // year and month read, the rest kept
        {"garbage", "2001-01-01 00:00:00"},
        {"", "2001-01-01 00:00:00"},
        {"2024-13-01 00:00:00", "2024-01-01 00:00:00"}, // month 13 is a mismatch
    };
    for (const auto& c : cases) {
        auto code = parse<UserCode>(std::string(R"({"created":")") + c.text + "\"}");
        EXPECT_EQ(RecordJson::formatTime(code.created), c.expected) << c.text;
        // The updated key is absent in every case, so a faulty created value must not spill over
        // into it.
        EXPECT_EQ(RecordJson::formatTime(code.updated), "2001-01-01 00:00:00");
    }
    // A number that looks like a date is not text and leaves the default.
    auto notText = parse<UserCode>(R"({"created":20240506})");
    EXPECT_EQ(RecordJson::formatTime(notText.created), "2001-01-01 00:00:00");
}

TEST(Records, UserFlagsFillTheFirstHundredSlots) {
    auto few = parse<UserFlagInfo>(R"({"sflags":"1,0,5"})");
    EXPECT_EQ(few.sflags[0], 1);
    EXPECT_EQ(few.sflags[1], 0);
    EXPECT_EQ(few.sflags[2], 5);
    for (size_t i = 3; i < UserFlagInfo::kFlagCount; ++i)
        EXPECT_EQ(few.sflags[i], 0) << i;

    // With 120 numbers for 100 slots, slot 99 gets 100 and the numbers from 101 on are dropped.
    auto many = parse<UserFlagInfo>(std::string(R"({"sflags":")") + numbers(1, 120) + "\"}");
    for (size_t i = 0; i < UserFlagInfo::kFlagCount; ++i)
        EXPECT_EQ(many.sflags[i], static_cast<int>(i) + 1);

    // Each comma moves on by one slot even when the piece is empty or unreadable; such a piece
    // gives 0. That keeps the 7 at index 3, its place in the text.
    auto odd = parse<UserFlagInfo>(R"({"sflags":"3,x,,7"})");
    EXPECT_EQ(odd.sflags[0], 3);
    EXPECT_EQ(odd.sflags[1], 0);
    EXPECT_EQ(odd.sflags[2], 0);
    EXPECT_EQ(odd.sflags[3], 7);

    auto array = parse<UserFlagInfo>(R"({"sflags":[1,2,3]})"); // an array where the text belongs
    EXPECT_EQ(array.sflags[0], 0);
}

// Route 0 is given the 40 tickets 101 to 140 but has 32 slots. The first 31 are kept, up to 131,
// and the last slot stays 0, so code walking the route finds an end within the array.
TEST(Records, ChapterRoutesKeepThirtyOneTicketsAndEndWithZero) {
    auto chapter = parse<Chapter>(std::string(R"({"chapter_id":"12","route0":")") + numbers(101, 140) +
                                  R"(","route1":"7,x,9","type0":2,"next0":13,"next_route0":1,"name0":"序章",)"
                                  R"("tab_no0":3,"type2":9,"name2":"ignored"})");
    EXPECT_EQ(chapter.chapter_id, 12);
    for (size_t i = 0; i < 31; ++i)
        EXPECT_EQ(chapter.route[0][i], 101 + static_cast<int>(i));
    EXPECT_EQ(chapter.route[0][31], 0);
    EXPECT_EQ(chapter.route[1][0], 7);
    // An unreadable ticket becomes 0 in its own slot, so the 9 after it stays at index 2.
    EXPECT_EQ(chapter.route[1][1], 0);
    EXPECT_EQ(chapter.route[1][2], 9);
    EXPECT_EQ(chapter.route[1][3], 0);
    EXPECT_EQ(chapter.type[0], 2);
    EXPECT_EQ(chapter.next[0], 13);
    EXPECT_EQ(chapter.next_route[0], 1);
    EXPECT_EQ(chapter.tab_no[0], 3);
    // Only one name is expected, because the key with suffix 2 is not taken; the accepted suffixes
    // are 0 and 1.
    ASSERT_EQ(chapter.name.size(), 1u);
    EXPECT_EQ(chapter.name.at(0), "序章");
}

// The plain key goes under 0 and a suffix gives the number, up to 16. nickname17 is out of range
// and nickname2 is not a string, so neither makes an entry.
TEST(Records, NicknamesGoUnderTheirNumbers) {
    auto user = parse<UserInfo>(R"({"user_id":3,"nickname":"ハル","nickname3":"three","nickname17":"no",)"
                                R"("nickname16":"sixteen","nickname2":5})");
    ASSERT_EQ(user.nicknames.size(), 3u);
    EXPECT_EQ(user.nicknames.at(0), "ハル");
    EXPECT_EQ(user.nicknames.at(3), "three");
    EXPECT_EQ(user.nicknames.at(16), "sixteen");
    // The map is written in order of its numbers, with 16 after 3. Only this part of the output is
    // searched for, because the record has other fields too.
    EXPECT_NE(RecordJsonWriter::toJson(user).find(R"("nicknames":{"0":"ハル","3":"three","16":"sixteen"})"),
              std::string::npos);
}

// A listed event without the mark counts as seen, whereas GlobalData treats an event that is not
// in its list at all as new.
TEST(Records, EventInfoIsNotNewWhenTheMarkIsAbsent) {
    EXPECT_EQ(parse<EventInfo>(R"({"event_id":4})").is_new, 0);
    EXPECT_EQ(parse<EventInfo>(R"({"event_id":4,"is_new":"1"})").is_new, 1);
}

// Covers construction and assignment, each made before the original is changed. Both the fixed
// route array and the name map must be copied, or the edits would show through.
TEST(Records, CopiesAreIndependent) {
    auto original = parse<Chapter>(R"({"chapter_id":1,"route0":"5,6","name1":"b"})");
    Chapter copy = original;
    Chapter assigned;
    assigned = original;
    original.route[0][0] = 99;
    original.name[1] = "changed";
    for (const Chapter* c : {&copy, &assigned}) {
        EXPECT_EQ(c->chapter_id, 1);
        EXPECT_EQ(c->route[0][0], 5);
        EXPECT_EQ(c->route[0][1], 6);
        EXPECT_EQ(c->name.at(1), "b");
    }
}

} // namespace
