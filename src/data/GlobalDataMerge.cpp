#include "src/data/GlobalData.h"

#include <cstddef>

namespace {
// Replies carry only the entries that changed. A known identity is
// overwritten where it stands; new ones are appended afterwards in reply
// order. Lookups run against the list as it was before the appends, so two
// new records with one identity are both appended.
template <typename Record, typename IndexOf>
void mergeInto(std::vector<Record>& list, const std::vector<Record>& incoming, IndexOf indexOf) {
    std::vector<Record> pending;
    for (const Record& record : incoming) {
        int index = indexOf(record);
        if (index >= 0) {
            list[static_cast<size_t>(index)] = record;
        } else {
            pending.push_back(record);
        }
    }
    list.insert(list.end(), pending.begin(), pending.end());
}
} // namespace

void GlobalData::mergeChapterInfoList(const std::vector<ChapterInfo>& incoming) {
    mergeInto(chapterInfoList, incoming,
              [this](const ChapterInfo& info) { return getChapterInfoIndex(info.chapter_id, info.route); });
}

void GlobalData::mergeStillInfoList(const std::vector<StillInfo>& incoming) {
    mergeInto(stillInfoList, incoming,
              [this](const StillInfo& info) { return getStillInfoIndex(info.still_id); });
}

void GlobalData::mergeLetterInfoList(const std::vector<LetterInfo>& incoming) {
    mergeInto(letterInfoList, incoming,
              [this](const LetterInfo& info) { return getLetterInfoIndex(info.letter_id); });
}

void GlobalData::mergeEventInfoList(const std::vector<EventInfo>& incoming) {
    mergeInto(eventInfoList, incoming,
              [this](const EventInfo& info) { return getEventInfoIndex(info.event_id); });
}
