// The game API of velmont-server, spoken to over HTTP as the app speaks it.
#include "ServerHarness.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <tuple>

#include <unistd.h>

namespace {

using Reply = ServerHarness::Reply;

// Starts a server for each test and speaks to it with hand-written JSON. A Reply has three results
// that can differ: `http` is the transport's status, status() the one in the envelope, and error()
// the game's own error number, 0 for success.
class ServerApi : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(harness.started()) << harness.startError(); }

    long long rows(const char* table) {
        // The server runs alongside the test, so its database is read under its mutex, held until
        // the count is returned.
        std::lock_guard lock(harness.server().database().mutex());
        return harness.server().database().countRows(table);
    }

    // Reports progress: `status` is the ticket reached, or 0 for the chapter's end. A nonzero
    // prevChapter asks to finish that chapter in the same request.
    Reply chapter(const std::string& uid, const std::string& session, int chapterId, int route, int status,
                  int times, int prevChapter = 0, int prevRoute = 0) {
        return harness.call(
            "user", "updateChapter", uid, session,
            "\"body\":{\"chapter_id\":" + std::to_string(chapterId) + ",\"route\":" + std::to_string(route) +
                ",\"status\":" + std::to_string(status) + ",\"times\":" + std::to_string(times) +
                ",\"prev_chapter_id\":" + std::to_string(prevChapter) +
                ",\"prev_route\":" + std::to_string(prevRoute) + "}");
    }

    // The result points into the reply's document and is valid while that Reply lives. Null means
    // no record for this chapter and route, which is how a locked chapter shows.
    static const rapidjson::Value* findInfo(const rapidjson::Value& list, int chapterId, int route) {
        for (const auto& item : list.GetArray()) {
            if (item["chapter_id"].GetInt() == chapterId && item["route"].GetInt() == route) return &item;
        }
        return nullptr;
    }

    ServerHarness harness;
};

TEST_F(ServerApi, NewUserRegistersGetsSessionAndLoadsTitleData) {
    Reply before = harness.call("user", "titleInfoList", "device-a", "");
    EXPECT_EQ(before.status(), 200);
    EXPECT_EQ(before.error(), 3); // unknown user: register first
    EXPECT_STREQ(before.body()["session_id"].GetString(), "");
    // The titles come even with error 3, so a new player has something to see before registering.
    EXPECT_EQ(before.body()["title_list"].Size(), 2u);

    Reply reg =
        harness.call("user", "register", "device-a", "", R"("body":{"nickname":"","agreement_version":2})");
    ASSERT_EQ(reg.status(), 200) << reg.text;
    EXPECT_EQ(reg.error(), 0);
    EXPECT_GT(reg.body()["user_id"].GetInt(), 0);
    EXPECT_STREQ(reg.body()["uid"].GetString(), "device-a");
    EXPECT_EQ(reg.body()["agreement_version"].GetInt(), 2);

    Reply titles = harness.call("user", "titleInfoList", "device-a", "");
    ASSERT_EQ(titles.error(), 0) << titles.text;
    // Registering is followed by a title list to obtain the session; the first request had none to
    // give, as the user did not exist.
    std::string session = titles.body()["session_id"].GetString();
    EXPECT_EQ(session.size(), 64u);
    EXPECT_FALSE(titles.body().HasMember("last_chapter")); // nothing played yet
    EXPECT_EQ(titles.body()["help_list"].Size(), 2u);

    Reply data = harness.call("user", "loadData", "device-a", session, R"("body":1)");
    ASSERT_EQ(data.error(), 0) << data.text;
    const auto& body = data.body();
    // Locked chapters are listed too. Whether one is open shows in chapter_info_list, which has
    // records for 1 and 4 but none for 2.
    EXPECT_EQ(body["chapter_list"].Size(), 4u);
    EXPECT_EQ(body["character_list"].Size(), 1u);
    EXPECT_FALSE(body["chapter_list"][0].HasMember("open_at_start")) << "server-only keys stay on the server";
    EXPECT_STREQ(body["chapter_list"][0]["route0"].GetString(), "11,12");
    // The prologue and the event chapter are open from the start.
    EXPECT_NE(findInfo(body["chapter_info_list"], 1, 0), nullptr);
    EXPECT_NE(findInfo(body["chapter_info_list"], 4, 0), nullptr);
    EXPECT_EQ(findInfo(body["chapter_info_list"], 2, 0), nullptr);
    ASSERT_EQ(body["event_info_list"].Size(), 1u);
    EXPECT_EQ(body["event_info_list"][0]["event_id"].GetInt(), 7);
    EXPECT_EQ(body["event_info_list"][0]["is_new"].GetInt(), 1);
    // One digit for each of 100 flags and 99 commas between them make 199 characters.
    EXPECT_EQ(std::string(body["user_flag_info"]["sflags"].GetString()).size(), 199u); // 100 zeros joined

    Reply login = harness.call("user", "login", "device-a", session, R"("device":"Desk","os":"Linux")");
    ASSERT_EQ(login.error(), 0) << login.text;
    // login is 1 for the first login of a day and 0 for a repeated one.
    EXPECT_EQ(login.body()["login"].GetInt(), 1);
    EXPECT_EQ(login.body()["user_info"]["login_count"].GetInt(), 1);
    std::string newSession = login.body()["session_id"].GetString();
    EXPECT_NE(newSession, session);
    // Only the newest session of a user is accepted.
    EXPECT_EQ(harness.call("user", "loadData", "device-a", session, R"("body":1)").error(), 4);
    EXPECT_EQ(harness.call("user", "loadData", "device-a", newSession, R"("body":1)").error(), 0);
}

