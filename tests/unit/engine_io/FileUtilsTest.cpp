/*
 * Runs FileUtils against real files in a temporary folder made for each test: look-up through
 * search paths and resource root, exact reads, atomic writes, directory trees and the check of
 * relative names. The last two tests cover what is remembered between calls, namely that the
 * writable folder exists and which missing files were already reported. FileUtils is one shared
 * instance, so its paths outlive a test. The fixture puts the search paths back, and tests that
 * change the root or the writable path restore those themselves.
 */
#include "engine/io/FileUtils.h"

#include "engine/core/Log.h"

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/TestName.h"
#include <gtest/gtest.h>

namespace fs = std::filesystem;
using engine::FileUtils;

namespace {
class FileUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep runs at the same time apart. Ids are used again,
        // so a folder left by a broken-off run is removed before the new one is made.
        dir_ = fs::temp_directory_path() /
               ("velmont-fileutils-" + std::to_string(::getpid()) + "-" + testsupport::currentTestName());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "a");
        fs::create_directories(dir_ / "b");
        saved_ = FileUtils::instance().searchPaths();
    }
    void TearDown() override {
        // TearDown also runs when an ASSERT ends a test early, so the search paths are restored in
        // that case too.
        FileUtils::instance().setSearchPaths(saved_);
        fs::remove_all(dir_);
    }
    void put(const fs::path& rel, const std::string& text) {
        // Binary mode keeps line ends as given. The folder must exist, as the stream creates none,
        // and the file is closed by the end of this statement, so it can be read at once.
        std::ofstream(dir_ / rel, std::ios::binary) << text;
    }

    fs::path dir_;
    std::vector<std::string> saved_;
};
} // namespace

TEST_F(FileUtilsTest, SearchPathsAreTriedInOrderAndFirstMatchWins) {
    put("a/x.txt", "from a");
    put("b/x.txt", "from b");
    put("b/y.txt", "only b");
    auto& fu = FileUtils::instance();
    fu.setSearchPaths({(dir_ / "a").string(), (dir_ / "b").string()});
    EXPECT_EQ(fu.readString("x.txt").value(), "from a");
    EXPECT_EQ(fu.readString("y.txt").value(), "only b");
    EXPECT_EQ(fu.fullPathForFilename("y.txt"), (dir_ / "b" / "y.txt").string());
    // A name found nowhere gives an empty path, and reading it gives an empty optional, not an
    // empty file.
    EXPECT_EQ(fu.fullPathForFilename("missing.txt"), "");
    EXPECT_FALSE(fu.readBytes("missing.txt").has_value());
    // A relative search path gives a full path that reads back the same file.
    auto cwd = fs::current_path();
    // The current folder belongs to the whole process, so it is put back before the test goes on.
    fs::current_path(dir_);
    fu.setSearchPaths({"a/"});
    auto full = fu.fullPathForFilename("x.txt");
    EXPECT_EQ(full, (dir_ / "a" / "x.txt").string());
    EXPECT_EQ(fu.readString(full).value(), "from a");
    fs::current_path(cwd);
    fu.setSearchPaths({(dir_ / "a").string(), (dir_ / "b").string()});
    // With `true` the path goes to the front, even though b is already in the list behind a. A
    // result kept from the earlier look-up of x.txt would still read "from a".
    fu.addSearchPath((dir_ / "b").string(), true);
    EXPECT_EQ(fu.readString("x.txt").value(), "from b");
}

TEST_F(FileUtilsTest, ReadsBinaryContentExactly) {
    // The length is needed because the text starts with a NUL, at which a plain C string would
    // end. The line end and the 0xff byte would show a translation or a text read.
    std::string bytes("\x00\x01\r\n\xff", 5);
    put("a/bin", bytes);
    auto read = FileUtils::instance().readBytes((dir_ / "a" / "bin").string());
    ASSERT_TRUE(read);
    EXPECT_EQ(std::string(read->begin(), read->end()), bytes);
}

