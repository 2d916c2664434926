// What each operation sends, and how replies come back, against a loopback server.
#include "LocalReplyServer.h"

#include "src/data/GlobalData.h"
#include "src/net/Config.h"
#include "src/net/NetAPI.h"
#include "src/net/ReceiveDataBodyAllData.h"
#include "src/net/ReceiveDataBodyGetNewsList.h"
#include "src/platform/NativeBridge.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <utility>

namespace {

class NetRequest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(Config::setAppUrl(server.base() + "/application", error)) << error;
        ASSERT_TRUE(Config::setContUrl(server.base() + "/content", error)) << error;
        GlobalData* g = GlobalData::getGlobalData();
        g->uid = "U1";
        g->sessionId = "S1";
        g->dataVersion = 7;
        NetAPI::setNetAPIErrorCallback([this](int code) { condition = code; });
    }
    void TearDown() override {
        NetAPI::setNetAPIErrorCallback(nullptr);
        GlobalData* g = GlobalData::getGlobalData();
        g->uid.clear();
        g->sessionId.clear();
        g->dataVersion = 0;
    }

    // Sends one operation and waits for its callback or a condition.
    bool sendAndWait(const std::function<void(NetAPI::Callback)>& send) {
        called = false;
        condition = 0;
        send([this](ReceiveData* data) {
            called = true;
            last = data;
        });
        return LocalReplyServer::pumpUntil([this] { return called || condition != 0; });
    }

    LocalReplyServer server;
    bool called = false;
    int condition = 0;
    ReceiveData* last = nullptr;
};

TEST_F(NetRequest, EveryOperationSendsTheEnvelopeFirstInCompactJson) {
    const std::string env = R"({"app_version":1020,"uid":"U1","data_version":7,"session_id":"S1")";
    const std::string device = R"({"app_version":1020,"uid":"DEV-1","data_version":7,"session_id":"")";
    struct Case {
        const char* name;
        std::function<void(NetAPI::Callback)> send;
        std::string path, body;
    };
    using CB = NetAPI::Callback;
    const Case cases[] = {
        {"regist", [](CB cb) { NetAPI::regist(std::move(cb), "DEV-1", "エマ", 3); },
         "/application/user/register", device + R"(,"body":{"nickname":"エマ","agreement_version":3}})"},
        {"getCode", [](CB cb) { NetAPI::getCode(std::move(cb)); }, "/application/user/getCode", env + "}"},
        {"useCode", [](CB cb) { NetAPI::useCode(std::move(cb), "DEV-1", "AB12"); },
         "/application/user/useCode", device + R"(,"body":"AB12"})"},
        {"updateNickname", [](CB cb) { NetAPI::updateNickname(std::move(cb), "Emma", 2); },
         "/application/user/updateNickname", env + R"(,"body":{"nickname":"Emma","title_id":2}})"},
        {"updateTutorial", [](CB cb) { NetAPI::updateTutorial(std::move(cb), 4, 1); },
         "/application/user/updateTutorial", env + R"(,"body":{"tutorial_id":4,"status":1}})"},
        {"updateAgreement", [](CB cb) { NetAPI::updateAgreement(std::move(cb), 5); },
         "/application/user/updateAgreement",
         R"({"app_version":1020,"uid":"U1","data_version":7,"session_id":"","body":{"agreement_version":5}})"},
        {"getLetter", [](CB cb) { NetAPI::getLetter(std::move(cb), 3); }, "/application/user/letter",
         env + R"(,"body":3})"},
        {"getStill", [](CB cb) { NetAPI::getStill(std::move(cb), 4); }, "/application/user/still",
         env + R"(,"body":4})"},
        {"getSummary", [](CB cb) { NetAPI::getSummary(std::move(cb), 5); }, "/application/masterData/summary",
         env + R"(,"body":5})"},
        {"getDataVersion", [](CB cb) { NetAPI::getDataVersion(std::move(cb)); },
         "/application/masterData/dataVersion", env + R"(,"body":0})"},
        {"updateChapter", [](CB cb) { NetAPI::updateChapter(std::move(cb), 12, 0, 101, 1, 11, 1); },
         "/application/user/updateChapter",
         env +
             R"(,"body":{"chapter_id":12,"route":0,"status":101,"times":1,"prev_chapter_id":11,"prev_route":1}})"},
        {"updateEvent", [](CB cb) { NetAPI::updateEvent(std::move(cb), "1,2"); },
         "/application/user/updateEvent", env + R"(,"body":{"event_ids":"1,2"}})"},
        {"getNewsList", [](CB cb) { NetAPI::getNewsList(std::move(cb)); }, "/application/user/newsList",
         env + "}"},
        {"getAllData", [](CB cb) { NetAPI::getAllData(std::move(cb), 1); }, "/application/user/loadData",
         env + R"(,"body":1})"},
        {"getTitleInfoList", [](CB cb) { NetAPI::getTitleInfoList(std::move(cb)); },
         "/application/user/titleInfoList", env + "}"},
        {"getHelpList", [](CB cb) { NetAPI::getHelpList(std::move(cb), 9); },
         "/application/masterData/helpList", env + R"(,"body":9})"},
    };
    server.reply(200, R"({"service_status_code":200})");
    for (const auto& c : cases) {
        ASSERT_TRUE(sendAndWait(c.send)) << c.name;
        auto seen = server.last();
        EXPECT_EQ(seen.method, "POST") << c.name;
        EXPECT_EQ(seen.path, c.path) << c.name;
        EXPECT_EQ(seen.body, c.body) << c.name;
        EXPECT_EQ(NetAPI::getLastRequestText(), c.body) << c.name;
    }
}

