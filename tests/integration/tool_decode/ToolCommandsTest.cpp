// Runs the built velmont-tool: `decode record` and `settings`.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <sys/wait.h>
#include <unistd.h>

#include "tests/support/ProgramRun.h"
#include "tests/support/TestName.h"

namespace fs = std::filesystem;

namespace {

using Result = testsupport::ProgramResult;
using testsupport::shellQuote;

// Gives each test its own directory for input files and settings. Process id and test name
// together keep tests running at the same time out of each other's files.
class ToolCommands : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("velmont_tool_" + std::to_string(::getpid()) + "_" + testsupport::currentTestName());
        // Process ids are reused, so a directory left by an earlier run could carry the same name.
        // Clearing it keeps old files, such as a settings store, out of this test.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Binary mode writes the bytes unchanged. The temporary stream is closed before the path is
    // returned, so a program started next reads the whole text.
    fs::path write(const std::string& name, const std::string& text) {
        fs::path p = dir_ / name;
        std::ofstream(p, std::ios::binary) << text;
        return p;
    }

    // Runs the tool with `args`; `input` (if any) is its standard input.
    Result run(const std::vector<std::string>& args, const std::string* input = nullptr) {
        // Each argument is quoted separately, so one with a space, such as "2024-05-06 07:08:09",
        // stays a single argument.
        std::string cmd = shellQuote(VELMONT_TOOL_PATH);
        for (const auto& a : args)
            cmd += " " + shellQuote(a);
        // The redirection sign stays outside the quotes so that the shell acts on it. The file
        // name is fixed, so each run with input overwrites the text of the one before.
        if (input) cmd += " < " + shellQuote(write("stdin.txt", *input).string());
        return testsupport::runCapturing(cmd, dir_);
    }

    // The "-" operand makes the tool read the record from standard input. Passing the address of
    // json is enough, since run has written the text to a file before it returns.
    Result decode(const std::string& type, const std::string& json) {
        return run({"decode", "record", type, "-"}, &json);
    }

    fs::path dir_;
};

// Uses EXPECT rather than ASSERT because a fatal assertion needs a function returning void. After
// a failure the document is still returned, and the failure message shows the raw output.
rapidjson::Document parseOutput(const Result& r) {
    rapidjson::Document doc;
    doc.Parse(r.out.c_str());
    EXPECT_FALSE(doc.HasParseError()) << r.out;
    EXPECT_TRUE(doc.IsObject()) << r.out;
    return doc;
}

TEST_F(ToolCommands, DecodeChapterShowsRoutesAndNames) {
    auto file =
        write("chapter.json", R"({"chapter_id":"12","route0":"101,102,x","name1":"終章","type1":"3"})");
    Result r = run({"decode", "record", "Chapter", file.string()});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1); // one line, one object
    auto doc = parseOutput(r);
    EXPECT_EQ(doc["chapter_id"].GetInt(), 12);
    // The input has route0 but no route1. Both must come out as arrays of 32, so the length does
    // not depend on what was given.
    for (const char* key : {"route0", "route1"}) {
        ASSERT_TRUE(doc[key].IsArray());
        EXPECT_EQ(doc[key].Size(), 32u);
    }
    // The text "101,102,x" is split at the commas: entries 0 and 1 are 101 and 102, and "x", which
    // is no number, becomes 0 in entry 2.
    EXPECT_EQ(doc["route0"][0].GetInt(), 101);
    EXPECT_EQ(doc["route0"][1].GetInt(), 102);
    EXPECT_EQ(doc["route0"][2].GetInt(), 0);
    // The input has only name1, so name0 comes out as an empty string instead of being left out.
    EXPECT_STREQ(doc["name0"].GetString(), "");
    EXPECT_STREQ(doc["name1"].GetString(), "終章");
    // Numbers given as text are printed as JSON numbers: "3" becomes 3.
    EXPECT_EQ(doc["type1"].GetInt(), 3);
    EXPECT_TRUE(doc.HasMember("next_route0"));
    EXPECT_TRUE(doc.HasMember("tab_no1"));
}