TEST_F(ServerApi, ChapterProgressUnlocksNextChapterStillLetterAndFlags) {
    std::string s = harness.registerAndLogIn("dev");
    ASSERT_FALSE(s.empty());

    Reply start = chapter("dev", s, 1, 0, 11, 1);
    ASSERT_EQ(start.error(), 0) << start.text;
    const auto* info = findInfo(start.body()["chapter_info_list"], 1, 0);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ((*info)["status"].GetInt(), 11);
    // The times sent over one play add up to one: 1 with the first ticket, then 0 and 0. The
    // replay below sends 1 and 0, which brings the count to 2.
    EXPECT_EQ((*info)["times"].GetInt(), 1);

    EXPECT_EQ(chapter("dev", s, 1, 0, 12, 0).error(), 0);
    // Chapter 2 is still locked.
    EXPECT_EQ(chapter("dev", s, 2, 0, 21, 1).error(), 9);

    // One reply carries all that the end of a chapter changes: the finished record, the chapter it
    // opens, new stills and letters, and the flags.
    Reply end = chapter("dev", s, 1, 0, 0, 0);
    ASSERT_EQ(end.error(), 0) << end.text;
    const auto& body = end.body();
    const auto* finished = findInfo(body["chapter_info_list"], 1, 0);
    ASSERT_NE(finished, nullptr);
    EXPECT_EQ((*finished)["status"].GetInt(), 0);
    EXPECT_EQ((*finished)["times"].GetInt(), 1); // first completion
    const auto* unlocked = findInfo(body["chapter_info_list"], 2, 0);
    ASSERT_NE(unlocked, nullptr);
    // Status 0 alone does not tell finished from not started; times does. Chapter 1 now has status
    // 0 and times 1, chapter 2 has 0 and 0.
    EXPECT_EQ((*unlocked)["status"].GetInt(), 0);
    EXPECT_EQ((*unlocked)["times"].GetInt(), 0);
    ASSERT_EQ(body["still_info_list"].Size(), 1u);
    EXPECT_EQ(body["still_info_list"][0]["still_id"].GetInt(), 1);
    // Chapter 1 grants a still but no letter; the letter comes with the end of chapter 2.
    EXPECT_EQ(body["letter_info_list"].Size(), 0u);
    // Six entries of a digit and a comma fill these 12 characters, so finishing the prologue has
    // set the flag at index 5 to 7.
    EXPECT_EQ(std::string(body["user_flag_info"]["sflags"].GetString()).substr(0, 12), "0,0,0,0,0,7,");

    // Chapter 2 now plays; its end leads without a break into chapter 3.
    EXPECT_EQ(chapter("dev", s, 2, 0, 21, 1).error(), 0);
    // The last two arguments name chapter 2, route 0 as the one just played. The server ends it
    // and stores ticket 31 for chapter 3 in one step, so no status 0 is sent for chapter 2.
    Reply chained = chapter("dev", s, 3, 0, 31, 1, 2, 0);
    ASSERT_EQ(chained.error(), 0) << chained.text;
    const auto* two = findInfo(chained.body()["chapter_info_list"], 2, 0);
    const auto* three = findInfo(chained.body()["chapter_info_list"], 3, 0);
    ASSERT_TRUE(two && three);
    EXPECT_EQ((*two)["status"].GetInt(), 0);
    EXPECT_EQ((*three)["status"].GetInt(), 31);
    EXPECT_EQ(chained.body()["letter_info_list"].Size(), 1u);

    // Replaying the prologue counts a second play and grants nothing twice.
    EXPECT_EQ(chapter("dev", s, 1, 0, 11, 1).error(), 0);
    Reply again = chapter("dev", s, 1, 0, 0, 0);
    EXPECT_EQ((*findInfo(again.body()["chapter_info_list"], 1, 0))["times"].GetInt(), 2);
    // The still was granted at the first completion, so the list of new ones is empty.
    EXPECT_EQ(again.body()["still_info_list"].Size(), 0u);

    // The last played chapter comes back with the title list.
    Reply titles = harness.call("user", "titleInfoList", "dev", "");
    ASSERT_TRUE(titles.body().HasMember("last_chapter"));
    EXPECT_EQ(titles.body()["last_chapter"]["chapter_id"].GetInt(), 1);
    // Neither the replay of chapter 1 nor chapter 3, started but not finished, adds a point.
    EXPECT_EQ(titles.body()["title_info_list"][0]["points"].GetInt(), 2); // chapters 1 and 2 finished once
}

