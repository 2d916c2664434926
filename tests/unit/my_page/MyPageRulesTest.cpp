/*
 * Checks the my_page rule functions without a scene, a host or a server. The MyPageRules tests
 * pass plain values in; the MyPageRecords tests first fill the GlobalData singleton with chapters
 * and play records, and that fixture resets it before and after each test. Most tests are tables
 * of cases, so a new rule usually means a new row.
 */
#include "src/scenes/MyPageRules.h"
#include "src/data/GlobalData.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(MyPageRules, NicknamesOfOneToFiveCharactersWithoutBlanksEmojiOrNonShiftJisAreAccepted) {
    struct Case {
        const char* text;
        bool accepted;
    };
    // Length is counted in characters, not bytes: "みさき" is 3 characters but 9 bytes in UTF-8 and
    // passes, while the 6 bytes of "abcdef" are 6 characters and fail.
    const Case cases[] = {
        {"", false},
        {"a", true},
        {"みさき", true},
        {"あいうえお", true},    // five
        {"あいうえおか", false}, // six
        {"abcdef", false},
        {"   ", false},
        {"\xe3\x80\x80\xe3\x80\x80", false}, // ideographic spaces only
        {"み さき", true},                   // a blank inside is fine
        {"みさ\xf0\x9f\x98\x80", false},     // an emoji
        {"\xe2\x9d\xa4", false},             // a heart symbol counts as an emoji
        {"\xea\xb0\x80", false},             // Hangul: not in Shift_JIS
        {"\xc3\xa9t\xc3\xa9", false},        // é: not in Shift_JIS
        {"ＡＢＣ", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(my_page::isNicknameAcceptable(c.text), c.accepted) << "\"" << c.text << "\"";
    }
}

// The layouts give n characters n + 2 pages: a copy of the last before the
// first and a copy of the first after the last.
TEST(MyPageRules, TheCarouselOfTwoThreeAndFiveCharactersWrapsAroundItsCopies) {
    // For 3 characters there are 5 pages, numbered 0 to 4: the copy of 3, then 1, 2, 3, then the
    // copy of 1.
    for (int characters : {2, 3, 5}) {
        SCOPED_TRACE(std::to_string(characters) + " characters");
        const my_page::Carousel carousel{characters + 2};
        ASSERT_TRUE(carousel.wraps());
        EXPECT_EQ(carousel.firstReal(), 1);
        EXPECT_EQ(carousel.lastReal(), characters);
        EXPECT_EQ(carousel.indicatorCount(), characters);
        // Before the first real page: the last; past the last: the first.
        EXPECT_EQ(carousel.settled(0), characters);
        // With 3 characters page 4 settles on page 1, just as page 0 settles on page 3.
        EXPECT_EQ(carousel.settled(characters + 1), 1);
        for (int page = 1; page <= characters; ++page) {
            EXPECT_EQ(carousel.settled(page), page);
            EXPECT_EQ(carousel.indicatorOf(page), page);
        }
        // Builds the character id shown on each page; for 3 characters that is 3, 1, 2, 3, 1.
        std::vector<int> tags{characters};
        for (int id = 1; id <= characters; ++id)
            tags.push_back(id);
        tags.push_back(1);
        // The copy at page 0 shows the last character, but the real page is chosen.
        EXPECT_EQ(carousel.startPage(tags, characters), characters);
        // Id 1 is found on page 1 and on the last page; the first of them is the real one.
        EXPECT_EQ(carousel.startPage(tags, 1), 1);
        EXPECT_EQ(carousel.startPage(tags, 0), 1) << "no such character: the first page";
        EXPECT_EQ(carousel.startPage(tags, 99), 1);
    }
}

