// `velmont --headless` as two devices, two data folders on one server
// database: device A shows its take-over code and copies it, device B types
// that code and takes the account, device A is told so and starts anew.
// And the cache clear: the downloaded content is deleted and the loading
// scene downloads it again.
#include "engine/io/SettingsStore.h"
#include "server/Secrets.h"
#include "tests/support/ProgramRun.h"

#include <rapidjson/document.h>
#include <sqlite3.h>

#include <gtest/gtest.h>

#include "tests/support/TestName.h"
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

namespace fs = std::filesystem;
using testsupport::shellQuote;

// The lines of a JSON-lines trace.
std::vector<rapidjson::Document> traceOf(const fs::path& file) {
    std::vector<rapidjson::Document> lines;
    std::istringstream in(testsupport::readWholeFile(file));
    for (std::string line; std::getline(in, line);) {
        rapidjson::Document doc;
        doc.Parse(line.c_str());
        if (doc.IsObject()) lines.push_back(std::move(doc));
    }
    return lines;
}

std::string stringOf(const rapidjson::Value& line, const char* key) {
    return line.HasMember(key) && line[key].IsString() ? line[key].GetString() : "";
}

long frameOf(const rapidjson::Value& line) {
    return line.HasMember("f") && line["f"].IsInt64() ? static_cast<long>(line["f"].GetInt64()) : -1;
}

// The frame of the first line whose `key` is `value`; -1 when none.
long firstFrame(const std::vector<rapidjson::Document>& trace, const char* key, const std::string& value) {
    for (const auto& line : trace)
        if (stringOf(line, key) == value) return frameOf(line);
    return -1;
}

long firstBoxTitled(const std::vector<rapidjson::Document>& trace, const std::string& title) {
    for (const auto& line : trace)
        if (line.HasMember("box") && line["box"].IsObject() && stringOf(line["box"], "title") == title)
            return frameOf(line);
    return -1;
}

// Download events of the content update with `event` at or after `from`.
int downloads(const std::vector<rapidjson::Document>& trace, int event, long from = 0) {
    int count = 0;
    for (const auto& line : trace) {
        if (frameOf(line) < from || !line.HasMember("download") || !line["download"].IsObject()) continue;
        const auto& d = line["download"];
        count += d.HasMember("event") && d["event"].IsInt() && d["event"].GetInt() == event ? 1 : 0;
    }
    return count;
}

// The first column of the first row of `sql` with one text parameter; "" when none.
std::string queryOne(const fs::path& db, const std::string& sql, const std::string& parameter) {
    std::string value;
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(db.c_str(), &handle, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(handle, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            sqlite3_bind_text(statement, 1, parameter.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(statement) == SQLITE_ROW) {
                const auto* text = sqlite3_column_text(statement, 0);
                value = text ? reinterpret_cast<const char*>(text) : "";
            }
        }
        sqlite3_finalize(statement);
    }
    sqlite3_close(handle);
    return value;
}

class TakeOverE2e : public testing::Test {
protected:
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("velmont-take-over-e2e-" + std::to_string(::getpid()) + "-" + testsupport::currentTestName());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override {
        if (!HasFailure()) {
            std::error_code ec;
            fs::remove_all(dir_, ec);
        }
    }

    // One run of the app as the device whose data folder is `device`.
    testsupport::ProgramResult device(const std::string& name, const std::string& traceName,
                                      const std::string& arguments) {
        const std::string command = "SDL_AUDIODRIVER=dummy " + shellQuote(VELMONT_APP_PATH) +
                                    " --headless --data-dir " + shellQuote((dir_ / name).string()) +
                                    " --server-db " + shellQuote(db().string()) + " --trace " +
                                    shellQuote((dir_ / traceName).string()) + " " + arguments;
        return testsupport::runCapturing(command, dir_);
    }

    std::string setting(const std::string& name, const std::string& key) const {
        engine::SettingsStore store((dir_ / name / "settings.sqlite").string());
        return store.getString(key);
    }

    // The account bound to a device id now; "" for none.
    std::string accountOf(const std::string& uid) const {
        return queryOne(db(), "SELECT user_id FROM users WHERE uid_hash = ?",
                        server::Secrets::sha256Hex(uid));
    }

    fs::path db() const { return dir_ / "server.sqlite"; }
    fs::path dir_;
};

