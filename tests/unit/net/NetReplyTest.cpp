// The status decision and the reply readers, fed saved replies.
#include "engine/core/HostServices.h"
#include "engine/core/TaskQueue.h"
#include "src/net/Config.h"
#include "src/net/NetAPI.h"
#include "src/platform/CommonUtil.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

namespace {

// A true return says that the operation is known, not that the reply was good: broken text and a
// failed transport return true as well. The outcome is in calledBack and condition.
NetAPI::DecodedReply decode(const std::string& operation, const std::string& text, bool received = true) {
    NetAPI::DecodedReply out;
    EXPECT_TRUE(NetAPI::decodeReply(operation, received, text, out)) << operation;
    return out;
}

// Parse errors are not reported here; text that does not parse leaves a null document, on which
// member access asserts. The document owns its strings, so in json(x)["key"].GetString() the
// pointer is good only until the end of that full expression.
rapidjson::Document json(const std::string& text) {
    rapidjson::Document doc;
    doc.Parse(text.c_str());
    return doc;
}

TEST(NetStatusDecision, ChoosesTheCallbackOrOneCondition) {
    // The two expectations exclude each other: condition 0 goes with a callback, and any other
    // condition with none.
    struct Case {
        const char* what;
        std::string reply;
        bool received;
        bool calledBack;
        int condition;
    };
    // The rows fix an order of precedence. A failed transport gives 4 even when the text holds a
    // good 200. The status comes next, so 503 gives 3 although the version check is 1. Only under
    // status 200 do the checks count, the app version (1) before the data version (2). An
    // error_code does not stop the callback.
    const Case cases[] = {
        {"plain 200", R"({"service_status_code":200})", true, true, 0},
        {"operation error still calls back", R"({"service_status_code":200,"error_code":7})", true, true, 0},
        {"both checks: only the app version",
         R"({"service_status_code":200,"service_version_check":1,)"
         R"("service_data_version_check":1})",
         true, false, 1},
        {"data too old", R"({"service_status_code":200,"service_data_version_check":1})", true, false, 2},
        {"a check other than 1 is no check", R"({"service_status_code":200,"service_version_check":2})", true,
         true, 0},
        {"maintenance", R"({"service_status_code":503,"service_version_check":1})", true, false, 3},
        {"server's 404", R"({"service_status_code":404})", true, false, 4},
        {"no status key", R"({"service_version_check":0,"body":{}})", true, false, 4},
        {"status as text", R"({"service_status_code":"200"})", true, false, 4},
        {"unknown status 500", R"({"service_status_code":500})", true, false, 4},
        {"unknown status 403", R"({"service_status_code":403,"error_code":4})", true, false, 4},
        {"not JSON", "<html>", true, false, 4},
        {"root is an array", "[200]", true, false, 4},
        {"empty", "", true, false, 4},
        {"transport failure", R"({"service_status_code":200})", false, false, 4},
    };
    for (const auto& c : cases) {
        auto out = decode("getCode", c.reply, c.received);
        EXPECT_EQ(out.calledBack, c.calledBack) << c.what;
        EXPECT_EQ(out.condition, c.condition) << c.what;
    }
}

TEST(NetStatusDecision, ServerTimeFollowsEvenDuringMaintenance) {
    // Starts from a known older time, so a value left in the shared clock by another test cannot
    // satisfy the checks.
    CommonUtil::setCurrentNetworkTime("2001-01-01 00:00:00");
    auto out =
        decode("getCode", R"({"service_status_code":503,"service_status_time":"2030-06-07 08:09:10"})");
    EXPECT_EQ(out.condition, 3);
    EXPECT_EQ(out.envelope.statusTime, "2030-06-07 08:09:10");
    // tm_year counts from 1900 and tm_mon from 0, so 2030 reads as 130 and June as 5.
    EXPECT_EQ(CommonUtil::lastTm.tm_year, 130);
    EXPECT_EQ(CommonUtil::lastTm.tm_mon, 5);
    EXPECT_EQ(CommonUtil::lastTm.tm_sec, 10);
}

TEST(NetStatusDecision, AFailedReplyLeavesTheEnvelopeAtItsResetValues) {
    auto out = decode("getCode", "nonsense");
    // The text carries no status at all; 404 is what the envelope holds until a reply has been
    // read, and that leads to condition 4.
    EXPECT_EQ(out.envelope.statusCode, 404);
    EXPECT_EQ(out.envelope.statusTime, "1970-01-01 00:00:00");
    EXPECT_EQ(out.envelope.errorCode, 0);
}

TEST(NetStatusDecision, DeeplyNestedRepliesAreReadWithoutExhaustingTheStack) {
    // A parser that recursed once per bracket would need a million stack frames here.
    const size_t depth = 1000000;
    // The brackets are never closed, so this must end as an ordinary unreadable reply, not as a
    // crash.
    auto broken = decode("getCode", std::string(depth, '['));
    EXPECT_EQ(broken.envelope.statusCode, 404);
    // Well-formed, with the nesting in the body: the envelope is read, the body is not a record.
    auto nested = decode("getCode", R"({"service_status_code":200,"body":)" + std::string(depth, '[') +
                                        std::string(depth, ']') + "}");
    EXPECT_TRUE(nested.calledBack);
    EXPECT_EQ(nested.envelope.statusCode, 200);
}

// Keeps only the latest box, which is enough because the test checks after each condition.
class RecordingHost : public engine::HostServices {
public:
    void showMessageBox(const std::string& t, const std::string& m, const std::vector<std::string>& buttons,
                        std::function<void(int)> onResult) override {
        title = t;
        message = m;
        buttonCount = buttons.size();
        // Answers at once with the first button, so whatever follows the box runs without input or
        // frames.
        onResult(0);
    }
    void setClipboardText(const std::string&) override {}
    std::string clipboardText() const override { return {}; }
    std::string title, message;
    size_t buttonCount = 0;
};

TEST(NetStatusDecision, WithoutAnErrorCallbackAMessageBoxEndsTheApp) {
    struct Case {
        int code;
        const char* title;
    };
    const Case cases[] = {{1, "新しいバージョンでないと動作しません"},
                          {2, "新しいデータでないと動作しません"},
                          {3, "メンテナンス中です"},
                          {4, "サーバーに接続できません"}};
    RecordingHost host;
    // The host is a local installed by pointer, so it has to be taken out again before the test
    // returns.
    engine::HostServices::install(&host);
    // With no error callback set, a condition falls through to the message box.
    NetAPI::setNetAPIErrorCallback(nullptr);
    int exits = 0;
    NetAPI::setFallbackExit([&] { ++exits; });
    for (const auto& c : cases) {
        NetAPI::raiseCondition(c.code);
        // Several passes leave room for a task that queues another one.
        for (int i = 0; i < 10; ++i)
            engine::TaskQueue::main().drain();
        EXPECT_EQ(host.title, c.title);
        EXPECT_EQ(host.message, "アプリを終了します");
        EXPECT_EQ(host.buttonCount, 1u);
    }
    // One exit for each of the four conditions, counted across the whole loop.
    EXPECT_EQ(exits, 4);
    engine::HostServices::install(nullptr);
    // The earlier lambda refers to the local counter and must not outlive it.
    NetAPI::setFallbackExit([] {});
}

TEST(NetReaders, RegistrationAndTakeOverReadTheUserAndAgreement) {
    // Both operations get a flat body, yet the user fields are printed under "user" while
    // agreement_version stays at the top.
    for (const char* op : {"regist", "useCode"}) {
        auto out =
            decode(op, R"({"service_status_code":200,"body":{"user_id":5,"uid":"D","agreement_version":2}})");
        auto body = json(out.bodyJson);
        EXPECT_EQ(body["user"]["user_id"].GetInt(), 5) << op;
        EXPECT_STREQ(body["user"]["uid"].GetString(), "D") << op;
        EXPECT_EQ(body["agreement_version"].GetInt(), 2) << op;
    }
}

TEST(NetReaders, WrongJsonTypesAreSkipped) {
    struct Case {
        const char* operation;
        const char* body;
        const char* check; // the member of the printed body that must keep its default
    };
    // Each member is judged on its own. The object sent as title_list leaves title_map empty, and
    // the array sent as last_chapter leaves chapter_id at 0, but the well-formed last_chapter_info
    // beside them is still read as 4.
    auto out = decode("getTitleInfoList",
                      R"({"service_status_code":200,"body":{"session_id":5,"title_list":{"title_id":1},)"
                      R"("title_info_list":{"title_id":1},"help_list":"x","last_chapter":[1],)"
                      R"("last_chapter_info":{"chapter_id":4,"route":1}}})");
    EXPECT_TRUE(out.calledBack);
    auto body = json(out.bodyJson);
    EXPECT_STREQ(body["session_id"].GetString(), "");
    EXPECT_EQ(body["title_map"].MemberCount(), 0u);
    EXPECT_EQ(body["title_info_list"].Size(), 0u);
    EXPECT_EQ(body["help_map"].MemberCount(), 0u);
    EXPECT_EQ(body["last_chapter"]["chapter_id"].GetInt(), 0);
    EXPECT_EQ(body["last_chapter_info"]["chapter_id"].GetInt(), 4);

    // A body of the wrong kind leaves the whole record at its defaults.
    auto login = decode("login", R"({"service_status_code":200,"body":[{"session_id":"x"}]})");
    EXPECT_STREQ(json(login.bodyJson)["session_id"].GetString(), "");
    // Here the body itself should be the list, so a lone object gives an empty map rather than one
    // entry.
    auto help = decode("getHelpList", R"({"service_status_code":200,"body":{"help_id":1}})");
    EXPECT_EQ(json(help.bodyJson)["help_map"].MemberCount(), 0u);
    auto agreement =
        decode("updateAgreement", R"({"service_status_code":200,"body":{"agreement_version":[3]}})");
    EXPECT_EQ(json(agreement.bodyJson)["agreement_version"].GetInt(), 0);
}

TEST(NetReaders, NumbersSentAsStringsReadAsTheRecordsReadThem) {
    struct Case {
        const char* operation;
        const char* body;
        const char* key; // the member of the printed body
        int expected;
    };
    // Text is read from its leading number: " 4" gives 4 and "x" gives 0. A value too large for an
    // int stops at 2147483647, and 3.7 is cut to 3. Booleans and null are not numbers and leave
    // the default 0.
    const Case cases[] = {
        {"updateAgreement", R"({"agreement_version":"3"})", "agreement_version", 3},
        {"updateAgreement", R"({"agreement_version":3})", "agreement_version", 3},
        {"updateAgreement", R"({"agreement_version":3.7})", "agreement_version", 3},
        {"regist", R"({"user_id":1,"agreement_version":"2"})", "agreement_version", 2},
        {"useCode", R"({"user_id":1,"agreement_version":" 4"})", "agreement_version", 4},
        {"login", R"({"login":"1"})", "login", 1},
        {"login", R"({"login":"-1"})", "login", -1},
        {"login", R"({"login":"99999999999"})", "login", 2147483647},
        {"login", R"({"login":"x"})", "login", 0},
        {"login", R"({"login":true})", "login", 0},
        {"login", R"({"login":null})", "login", 0},
    };
    for (const auto& c : cases) {
        std::string reply = std::string(R"({"service_status_code":200,"body":)") + c.body + "}";
        auto out = decode(c.operation, reply);
        auto body = json(out.bodyJson);
        // Fatal because RapidJSON asserts when a missing member is indexed.
        ASSERT_TRUE(body.IsObject() && body.HasMember(c.key)) << c.operation << " " << c.body;
        EXPECT_EQ(body[c.key].GetInt(), c.expected) << c.operation << " " << c.body;
    }
}

TEST(NetReaders, MapsAreKeyedByIdMinusOneAndTheLastDuplicateWins) {
    // Keys are the id minus one, as text: news_id 2 lands under "1" and news_id 1 under "0". The
    // list holds id 2 twice, so three entries make two members and "new" replaces "old".
    auto news = decode(
        "getNewsList",
        R"({"service_status_code":200,"body":{"user_info":{"user_id":3},"news_list":[)"
        R"({"news_id":2,"caption":"old"},{"news_id":1,"caption":"one"},{"news_id":2,"caption":"new"}]}})");
    auto body = json(news.bodyJson);
    ASSERT_EQ(body["news_map"].MemberCount(), 2u);
    EXPECT_STREQ(body["news_map"]["1"]["caption"].GetString(), "new");
    EXPECT_STREQ(body["news_map"]["0"]["caption"].GetString(), "one");
    EXPECT_EQ(body["user_info"]["user_id"].GetInt(), 3);

    auto all = decode("getAllData", R"({"service_status_code":200,"body":{"chapter_list":[{"chapter_id":1}],)"
                                    R"("character_list":[{"character_id":"12"}]}})");
    auto allBody = json(all.bodyJson);
    EXPECT_TRUE(allBody["chapter_map"].HasMember("0"));
    // The text "12" is turned into a number before one is taken off, which gives "11".
    EXPECT_TRUE(allBody["character_map"].HasMember("11")) << "ids may come as numeric text";
}

TEST(NetReaders, EveryOperationReadsItsKeys) {
    auto chapter =
        decode("updateChapter",
               R"({"service_status_code":200,"body":{"user_info":{"nickname1":"A"},)"
               R"("chapter_info_list":[{"chapter_id":2,"route":1,"status":21,"times":1}],)"
               R"("still_info_list":[{"still_id":1,"status":1}],"letter_info_list":[{"letter_id":4}],)"
               R"("user_flag_info":{"sflags":"1,0,5"}}})");
    auto c = json(chapter.bodyJson);
    // Unlike the news and help maps, these lists stay arrays and are addressed by position.
    EXPECT_EQ(c["chapter_info_list"][0]["status"].GetInt(), 21);
    EXPECT_EQ(c["still_info_list"][0]["still_id"].GetInt(), 1);
    EXPECT_EQ(c["letter_info_list"][0]["letter_id"].GetInt(), 4);
    // The flags arrive as one comma-separated string and are printed as an array, so "1,0,5" has 5
    // at index 2.
    EXPECT_EQ(c["user_flag_info"]["sflags"][2].GetInt(), 5);

    auto events =
        decode("updateEvent", R"({"service_status_code":200,"body":{"event_info_list":[{"event_id":7}]}})");
    EXPECT_EQ(json(events.bodyJson)["event_info_list"][0]["event_id"].GetInt(), 7);

    auto tutorial =
        decode("updateTutorial",
               R"({"service_status_code":200,"body":{"tutorial_info":{"tutorial_id":3,"status":1}}})");
    EXPECT_EQ(json(tutorial.bodyJson)["tutorial_info"]["tutorial_id"].GetInt(), 3);

    auto login = decode("login", R"({"service_status_code":200,"body":{"session_id":"S","login":1,)"
                                 R"("user_info":{"login_count":4}}})");
    auto l = json(login.bodyJson);
    EXPECT_STREQ(l["session_id"].GetString(), "S");
    EXPECT_EQ(l["login"].GetInt(), 1);
    EXPECT_EQ(l["user_info"]["login_count"].GetInt(), 4);

    auto code = decode("getCode", R"({"service_status_code":200,"body":{"user_id":3,"code":"ABC"}})");
    // The flat body is printed under "user_code".
    EXPECT_STREQ(json(code.bodyJson)["user_code"]["code"].GetString(), "ABC");

    auto letter = decode("getLetter", R"({"service_status_code":200,"body":{"letter_id":2,"subject":"S"}})");
    // Letters, stills and summaries are printed without a wrapper, so their fields sit at the top.
    EXPECT_STREQ(json(letter.bodyJson)["subject"].GetString(), "S");

    auto nickname =
        decode("updateNickname", R"({"service_status_code":200,"body":{"nickname":"a","nickname2":"b"}})");
    auto n = json(nickname.bodyJson);
    // The key without a number fills slot 0 and nickname2 fills slot 2, so these slots are not
    // shifted by one as the id maps are.
    EXPECT_STREQ(n["user_info"]["nicknames"]["0"].GetString(), "a");
    EXPECT_STREQ(n["user_info"]["nicknames"]["2"].GetString(), "b");

    auto still = decode("getStill", R"({"service_status_code":200,"body":{"still_id":2,"bg_name":"s2"}})");
    EXPECT_STREQ(json(still.bodyJson)["bg_name"].GetString(), "s2");
    auto summary =
        decode("getSummary", R"({"service_status_code":200,"body":{"summary_id":1,"description":"d"}})");
    EXPECT_STREQ(json(summary.bodyJson)["description"].GetString(), "d");
    auto help = decode("getHelpList", R"({"service_status_code":200,"body":[{"help_id":3,"caption":"c"}]})");
    // A bare array is the expected form here, and help_id 3 is filed under "2".
    EXPECT_STREQ(json(help.bodyJson)["help_map"]["2"]["caption"].GetString(), "c");

    auto version = decode("getDataVersion", R"({"service_status_code":200,"data_version":12})");
    // data_version stands beside the status code, not inside a body, so it is read into the
    // envelope.
    EXPECT_EQ(version.envelope.dataVersion, 12);
    // Compared as exact text, so an added member or a space would fail it.
    EXPECT_EQ(version.bodyJson, R"({"data_version":12})");

    NetAPI::DecodedReply unknown;
    // Called directly because the decode() helper expects a known operation.
    EXPECT_FALSE(NetAPI::decodeReply("dropTables", true, "{}", unknown));
}

TEST(NetConfig, AddressesComeFromTheCommandLineOrEnvironment) {
    ::setenv("VELMONT_APP_URL", "http://env.invalid/application/", 1);
    ::unsetenv("VELMONT_CONT_URL");
    // The app address comes from the variable set above and the content address from the option,
    // so one call covers both sources.
    std::vector<std::string> args = {"--headless", "--cont-url", "https://cdn.invalid/", "--frames", "3"};
    std::string error;
    ASSERT_TRUE(Config::configure(args, error)) << error;
    // The trailing slash is dropped from either source.
    EXPECT_EQ(Config::appUrl, "http://env.invalid/application");
    EXPECT_EQ(Config::contUrl, "https://cdn.invalid");
    // configure() removes its own options together with their values and leaves the others in
    // order.
    EXPECT_EQ(args, (std::vector<std::string>{"--headless", "--frames", "3"}));

    std::vector<std::string> wins = {"--app-url", "http://cli.invalid/application"};
    ASSERT_TRUE(Config::configure(wins, error));
    // The environment variable is still set at this point, so the command line wins over it.
    EXPECT_EQ(Config::appUrl, "http://cli.invalid/application");
    ::unsetenv("VELMONT_APP_URL");

    // Refused in turn: another scheme, no scheme, no host, a space in the address, and a scheme
    // that is not HTTP.
    for (const char* bad : {"ftp://x", "application", "http://", "http://a b", "javascript:alert(1)"}) {
        // A fresh list each round, since configure() edits the one it is given.
        std::vector<std::string> a = {"--app-url", bad};
        EXPECT_FALSE(Config::configure(a, error)) << bad;
        EXPECT_FALSE(error.empty());
    }
    // An option at the end with no value after it is an error too.
    std::vector<std::string> missing = {"--app-url"};
    EXPECT_FALSE(Config::configure(missing, error));
    // The address is static and still holds the last accepted value after six refusals.
    EXPECT_EQ(Config::appUrl, "http://cli.invalid/application") << "a refused value changes nothing";
}

} // namespace
