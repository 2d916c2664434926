// The game's own client against velmont-server, the road a new player takes.
#include "ServerHarness.h"

#include "engine/core/TaskQueue.h"
#include "src/data/GlobalData.h"
#include "src/net/Config.h"
#include "src/net/NetAPI.h"
#include "src/net/ReceiveDataBodyAllData.h"
#include "src/net/ReceiveDataBodyGetCode.h"
#include "src/net/ReceiveDataBodyGetTitleInfoList.h"
#include "src/net/ReceiveDataBodyLogin.h"
#include "src/net/ReceiveDataBodyRegister.h"
#include "src/net/ReceiveDataBodyUpdateChapter.h"
#include "src/net/ReceiveDataBodyUpdateNickname.h"
#include "src/net/ReceiveDataBodyUseCode.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Points the real NetAPI client at a server started by the harness. The client takes uid, session
// and data version from the GlobalData singleton, so a test copies these from the replies by hand,
// as the game's scenes would. Results come back in two ways: a reply through run(), or a global
// condition through the error callback, stored in `condition`.
class ClientServer : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(harness.started()) << harness.startError();
        std::string error;
        ASSERT_TRUE(Config::setAppUrl(harness.server().appUrl(), error));
        ASSERT_TRUE(Config::setContUrl(harness.server().contUrl(), error));
        global = GlobalData::getGlobalData();
        global->uid.clear();
        global->sessionId.clear();
        // Has to equal the server's data version, otherwise requests end in condition 2 instead of
        // a reply.
        global->dataVersion = 3;
        NetAPI::setNetAPIErrorCallback([this](int code) { condition = code; });
    }
    void TearDown() override {
        // The callback captures `this`, so it must be gone before the fixture is.
        NetAPI::setNetAPIErrorCallback(nullptr);
        global->uid.clear();
        global->sessionId.clear();
        global->dataVersion = 0;
    }

    // Sends, then pumps the main queue until the callback or a condition.
    ReceiveData* run(const std::function<void(NetAPI::Callback)>& send) {
        ReceiveData* reply = nullptr;
        bool done = false;
        // Cleared for each request: a condition left from the last one would end the loop at once
        // and be taken for this one's.
        condition = 0;
        send([&](ReceiveData* data) {
            reply = data;
            done = true;
        });
        // At most 2500 rounds of 2 ms, about five seconds plus the time spent in drain(). A
        // condition ends the wait early, since the callback does not come then.
        for (int i = 0; i < 2500 && !done && condition == 0; ++i) {
            engine::TaskQueue::main().drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Null means a condition or a timeout; `condition` is still 0 after a timeout.
        return reply;
    }

    ServerHarness harness;
    GlobalData* global = nullptr;
    int condition = 0;
};

