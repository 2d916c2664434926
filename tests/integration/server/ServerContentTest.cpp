// The static content root and the web pages of velmont-server.
#include "ServerHarness.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/TestName.h"
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Each test gets its own content root in the temp directory and its own server over it. SetUp
// fills the root with files that may be served and with entries that must be refused, then starts
// the server; TearDown undoes both. The test bodies only send GET requests.
class ServerContent : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep parallel runs apart. A directory left by an
        // earlier run under the same name is removed first, so each test starts from a known tree.
        root = fs::temp_directory_path() /
               ("velmont-content-" + std::to_string(::getpid()) + "-" + testsupport::currentTestName());
        fs::remove_all(root);
        fs::create_directories(root / "c001/scripts");
        fs::create_directories(root / "master");
        std::ofstream(root / "c001/scripts/chapter_01_01.bin", std::ios::binary)
            << std::string("\x07\0ab", 4);
        std::ofstream(root / "manifest_a.json") << "{\"version\":\"1\"}";
        std::ofstream(root / ".hidden") << "secret";
        std::ofstream(root / "master/server.json") << "{}";
        std::ofstream(root / ".." / ("outside-" + std::to_string(::getpid()))) << "outside";
        // Both links sit inside the root but point out of it, so comparing path text alone would
        // let them through. Their targets are real system files, which makes a 404 a refusal and
        // not just a missing file.
        fs::create_symlink("/etc/passwd", root / "c001/link.txt");
        fs::create_directory_symlink("/etc", root / "etc");

        auto config = ServerHarness::defaultConfig();
        config.contentRoot = root.string();
        config.masterDir = ServerHarness::fixtureContent() + "/master";
        harness = std::make_unique<ServerHarness>(config);
        // A fatal failure here makes gtest skip the test body, so the tests use harness without
        // checking it again. TearDown still runs.
        ASSERT_TRUE(harness->started()) << harness->startError();
    }
    void TearDown() override {
        // The server goes first, so it is not running while its files are deleted.
        harness.reset();
        // This path climbs out through root itself, so it resolves only while root exists.
        // Deleting root first would leave the file behind in the temp directory.
        fs::remove(root / ".." / ("outside-" + std::to_string(::getpid())));
        // remove_all deletes symbolic links themselves and does not follow them, so /etc is
        // untouched.
        fs::remove_all(root);
    }

    fs::path root;
    std::unique_ptr<ServerHarness> harness;
};

TEST_F(ServerContent, ServesFilesOfTheContentRoot) {
    int status = 0;
    auto script = harness->get("/content/c001/scripts/chapter_01_01.bin", &status);
    EXPECT_EQ(status, 200);
    // The explicit length of 4 keeps the zero byte and the two letters after it; a plain C string
    // would end after the first byte. The comparison thus also shows that binary data arrives
    // uncut.
    EXPECT_EQ(script.text, std::string("\x07\0ab", 4));
    EXPECT_EQ(harness->get("/content/manifest_a.json").text, "{\"version\":\"1\"}");
    // Background addresses are the content base, "/" and a name that starts with "/".
    status = 0;
    EXPECT_EQ(harness->get("/content//c001/scripts/chapter_01_01.bin", &status).text, script.text);
    EXPECT_EQ(status, 200);
}

TEST_F(ServerContent, PathsNeverLeaveTheContentRoot) {
    const char* refused[] = {
        "/content/../outside-",
        "/content/c001/../../etc/passwd",
        "/content/%2e%2e/%2e%2e/etc/passwd",
        "/content/.hidden",
        "/content/c001/link.txt",
        "/content/etc/passwd",
        "/content/master/server.json",
        "/content/c001",
        "/content/c001/scripts/",
        "/content//etc/passwd",
        "/content/c001/missing.bin",
        "/content/c001\\scripts\\chapter_01_01.bin",
    };
    for (const char* path : refused) {
        int status = 0;
        auto reply = harness->get(path, &status);
        EXPECT_EQ(status, 404) << path;
        // Besides the status, the body is searched for text from the files beyond the root:
        // "outside" is what SetUp wrote there, and "root:" is an entry usual in /etc/passwd.
        EXPECT_EQ(reply.text.find("outside"), std::string::npos) << path;
        EXPECT_EQ(reply.text.find("root:"), std::string::npos) << path;
    }
}

