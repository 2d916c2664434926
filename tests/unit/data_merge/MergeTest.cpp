/*
 * Checks how GlobalData folds the records of a reply into the lists it already holds. Table rows
 * are plain integers: helpers turn them into records, the merge runs on a GlobalData local to the
 * test, and the resulting list is turned back into rows, so one comparison covers content and
 * order. Chapters have their own parameterised table because two fields identify them, while the
 * kinds with a single id share one table through a typed suite. Separate tests cover what rows
 * leave out, such as a record's other fields and the event lookup after a merge.
 */
#include "src/data/GlobalData.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace {

// ---- chapters: identity is (chapter id, route) ----------------------------

struct ChapterRow {
    int chapter;
    int route;
    int status;
    // Vector comparison uses this, so a wrong status or a wrong position fails a case just as a
    // missing row does.
    bool operator==(const ChapterRow&) const = default;
};

// Fields without a column keep what default construction gives them, so the table cases say
// nothing about those fields.
std::vector<ChapterInfo> chapterInfos(const std::vector<ChapterRow>& rows) {
    std::vector<ChapterInfo> infos;
    for (const ChapterRow& row : rows) {
        ChapterInfo info;
        info.chapter_id = row.chapter;
        info.route = row.route;
        info.status = row.status;
        infos.push_back(info);
    }
    return infos;
}

// Reads back just the three columns. A merge that lost another field would not show here, which is
// why OverwriteCopiesTheWholeRecord looks at the records directly.
std::vector<ChapterRow> chapterRows(const std::vector<ChapterInfo>& infos) {
    std::vector<ChapterRow> rows;
    rows.reserve(infos.size());
    for (const ChapterInfo& info : infos)
        rows.push_back({info.chapter_id, info.route, info.status});
    return rows;
}

struct ChapterMergeCase {
    // Becomes part of the gtest test name, so it must be unique and made of letters and digits.
    std::string name;
    std::vector<ChapterRow> before;
    std::vector<ChapterRow> incoming;
    std::vector<ChapterRow> after;
};

// Test names show the case, not its bytes.
void PrintTo(const ChapterMergeCase& c, std::ostream* os) {
    *os << c.name;
}

class ChapterMerge : public testing::TestWithParam<ChapterMergeCase> {};

TEST_P(ChapterMerge, FoldsIncomingEntries) {
    const ChapterMergeCase& c = GetParam();
    GlobalData data;
    data.chapterInfoList = chapterInfos(c.before);
    data.mergeChapterInfoList(chapterInfos(c.incoming));
    EXPECT_EQ(chapterRows(data.chapterInfoList), c.after);
}

// Rows read {chapter, route, status}. In NewOnesGoAfterTheWholeListInReplyOrder, {2, 0, 3} and {1,
// 0, 4} overwrite the second and first entries where they stand, while {9, 0, 1} and {8, 1, 1}
// match nothing and follow at the end in reply order. Incoming records are matched against the
// list as it was before the merge, so two new {7, 0} records do not overwrite each other.
INSTANTIATE_TEST_SUITE_P(
    Cases, ChapterMerge,
    testing::Values(
        ChapterMergeCase{"OtherRouteIsAppended", {{3, 0, 1}}, {{3, 1, 1}}, {{3, 0, 1}, {3, 1, 1}}},
        ChapterMergeCase{"SameChapterAndRouteOverwritesInPlace",
                         {{3, 0, 1}, {3, 1, 1}, {4, 0, 1}},
                         {{3, 0, 2}},
                         {{3, 0, 2}, {3, 1, 1}, {4, 0, 1}}},
        ChapterMergeCase{"IntoEmptyListKeepsReplyOrder", {}, {{5, 0, 1}, {2, 1, 0}}, {{5, 0, 1}, {2, 1, 0}}},
        ChapterMergeCase{"NothingIncomingChangesNothing", {{1, 0, 1}}, {}, {{1, 0, 1}}},
        ChapterMergeCase{"TwoNewRecordsWithOneIdentityAreBothAppended",
                         {{1, 0, 1}},
                         {{7, 0, 1}, {7, 0, 2}},
                         {{1, 0, 1}, {7, 0, 1}, {7, 0, 2}}},
        ChapterMergeCase{"NewOnesGoAfterTheWholeListInReplyOrder",
                         {{1, 0, 1}, {2, 0, 1}},
                         {{9, 0, 1}, {2, 0, 3}, {8, 1, 1}, {1, 0, 4}},
                         {{1, 0, 4}, {2, 0, 3}, {9, 0, 1}, {8, 1, 1}}},
        ChapterMergeCase{"LaterRecordForOneKnownEntryWins", {{2, 0, 1}}, {{2, 0, 5}, {2, 0, 6}}, {{2, 0, 6}}},
        ChapterMergeCase{"OnlyTheFirstOfDuplicatedEntriesIsOverwritten",
                         {{2, 0, 1}, {2, 0, 1}},
                         {{2, 0, 9}},
                         {{2, 0, 9}, {2, 0, 1}}}),
    [](const testing::TestParamInfo<ChapterMergeCase>& param) { return param.param.name; });