TEST_F(ClientServer, ANewPlayerRegistersPlaysUnlocksRenamesAndMovesDevice) {
    // First start: no session, so the title scene registers.
    auto* titles = run([](auto cb) { NetAPI::getTitleInfoList(cb); });
    ASSERT_NE(titles, nullptr);
    // errorCode and condition are numbered separately: errorCode 3 is an unknown user and arrives
    // with a body, condition 3 is maintenance and brings no reply.
    EXPECT_EQ(titles->errorCode, 3);
    EXPECT_EQ(titles->getBody<ReceiveDataBodyGetTitleInfoList>()->sessionId, "");
    EXPECT_EQ(titles->getBody<ReceiveDataBodyGetTitleInfoList>()->titleMap.count(0), 1u);

    auto* reg = run([](auto cb) { NetAPI::regist(cb, "device-a", "", 2); });
    ASSERT_NE(reg, nullptr);
    ASSERT_EQ(reg->errorCode, 0);
    global->uid = reg->getBody<ReceiveDataBodyRegister>()->user.uid;
    EXPECT_EQ(global->uid, "device-a");

    titles = run([](auto cb) { NetAPI::getTitleInfoList(cb); });
    ASSERT_NE(titles, nullptr);
    // This first session comes from the title list, not from registering; the login below replaces
    // it.
    global->sessionId = titles->getBody<ReceiveDataBodyGetTitleInfoList>()->sessionId;
    ASSERT_FALSE(global->sessionId.empty());

    auto* login = run([](auto cb) { NetAPI::login(cb); });
    ASSERT_NE(login, nullptr);
    ASSERT_EQ(login->errorCode, 0);
    // The login's session must be taken over, because the server refuses the older one from then
    // on.
    global->sessionId = login->getBody<ReceiveDataBodyLogin>()->sessionId;
    EXPECT_EQ(login->getBody<ReceiveDataBodyLogin>()->login, 1);

    auto* data = run([](auto cb) { NetAPI::getAllData(cb, 1); });
    ASSERT_NE(data, nullptr);
    auto* all = data->getBody<ReceiveDataBodyAllData>();
    // Route 0 of the first chapter has the tickets 11 and 12. They fill places 0 and 1 of the
    // array, and place 2 holds 0 for no further ticket.
    EXPECT_EQ(all->chapterMap.at(0).route[0][0], 11);
    EXPECT_EQ(all->chapterMap.at(0).route[0][2], 0);
    global->chapterInfoList = all->chapterInfoList;
    EXPECT_GE(global->getChapterInfoIndex(1, 0), 0);
    EXPECT_EQ(global->getChapterInfoIndex(2, 0), -1) << "chapter 2 is locked";

    // The story play scene reports each ticket, then the chapter's end.
    for (int status : {11, 12, 0}) {
        // The first ticket carries times 1 and the others 0, so the play is reported as (11, 1),
        // (12, 0), (0, 0). Status 0 is the chapter's end.
        auto* report =
            run([status](auto cb) { NetAPI::updateChapter(cb, 1, 0, status, status == 11 ? 1 : 0, 0, 0); });
        ASSERT_NE(report, nullptr);
        ASSERT_EQ(report->errorCode, 0) << status;
        auto* body = report->getBody<ReceiveDataBodyUpdateChapter>();
        // Merged, not assigned: a reply lists stills newly granted, so assigning it could drop
        // those collected before.
        global->mergeChapterInfoList(body->chapterInfoList);
        global->mergeStillInfoList(body->stillInfoList);
    }
    EXPECT_GE(global->getChapterInfoIndex(2, 0), 0) << "finishing the prologue opened chapter 2";
    EXPECT_GE(global->getStillInfoIndex(1), 0);

    auto* named = run([](auto cb) { NetAPI::updateNickname(cb, "エマ", 1); });
    ASSERT_NE(named, nullptr);
    EXPECT_EQ(named->getBody<ReceiveDataBodyUpdateNickname>()->userInfo.nicknames.at(1), "エマ");

    // Take-over: the code from this device, used on another one.
    auto* code = run([](auto cb) { NetAPI::getCode(cb); });
    ASSERT_NE(code, nullptr);
    std::string takeOverCode = code->getBody<ReceiveDataBodyGetCode>()->userCode.code;
    ASSERT_FALSE(takeOverCode.empty());
    int userId = code->getBody<ReceiveDataBodyGetCode>()->userCode.user_id;

    // The new device's id goes in as an argument while the global uid is still device-a.
    auto* used = run([&](auto cb) { NetAPI::useCode(cb, "device-b", takeOverCode); });
    ASSERT_NE(used, nullptr);
    ASSERT_EQ(used->errorCode, 0);
    EXPECT_EQ(used->getBody<ReceiveDataBodyUseCode>()->user.user_id, userId);
    EXPECT_EQ(used->getBody<ReceiveDataBodyUseCode>()->user.uid, "device-b");
    EXPECT_EQ(used->getBody<ReceiveDataBodyUseCode>()->agreementVersion, 2);

    // Device A learns it at its next title list or data load.
    global->sessionId.clear();
    titles = run([](auto cb) { NetAPI::getTitleInfoList(cb); });
    ASSERT_NE(titles, nullptr);
    // 5 says the account has moved to another device, unlike 3 for a uid the server does not know.
    // No session comes with it.
    EXPECT_EQ(titles->errorCode, 5);
    EXPECT_EQ(titles->getBody<ReceiveDataBodyGetTitleInfoList>()->sessionId, "");

    // Device B carries on where A stopped.
    global->uid = "device-b";
    titles = run([](auto cb) { NetAPI::getTitleInfoList(cb); });
    ASSERT_NE(titles, nullptr);
    global->sessionId = titles->getBody<ReceiveDataBodyGetTitleInfoList>()->sessionId;
    // The session from the title list is enough to load data; device B has not called login.
    data = run([](auto cb) { NetAPI::getAllData(cb, 1); });
    ASSERT_NE(data, nullptr);
    global->chapterInfoList = data->getBody<ReceiveDataBodyAllData>()->chapterInfoList;
    EXPECT_GE(global->getChapterInfoIndex(2, 0), 0);
    EXPECT_EQ(data->getBody<ReceiveDataBodyAllData>()->userInfo.nicknames.at(1), "エマ");
}

TEST_F(ClientServer, EveryGlobalConditionReachesTheErrorCallback) {
    global->uid = "device-c";
    run([](auto cb) { NetAPI::regist(cb, "device-c", "", 2); });
    auto& api = harness.server().api();
    struct Case {
        const char* what;
        std::function<void(bool)> flip;
        int code;
    };
    // Each `flip` switches one condition on the running server, and `code` is what the error
    // callback must then receive. The client holds data version 3 from SetUp, so 4 on the server
    // makes it too old.
    const Case cases[] = {
        {"app too old", [&](bool on) { api.setMinAppVersion(on ? 1021 : 1000); }, 1},
        {"data too old", [&](bool on) { api.setDataVersion(on ? 4 : 3); }, 2},
        {"maintenance", [&](bool on) { api.setMaintenance(on); }, 3},
        {"game service off", [&](bool on) { api.setUnreachable(on); }, 4},
    };
    for (const auto& c : cases) {
        c.flip(true);
        // A condition takes the place of the reply, so the request's own callback must stay
        // silent.
        bool calledBack = run([](auto cb) { NetAPI::getTitleInfoList(cb); }) != nullptr;
        EXPECT_FALSE(calledBack) << c.what;
        EXPECT_EQ(condition, c.code) << c.what;
        // Switched off before the next case, so that no condition hides another, and the request
        // after it shows that the client recovers by itself.
        c.flip(false);
        EXPECT_NE(run([](auto cb) { NetAPI::getTitleInfoList(cb); }), nullptr) << c.what;
    }
    // A foreign session is refused: the client takes it as no connection.
    global->sessionId = "not-mine";
    // The server answers a foreign session with its own error 4, but no reply reaches the caller:
    // the client reports condition 4, the same as for a service that is off.
    EXPECT_EQ(run([](auto cb) { NetAPI::getAllData(cb, 1); }), nullptr);
    EXPECT_EQ(condition, 4);
    // And a server that is gone.
    harness.server().stop();
    EXPECT_EQ(run([](auto cb) { NetAPI::getTitleInfoList(cb); }), nullptr);
    EXPECT_EQ(condition, 4);
}

} // namespace