TEST_F(ServerApi, RefusedProgressStoresNothing) {
    std::string s = harness.registerAndLogIn("dev");
    // `prev` and `prevRoute` are 0 where no chain is asked for. Error 8 stands for an id that does
    // not exist, 9 for a step the player's progress does not allow.
    struct Case {
        const char* what;
        int chapterId, route, status, prev, prevRoute, error;
    };
    // Each row breaks one rule. Chapter 1 has the tickets 11 and 12 on route 0, for example, so
    // 21, which belongs to chapter 2, is refused with 9.
    const Case cases[] = {
        {"unknown chapter", 99, 0, 0, 0, 0, 8},
        {"ticket of another route", 1, 0, 21, 0, 0, 9},
        {"finish a chapter never started", 1, 0, 0, 0, 0, 9},
        {"route that is not open", 1, 1, 0, 0, 0, 9},
        {"chain from a chapter that does not lead here", 3, 0, 31, 1, 0, 9},
        {"chain into a chapter with an entrance", 2, 0, 21, 1, 0, 9},
    };
    // Compared with its own earlier value, so the test does not depend on how many records a new
    // account starts with.
    long long before = rows("chapter_info");
    for (const auto& c : cases) {
        Reply r = chapter("dev", s, c.chapterId, c.route, c.status, 1, c.prev, c.prevRoute);
        EXPECT_EQ(r.error(), c.error) << c.what << ": " << r.text;
        // A refused step is still an answered request: the envelope says 200 and error() alone
        // tells of the refusal.
        EXPECT_EQ(r.status(), 200) << c.what;
    }
    EXPECT_EQ(rows("chapter_info"), before);
    EXPECT_EQ(rows("still_info"), 0);
}