// Design units of the demo's take-over page (the page does not scroll).
constexpr const char* kCopyButton = "375,880";
constexpr const char* kCodeBox = "375,590";
constexpr const char* kTakeOverButton = "375,460";
constexpr const char* kDialogOk = "375,520";
constexpr const char* kConfirmOk = "235,520";
// The demo's nickname dialog: its text box and OK.
constexpr const char* kNameBox = "375,700";
constexpr const char* kNameOk = "375,520";
// The demo menu's buttons.
constexpr const char* kMenuTakeOver = "555,440";
constexpr const char* kMenuCacheClear = "195,320";

TEST_F(TakeOverE2e, TheAccountMovesToTheDeviceThatTypesTheCopiedCode) {
    // Device A: from the menu to the take-over screen, its code copied, then back to the menu.
    auto a =
        device("A", "a1.jsonl",
               std::string("--start 6 --title 1 --touch MenuScene+30:") + kMenuTakeOver +
                   " --touch TakeOverScene+30:" + kCopyButton + " --key TakeOverScene+60:back --frames 8000");
    ASSERT_EQ(a.exitCode, 0) << a.err;
    const auto a1 = traceOf(dir_ / "a1.jsonl");
    const long menu = firstFrame(a1, "scene", "MenuScene");
    ASSERT_GE(menu, 0);
    const long screen = firstFrame(a1, "scene", "TakeOverScene");
    ASSERT_GT(screen, menu);
    long back = -1;
    for (const auto& line : a1)
        if (frameOf(line) > screen && stringOf(line, "scene") == "MenuScene") back = frameOf(line);
    EXPECT_GT(back, screen) << "the back key returns to the menu";
    std::string code;
    for (const auto& line : a1)
        if (!stringOf(line, "clipboard").empty()) code = stringOf(line, "clipboard");
    ASSERT_EQ(code.size(), 10u) << "the copy button put the code on the clipboard";
    EXPECT_GE(firstFrame(a1, "message", "コピーしました"), 0);
    EXPECT_EQ(a.err.find(code), std::string::npos) << "the code is never logged";

    const std::string uuidA = setting("A", "device_uuid");
    ASSERT_FALSE(uuidA.empty());
    EXPECT_EQ(setting("A", "uid"), uuidA);
    const std::string account = accountOf(uuidA);
    ASSERT_FALSE(account.empty());
    // Device A's progress: the nickname its first my page asks for. Given
    // only now: with a name, the my page on the road to the menu would start
    // the prologue by itself.
    auto named = device("A", "a0.jsonl",
                        std::string("--start 5 --title 1 --touch MyPageScene+40:") + kNameBox +
                            " --text MyPageScene+50:アキ --touch MyPageScene+60:" + kNameOk +
                            " --until VelmontScene --frames 6000");
    ASSERT_EQ(named.exitCode, 0) << named.err;
    ASSERT_GE(firstFrame(traceOf(dir_ / "a0.jsonl"), "api", "user/updateNickname"), 0);

    const std::string chaptersOfA =
        queryOne(db(), "SELECT COUNT(*) FROM chapter_info WHERE user_id = ?", account);

    // Device B: a new device types A's code, confirms, and is told it worked.
    auto b = device("B", "b1.jsonl",
                    std::string("--start 4 --title 1 --touch TakeOverScene+30:") + kCodeBox +
                        " --text TakeOverScene+33:" + code + " --touch TakeOverScene+40:" + kTakeOverButton +
                        " --touch TakeOverScene+80:" + kConfirmOk +
                        " --touch TakeOverScene+150:" + kDialogOk + " --until TitleScene --frames 9000");
    ASSERT_EQ(b.exitCode, 0) << b.err;
    const auto b1 = traceOf(dir_ / "b1.jsonl");
    const long used = firstFrame(b1, "api", "user/useCode");
    ASSERT_GE(used, 0);
    EXPECT_GT(firstFrame(b1, "scene", "TitleScene"), used);
    const std::string uuidB = setting("B", "device_uuid");
    ASSERT_FALSE(uuidB.empty());
    EXPECT_NE(uuidB, uuidA);
    EXPECT_EQ(setting("B", "uid"), uuidB) << "the uid is B's own device id";
    // The server: B's id holds A's account, with A's progress; A's id is retired.
    EXPECT_EQ(accountOf(uuidB), account);
    EXPECT_EQ(queryOne(db(), "SELECT COUNT(*) FROM chapter_info WHERE user_id = ?", account), chaptersOfA);
    EXPECT_EQ(accountOf(uuidA), "");
    EXPECT_EQ(queryOne(db(), "SELECT reason FROM retired_uids WHERE uid_hash = ?",
                       server::Secrets::sha256Hex(uuidA)),
              "taken_over");
    // B's title screen logged in with it.
    long titleList = -1;
    for (const auto& line : b1)
        if (frameOf(line) > used && stringOf(line, "api") == "user/titleInfoList") titleList = frameOf(line);
    EXPECT_GT(titleList, used);

    // B's my page on the moved account: it has A's name, so it does not ask
    // for one (a new account's would wait for it), and the prologue, which
    // A has not read, starts by itself.
    auto page = device("B", "b2.jsonl", "--start 5 --title 1 --until VelmontScene --frames 6000");
    EXPECT_EQ(page.exitCode, 0) << page.err;
    const auto b2 = traceOf(dir_ / "b2.jsonl");
    EXPECT_LT(firstFrame(b2, "scene", "MyPageScene"), firstFrame(b2, "scene", "VelmontScene"));
    EXPECT_EQ(firstFrame(b2, "api", "user/updateNickname"), -1);
    EXPECT_EQ(queryOne(db(), "SELECT nickname FROM nicknames WHERE user_id = ? AND title_id = 1", account),
              "アキ");
    EXPECT_EQ(accountOf(uuidB), account);

    // Device A again: the title is told the account moved on; A starts anew.
    auto again = device("A", "a2.jsonl", "--answer 1:ok --answer 1:ok --frames 1500");
    EXPECT_EQ(again.exitCode, 0) << again.err;
    const auto a2 = traceOf(dir_ / "a2.jsonl");
    const long told = firstBoxTitled(a2, "データは他端末に引き継がれました");
    ASSERT_GE(told, 0) << again.err;
    long registered = -1;
    for (const auto& line : a2)
        if (frameOf(line) > told && stringOf(line, "api") == "user/register") registered = frameOf(line);
    EXPECT_GT(registered, told) << "a new start registers again";
    const std::string fresh = accountOf(uuidA);
    EXPECT_FALSE(fresh.empty());
    EXPECT_NE(fresh, account) << "a new account, not the moved one";
    EXPECT_EQ(accountOf(uuidB), account);
}