TEST_F(ToolCommands, DecodeUserRecordsFromStandardInput) {
    Result user = decode(
        "UserInfo", R"({"user_id":"5","nickname":"A","nickname3":"C","last_login":"2024-01-02 03:04:05"})");
    ASSERT_EQ(user.exitCode, 0) << user.err;
    auto doc = parseOutput(user);
    EXPECT_EQ(doc["user_id"].GetInt(), 5);
    ASSERT_TRUE(doc["nicknames"].IsObject());
    // The plain nickname gets key "0" and nickname3 gets key "3". Unlike the routes, gaps are not
    // filled, so the count is 2 and not 4.
    EXPECT_EQ(doc["nicknames"].MemberCount(), 2u);
    EXPECT_STREQ(doc["nicknames"]["0"].GetString(), "A");
    EXPECT_STREQ(doc["nicknames"]["3"].GetString(), "C");
    EXPECT_STREQ(doc["last_login"].GetString(), "2024-01-02 03:04:05");
    // The input has no creation time, and this date is what the tool prints for an absent one.
    EXPECT_STREQ(doc["created"].GetString(), "2001-01-01 00:00:00");

    Result flags = decode("UserFlagInfo", R"({"sflags":"1,0,5"})");
    ASSERT_EQ(flags.exitCode, 0);
    auto f = parseOutput(flags);
    // Three values are given and the list is filled up to 100: index 2 holds the 5, and index 99
    // is a filled-in 0.
    ASSERT_EQ(f["sflags"].Size(), 100u);
    EXPECT_EQ(f["sflags"][2].GetInt(), 5);
    EXPECT_EQ(f["sflags"][99].GetInt(), 0);
}

TEST_F(ToolCommands, DecodeKnowsEveryRecordType) {
    // Pairs a type name the command accepts with one member its output must have. A new record
    // type needs a row here to be covered.
    struct Case {
        const char* type;
        const char* someKey;
    } cases[] = {
        {"Chapter", "no_entrance"},
        {"Character", "start_chapter_id"},
        {"Title", "end_time"},
        {"Still", "bg_name"},
        {"Letter", "signature"},
        {"Summary", "summary_id"},
        {"News", "title_name"},
        {"Help", "parent_help_id"},
        {"User", "uid"},
        {"UserCode", "code"},
        {"UserInfo", "continued_login"},
        {"UserFlagInfo", "sflags"},
        {"ChapterInfo", "times"},
        {"StillInfo", "still_id"},
        {"LetterInfo", "letter_id"},
        {"TutorialInfo", "tutorial_id"},
        {"TitleInfo", "points"},
        {"EventInfo", "is_new"},
    };
    // The input is an empty object, so the member looked for can only come from the defaults.
    for (const auto& c : cases) {
        Result r = decode(c.type, "{}");
        EXPECT_EQ(r.exitCode, 0) << c.type << ": " << r.err;
        auto doc = parseOutput(r);
        EXPECT_TRUE(doc.HasMember(c.someKey)) << c.type << ": " << r.out;
    }
    auto help = parseOutput(decode("Help", "{}"));
    // Not every numeric default is zero: an empty Help record has no set to 4.
    EXPECT_EQ(help["no"].GetInt(), 4);
}

TEST_F(ToolCommands, DecodeRejectsBadInput) {
    // The text breaks off after the colon, so it is not valid JSON. The tool must print nothing on
    // standard output and exactly one line on standard error.
    Result notJson = decode("Chapter", "{\"chapter_id\": ");
    EXPECT_EQ(notJson.exitCode, 1);
    EXPECT_TRUE(notJson.out.empty());
    EXPECT_EQ(std::count(notJson.err.begin(), notJson.err.end(), '\n'), 1) << notJson.err;

    // One letter too many makes the type unknown. The message has to list the types that exist,
    // which is sampled with two of them.
    Result unknown = decode("Chapters", "{}");
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_NE(unknown.err.find("UserFlagInfo"), std::string::npos) << unknown.err;
    EXPECT_NE(unknown.err.find("EventInfo"), std::string::npos);

    // A file that cannot be read exits with 1, like broken JSON. Code 2 is kept for a wrong
    // command line, as in the cases around it.
    Result missing = run({"decode", "record", "Help", (dir_ / "none.json").string()});
    EXPECT_EQ(missing.exitCode, 1);

    Result kind = run({"decode", "script", "x"});
    EXPECT_EQ(kind.exitCode, 2);
    EXPECT_NE(kind.err.find("record"), std::string::npos);

    // The file operand is required: standard input is read when "-" is given, not when the operand
    // is left out.
    Result usage = run({"decode", "record", "Help"});
    EXPECT_EQ(usage.exitCode, 2);
}