TEST_F(FileUtilsTest, AtomicWriteReplacesContentAndLeavesNoTemporaryFile) {
    auto& fu = FileUtils::instance();
    // Neither folder exists yet, so the first write has to create both.
    auto target = (dir_ / "new" / "deep" / "file.txt").string();
    ASSERT_TRUE(fu.writeAtomically(target, "first"));
    ASSERT_TRUE(fu.writeAtomically(target, "second"));
    EXPECT_EQ(fu.readString(target).value(), "second");
    int entries = 0;
    for ([[maybe_unused]] auto& e : fs::directory_iterator(dir_ / "new" / "deep"))
        ++entries;
    // Counts everything in the folder. A temporary file left by either write would make it 2.
    EXPECT_EQ(entries, 1);
}

TEST_F(FileUtilsTest, AtomicWriteIntoUnwritablePlaceFailsAndKeepsOldFile) {
    auto& fu = FileUtils::instance();
    auto target = (dir_ / "a" / "keep.txt").string();
    // keep.txt is a regular file, so the path below, which uses it as a folder, cannot be created.
    ASSERT_TRUE(fu.writeAtomically(target, "old"));
    // A directory where the temporary file's folder should be makes the write fail.
    EXPECT_FALSE(fu.writeAtomically((dir_ / "a" / "keep.txt" / "child").string(), "x"));
    EXPECT_EQ(fu.readString(target).value(), "old");
}

TEST_F(FileUtilsTest, DirectoryTreesAreCreatedAndRemoved) {
    auto& fu = FileUtils::instance();
    auto deep = (dir_ / "t" / "u" / "v").string();
    EXPECT_TRUE(fu.createDirectory(deep));
    EXPECT_TRUE(fu.isDirectoryExist(deep));
    // A file at the bottom makes the removal below work on a tree that is not empty.
    put("t/u/v/f", "x");
    EXPECT_TRUE(fu.isFileExist((dir_ / "t/u/v/f").string()));
    EXPECT_FALSE(fu.isDirectoryExist((dir_ / "t/u/v/f").string()));
    EXPECT_TRUE(fu.removeDirectory((dir_ / "t").string()));
    EXPECT_FALSE(fu.isDirectoryExist((dir_ / "t").string()));
}