TEST_F(ServerApi, TakeOverMovesAccountAndTellsTheOldDevice) {
    std::string s = harness.registerAndLogIn("old-device");
    // Gives the account some progress to move; ticket 11 is looked for on the new device below.
    ASSERT_EQ(chapter("old-device", s, 1, 0, 11, 1).error(), 0);

    Reply code1 = harness.call("user", "getCode", "old-device", s);
    Reply code2 = harness.call("user", "getCode", "old-device", s);
    ASSERT_EQ(code1.error(), 0) << code1.text;
    std::string code = code1.body()["code"].GetString();
    EXPECT_EQ(code.size(), 10u);
    EXPECT_EQ(code, code2.body()["code"].GetString()) << "one code per user until it is used";
    int userId = code1.body()["user_id"].GetInt();

    // Typed in lower case with a blank, as people do.
    std::string typed = code.substr(0, 5) + " " + code.substr(5);
    // The cast to unsigned char is needed because tolower is undefined for negative values other
    // than EOF.
    for (auto& ch : typed)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // Sent without a session, as the new device has none yet; the code alone names the account.
    Reply use = harness.call("user", "useCode", "new-device", "", "\"body\":\"" + typed + "\"");
    ASSERT_EQ(use.error(), 0) << use.text;
    // The account keeps its user_id and changes its uid, which is why progress needs no copying.
    EXPECT_EQ(use.body()["user_id"].GetInt(), userId);
    EXPECT_STREQ(use.body()["uid"].GetString(), "new-device");
    EXPECT_EQ(use.body()["agreement_version"].GetInt(), 2);

    // The old device is told, on every road back in.
    Reply oldTitles = harness.call("user", "titleInfoList", "old-device", "");
    EXPECT_EQ(oldTitles.status(), 200);
    EXPECT_EQ(oldTitles.error(), 5);
    EXPECT_STREQ(oldTitles.body()["session_id"].GetString(), "");
    EXPECT_EQ(oldTitles.body()["title_list"].Size(), 2u);
    // The old session gives 5 here, not the 4 of a stale session, so the device learns why it was
    // shut out.
    EXPECT_EQ(harness.call("user", "loadData", "old-device", s, R"("body":1)").error(), 5);
    EXPECT_EQ(harness.call("user", "login", "old-device", s).error(), 5);

    // The new device carries on with the account's progress.
    Reply newTitles = harness.call("user", "titleInfoList", "new-device", "");
    ASSERT_EQ(newTitles.error(), 0);
    std::string ns = newTitles.body()["session_id"].GetString();
    Reply data = harness.call("user", "loadData", "new-device", ns, R"("body":1)");
    EXPECT_EQ((*findInfo(data.body()["chapter_info_list"], 1, 0))["status"].GetInt(), 11);

    // A code is used once; the next one differs.
    EXPECT_EQ(harness.call("user", "useCode", "third-device", "", "\"body\":\"" + code + "\"").error(), 6);
    Reply fresh = harness.call("user", "getCode", "new-device", ns);
    EXPECT_NE(code, fresh.body()["code"].GetString());
    // A device cannot take over the account it already holds.
    EXPECT_EQ(harness
                  .call("user", "useCode", "new-device", "",
                        std::string("\"body\":\"") + fresh.body()["code"].GetString() + "\"")
                  .error(),
              6);

    // The old device starts again as a new user.
    Reply again =
        harness.call("user", "register", "old-device", "", R"("body":{"nickname":"","agreement_version":2})");
    ASSERT_EQ(again.error(), 0);
    // Registering a uid that was moved away makes a separate account and ends the state in which
    // error 5 is returned.
    EXPECT_NE(again.body()["user_id"].GetInt(), userId);
    EXPECT_EQ(harness.call("user", "titleInfoList", "old-device", "").error(), 0);
}

TEST_F(ServerApi, NicknamesAreKeptPerTitleAndChecked) {
    std::string s = harness.registerAndLogIn("dev");
    Reply ok = harness.call("user", "updateNickname", "dev", s, R"("body":{"nickname":"エマ","title_id":1})");
    ASSERT_EQ(ok.error(), 0) << ok.text;
    // nickname1 belongs to title 1. The plain nickname, registered as empty, stays untouched, and
    // a title without a name of its own has no key.
    EXPECT_STREQ(ok.body()["nickname1"].GetString(), "エマ");
    EXPECT_STREQ(ok.body()["nickname"].GetString(), "");
    EXPECT_FALSE(ok.body().HasMember("nickname2"));

    struct Case {
        const char* body;
        int error;
    };
    const Case cases[] = {
        {R"({"nickname":"ABCDEF","title_id":1})", 7},               // six characters
        {R"({"nickname":"　 ","title_id":1})", 7},                  // blanks only
        {R"({"nickname":"","title_id":1})", 7},                     // empty
        {"{\"nickname\":\"A\xF0\x9F\x98\x80\",\"title_id\":1}", 7}, // emoji
        {R"({"nickname":"A\u0007","title_id":1})", 7},              // control character
        {R"({"nickname":"Emma","title_id":9})", 8},                 // no such title
        {R"({"nickname":5,"title_id":1})", 1},                      // wrong type
    };
    for (const auto& c : cases) {
        EXPECT_EQ(harness.call("user", "updateNickname", "dev", s, std::string("\"body\":") + c.body).error(),
                  c.error)
            << c.body;
    }
    Reply login = harness.call("user", "login", "dev", s);
    // The first name is still stored after all the refused ones.
    EXPECT_STREQ(login.body()["user_info"]["nickname1"].GetString(), "エマ");
}