TEST_F(NetRequest, LoginSendsDeviceAndOsBesideTheEnvelopeAndNoBody) {
    server.reply(200, R"({"service_status_code":200})");
    ASSERT_TRUE(sendAndWait([](NetAPI::Callback cb) { NetAPI::login(std::move(cb)); }));
    rapidjson::Document doc;
    doc.Parse(server.last().body.c_str());
    ASSERT_TRUE(doc.IsObject());
    std::vector<std::string> keys;
    const rapidjson::Value& sent = doc;
    for (auto it = sent.MemberBegin(); it != sent.MemberEnd(); ++it)
        keys.emplace_back(it->name.GetString());
    EXPECT_EQ(keys,
              (std::vector<std::string>{"app_version", "uid", "data_version", "session_id", "device", "os"}));
    EXPECT_EQ(doc["device"].GetString(), platform::NativeBridge::getDeviceName());
    EXPECT_EQ(doc["os"].GetString(), platform::NativeBridge::getOSVersion());
    EXPECT_EQ(server.last().path, "/application/user/login");
}

TEST_F(NetRequest, RepliesReachTheCallbackWithTheirEnvelope) {
    server.reply(200,
                 R"({"service_version_check":0,"service_data_version_check":0,"service_status_code":200,)"
                 R"("service_status_time":"2027-01-02 03:04:05","error_code":6,"data_version":9})");
    ASSERT_TRUE(sendAndWait([](NetAPI::Callback cb) { NetAPI::getDataVersion(std::move(cb)); }));
    ASSERT_TRUE(called);
    EXPECT_EQ(last->statusCode, 200);
    EXPECT_EQ(last->errorCode, 6);
    EXPECT_EQ(last->dataVersion, 9);
    EXPECT_EQ(last->statusTime, "2027-01-02 03:04:05");
    EXPECT_EQ(last->body, nullptr);
}

TEST_F(NetRequest, AnHttpErrorOrNoServerRaisesNoConnection) {
    server.reply(502, "<html>bad gateway</html>");
    ASSERT_TRUE(sendAndWait([](NetAPI::Callback cb) { NetAPI::getNewsList(std::move(cb)); }));
    EXPECT_FALSE(called);
    EXPECT_EQ(condition, 4);

    std::string error;
    ASSERT_TRUE(Config::setAppUrl("http://127.0.0.1:1/application", error));
    ASSERT_TRUE(sendAndWait([](NetAPI::Callback cb) { NetAPI::getNewsList(std::move(cb)); }));
    EXPECT_EQ(condition, 4);
}

TEST_F(NetRequest, ListsAreEmptiedBeforeEachCallAndMapsKeepOtherKeys) {
    server.reply(
        200, R"({"service_status_code":200,"body":{"chapter_info_list":[{"chapter_id":1},{"chapter_id":2}],)"
             R"("chapter_list":[{"chapter_id":1,"title_id":1},{"chapter_id":2,"title_id":1}]}})");
    ASSERT_TRUE(sendAndWait([](NetAPI::Callback cb) { NetAPI::getAllData(std::move(cb), 1); }));
    auto* body = last->getBody<ReceiveDataBodyAllData>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->chapterInfoList.size(), 2u);

    server.reply(200, R"({"service_status_code":200,"body":{"chapter_info_list":[{"chapter_id":3}],)"
                      R"("chapter_list":[{"chapter_id":2,"title_id":5}]}})");
    ASSERT_TRUE(sendAndWait([](NetAPI::Callback cb) { NetAPI::getAllData(std::move(cb), 1); }));
    ASSERT_EQ(body->chapterInfoList.size(), 1u);
    EXPECT_EQ(body->chapterInfoList[0].chapter_id, 3);
    // Map entries are replaced per key, the others stay.
    ASSERT_EQ(body->chapterMap.size(), 2u);
    EXPECT_EQ(body->chapterMap.at(1).title_id, 5);
    EXPECT_EQ(body->chapterMap.at(0).title_id, 1);
}