TEST(SafeRelativePath, RefusesNamesThatLeaveTheirFolder) {
    struct Case {
        const char* name;
        bool safe;
    } cases[] = {
        {"a/b.png", true}, {"c001/x.bin", true}, {"a..b/c", true}, {"", false},     {"/etc/passwd", false},
        {"../x", false},   {"a/../../x", false}, {"a/..", false},  {"a\\b", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine::isSafeRelativePath(c.name), c.safe) << c.name;
    // A NUL would cut the name short for the C file functions.
    EXPECT_FALSE(engine::isSafeRelativePath(std::string_view("a\0b.png", 7)));
}

TEST_F(FileUtilsTest, ResourceRootIsTriedAfterEverySearchPath) {
    put("a/x.txt", "from a");
    put("b/x.txt", "from the root");
    put("b/z.txt", "root only");
    auto& fu = FileUtils::instance();
    // The fixture saves only the search paths, so the root is kept here and put back at the end.
    const std::string savedRoot = fu.resourceRoot();
    fu.setResourceRoot((dir_ / "b").string()); // the slash is added
    EXPECT_EQ(fu.resourceRoot(), (dir_ / "b").string() + "/");
    fu.setSearchPaths({(dir_ / "a").string()});
    // x.txt is in both folders and the search path wins. z.txt is only in the root, which is
    // reached once the search path has failed.
    EXPECT_EQ(fu.readString("x.txt").value(), "from a");
    EXPECT_EQ(fu.readString("z.txt").value(), "root only");
    // Still there when the search paths are replaced.
    fu.setSearchPaths({});
    EXPECT_EQ(fu.fullPathForFilename("z.txt"), (dir_ / "b" / "z.txt").string());
    fu.setResourceRoot("");
    EXPECT_EQ(fu.fullPathForFilename("z.txt"), "");
    fu.setResourceRoot(savedRoot);
}

// The data folder is made sure of once and then trusted; every way it can
// go away makes the next writablePath() create it again.
TEST_F(FileUtilsTest, WritableFolderComesBackAfterEveryRemoval) {
    auto& fu = FileUtils::instance();
    const std::string saved = fu.writablePath();
    const fs::path data = dir_ / "data";
    struct Case {
        const char* name;
        std::function<void()> remove;
    };
    // Removing the parent takes the whole test folder along, so the next call has to create more
    // than one level.
    const std::vector<Case> cases = {
        {"removeDirectory of the folder", [&] { fu.removeDirectory(data.string()); }},
        {"removeDirectory of a parent", [&] { fu.removeDirectory(dir_.string()); }},
        {"removeFile of the empty folder", [&] { fu.removeFile(data.string()); }},
        {"outside removal, then forgetWritableFolder",
         [&] {
             fs::remove_all(data);
             fu.forgetWritableFolder();
         }},
        {"setWritablePath again", [&] {
             fs::remove_all(data);
             fu.setWritablePath(data.string());
         }}};
    for (const Case& c : cases) {
        fu.setWritablePath(data.string());
        // This call creates the folder and remembers it, which gives the removal something to
        // undo.
        EXPECT_EQ(fu.writablePath(), data.string() + "/") << c.name;
        ASSERT_TRUE(fs::is_directory(data)) << c.name;
        c.remove();
        // If the folder were still there, the checks below would pass without it being created
        // again.
        ASSERT_FALSE(fs::exists(data)) << c.name;
        EXPECT_EQ(fu.writablePath(), data.string() + "/") << c.name;
        EXPECT_TRUE(fs::is_directory(data)) << c.name;
    }
    fu.setWritablePath(saved);
}

// A missing file is logged once (logErrorOnce); whatever can change the data
// folder's files makes the next look-up report it again.
TEST_F(FileUtilsTest, AMissingFileIsReportedAgainOnceTheDataFolderMayHaveChanged) {
    auto& fu = FileUtils::instance();
    const std::string saved = fu.writablePath();
    const fs::path data = dir_ / "data";
    std::vector<std::string> lines;
    // The hook gets a view, so the text is copied into `lines`. It refers to this local and has to
    // be taken off before the test returns.
    engine::setLogHook([&lines](engine::LogLevel, std::string_view line) { lines.emplace_back(line); });
    struct Case {
        const char* name;
        std::function<void()> change;
        bool reportedAgain;
    };
    // What counts is the call, not its effect: setting the same path again, or removing an images
    // folder or file that was never made, still brings the report back. Reading and asking for the
    // path do not.
    const std::vector<Case> cases = {
        {"nothing", [] {}, false},
        {"a read and the folder's name",
         [&] {
             (void)fu.readBytes("a/missing.png");
             (void)fu.writablePath();
         },
         false},
        {"setWritablePath", [&] { fu.setWritablePath(data.string()); }, true},
        {"forgetWritableFolder (the cache clear)", [&] { fu.forgetWritableFolder(); }, true},
        {"removeDirectory", [&] { fu.removeDirectory((data / "images").string()); }, true},
        {"removeFile", [&] { fu.removeFile((data / "images/x.png").string()); }, true}};
    fu.setWritablePath(data.string());
    for (const Case& c : cases) {
        // Makes sure the message has been reported before the change, whether or not this call
        // logs it. The lines are then cleared, so the count below is 1 only if the change made the
        // logger forget it.
        engine::logErrorOnce("image not found: missing.png");
        lines.clear();
        c.change();
        engine::logErrorOnce("image not found: missing.png");
        EXPECT_EQ(lines.size(), c.reportedAgain ? 1u : 0u) << c.name;
    }
    engine::setLogHook(nullptr);
    fu.setWritablePath(saved);
}