TEST_F(ServerApi, ForeignOrMissingSessionIsRefused) {
    std::string a = harness.registerAndLogIn("dev-a");
    std::string b = harness.registerAndLogIn("dev-b");
    // Another user's valid session, none, a short text, and the user's own with its last of 64
    // characters replaced: a near match must fail like the rest.
    const std::string cases[] = {b, "", "NGID", a.substr(0, 63) + "x"};
    for (const auto& session : cases) {
        Reply r = harness.call("user", "loadData", "dev-a", session, R"("body":1)");
        // Unlike a refused chapter step, a refused session shows in the transport status as well
        // as in the envelope, and no body is sent.
        EXPECT_EQ(r.http, 403);
        EXPECT_EQ(r.status(), 403);
        EXPECT_EQ(r.error(), 4);
        EXPECT_FALSE(r.hasBody());
    }
    Reply unknown = harness.call("user", "loadData", "nobody", a, R"("body":1)");
    // The session is valid for dev-a, but an unknown uid is reported as such (3) and not as a
    // wrong session (4).
    EXPECT_EQ(unknown.error(), 3);
    EXPECT_EQ(unknown.http, 403);
    // Nothing moved for either user.
    EXPECT_EQ(rows("title_info"), 0);
}

TEST_F(ServerApi, BadInputGetsAClearErrorAndStoresNothing) {
    struct Case {
        const char* what;
        std::string path, body;
        int http, error;
    };
    const std::string reg = "/application/user/register";
    // Three groups of refusals: 400 with error 1 for malformed input, 404 with 2 for an unknown
    // path, 413 with 10 for size. The oversized body is 70 * 1024 = 71680 blanks, and its size
    // must be reported, not the fact that it is no JSON.
    const Case cases[] = {
        {"not JSON", reg, "{\"app_version\":1020,", 400, 1},
        {"root is an array", reg, "[1,2]", 400, 1},
        {"no envelope", reg, "{\"body\":{}}", 400, 1},
        {"uid is a number", reg, R"({"app_version":1020,"uid":5,"data_version":3,"session_id":""})", 400, 1},
        {"body is not an object", reg, ServerHarness::request("dev", "", "\"body\":[1]"), 400, 1},
        {"agreement version is text", reg,
         ServerHarness::request("dev", "", R"("body":{"nickname":"","agreement_version":"2"})"), 400, 1},
        {"uid with a slash", reg,
         ServerHarness::request("../dev", "", R"("body":{"nickname":"","agreement_version":2})"), 400, 1},
        {"unknown operation", "/application/user/dropTables", ServerHarness::request("dev", ""), 404, 2},
        {"unknown category", "/application/admin/register", ServerHarness::request("dev", ""), 404, 2},
        {"oversized", reg, std::string(70 * 1024, ' '), 413, 10},
    };
    for (const auto& c : cases) {
        // postRaw sends the text as it stands; harness.call would wrap it in a valid envelope.
        Reply r = harness.postRaw(c.path, c.body);
        EXPECT_EQ(r.http, c.http) << c.what;
        EXPECT_EQ(r.status(), c.http) << c.what;
        EXPECT_EQ(r.error(), c.error) << c.what << ": " << r.text;
        // Even when the request could not be parsed, the answer is a JSON object that a client can
        // read.
        ASSERT_TRUE(r.doc.IsObject() && r.doc.HasMember("error")) << c.what;
    }
    // Seven of the bodies reach for register, so a user stored by mistake would be counted here.
    EXPECT_EQ(rows("users"), 0);
    // And the server still answers.
    EXPECT_EQ(harness.call("masterData", "dataVersion", "", "", R"("body":0)").status(), 200);
}