TEST_F(TakeOverE2e, CacheClearDeletesTheContentAndTheLoadingSceneDownloadsItAgain) {
    auto first = device("C", "c1.jsonl", "--until TitleScene --frames 4000");
    ASSERT_EQ(first.exitCode, 0) << first.err;
    const fs::path assets = dir_ / "C/assets";
    ASSERT_TRUE(fs::exists(assets / "manifest_a.json"));
    std::ofstream(assets / "stray.txt") << "left over";
    std::ofstream(dir_ / "C/keep.txt") << "not content";

    // From the menu: the clear button, OK in the box, OK on the finish
    // dialog; then the content update at start runs again.
    auto clear = device("C", "c2.jsonl",
                        std::string("--start 6 --title 1 --touch MenuScene+30:") + kMenuCacheClear +
                            " --touch CacheClearScene+40:375,620 --answer CacheClearScene+40:ok "
                            "--touch CacheClearScene+100:375,520 --until TitleScene --frames 9000");
    ASSERT_EQ(clear.exitCode, 0) << clear.err;
    const auto c2 = traceOf(dir_ / "c2.jsonl");
    const long menu = firstFrame(c2, "scene", "MenuScene");
    ASSERT_GE(menu, 0);
    const long shown = firstFrame(c2, "scene", "CacheClearScene");
    ASSERT_GT(shown, menu);
    EXPECT_GT(firstBoxTitled(c2, "キャッシュクリア"), shown);
    // The loading scene starts its work while it fades in.
    long loading = -1;
    for (const auto& line : c2)
        if (loading < 0 && frameOf(line) > shown && stringOf(line, "api") == "masterData/dataVersion")
            loading = frameOf(line);
    ASSERT_GT(loading, shown);
    long loadingShown = -1;
    for (const auto& line : c2)
        if (frameOf(line) > shown && stringOf(line, "scene") == "LoadingScene") loadingShown = frameOf(line);
    EXPECT_GT(loadingShown, loading);
    EXPECT_EQ(downloads(c2, 6, shown), downloads(c2, 6, loading)) << "nothing downloaded before the clear";
    EXPECT_GT(downloads(c2, 6, loading), 10) << "every asset again";
    EXPECT_EQ(downloads(c2, 8, loading), 1) << "the update finished";
    EXPECT_GT(firstFrame(c2, "scene", "TitleScene"), loading);

    EXPECT_FALSE(fs::exists(assets / "stray.txt")) << "the downloaded content was deleted";
    EXPECT_TRUE(fs::exists(assets / "manifest_a.json"));
    EXPECT_TRUE(fs::exists(dir_ / "C/keep.txt"));
    EXPECT_TRUE(fs::exists(dir_ / "C/settings.sqlite"));
}

} // namespace