// Below three pages the carousel takes the pages as they are: settled() changes nothing and the
// first page is 0, not 1.
TEST(MyPageRules, ACarouselOfFewerThanThreePagesHasNoCopiesAndDoesNotWrap) {
    const my_page::Carousel two{2};
    EXPECT_FALSE(two.wraps());
    EXPECT_EQ(two.settled(0), 0);
    EXPECT_EQ(two.settled(1), 1);
    EXPECT_EQ(two.indicatorCount(), 2);
    // Indicators are numbered from 1 in both kinds of carousel, so page 0 lights indicator 1 here.
    EXPECT_EQ(two.indicatorOf(0), 1);
    EXPECT_EQ(two.startPage({5, 6}, 6), 1);
    // An unknown character falls back to the first page, which is page 0 without copies.
    EXPECT_EQ(two.startPage({5, 6}, 7), 0);
    const my_page::Carousel one{1};
    EXPECT_EQ(one.settled(0), 0);
    EXPECT_EQ(one.startPage({5}, 5), 0);
    const my_page::Carousel none{0};
    EXPECT_EQ(none.indicatorCount(), 0);
    // With no pages at all the answer is still 0, so a caller has to check the page count before
    // using it as an index.
    EXPECT_EQ(none.startPage({}, 1), 0);
}

class MyPageRecords : public testing::Test {
protected:
    // GlobalData is a singleton shared by the whole test program; without the reset, chapters of
    // one test would leak into the next.
    void SetUp() override { *GlobalData::getGlobalData() = GlobalData(); }
    void TearDown() override { *GlobalData::getGlobalData() = GlobalData(); }

    static void chapter(int id, int character, int title = 1, const char* name0 = "",
                        const char* name1 = "") {
        Chapter record;
        record.chapter_id = id;
        record.title_id = title;
        record.character_id = character;
        // An empty name is skipped, so the field keeps its default and the chapter has no name for
        // that route.
        if (*name0) record.name[0] = name0;
        if (*name1) record.name[1] = name1;
        // The map is keyed by id - 1, so chapter 2 is stored under 1.
        GlobalData::getGlobalData()->chapterMap[id - 1] = record;
    }
    static ChapterInfo info(int chapter, int route, int status, int times, const char* updated) {
        ChapterInfo record;
        record.chapter_id = chapter;
        record.route = route;
        record.status = status;
        record.times = times;
        // `updated` must have exactly this form, because strptime stops at the first character
        // that does not fit.
        strptime(updated, "%Y-%m-%d %H:%M:%S", &record.updated);
        return record;
    }
};