TEST_F(ServerApi, ConditionSwitchesReachTheEnvelope) {
    std::string s = harness.registerAndLogIn("dev");
    auto& api = harness.server().api();

    // The switches act on the running server. A minimum of 1021 turns the harness's requests away
    // and 1000 lets them in again, so each switch is set back before the next is tried.
    api.setMinAppVersion(1021);
    Reply old = harness.call("user", "loadData", "dev", s, R"("body":1)");
    EXPECT_EQ(old.member("service_version_check"), 1);
    EXPECT_FALSE(old.hasBody());
    api.setMinAppVersion(1000);

    api.setDataVersion(4);
    Reply stale = harness.call("user", "loadData", "dev", s, R"("body":1)");
    EXPECT_EQ(stale.member("service_data_version_check"), 1);
    // One flag for each reason: the app version is accepted again, so its flag is back to 0 while
    // the data version's is 1.
    EXPECT_EQ(stale.member("service_version_check"), 0);
    // The data version itself is always answered, or no app could catch up.
    Reply version = harness.call("masterData", "dataVersion", "dev", s, R"("body":0)");
    EXPECT_EQ(version.member("service_data_version_check"), 0);
    EXPECT_EQ(version.member("data_version"), 4);
    api.setDataVersion(3);

    api.setMaintenance(true);
    Reply maintenance = harness.call("user", "loadData", "dev", s, R"("body":1)");
    EXPECT_EQ(maintenance.http, 200);
    // During maintenance the transport still says 200, so a client must read the status in the
    // envelope.
    EXPECT_EQ(maintenance.status(), 503);
    // Garbage gets 503 and not 400: maintenance is answered before the body is judged.
    EXPECT_EQ(harness.postRaw("/application/user/loadData", "garbage").status(), 503);
    api.setMaintenance(false);

    api.setUnreachable(true);
    EXPECT_EQ(harness.call("user", "loadData", "dev", s, R"("body":1)").status(), 404);
    api.setUnreachable(false);
    // The same session works after all the switches, so none of them logs the player out.
    EXPECT_EQ(harness.call("user", "loadData", "dev", s, R"("body":1)").error(), 0);
}

TEST_F(ServerApi, EventsLettersStillsSummariesNewsAndHelp) {
    std::string s = harness.registerAndLogIn("dev");
    Reply events = harness.call("user", "updateEvent", "dev", s, R"("body":{"event_ids":"7,99,7"})");
    ASSERT_EQ(events.error(), 0) << events.text;
    ASSERT_EQ(events.body()["event_info_list"].Size(), 1u); // unknown and repeated ids are skipped
    // Reporting an event as seen turns its is_new from 1 to 0; the data load below shows that this
    // is stored.
    EXPECT_EQ(events.body()["event_info_list"][0]["is_new"].GetInt(), 0);
    Reply data = harness.call("user", "loadData", "dev", s, R"("body":1)");
    EXPECT_EQ(data.body()["event_info_list"][0]["is_new"].GetInt(), 0);
    // A trailing comma, a letter, a leading comma, and a number in place of text. An unknown id is
    // skipped, but a list that cannot be read is refused as a whole.
    for (const char* bad : {"\"7,\"", "\"a\"", "\",7\"", "7"}) {
        EXPECT_EQ(
            harness.call("user", "updateEvent", "dev", s, std::string("\"body\":{\"event_ids\":") + bad + "}")
                .error(),
            1)
            << bad;
    }

    EXPECT_EQ(harness.call("user", "still", "dev", s, R"("body":1)").error(), 8) << "not collected yet";
    // Starting and finishing the prologue grants still 1, so the request that gave 8 above now
    // succeeds.
    chapter("dev", s, 1, 0, 11, 1);
    chapter("dev", s, 1, 0, 0, 0);
    Reply still = harness.call("user", "still", "dev", s, R"("body":1)");
    ASSERT_EQ(still.error(), 0);
    EXPECT_STREQ(still.body()["bg_name"].GetString(), "still_001");
    // The letter comes with the end of chapter 2, which this player has not reached.
    EXPECT_EQ(harness.call("user", "letter", "dev", s, R"("body":1)").error(), 8);

    Reply summary = harness.call("masterData", "summary", "dev", s, R"("body":1)");
    EXPECT_STREQ(summary.body()["description"].GetString(), "So far");
    EXPECT_EQ(harness.call("masterData", "summary", "dev", s, R"("body":"1")").error(), 1);

    Reply news = harness.call("user", "newsList", "dev", s);
    ASSERT_EQ(news.body()["news_list"].Size(), 1u); // the disabled item is not listed
    EXPECT_NE(std::string(news.body()["user_info"]["last_news"].GetString()), "2001-01-01 00:00:00");

    Reply help = harness.call("masterData", "helpList", "dev", s, R"("body":1)");
    // The body is the list itself here, while titleInfoList puts it under help_list.
    EXPECT_EQ(help.body().Size(), 2u);

    Reply tutorial =
        harness.call("user", "updateTutorial", "dev", s, R"("body":{"tutorial_id":3,"status":1})");
    EXPECT_EQ(tutorial.body()["tutorial_info"]["tutorial_id"].GetInt(), 3);
    EXPECT_EQ(tutorial.body()["tutorial_info"]["status"].GetInt(), 1);

    // Works without a session, and version 1 is accepted although 2 was agreed at registration.
    // Version 3 below is refused because it does not exist.
    Reply agreement = harness.call("user", "updateAgreement", "dev", "", R"("body":{"agreement_version":1})");
    EXPECT_EQ(agreement.body()["agreement_version"].GetInt(), 1);
    EXPECT_EQ(harness.call("user", "updateAgreement", "dev", "", R"("body":{"agreement_version":3})").error(),
              1)
        << "no such agreement yet";
}