TEST(ChapterMergeRecord, OverwriteCopiesTheWholeRecord) {
    GlobalData data;
    ChapterInfo stored;
    stored.user_id = 4;
    stored.chapter_id = 3;
    stored.times = 1;
    data.chapterInfoList = {stored};

    // Starting from a copy keeps the chapter id and route equal, so the reply matches the stored
    // entry. The user id changes from 4 to 5 and must not make it a different record.
    ChapterInfo reply = stored;
    reply.user_id = 5;
    reply.status = 2;
    reply.times = 2;
    reply.updated.tm_year = 125;
    data.mergeChapterInfoList({reply});

    // One entry shows that the reply was not appended, and stopping here on failure keeps the
    // index below in range.
    ASSERT_EQ(data.chapterInfoList.size(), 1u);
    const ChapterInfo& merged = data.chapterInfoList[0];
    EXPECT_EQ(merged.user_id, 5);
    EXPECT_EQ(merged.status, 2);
    EXPECT_EQ(merged.times, 2);
    EXPECT_EQ(merged.updated.tm_year, 125);
}

TEST(ChapterMergeRecord, MergingTheListIntoItselfKeepsIt) {
    GlobalData data;
    data.chapterInfoList = chapterInfos({{1, 0, 1}, {2, 1, 3}});
    // The argument is the member list itself, so a merge that takes it by reference reads the very
    // vector it writes to.
    data.mergeChapterInfoList(data.chapterInfoList);
    EXPECT_EQ(chapterRows(data.chapterInfoList), (std::vector<ChapterRow>{{1, 0, 1}, {2, 1, 3}}));
}

// ---- stills, letters, events: identity is one id --------------------------

// (id, the field the merge must carry: status or the new mark)
using IdRow = std::pair<int, int>;

// Adapter for the typed suite: IdMerge reaches a record kind only through make, row, list and
// merge. A further kind needs these four functions and an entry in Kinds.
struct StillKind {
    static StillInfo make(IdRow row) {
        StillInfo info;
        info.still_id = row.first;
        info.status = static_cast<short>(row.second);
        return info;
    }
    static IdRow row(const StillInfo& info) { return {info.still_id, info.status}; }
    static std::vector<StillInfo>& list(GlobalData& data) { return data.stillInfoList; }
    static void merge(GlobalData& data, const std::vector<StillInfo>& in) { data.mergeStillInfoList(in); }
};

struct LetterKind {
    static LetterInfo make(IdRow row) {
        LetterInfo info;
        info.letter_id = row.first;
        info.status = static_cast<short>(row.second);
        return info;
    }
    static IdRow row(const LetterInfo& info) { return {info.letter_id, info.status}; }
    static std::vector<LetterInfo>& list(GlobalData& data) { return data.letterInfoList; }
    static void merge(GlobalData& data, const std::vector<LetterInfo>& in) { data.mergeLetterInfoList(in); }
};