// The news reply is the whole list of news in force: an item an earlier
// reply had and this one lacks has ended and must not show.
TEST_F(NetRequest, TheNewsListIsOnlyTheLatestReplys) {
    server.reply(200, R"({"service_status_code":200,"body":{"news_list":[{"news_id":1},{"news_id":2}]}})");
    ASSERT_TRUE(sendAndWait([](NetAPI::Callback cb) { NetAPI::getNewsList(std::move(cb)); }));
    auto* body = last->getBody<ReceiveDataBodyGetNewsList>();
    ASSERT_NE(body, nullptr);
    EXPECT_EQ(body->newsMap.size(), 2u);

    server.reply(200,
                 R"({"service_status_code":200,"body":{"news_list":[{"news_id":2,"title_name":"new"}]}})");
    ASSERT_TRUE(sendAndWait([](NetAPI::Callback cb) { NetAPI::getNewsList(std::move(cb)); }));
    ASSERT_EQ(body->newsMap.size(), 1u);
    EXPECT_EQ(body->newsMap.at(1).title_name, "new");
}

TEST_F(NetRequest, ASecondCallBeforeTheReplyTakesOverTheCallback) {
    server.reply(200, R"({"service_status_code":200})");
    int first = 0, second = 0;
    NetAPI::getCode([&](ReceiveData*) { ++first; });
    NetAPI::getCode([&](ReceiveData*) { ++second; });
    ASSERT_TRUE(LocalReplyServer::pumpUntil([&] { return second == 2; }));
    EXPECT_EQ(first, 0);
}

TEST_F(NetRequest, LoadUrlDeliversTheRawTextOrNothing) {
    server.reply(200, "<html>page</html>");
    std::optional<std::string> got;
    NetAPI::loadURL([&](const std::string& text) { got = text; }, "index", "maintenance");
    ASSERT_TRUE(LocalReplyServer::pumpUntil([&] { return got.has_value(); }));
    EXPECT_EQ(*got, "<html>page</html>");
    EXPECT_EQ(server.last().path, "/application/index/maintenance");
    EXPECT_EQ(server.last().body, R"({"app_version":1020,"uid":"U1","data_version":7,"session_id":"S1"})");

    // A failed request gives an empty text, not the previous reply.
    std::string error;
    ASSERT_TRUE(Config::setAppUrl("http://127.0.0.1:1/application", error));
    got.reset();
    NetAPI::loadURL([&](const std::string& text) { got = text; }, "index", "maintenance");
    ASSERT_TRUE(LocalReplyServer::pumpUntil([&] { return got.has_value(); }));
    EXPECT_EQ(*got, "");
}

TEST_F(NetRequest, LoadContentsDeliversBytesOrNull) {
    server.reply(200, std::string("\x01\x00\x02", 3));
    bool done = false;
    std::vector<char> bytes;
    bool wasNull = true;
    NetAPI::loadContents(
        [&](const std::vector<char>* b) {
            done = true;
            wasNull = b == nullptr;
            if (b) bytes = *b;
        },
        "c001/scripts/chapter 01.bin");
    ASSERT_TRUE(LocalReplyServer::pumpUntil([&] { return done; }));
    EXPECT_FALSE(wasNull);
    EXPECT_EQ(bytes, (std::vector<char>{1, 0, 2}));
    EXPECT_EQ(server.last().method, "GET");
    EXPECT_EQ(server.last().path,
              "/content/c001/scripts/chapter 01.bin"); // escaped on the wire, decoded here

    server.reply(404, "missing");
    done = false;
    NetAPI::loadContents(
        [&](const std::vector<char>* b) {
            done = true;
            wasNull = b == nullptr;
        },
        "c001/none.bin");
    ASSERT_TRUE(LocalReplyServer::pumpUntil([&] { return done; }));
    EXPECT_TRUE(wasNull);
}

} // namespace
