// velmont-tool pack and update, run as an operator would.
#include "ContentServer.h"

#include "engine/net/Manifest.h"
#include "tests/support/ProgramRun.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include "tests/support/TestName.h"
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

using nettest::ContentServer;
namespace fs = std::filesystem;

namespace {

// One finished run of the tool. The exit code stays -1 unless the run sets it, and the lines hold
// standard output without their newlines.
struct ToolRun {
    int exitCode = -1;
    std::vector<std::string> lines;
};

ToolRun runTool(const std::string& args) {
    ToolRun run;
    // Only the program path is quoted here. The arguments reach the shell as they stand, so
    // callers put quotes round their own paths. Standard error is dropped, which keeps diagnostics
    // out of the lines the tests parse.
    auto program =
        testsupport::runReadingOutput(testsupport::shellQuote(VELMONT_TOOL) + " " + args + " 2>/dev/null");
    run.exitCode = program.exitCode;
    std::istringstream out(program.out);
    // Empty output gives no lines at all, so a test has to check for that before it calls back().
    for (std::string line; std::getline(out, line);)
        run.lines.push_back(line);
    return run;
}

// A file that cannot be opened reads as an empty string, so a missing file shows up as a failed
// comparison or parse.
std::string readFile(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ToolCommandsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and test name keep tests that run at the same time in separate folders;
        // whatever an earlier run left under that name is cleared first.
        root = fs::temp_directory_path() /
               ("velmont-tool-" + std::to_string(::getpid()) + "-" + testsupport::currentTestName());
        fs::remove_all(root);
        content = root / "content";
        out = root / "out";
        storage = root / "storage";
        fs::create_directories(content / "images/top");
        fs::create_directories(content / "c001/scripts");
        // The temporary streams close at the end of their statements, so the files are complete
        // before the tool reads them.
        std::ofstream(content / "images/top/bg.png", std::ios::binary) << std::string(5000, 'p');
        std::ofstream(content / "text.txt") << "hello";
        std::ofstream(content / "c001/scripts/chapter_01_01.bin") << "title";
        std::ofstream(content / ".DS_Store") << "junk";
    }
    void TearDown() override { fs::remove_all(root); }

    // Packs the content folder and puts the result on the server.
    void packAndPublish(const std::string& version) {
        // Packs first, then copies the results to the server. Hidden and excluded files are
        // published too, so when one is absent from storage the manifest left it out, not the
        // server.
        ToolRun packed =
            runTool("pack '" + content.string() + "' --version " + version + " --package-url " +
                    server.url("") + " --out '" + out.string() + "' --manifest-name manifest_a.json" +
                    " --version-name version_a.json --exclude-title-folders --bootstrap '" +
                    (root / "app/manifest_a.json").string() + "'");
        ASSERT_EQ(packed.exitCode, 0);
        for (auto& e : fs::recursive_directory_iterator(content)) {
            if (e.is_regular_file())
                server.put(fs::relative(e.path(), content).generic_string(), readFile(e.path()));
        }
        server.put("manifest_a.json", readFile(out / "manifest_a.json"));
        server.put("version_a.json", readFile(out / "version_a.json"));
    }

    // The app ships the bootstrap manifest that pack wrote.
    std::string installPackagedManifest() { return (root / "app/manifest_a.json").string(); }

    // The storage folder lives as long as the test, so a later call starts from what the earlier
    // one stored.
    ToolRun update(const std::string& manifest) {
        return runTool("update --manifest '" + manifest + "' --storage '" + storage.string() + "'");
    }

    // Returns the event's code, or a negative number naming the check that failed: -1 for no JSON
    // object or no code, -2 for a missing or non-string asset or message, -3 for bytes or files
    // that are not numbers.
    static int codeOf(const std::string& line) {
        rapidjson::Document doc;
        doc.Parse(line.c_str());
        if (doc.HasParseError() || !doc.IsObject() || !doc.HasMember("code")) return -1;
        for (const char* key : {"asset", "message"}) {
            if (!doc.HasMember(key) || !doc[key].IsString()) return -2;
        }
        for (const char* key : {"bytes", "files"}) {
            if (!doc.HasMember(key) || !doc[key].IsNumber()) return -3;
        }
        return doc["code"].GetInt();
    }

    ContentServer server;
    fs::path root, content, out, storage;
};

