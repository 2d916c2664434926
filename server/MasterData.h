#pragma once

#include <array>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace server {

// One master record: its id, the title it belongs to (0 when it has none)
// and its public JSON object, ready to be copied into replies.
struct MasterRecord {
    int id = 0;
    int titleId = 0;
    std::string json;
};

// What finishing one route of a chapter grants beyond its "next" chapter.
struct ChapterUnlocks {
    std::vector<std::pair<int, int>> chapters; // (chapter id, route index)
    std::vector<int> stills;
    std::vector<int> letters;
    std::vector<std::pair<int, int>> sflags; // (slot 0..99, value)
};

struct MasterChapter : MasterRecord {
    int characterId = 0;
    int eventId = 0;
    int noEntrance = 0;
    std::array<std::vector<int>, 2> tickets; // per route index, without the end marker
    std::array<int, 2> next{};
    std::array<int, 2> nextRoute{};
    std::vector<int> openAtStart; // route indices open to every new user
    std::array<ChapterUnlocks, 2> finish;
};

struct MasterNews : MasterRecord {
    int enabled = 0;
    std::string date, startTime, endTime;
    std::string titleName, caption, description;
};

// The game's master data, read from JSON files in one folder (format in
// docs/server.md). Loading checks ids and references so that a broken file
// stops the server at start with a message naming the file and the record.
class MasterData {
public:
    // Returns false and fills `error` when a file is unreadable or invalid.
    bool load(const std::string& dir, std::string& error);

    int dataVersion() const { return dataVersion_; }
    int agreementVersion() const { return agreementVersion_; }
    int minAppVersion() const { return minAppVersion_; }

    const std::map<int, MasterRecord>& titles() const { return titles_; }
    const std::map<int, MasterChapter>& chapters() const { return chapters_; }
    const std::map<int, MasterRecord>& characters() const { return characters_; }
    const std::map<int, MasterRecord>& stills() const { return stills_; }
    const std::map<int, MasterRecord>& letters() const { return letters_; }
    const std::map<int, MasterRecord>& summaries() const { return summaries_; }
    const std::map<int, MasterNews>& news() const { return news_; }
    const std::map<int, MasterRecord>& help() const { return help_; }

    const MasterChapter* chapter(int id) const;
    // Every event id that some chapter of the title belongs to, ascending.
    std::vector<int> eventIdsOfTitle(int titleId) const;
    bool hasEvent(int eventId) const;

private:
    int dataVersion_ = 1;
    int agreementVersion_ = 1;
    int minAppVersion_ = 0;
    std::map<int, MasterRecord> titles_;
    std::map<int, MasterChapter> chapters_;
    std::map<int, MasterRecord> characters_;
    std::map<int, MasterRecord> stills_;
    std::map<int, MasterRecord> letters_;
    std::map<int, MasterRecord> summaries_;
    std::map<int, MasterNews> news_;
    std::map<int, MasterRecord> help_;
};

} // namespace server