struct EventKind {
    static EventInfo make(IdRow row) {
        EventInfo info;
        info.event_id = row.first;
        // For events the second number of a row is the new mark, not a status, so the shared table
        // checks a different field here.
        info.is_new = static_cast<short>(row.second);
        return info;
    }
    static IdRow row(const EventInfo& info) { return {info.event_id, info.is_new}; }
    static std::vector<EventInfo>& list(GlobalData& data) { return data.eventInfoList; }
    static void merge(GlobalData& data, const std::vector<EventInfo>& in) { data.mergeEventInfoList(in); }
};

struct IdMergeCase {
    const char* name;
    std::vector<IdRow> before;
    std::vector<IdRow> incoming;
    std::vector<IdRow> after;
};

const std::vector<IdMergeCase>& idMergeCases() {
    // Built on the first call and then shared by the three kinds. In the reply-order case, {1, 1}
    // overwrites the first entry, and {9, 1} and {5, 1} land behind {2, 0} in the order they came.
    static const std::vector<IdMergeCase> cases = {
        {"KnownIdOverwritesInPlace", {{1, 0}, {2, 0}, {3, 0}}, {{2, 1}}, {{1, 0}, {2, 1}, {3, 0}}},
        {"UnknownIdIsAppended", {{1, 0}}, {{4, 1}}, {{1, 0}, {4, 1}}},
        {"TwoNewRecordsWithOneIdAreBothAppended", {{1, 0}}, {{6, 1}, {6, 0}}, {{1, 0}, {6, 1}, {6, 0}}},
        {"NewOnesFollowInReplyOrderAfterOverwrites",
         {{1, 0}, {2, 0}},
         {{9, 1}, {1, 1}, {5, 1}},
         {{1, 1}, {2, 0}, {9, 1}, {5, 1}}},
        {"NothingIncomingChangesNothing", {{1, 1}}, {}, {{1, 1}}},
        {"LaterRecordForOneKnownIdWins", {{3, 0}}, {{3, 1}, {3, 0}}, {{3, 0}}},
    };
    return cases;
}

template <typename Kind> class IdMerge : public testing::Test {};
using Kinds = testing::Types<StillKind, LetterKind, EventKind>;
TYPED_TEST_SUITE(IdMerge, Kinds);

TYPED_TEST(IdMerge, FoldsIncomingEntries) {
    using Kind = TypeParam;
    for (const IdMergeCase& c : idMergeCases()) {
        SCOPED_TRACE(c.name);
        // One test body runs the whole table, so each case needs its own state or it would start
        // with the previous case's records.
        GlobalData data;
        for (IdRow row : c.before)
            Kind::list(data).push_back(Kind::make(row));
        // Takes the record type from what make returns; the call inside decltype is not executed.
        std::vector<decltype(Kind::make(IdRow{}))> incoming;
        for (IdRow row : c.incoming)
            incoming.push_back(Kind::make(row));
        Kind::merge(data, incoming);
        std::vector<IdRow> after;
        for (const auto& info : Kind::list(data))
            after.push_back(Kind::row(info));
        // A failed case does not end the loop, and the trace tells which case it was.
        EXPECT_EQ(after, c.after);
    }
}

TEST(EventMergeRecord, MergedNewMarkIsWhatTheLookupReports) {
    GlobalData data;
    data.eventInfoList = {EventKind::make({7, 1})};
    // Id 7 goes through the overwrite path, from 1 to 0, and id 8 through the append path. Id 9 is
    // in no record, and the lookup reports an unknown event as new.
    data.mergeEventInfoList({EventKind::make({7, 0}), EventKind::make({8, 0})});
    EXPECT_FALSE(data.isEventInfoNew(7));
    EXPECT_FALSE(data.isEventInfoNew(8));
    EXPECT_TRUE(data.isEventInfoNew(9));
}

} // namespace