TEST_F(ToolCommands, DecodeOfANonObjectGivesTheDefaults) {
    // An array is valid JSON, so unlike the cut-off text above it is accepted. It has no members
    // to read, and the fields keep their defaults.
    Result r = decode("Title", "[1,2]");
    EXPECT_EQ(r.exitCode, 0);
    auto doc = parseOutput(r);
    EXPECT_EQ(doc["title_id"].GetInt(), 0);
    EXPECT_STREQ(doc["start_time"].GetString(), "2001-01-01 00:00:00");
}

TEST_F(ToolCommands, SettingsListShowsDefaultsWithoutCreatingAStore) {
    Result r = run({"settings", "--data-dir", dir_.string(), "list"});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    // The newline in each entry pins the end of the value: "text_speed=128\n" would not match a
    // line reading 1280.
    for (const char* line : {"uid=\n", "data_version=0\n", "vibration=true\n", "text_window=255\n",
                             "text_speed=128\n", "auto_play=false\n", "notification=true\n"}) {
        EXPECT_NE(r.out.find(line), std::string::npos) << line << r.out;
    }
    // Listing only reads, so it must answer from defaults and leave the directory without a
    // database.
    EXPECT_FALSE(fs::exists(dir_ / "settings.sqlite"));
}

TEST_F(ToolCommands, SettingsSetThenGetAndList) {
    const std::string d = dir_.string();
    // Each run is a process of its own, so a later get can see this value only if it was stored
    // under the data directory.
    EXPECT_EQ(run({"settings", "--data-dir", d, "set", "text_speed", "40"}).exitCode, 0);
    EXPECT_EQ(run({"settings", "--data-dir", d, "set", "bgm", "false"}).exitCode, 0);
    EXPECT_EQ(run({"settings", "--data-dir", d, "set", "uid", "abc"}).exitCode, 0);
    EXPECT_EQ(
        run({"settings", "--data-dir", d, "set", "cache_still_updated_4", "2024-05-06 07:08:09"}).exitCode,
        0);
    EXPECT_EQ(run({"settings", "--data-dir", d, "get", "text_speed"}).out, "40\n");
    EXPECT_EQ(run({"settings", "--data-dir", d, "get", "bgm"}).out, "false\n");
    // This key was never set, so get falls back to the default although the store now exists.
    EXPECT_EQ(run({"settings", "--data-dir", d, "get", "text_window"}).out, "255\n");
    // Numbered keys are independent: setting number 4 leaves number 9 at its default date.
    EXPECT_EQ(run({"settings", "--data-dir", d, "get", "cache_still_updated_9"}).out,
              "2001-01-01 00:00:00\n");
    Result list = run({"settings", "--data-dir", d, "list"});
    EXPECT_NE(list.out.find("text_speed=40\n"), std::string::npos);
    EXPECT_NE(list.out.find("bgm=false\n"), std::string::npos);
    EXPECT_NE(list.out.find("uid=abc\n"), std::string::npos);
    EXPECT_NE(list.out.find("cache_still_updated_4=2024-05-06 07:08:09\n"), std::string::npos);
}

TEST_F(ToolCommands, SettingsRefusesBadValuesAndKeys) {
    // An unknown key exits with 2 for set but with 1 for get. The eleven-digit text_speed is a
    // well-formed number, but larger than a 32-bit int can hold.
    const std::string d = dir_.string();
    struct Case {
        std::vector<std::string> args;
        int exitCode;
    } cases[] = {
        {{"set", "bgm", "maybe"}, 2},
        {{"set", "text_speed", "fast"}, 2},
        {{"set", "text_speed", "99999999999"}, 2},
        {{"set", "cache_still_updated_1", "yesterday"}, 2},
        {{"set", "colour", "red"}, 2},
        {{"get", "colour"}, 1},
        {{"frob"}, 2},
        {{"get"}, 2},
    };
    for (const auto& c : cases) {
        // The table holds only what follows the data directory, so the common start is built anew
        // for each case.
        std::vector<std::string> args = {"settings", "--data-dir", d};
        args.insert(args.end(), c.args.begin(), c.args.end());
        Result r = run(args);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.args[0] << " " << r.err;
        EXPECT_FALSE(r.err.empty());
    }
    // The refused "maybe" must leave bgm at its default of true.
    EXPECT_EQ(run({"settings", "--data-dir", d, "get", "bgm"}).out, "true\n"); // nothing was written
    // An empty data directory lists the defaults, but one that does not exist is an error.
    EXPECT_EQ(run({"settings", "--data-dir", (dir_ / "missing").string(), "list"}).exitCode, 1);
}

} // namespace