TEST(ServerLogin, LoginCountsDaysInARow) {
    std::time_t now = 1798675200; // 2027-01-01 00:00:00 UTC
    auto config = ServerHarness::defaultConfig();
    // The server reads the time through this reference, so changing `now` moves its clock. `now`
    // is declared before the harness and outlives it.
    config.clock = [&now] { return now; };
    ServerHarness harness(config);
    ASSERT_TRUE(harness.started());
    std::string s = harness.registerAndLogIn("dev");
    // Fetches a new session first, since the old one may have run out after a jump in time. Gives
    // (first login today, days logged in, days in a row) and leaves the login's session in `s` for
    // the last check.
    auto login = [&]() {
        s = harness.call("user", "titleInfoList", "dev", "").body()["session_id"].GetString();
        Reply r = harness.call("user", "login", "dev", s);
        s = r.body()["session_id"].GetString();
        return std::make_tuple(r.body()["login"].GetInt(), r.body()["user_info"]["login_count"].GetInt(),
                               r.body()["user_info"]["continued_login"].GetInt());
    };
    // The first result counts as day one, so registerAndLogIn has not used up this day's login.
    EXPECT_EQ(login(), std::make_tuple(1, 1, 1));
    now += 3600;
    // 01:00 on the first day: neither count moves.
    EXPECT_EQ(login(), std::make_tuple(0, 1, 1)); // same day
    now += 24 * 3600;
    // 01:00 on the second day: both counts go up to 2.
    EXPECT_EQ(login(), std::make_tuple(1, 2, 2)); // next day
    now += 3 * 24 * 3600;
    // 01:00 on the fifth day: the total rises to 3, but the third and fourth days were missed and
    // the run is 1 again.
    EXPECT_EQ(login(), std::make_tuple(1, 3, 1)); // a gap starts the run again
    // Sessions run out.
    now += 2 * 24 * 3600;
    // The session dates from two days earlier on the server's clock and is refused with 4, like a
    // wrong one.
    EXPECT_EQ(harness.call("user", "loadData", "dev", s, R"("body":1)").error(), 4);
}

