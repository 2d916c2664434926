/*
 * Checks the GlobalData lookups that pick chapters, characters, help items and event marks by id.
 * They work on one process-wide object, so the fixture saves it, puts a default one in its place
 * and restores it after the test. Helpers fill that same object, and tables then pair a lookup
 * with an argument and the expected answer. Smaller data sets cover gaps between ids, very large
 * ids, an empty state and a merge that changes an event mark.
 */
#include "src/data/GlobalData.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// The queries read the process-wide state; each test starts from a fresh one
// and puts the previous state back afterwards.
class GlobalQueries : public testing::Test {
protected:
    void SetUp() override {
        // The copy has to come first, because the next statement overwrites the object the pointer
        // leads to.
        saved_ = *GlobalData::getGlobalData();
        *GlobalData::getGlobalData() = GlobalData();
    }
    // gtest also runs this after a failed assertion in the test body, so later tests still find
    // the earlier state.
    void TearDown() override { *GlobalData::getGlobalData() = saved_; }

    // Gives a reference, so the helpers below change the live object that the lookups read, not a
    // copy.
    static GlobalData& data() { return *GlobalData::getGlobalData(); }

    // A character of 0 makes a prologue chapter, and an event of 0 makes a main chapter.
    static void addChapter(int id, int title, int character, int event = 0) {
        Chapter chapter;
        chapter.chapter_id = id;
        chapter.title_id = title;
        chapter.character_id = character;
        chapter.event_id = event;
        // The maps are keyed by id minus one: chapter 1 is stored under 0 and chapter 12 under 11.
        // Storing under the plain id would break that rule for the lookups.
        data().chapterMap[id - 1] = chapter;
    }
    static void addCharacter(int id, int title) {
        Character character;
        character.character_id = id;
        character.title_id = title;
        data().characterMap[id - 1] = character;
    }
    static void addHelp(int id, int parent, int title) {
        Help help;
        help.help_id = id;
        help.parent_help_id = parent;
        help.title_id = title;
        data().helpMap[id - 1] = help;
    }
    static void addEvent(int id, short isNew) {
        EventInfo info;
        info.event_id = id;
        info.is_new = isNew;
        // Events are a list, not a map, so adding an id twice would leave two entries.
        data().eventInfoList.push_back(info);
    }

    // Title 1: a prologue of chapters 1 and 2, then character 10's event
    // chapter 3 (event 7), its main chapters 4 and 6, and character 11's
    // chapter 5. Title 2: character 20 with chapter 8 and event chapter 9
    // (event 8), and character 21 whose only chapter 12 belongs to event 9,
    // which the event list does not know. Title 3 has no chapters.
    static void addStory() {
        addChapter(1, 1, 0);
        addChapter(2, 1, 0);
        addChapter(3, 1, 10, 7);
        addChapter(4, 1, 10);
        addChapter(5, 1, 11);
        addChapter(6, 1, 10);
        addChapter(8, 2, 20);
        addChapter(9, 2, 20, 8);
        addChapter(12, 2, 21, 9);
        // Characters go in out of id order, 12 before 10 and 21 before 20, so the expected
        // smallest ids are not simply the first ones added.
        addCharacter(12, 1);
        addCharacter(10, 1);
        addCharacter(11, 1);
        addCharacter(21, 2);
        addCharacter(20, 2);
        addEvent(7, 0);
        addEvent(8, 1);
    }

private:
    GlobalData saved_;
};

struct QueryCase {
    std::string name;
    // The result is converted to int, which lets yes-or-no lookups share the table with id
    // lookups: their answers are written as 1 and 0.
    std::function<int(int)> query;
    int argument;
    int expected;
};

TEST_F(GlobalQueries, AnswersOnTheStory) {
    addStory();
    // In title 1, chapters 1 and 2 have no character and chapter 3 has character 10, so the
    // prologue ends at 2. Title 2 starts with chapter 8, which already has character 20, so it has
    // no prologue and gives 0. Character 10 owns chapters 3, 4 and 6; 3 belongs to an event, which
    // leaves 4 as the smallest.
    const std::vector<QueryCase> cases = {
        {"prologue ends before the first chapter with a character", GlobalData::getPrologueEndChapterId, 1,
         2},
        {"no prologue when the first chapter has a character", GlobalData::getPrologueEndChapterId, 2, 0},
        {"no prologue for a title without chapters", GlobalData::getPrologueEndChapterId, 3, 0},
        {"main chapters only: event chapter 3 is skipped", GlobalData::getMinChapterIdByCharacterId, 10, 4},
        {"smallest chapter of a one-chapter character", GlobalData::getMinChapterIdByCharacterId, 11, 5},
        {"a character with only event chapters gives 1", GlobalData::getMinChapterIdByCharacterId, 21, 1},
        {"a character without chapters gives 1", GlobalData::getMinChapterIdByCharacterId, 99, 1},
        {"smallest chapter of title 1", GlobalData::getMinChapterIdByTitleId, 1, 1},
        {"smallest chapter of title 2", GlobalData::getMinChapterIdByTitleId, 2, 8},
        {"a title without chapters gives 1", GlobalData::getMinChapterIdByTitleId, 3, 1},
        {"smallest character of title 1", GlobalData::getMinCharacterIdByTitleId, 1, 10},
        {"smallest character of title 2", GlobalData::getMinCharacterIdByTitleId, 2, 20},
        {"a title without characters gives 1", GlobalData::getMinCharacterIdByTitleId, 3, 1},
        {"event 7 is seen", GlobalData::isNewEventByCharacterId, 10, 0},
        {"event 8 is marked new", GlobalData::isNewEventByCharacterId, 20, 1},
        {"event 9 is missing from the list, so it counts as new", GlobalData::isNewEventByCharacterId, 21, 1},
        {"no event chapters", GlobalData::isNewEventByCharacterId, 11, 0},
        {"unknown character", GlobalData::isNewEventByCharacterId, 99, 0},
    };
    for (const QueryCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.query(c.argument), c.expected);
    }
}