TEST_F(ToolCommandsTest, PackListsTheTreeWithSizesAndChecksums) {
    packAndPublish("3");
    std::string error;
    auto m = engine::Manifest::parse(readFile(out / "manifest_a.json"), &error);
    ASSERT_TRUE(m) << error;
    EXPECT_EQ(m->version(), "3");
    // Of the four files in the content folder, .DS_Store and the c001 script drop out, leaving the
    // image and text.txt.
    ASSERT_EQ(m->assets().size(), 2u) << "hidden files and excluded folders stay out";
    EXPECT_EQ(m->assets().at("images/top/bg.png").size, 5000);
    EXPECT_EQ(m->remoteManifestUrl(), server.url("manifest_a.json"));
    auto v = engine::Manifest::parse(readFile(out / "version_a.json"), &error, true);
    ASSERT_TRUE(v) << error;
    EXPECT_EQ(v->version(), "3");

    // The bootstrap manifest lists no assets and carries a version other than the packed one, so
    // an app starting from it has something to update to.
    auto first = engine::Manifest::parse(readFile(root / "app/manifest_a.json"), &error);
    ASSERT_TRUE(first) << error;
    EXPECT_TRUE(first->assets().empty());
    EXPECT_NE(first->version(), "3");
    EXPECT_EQ(first->remoteVersionUrl(), server.url("version_a.json"));

    // Without --manifest-name the file is called manifest.json, and without
    // --exclude-title-folders c001 stays in.
    ToolRun only = runTool("pack '" + content.string() + "' --version 4 --package-url http://x/ --out '" +
                           (root / "other").string() + "' --exclude images/");
    ASSERT_EQ(only.exitCode, 0);
    auto some = engine::Manifest::parse(readFile(root / "other/manifest.json"), &error);
    ASSERT_TRUE(some) << error;
    EXPECT_EQ(some->assets().size(), 2u); // text.txt and the title folder's script
    EXPECT_EQ(some->assets().count("c001/scripts/chapter_01_01.bin"), 1u);

    // A missing option exits with 2, while a content folder that does not exist exits with 1.
    EXPECT_EQ(runTool("pack '" + content.string() + "' --version 3").exitCode, 2);
    EXPECT_EQ(runTool("pack '" + (root / "nowhere").string() +
                      "' --version 3 --package-url http://x/ --out '" + out.string() + "'")
                  .exitCode,
              1);
}

// The steps build on each other through the shared storage and server, so their order matters.
TEST_F(ToolCommandsTest, UpdatePrintsOneJsonLinePerEventAndExitsByTheLastOne) {
    packAndPublish("1");
    std::string manifest = installPackagedManifest();

    ToolRun first = update(manifest);
    EXPECT_EQ(first.exitCode, 0);
    ASSERT_FALSE(first.lines.empty());
    for (const auto& line : first.lines)
        EXPECT_GE(codeOf(line), 0) << line;
    EXPECT_EQ(codeOf(first.lines.back()), 8);
    EXPECT_EQ(readFile(storage / "images/top/bg.png"), std::string(5000, 'p'));
    EXPECT_FALSE(fs::exists(storage / "c001"));

    // Nothing changed on the server, so the run still succeeds but ends with code 4 instead of 8.
    ToolRun again = update(manifest);
    EXPECT_EQ(again.exitCode, 0);
    ASSERT_FALSE(again.lines.empty());
    EXPECT_EQ(codeOf(again.lines.back()), 4);

    // A new version whose manifest cannot be read.
    server.put("version_a.json", R"({"version":"2"})");
    server.put("manifest_a.json", "{broken");
    ToolRun broken = update(manifest);
    EXPECT_EQ(broken.exitCode, 1);
    ASSERT_FALSE(broken.lines.empty());
    EXPECT_EQ(codeOf(broken.lines.back()), 2);

    // A new version with an asset that does not arrive.
    std::ofstream(content / "text.txt") << "changed";
    packAndPublish("2");
    // This has to follow the publishing, which would put the file back on the server.
    server.remove("text.txt");
    ToolRun failed = update(manifest);
    EXPECT_EQ(failed.exitCode, 1);
    ASSERT_FALSE(failed.lines.empty());
    EXPECT_EQ(codeOf(failed.lines.back()), 9);
    // The failed download leaves the copy from the first update in place.
    EXPECT_EQ(readFile(storage / "text.txt"), "hello");

    EXPECT_EQ(runTool("update --storage '" + storage.string() + "'").exitCode, 2);
}

} // namespace