TEST_F(ServerContent, WebPagesTalkBackThroughAppCommands) {
    int status = 0;
    harness->get("/application/index/dummy", &status);
    EXPECT_EQ(status, 200);

    // The condition handler's spelling and the page scene's.
    for (const char* path : {"/application/Index/maintenance", "/application/index/maintenance"}) {
        auto maintenance = harness->get(path, &status);
        EXPECT_EQ(status, 200) << path;
        EXPECT_NE(maintenance.text.find("href=\"flwk:exit\""), std::string::npos) << path;
    }
    // Only the two spellings above are accepted, so matching is not simply case-insensitive. The
    // status still held 200 from the loop, so the 404 must come from this request.
    harness->get("/application/INDEX/maintenance", &status);
    EXPECT_EQ(status, 404);

    auto news =
        harness->get("/application/news/detail?app_version=1020&data_version=3&uid=u&session_id=s&x=0&y=0"
                     "&w=750&h=1334&dw=750&device=Desk&screen=0&news_id=1",
                     &status);
    EXPECT_EQ(status, 200);
    // Escaping applies to the item's text but not to the page's own markup: "<now>" must arrive as
    // entities, while the <br> below must arrive as a real tag.
    EXPECT_NE(news.text.find("Open &lt;now&gt;"), std::string::npos) << "text is escaped";
    EXPECT_EQ(news.text.find("<now>"), std::string::npos);
    EXPECT_NE(news.text.find("Line one<br>line two"), std::string::npos);
    EXPECT_NE(news.text.find("href=\"flwk:return\""), std::string::npos);
    // What a real page asks of the app: music, sound, hiding and showing itself.
    for (const char* command :
         {"flwk:play_bgm_501", "flwk:stop_bgm", "flwk:play_se_3", "flwk:invisible", "flwk:visible"}) {
        EXPECT_NE(news.text.find(command), std::string::npos) << command;
    }

    // An id without a page to show, even one that is no number or is empty, still gives 200 and a
    // page with the return command, so the user has a way back.
    for (const char* id : {"2", "99", "abc", ""}) {
        auto missing = harness->get(std::string("/application/news/detail?news_id=") + id, &status);
        EXPECT_EQ(status, 200);
        EXPECT_NE(missing.text.find("flwk:return"), std::string::npos) << id;
        EXPECT_EQ(missing.text.find("Hidden"), std::string::npos) << "a disabled item stays hidden";
    }
}

// The help screens' inquiry entry opens this page with the device id appended.
TEST_F(ServerContent, InquiryPageShowsTheDeviceItWasOpenedFor) {
    int status = 0;
    auto page = harness->get("/application/index/inquiry?device=ZmFrZS1kZXZpY2U", &status);
    EXPECT_EQ(status, 200);
    EXPECT_NE(page.text.find("お問い合わせ"), std::string::npos);
    EXPECT_NE(page.text.find("ZmFrZS1kZXZpY2U"), std::string::npos);

    // %3Cscript%3E is the percent-encoded form of <script>. The raw tag must be absent and the
    // escaped one present; the first check alone would also pass if the page dropped the value.
    auto hostile = harness->get("/application/index/inquiry?device=%3Cscript%3E", &status);
    EXPECT_EQ(status, 200);
    EXPECT_EQ(hostile.text.find("<script>"), std::string::npos) << "the value is escaped";
    EXPECT_NE(hostile.text.find("&lt;script&gt;"), std::string::npos);

    auto bare = harness->get("/application/index/inquiry", &status);
    EXPECT_EQ(status, 200) << "without a device the page still opens";
}

} // namespace
