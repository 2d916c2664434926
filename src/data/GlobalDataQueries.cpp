/*
 * Searches the master data maps of the shared instance by comparing fields of the records, not the
 * map keys. The lowest-id searches share one template that answers 1 when nothing matches, while
 * the help and prologue searches answer 0.
 */
#include "src/data/GlobalData.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace {
// What the searches answer when nothing matches: the first chapter or
// character the content has.
constexpr int kNoneFoundId = 1;

template <typename Map, typename Match, typename IdOf>
int minIdOrFirst(const Map& map, Match match, IdOf idOf) {
    std::optional<int> smallest;
    for (const auto& [key, record] : map) {
        // The empty case is tested first, so the first match is taken whatever its id, and only
        // later ones are compared.
        if (match(record) && (!smallest || idOf(record) < *smallest)) smallest = idOf(record);
    }
    return smallest.value_or(kNoneFoundId);
}
} // namespace

int GlobalData::getRootHelpId(int title) {
    if (title <= 0) return 0;
    for (const auto& [key, help] : getGlobalData()->helpMap) {
        // If several root entries share the title, the one with the lowest map key wins.
        if (help.parent_help_id == 0 && help.title_id == title) return help.help_id;
    }
    return 0;
}

int GlobalData::getMinChapterIdByCharacterId(int character) {
    return minIdOrFirst(
        getGlobalData()->chapterMap,
        [character](const Chapter& chapter) {
            // Chapters that belong to an event are left out here, whereas the search by title
            // counts them.
            return chapter.event_id == 0 && chapter.character_id == character;
        },
        [](const Chapter& chapter) { return chapter.chapter_id; });
}

int GlobalData::getMinChapterIdByTitleId(int title) {
    return minIdOrFirst(
        getGlobalData()->chapterMap, [title](const Chapter& chapter) { return chapter.title_id == title; },
        [](const Chapter& chapter) { return chapter.chapter_id; });
}

int GlobalData::getMinCharacterIdByTitleId(int title) {
    return minIdOrFirst(
        getGlobalData()->characterMap,
        [title](const Character& character) { return character.title_id == title; },
        [](const Character& character) { return character.character_id; });
}

bool GlobalData::isNewEventByCharacterId(int character) {
    const GlobalData* data = getGlobalData();
    return std::any_of(data->chapterMap.begin(), data->chapterMap.end(), [&](const auto& entry) {
        const Chapter& chapter = entry.second;
        // An event missing from the event list counts as new, so one such chapter is enough for
        // true.
        return chapter.event_id != 0 && chapter.character_id == character &&
               data->isEventInfoNew(chapter.event_id);
    });
}

int GlobalData::getPrologueEndChapterId(int title) {
    // The map is keyed by chapter id - 1, but the walk must follow the ids
    // themselves, so order by them explicitly.
    std::vector<const Chapter*> chapters;
    for (const auto& [key, chapter] : getGlobalData()->chapterMap) {
        if (chapter.title_id == title) chapters.push_back(&chapter);
    }
    std::stable_sort(chapters.begin(), chapters.end(),
                     [](const Chapter* a, const Chapter* b) { return a->chapter_id < b->chapter_id; });
    int last = 0;
    for (const Chapter* chapter : chapters) {
        // Stops at the first chapter that has a character. Ids 1, 2, 3, 4 with characters 0, 0, 5,
        // 0 give 2, and chapter 4 is not reached; if the first chapter already has a character,
        // the answer is 0.
        if (chapter->character_id != 0) break;
        last = chapter->chapter_id;
    }
    return last;
}
