// velmont-tool call and decode reply, run as a user runs them.
#include "ServerHarness.h"
#include "tests/support/ProgramRun.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include <sys/wait.h>
#include <unistd.h>

namespace {

struct ToolRun {
    int exitCode = -1;
    std::string out;
};

// The arguments reach the shell unquoted, so each caller does its own quoting: '' in the regist
// call arrives as one empty argument. Standard error is discarded, which leaves only the printed
// reply in out.
ToolRun tool(const std::string& args) {
    auto program =
        testsupport::runReadingOutput(std::string(VELMONT_TOOL_PATH) + " " + args + " 2>/dev/null");
    return {program.exitCode, std::move(program.out)};
}

// A parse error is not reported here. RapidJSON asserts when a non-object is indexed by name, so a
// test that wants a readable failure checks IsObject first.
rapidjson::Document parse(const std::string& text) {
    rapidjson::Document doc;
    doc.Parse(text.c_str());
    return doc;
}

TEST(ToolCall, SendsAnOperationAsTheAppDoesAndPrintsOneLine) {
    ServerHarness harness;
    ASSERT_TRUE(harness.started());
    // The leading space lets this be appended straight after the last argument of a command.
    std::string app = " --app-url " + harness.server().appUrl();

    ToolRun reg = tool("call regist dev-t '' 2 --data-version 3" + app);
    ASSERT_EQ(reg.exitCode, 0);
    auto doc = parse(reg.out);
    ASSERT_TRUE(doc.IsObject()) << reg.out;
    EXPECT_STREQ(doc["sent"]["uid"].GetString(), "dev-t");
    // With no --session given, the member is still sent, as an empty string.
    EXPECT_STREQ(doc["sent"]["session_id"].GetString(), "");
    EXPECT_STREQ(doc["result"].GetString(), "callback");
    // The condition member belongs to replies whose result is "condition", as in the maintenance
    // step below.
    EXPECT_FALSE(doc.HasMember("condition"));
    EXPECT_EQ(doc["error_code"].GetInt(), 0);
    EXPECT_STREQ(doc["body"]["user"]["uid"].GetString(), "dev-t");

    ToolRun titles = tool("call getTitleInfoList --uid dev-t --data-version 3" + app);
    auto t = parse(titles.out);
    // The next call passes this value as --session, so the order of these steps matters.
    std::string session = t["body"]["session_id"].GetString();
    EXPECT_EQ(session.size(), 64u);

    ToolRun data = tool("call getAllData 1 --uid dev-t --session " + session + " --data-version 3" + app);
    auto d = parse(data.out);
    // The operand 1 from the command line is sent as a JSON number, not as text.
    EXPECT_EQ(d["sent"]["body"].GetInt(), 1);
    EXPECT_TRUE(d["body"]["chapter_map"].HasMember("0"));

    // Maintenance comes after the calls that need ordinary replies, because it turns a reply into
    // a condition, here number 3.
    harness.server().api().setMaintenance(true);
    ToolRun down = tool("call getDataVersion" + app);
    auto m = parse(down.out);
    EXPECT_STREQ(m["result"].GetString(), "condition");
    EXPECT_EQ(m["condition"].GetInt(), 3);

    // Exit code 2 marks a command line the tool refuses: an unknown operation, a missing operand
    // or a missing address.
    EXPECT_EQ(tool("call nothing" + app).exitCode, 2);
    EXPECT_EQ(tool("call getAllData" + app).exitCode, 2) << "missing argument";
    EXPECT_EQ(tool("call getAllData 1").exitCode, 2) << "missing --app-url";
}

TEST(ToolDecodeReply, DecodesASavedReplyWithoutANetwork) {
    auto path =
        std::filesystem::temp_directory_path() / ("velmont-reply-" + std::to_string(::getpid()) + ".json");
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // tool opens the file.
    std::ofstream(path)
        << R"({"service_status_code":200,"error_code":6,"body":{"news_list":[{"news_id":3}]}})";
    ToolRun run = tool("decode reply getNewsList " + path.string());
    ASSERT_EQ(run.exitCode, 0);
    auto doc = parse(run.out);
    ASSERT_TRUE(doc.IsObject()) << run.out;
    // Nothing was requested, so there is no sent part to print.
    EXPECT_FALSE(doc.HasMember("sent"));
    EXPECT_STREQ(doc["result"].GetString(), "callback");
    // A non-zero error_code still counts as a callback result and leaves the exit code at 0.
    EXPECT_EQ(doc["error_code"].GetInt(), 6);
    // The map key is one less than the id: news_id 3 is found under "2".
    EXPECT_TRUE(doc["body"]["news_map"].HasMember("2"));

    // Opening the same path again truncates it, so nothing of the first reply remains.
    std::ofstream(path) << R"({"service_status_code":200,"service_data_version_check":1})";
    auto stale = parse(tool("decode reply getNewsList " + path.string()).out);
    EXPECT_EQ(stale["condition"].GetInt(), 2);

    EXPECT_EQ(tool("decode reply dropTables " + path.string()).exitCode, 2);
    std::filesystem::remove(path);
}

} // namespace

namespace {

TEST(ServerSwitchCommand, FlipsASwitchOfARunningServer) {
    auto dir = std::filesystem::temp_directory_path() / ("velmont-switch-" + std::to_string(::getpid()));
    // SQLite creates a database file but not its directory, so this must come before the harness
    // starts.
    std::filesystem::create_directories(dir);
    auto config = ServerHarness::defaultConfig();
    config.databasePath = (dir / "server.sqlite").string();
    ServerHarness harness(config);
    ASSERT_TRUE(harness.started());
    // The same request is repeated after each switch, so a changed status comes from the switch
    // and not from the call.
    auto status = [&] { return harness.call("masterData", "dataVersion", "", "", R"("body":0)").status(); };
    EXPECT_EQ(status(), 200);

    auto run = [&](const std::string& args) {
        std::string command = std::string(VELMONT_SERVER_PATH) + " switch --db " + config.databasePath + " " +
                              args + " >/dev/null 2>&1";
        // std::system gives a wait status, not the exit code, so it has to be unpacked. A command
        // that did not exit normally becomes -1, which matches no expected code.
        int rc = std::system(command.c_str());
        return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    };
    ASSERT_EQ(run("maintenance on"), 0);
    EXPECT_EQ(status(), 503);
    // Maintenance is lifted first so that the next request gets an ordinary reply with
    // data_version in it.
    ASSERT_EQ(run("maintenance off"), 0);
    ASSERT_EQ(run("data_version 8"), 0);
    EXPECT_EQ(harness.call("masterData", "dataVersion", "", "", R"("body":0)").member("data_version"), 8);
    EXPECT_EQ(run("maintenance maybe"), 2);
    EXPECT_EQ(run("drop_tables 1"), 2);
    std::filesystem::remove_all(dir);
}

} // namespace