// Played means `times` above 0. Unplayed records of the character are passed over in the choice
// but still count towards chapterCount. The label is the chapter's name for the recorded route.
TEST_F(MyPageRecords, ContinueTakesTheLatestPlayedChapterOfTheCharacterAndTheHigherStatusOnATie) {
    chapter(2, 1, 1, "第1話");
    chapter(3, 1, 1, "第2話");
    chapter(4, 2, 1, "ルカ 第1話");
    chapter(6, 1, 1, "第3話", "第3話 別の道");
    const auto& chapters = GlobalData::getGlobalData()->chapterMap;
    struct Case {
        const char* what;
        std::vector<ChapterInfo> infos;
        int chapterId, route, count;
        const char* label;
    };
    // In the "latest update" row chapter 6 is newest but has 0 times, so chapter 3 is chosen and
    // the count is still 3. In the tie row status 3 beats 2 and 1, although chapter 2 was played
    // more often, and route 1 picks the second name.
    const Case cases[] = {
        {"nothing recorded", {}, 0, 0, 0, ""},
        {"open but never played", {info(2, 0, 0, 0, "2026-01-02 00:00:00")}, 0, 0, 1, ""},
        {"the latest update wins",
         {info(2, 0, 0, 1, "2026-01-02 00:00:00"), info(3, 0, 0, 1, "2026-01-03 00:00:00"),
          info(6, 0, 0, 0, "2026-01-05 00:00:00")},
         3,
         0,
         3,
         "第2話"},
        {"an equal time: the higher status",
         {info(2, 0, 1, 2, "2026-01-03 00:00:00"), info(6, 1, 3, 1, "2026-01-03 00:00:00"),
          info(3, 0, 2, 1, "2026-01-03 00:00:00")},
         6,
         1,
         3,
         "第3話 別の道"},
        {"a full tie: the first in the list",
         {info(3, 0, 1, 1, "2026-01-03 00:00:00"), info(2, 0, 1, 1, "2026-01-03 00:00:00")},
         3,
         0,
         2,
         "第2話"},
        {"other characters' and unknown chapters do not count",
         {info(4, 0, 0, 5, "2026-02-01 00:00:00"), info(99, 0, 0, 5, "2026-02-01 00:00:00"),
          info(2, 0, 0, 1, "2026-01-01 00:00:00")},
         2,
         0,
         1,
         "第1話"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One row refers to chapter 99, which has no entry; looking it up must not create one.
        const size_t before = chapters.size();
        const auto choice = my_page::continueChoice(c.infos, chapters, 1);
        EXPECT_EQ(choice.chapterId, c.chapterId);
        EXPECT_EQ(choice.route, c.route);
        EXPECT_EQ(choice.chapterCount, c.count);
        EXPECT_EQ(choice.label, c.label);
        EXPECT_EQ(chapters.size(), before) << "nothing is inserted into the master data";
    }
}

TEST_F(MyPageRecords, ThePrologueIsUnfinishedUntilItsLastChapterWasReadThrough) {
    // Title 1: chapters 1 and 2 have no character (the prologue), 3 has one.
    chapter(1, 0);
    // Chapter 2 is the last without a character, so its record on route 0 decides.
    chapter(2, 0);
    chapter(3, 1);
    struct Case {
        const char* what;
        std::vector<ChapterInfo> infos;
        bool unfinished;
    };
    // A status other than 0 means a reading is under way. One start with status 1 is not a full
    // reading, but two starts with status 1 include one that was finished.
    const Case cases[] = {
        {"never played", {info(2, 0, 0, 0, "2026-01-01 00:00:00")}, true},
        {"first reading under way", {info(2, 0, 1, 1, "2026-01-01 00:00:00")}, true},
        {"read once", {info(2, 0, 0, 1, "2026-01-01 00:00:00")}, false},
        {"read twice, the second under way", {info(2, 0, 1, 2, "2026-01-01 00:00:00")}, false},
        {"only the first prologue chapter read", {info(1, 0, 0, 1, "2026-01-01 00:00:00")}, true},
        {"no record at all", {}, true},
        {"a record of the other route only", {info(2, 1, 0, 1, "2026-01-01 00:00:00")}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        GlobalData::getGlobalData()->chapterInfoList = c.infos;
        EXPECT_EQ(my_page::isPrologueUnfinished(*GlobalData::getGlobalData(), 1), c.unfinished);
        // Looking for a missing record must not add one to the list.
        EXPECT_EQ(GlobalData::getGlobalData()->chapterInfoList.size(), c.infos.size());
    }
    // A title whose first chapter already has a character has no prologue.
    chapter(10, 3, 2);
    // Leaves title 2 without records, so the false below can come only from its chapters.
    GlobalData::getGlobalData()->chapterInfoList.clear();
    EXPECT_FALSE(my_page::isPrologueUnfinished(*GlobalData::getGlobalData(), 2));
}

TEST(MyPageRules, OnlyTabsZeroAndOneAreKept) {
    EXPECT_EQ(my_page::clampTab(0), 0);
    EXPECT_EQ(my_page::clampTab(1), 1);
    // Too high a tab goes to 0, not to the nearest valid tab 1.
    EXPECT_EQ(my_page::clampTab(2), 0);
    EXPECT_EQ(my_page::clampTab(-1), 0);
}

TEST(MyPageRules, EventUpdatesCarryAtMostTheIdsTheServerTakesInOneRequest) {
    EXPECT_TRUE(my_page::eventUpdateBatches({}).empty());
    EXPECT_EQ(my_page::eventUpdateBatches({3, 5}), (std::vector<std::string>{"3,5"}));
    // With a limit of 2, five ids make two full batches and a last one of a single id, in their
    // given order.
    EXPECT_EQ(my_page::eventUpdateBatches({1, 2, 3, 4, 5}, 2), (std::vector<std::string>{"1,2", "3,4", "5"}));
    std::vector<int> many;
    // One more than twice the default limit of 200, so the third batch holds just id 401.
    for (int id = 1; id <= 401; ++id)
        many.push_back(id);
    const auto batches = my_page::eventUpdateBatches(many);
    ASSERT_EQ(batches.size(), 3u);
    EXPECT_TRUE(batches[0].starts_with("1,2,"));
    EXPECT_TRUE(batches[0].ends_with(",200"));
    EXPECT_TRUE(batches[1].starts_with("201,"));
    EXPECT_EQ(batches[2], "401");
}

} // namespace