TEST_F(GlobalQueries, PrologueWalkFollowsOnlyTheTitlesChapters) {
    // Chapter 3 of another title sits between the prologue chapters 2 and 4.
    addChapter(1, 1, 0);
    addChapter(2, 1, 0);
    addChapter(3, 2, 5);
    addChapter(4, 1, 0);
    // Id 5 is left out, so the walk also has to cope with a missing id. Chapter 6 has character 8
    // and ends the prologue, which makes 4 the answer.
    addChapter(6, 1, 8);
    EXPECT_EQ(GlobalData::getPrologueEndChapterId(1), 4);
}

TEST_F(GlobalQueries, PrologueOfATitleWithoutCharactersIsItsLastChapter) {
    addChapter(3, 4, 0);
    addChapter(7, 4, 0);
    // No chapter with a character ends the walk, so it runs from 3 across the gap to 7.
    EXPECT_EQ(GlobalData::getPrologueEndChapterId(4), 7);
}

TEST_F(GlobalQueries, SmallestIdNearTheSearchLimitIsStillFound) {
    // Ids this large are the ones a "none found" marker could be mistaken for.
    addChapter(999999999, 5, 30);
    // The two chapters differ in title and character, so each large id is the sole candidate for
    // its lookup. The answer must be that id and not the fallback 1.
    addChapter(1000000000, 6, 31);
    addCharacter(999999999, 5);
    EXPECT_EQ(GlobalData::getMinChapterIdByCharacterId(30), 999999999);
    EXPECT_EQ(GlobalData::getMinChapterIdByTitleId(6), 1000000000);
    EXPECT_EQ(GlobalData::getMinCharacterIdByTitleId(5), 999999999);
}

TEST_F(GlobalQueries, RootHelpIsTheFirstTopLevelItemOfTheTitle) {
    addHelp(1, 0, 0); // shared help, no title
    addHelp(2, 1, 3); // child item of title 3
    addHelp(4, 0, 3);
    addHelp(6, 0, 3); // a later top-level item
    addHelp(7, 4, 5); // title 5 has only a child item
    // For title 3, item 2 is passed over because its parent is item 1. Items 4 and 6 both have
    // parent 0, and the lower id, 4, is the answer. Title 5 has just item 7, whose parent is 4, so
    // it has no root.
    const std::vector<QueryCase> cases = {
        {"title 0 gives 0 even though a top-level item has title 0", GlobalData::getRootHelpId, 0, 0},
        {"a negative title gives 0", GlobalData::getRootHelpId, -1, 0},
        {"first top-level item in id order", GlobalData::getRootHelpId, 3, 4},
        {"only child items: none", GlobalData::getRootHelpId, 5, 0},
        {"unknown title", GlobalData::getRootHelpId, 9, 0},
    };
    for (const QueryCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.query(c.argument), c.expected);
    }
}

// The fallbacks differ: the smallest-id lookups give 1, which looks like a real id, while the help
// and prologue lookups give 0 for none.
TEST_F(GlobalQueries, EmptyStateGivesTheFallbacks) {
    EXPECT_EQ(GlobalData::getRootHelpId(1), 0);
    EXPECT_EQ(GlobalData::getMinChapterIdByCharacterId(1), 1);
    EXPECT_EQ(GlobalData::getMinChapterIdByTitleId(1), 1);
    EXPECT_EQ(GlobalData::getMinCharacterIdByTitleId(1), 1);
    EXPECT_FALSE(GlobalData::isNewEventByCharacterId(1));
    EXPECT_EQ(GlobalData::getPrologueEndChapterId(1), 0);
}

TEST_F(GlobalQueries, EventMarksFollowAMerge) {
    addStory();
    ASSERT_TRUE(GlobalData::isNewEventByCharacterId(20));
    // The new mark is left unset, so the test relies on a default EventInfo counting as seen.
    // Character 20 reaches event 8 through chapter 9, and the merge overwrites the mark 1 that
    // addStory stored.
    EventInfo seen;
    seen.event_id = 8;
    data().mergeEventInfoList({seen});
    EXPECT_FALSE(GlobalData::isNewEventByCharacterId(20));
}

} // namespace
