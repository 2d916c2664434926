// `velmont --headless --start 8` against the in-process server: a new player
// reads the prologue (which opens chapter 2), then the demo chapter, tapping
// through pages and choices; every ticket's report is taken, the server's
// store holds the progress, and the chapter dialog leads to the story map.
#include "tests/support/AppTrace.h"
#include "tests/support/ProgramRun.h"

#include <rapidjson/document.h>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Trace {
    std::vector<std::string> scenes;
    int chapterReports = 0;
    int refusedReports = 0;
    int endCode = -1;
};

Trace readTrace(const fs::path& file) {
    const auto read = testsupport::AppTrace::read(file);
    EXPECT_TRUE(read.malformed.empty()) << read.malformed.front();
    Trace trace;
    trace.scenes = read.scenes();
    for (const auto& line : read.lines) {
        if (line.kind != "api" && line.kind != "log" && line.kind != "end") continue;
        rapidjson::Document doc;
        doc.Parse(line.text.c_str());
        if (line.kind == "api" && doc["api"].IsString() &&
            std::string(doc["api"].GetString()) == "user/updateChapter") {
            const bool ok = doc.HasMember("status") && doc["status"].IsInt() &&
                            doc["status"].GetInt() == 200 && doc.HasMember("condition") &&
                            doc["condition"].IsInt() && doc["condition"].GetInt() == 0;
            ++(ok ? trace.chapterReports : trace.refusedReports);
        }
        if (line.kind == "log" && doc["log"].IsString() &&
            std::string(doc["log"].GetString()).find("progress report refused") != std::string::npos) {
            ++trace.refusedReports;
        }
        if (line.kind == "end" && doc["end"].IsInt()) trace.endCode = doc["end"].GetInt();
    }
    return trace;
}

// Rows of `sql` as "a,b,c" texts.
std::vector<std::string> query(const fs::path& db, const std::string& sql) {
    std::vector<std::string> rows;
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(handle);
        return rows;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
        while (sqlite3_step(statement) == SQLITE_ROW) {
            std::string row;
            for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                if (i) row += ",";
                const auto* text = sqlite3_column_text(statement, i);
                row += text ? reinterpret_cast<const char*>(text) : "";
            }
            rows.push_back(row);
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(handle);
    return rows;
}

class StoryPlayE2e : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() / ("velmont-story-play-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        // Taps all the way: pages, the first item of every choice (and of the
        // question's cards), the confirmation's OK, and the place where the
        // chapter dialog has "later" and then "story map".
        std::ofstream taps(dir_ / "taps.txt");
        const int points[][2] = {{375, 980}, {235, 530}, {375, 500}};
        int k = 0;
        for (int frame = 300; frame < kFrames; frame += 7, ++k)
            taps << frame << " tap " << points[k % 3][0] << " " << points[k % 3][1] << "\n";
    }
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // Plays chapter `chapter` of title 1 from the story play scene until the story map.
    testsupport::ProgramResult play(int chapter, const std::string& traceName) {
        const std::string command = testsupport::shellQuote(VELMONT_APP_PATH) + " --headless --data-dir " +
                                    testsupport::shellQuote((dir_ / "data").string()) + " --trace " +
                                    testsupport::shellQuote((dir_ / traceName).string()) +
                                    " --start 8 --title 1 --chapter " + std::to_string(chapter) +
                                    " --branch 1 --until StoryMapScene --frames " + std::to_string(kFrames) +
                                    " --input " + testsupport::shellQuote((dir_ / "taps.txt").string());
        return testsupport::runCapturing(command, dir_);
    }
    fs::path store() const { return dir_ / "data" / "server.sqlite"; }

    static constexpr int kFrames = 20000;
    fs::path dir_;
};

TEST_F(StoryPlayE2e, TheDemoChapterIsPlayedReportedAndLeadsToTheStoryMap) {
    auto prologue = play(1, "prologue.jsonl");
    const Trace first = readTrace(dir_ / "prologue.jsonl");
    ASSERT_EQ(first.endCode, 0) << prologue.err;
    EXPECT_EQ(first.chapterReports, 3) << "two tickets and the end";
    ASSERT_EQ(query(store(), "SELECT status, times FROM chapter_info WHERE chapter_id = 2 AND route = 0"),
              std::vector<std::string>{"0,0"})
        << "finishing the prologue opens chapter 2";

    auto chapter = play(2, "chapter.jsonl");
    const Trace second = readTrace(dir_ / "chapter.jsonl");
    ASSERT_EQ(second.endCode, 0) << chapter.err;
    ASSERT_FALSE(second.scenes.empty());
    EXPECT_NE(std::find(second.scenes.begin(), second.scenes.end(), "VelmontScene"), second.scenes.end());
    EXPECT_EQ(second.scenes.back(), "StoryMapScene");
    // One report per ticket and one for the chapter's end, each taken.
    EXPECT_EQ(second.chapterReports, 4);
    EXPECT_EQ(second.refusedReports, 0);
    // The store: chapter 2 played once to its end, chapter 3 open, the letter granted.
    EXPECT_EQ(query(store(), "SELECT chapter_id, route, status, times FROM chapter_info "
                             "WHERE chapter_id IN (2, 3) ORDER BY chapter_id"),
              (std::vector<std::string>{"2,0,0,1", "3,0,0,0"}));
    EXPECT_EQ(query(store(), "SELECT id, status FROM letter_info"), std::vector<std::string>{"1,1"});
}

} // namespace