TEST(ServerRestart, UsersSessionsProgressAndSwitchesSurviveARestart) {
    auto dir = std::filesystem::temp_directory_path() / ("velmont-server-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    auto config = ServerHarness::defaultConfig();
    // Both servers are given the same file, which is what carries the state from one to the other.
    config.databasePath = (dir / "server.sqlite").string();
    std::string session, code;
    {
        // The inner scope ends this server before the second one opens the file.
        ServerHarness first(config);
        ASSERT_TRUE(first.started()) << first.startError();
        session = first.registerAndLogIn("dev");
        // Reports the second ticket, 12, which the second server must find again.
        first.call(
            "user", "updateChapter", "dev", session,
            R"("body":{"chapter_id":1,"route":0,"status":12,"times":1,"prev_chapter_id":0,"prev_route":0})");
        code = first.call("user", "getCode", "dev", session).body()["code"].GetString();
        // Switched on last, because requests after it would be answered with 503.
        first.server().api().setMaintenance(true);
    }
    {
        ServerHarness second(config);
        ASSERT_TRUE(second.started());
        EXPECT_TRUE(second.server().api().maintenance());
        // Must be off before loadData, which would otherwise get the maintenance answer and no
        // body.
        second.server().api().setMaintenance(false);
        // Uses the session from before the restart, with no new title list or login.
        Reply data = second.call("user", "loadData", "dev", session, R"("body":1)");
        ASSERT_EQ(data.error(), 0) << data.text;
        bool found = false;
        for (const auto& item : data.body()["chapter_info_list"].GetArray())
            found |= item["chapter_id"].GetInt() == 1 && item["status"].GetInt() == 12;
        EXPECT_TRUE(found);
        // A code not yet used stays the user's code across the restart.
        EXPECT_EQ(second.call("user", "getCode", "dev", session).body()["code"].GetString(), code);
    }
    std::filesystem::remove_all(dir);
}

TEST(ServerMasterData, BrokenMasterDataStopsTheStartWithAMessage) {
    auto dir = std::filesystem::temp_directory_path() / ("velmont-master-test-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    struct Case {
        const char* file;
        const char* text;
        const char* message;
    };
    // Each text breaks one rule, and `message` is a part of the error it must lead to. In the
    // third row, for example, chapter 1 names title 5 while titles.json holds title 1 alone.
    const Case cases[] = {
        {"titles.json", "{", "not valid JSON"},
        {"titles.json", R"([{"title_id":"1"}])", "must be an integer"},
        {"chapters.json", R"([{"chapter_id":1,"title_id":5}])", "unknown title_id"},
        {"chapters.json", R"([{"chapter_id":1,"title_id":1,"route0":"1,x"}])", "route0"},
        {"chapters.json", R"([{"chapter_id":1,"title_id":1,"next0":8}])", "unknown chapter"},
        {"news.json", R"([{"news_id":1,"date":"yesterday"}])", "must be a time"},
    };
    for (const auto& c : cases) {
        // Emptied for each case, so that a broken file from the last one cannot cause this one's
        // error.
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        // Valid titles let the chapter and news cases get as far as their own file; the titles
        // cases overwrite it. Both streams are temporaries, closed and written out at the end of
        // their statements, before load reads them.
        std::ofstream(dir / "titles.json") << R"([{"title_id":1,"name":"t"}])";
        std::ofstream(dir / c.file) << c.text;
        server::MasterData master;
        std::string error;
        EXPECT_FALSE(master.load(dir.string(), error)) << c.file << " " << c.text;
        // Looks for a part of the message, so its other words may change.
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
    std::filesystem::remove_all(dir);
}

} // namespace

namespace {

TEST(ServerStore, AStoreFromBeforeOrderedProgressIsUpdatedInPlace) {
    auto dir = std::filesystem::temp_directory_path() / ("velmont-old-store-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::string path = (dir / "server.sqlite").string();
    {
        // The chapter table as the first stores had it, with one record.
        server::Database db;
        std::string error;
        ASSERT_TRUE(db.open(path, error)) << error;
        ASSERT_TRUE(db.begin());
        // The fields begin with user 1, chapter 1, route 0, status 11 and times 1. The record is
        // committed and the database closed with this scope, before the shell changes the file.
        EXPECT_TRUE(db.putChapterInfo({1, 1, 0, 11, 1, "2026-01-01 00:00:00", "2026-01-01 00:00:00"}));
        ASSERT_TRUE(db.commit());
    }
    {
        // Makes the older table by dropping the seq column from a current one. A missing shell, or
        // one that does not know DROP COLUMN, fails here and the test is skipped.
        std::string cmd = "sqlite3 " + path + " 'ALTER TABLE chapter_info DROP COLUMN seq' 2>/dev/null";
        if (std::system(cmd.c_str()) != 0) GTEST_SKIP() << "no sqlite3 shell to make an old store";
    }
    server::Database db;
    std::string error;
    // Opening has to bring the table up to date by itself; no separate step is called.
    ASSERT_TRUE(db.open(path, error)) << error;
    auto row = db.chapterInfo(1, 1, 0);
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->status, 11);
    EXPECT_TRUE(db.putChapterInfo({1, 2, 0, 21, 1, "2026-01-02 00:00:00", "2026-01-02 00:00:00"}));
    // Records written after the update must rank behind the one that had no sequence number of its
    // own.
    EXPECT_GT(db.chapterInfo(1, 2, 0)->sequence, row->sequence);
    std::filesystem::remove_all(dir);
}

} // namespace
