// The guarded deletion of a folder tree: what it refuses, that it never
// follows a symbolic link out of the tree, and a deletion that fails.
#include "engine/io/ContainedTreeRemoval.h"

#include <gtest/gtest.h>

#include "tests/support/TestName.h"
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using engine::ContainedTreeRemoval;
using Outcome = ContainedTreeRemoval::Outcome;

// Builds a small tree for each test: data/assets is the folder to delete, while
// data/settings.sqlite and elsewhere/keep.txt must outlive every call.
class TreeRemoval : public testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time in separate
        // folders. What an earlier run left under the same name is removed first.
        base_ = fs::temp_directory_path() /
                ("velmont-removal-" + std::to_string(::getpid()) + "-" + testsupport::currentTestName());
        fs::remove_all(base_);
        data_ = base_ / "data";
        cache_ = data_ / "assets";
        outside_ = base_ / "elsewhere";
        put(cache_ / "images/a.png");
        put(cache_ / "manifest_a.json");
        put(data_ / "settings.sqlite");
        put(outside_ / "keep.txt");
    }
    void TearDown() override {
        std::error_code ec;
        // The error_code overload reports a failure through ec instead of throwing, so a cleanup
        // that fails does not turn into a test failure.
        fs::remove_all(base_, ec);
    }
    static void put(const fs::path& file) {
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "x";
    }
    void expectOutsideIntact() const {
        EXPECT_TRUE(fs::exists(outside_ / "keep.txt"));
        EXPECT_TRUE(fs::exists(data_ / "settings.sqlite"));
    }

    fs::path base_, data_, cache_, outside_;
};

TEST_F(TreeRemoval, TheCacheFolderGoesWithEverythingInIt) {
    // Both paths carry a trailing slash here and neither does in the second call, so the
    // comparison has to accept either spelling.
    auto result = ContainedTreeRemoval::remove(cache_.string() + "/", data_.string() + "/");
    EXPECT_EQ(result.outcome, Outcome::Removed) << result.message;
    EXPECT_FALSE(fs::exists(cache_));
    expectOutsideIntact();
    // Gone already: nothing to do, which is fine.
    result = ContainedTreeRemoval::remove(cache_.string(), data_.string());
    EXPECT_EQ(result.outcome, Outcome::Absent);
    EXPECT_TRUE(result.ok());
}

TEST_F(TreeRemoval, PathsThatAreNotInsideTheDataFolderAreRefused) {
    const std::string data = data_.string() + "/";
    struct Case {
        const char* name;
        std::string path;
        std::string folder;
    };
    // Each case needs more than a look at the text. "/tmp/.." comes down to "/", and
    // assets/../../elsewhere climbs out of data to its sibling. "data-other" begins with the
    // letters of "data" yet is another folder, so a match must end at a path separator.
    const Case cases[] = {
        {"an empty path", "", data},
        {"the root folder", "/", data},
        {"the root folder, spelt long", "/tmp/..", data},
        {"no data folder", cache_.string(), ""},
        {"a data folder at the root", "/tmp", "/"},
        {"the data folder itself", data_.string(), data},
        {"outside", outside_.string(), data},
        {"the data folder's parent", base_.string(), data},
        {"out through ..", (cache_ / "../../elsewhere").string(), data},
        {"a sibling sharing the prefix", base_.string() + "/data-other", data},
    };
    // The sibling must really exist; otherwise a deletion wrongly let through would leave no trace
    // for the check after the loop.
    put(base_ / "data-other/x");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto result = ContainedTreeRemoval::remove(c.path, c.folder);
        EXPECT_EQ(result.outcome, Outcome::Refused);
        EXPECT_FALSE(result.message.empty());
        EXPECT_FALSE(result.ok());
    }
    EXPECT_TRUE(fs::exists(cache_ / "images/a.png"));
    EXPECT_TRUE(fs::exists(base_ / "data-other/x"));
    expectOutsideIntact();
}

TEST_F(TreeRemoval, ALinkInsideTheCacheLosesOnlyTheLink) {
    fs::create_directory_symlink(outside_, cache_ / "images/linked_dir");
    fs::create_symlink(outside_ / "keep.txt", cache_ / "linked_file");
    auto result = ContainedTreeRemoval::remove(cache_.string(), data_.string());
    EXPECT_EQ(result.outcome, Outcome::Removed) << result.message;
    // exists() on the plain path would follow a link and miss a dangling one; symlink_status sees
    // the entry itself.
    EXPECT_FALSE(fs::exists(fs::symlink_status(cache_)));
    expectOutsideIntact();
}

TEST_F(TreeRemoval, ACacheFolderThatIsALinkLosesOnlyTheLink) {
    // Clears the way for a link of the same name, so that the path to delete is itself the link
    // and not a folder containing one.
    fs::remove_all(cache_);
    fs::create_directory_symlink(outside_, cache_);
    auto result = ContainedTreeRemoval::remove(cache_.string(), data_.string());
    EXPECT_EQ(result.outcome, Outcome::Removed) << result.message;
    EXPECT_FALSE(fs::exists(fs::symlink_status(cache_)));
    expectOutsideIntact();
}

// By its text, data/detour/assets lies inside data, but detour leads to elsewhere, so the real
// folder is outside. In the test above the link is the last part of the path and can be removed
// itself; here it is a part on the way, and going on would delete foreign files.
TEST_F(TreeRemoval, APathThroughALinkBelowTheDataFolderIsRefused) {
    fs::create_directory_symlink(outside_, data_ / "detour");
    put(outside_ / "assets/inner.txt");
    auto result = ContainedTreeRemoval::remove((data_ / "detour/assets").string(), data_.string());
    EXPECT_EQ(result.outcome, Outcome::Refused);
    EXPECT_TRUE(fs::exists(outside_ / "assets/inner.txt"));
    expectOutsideIntact();
}

TEST_F(TreeRemoval, AnEntryThatCannotBeDeletedIsReportedAndTheRestGoes) {
    const fs::path stuck = cache_ / "images/stuck.png";
    put(stuck);
    // An immutable file stops even root; without that, a folder without
    // write permission stops anyone else.
    const bool immutable = std::system(("chattr +i '" + stuck.string() + "' 2>/dev/null").c_str()) == 0;
    if (!immutable) {
        // Root is not bound by permission bits, so the fallback below would not stop the deletion
        // and the test would have nothing to show.
        if (::geteuid() == 0) GTEST_SKIP() << "no way to make a file undeletable for root here";
        // Deleting a file needs write permission on its folder, not on the file, so the bit is
        // taken from images.
        fs::permissions(cache_ / "images", fs::perms::owner_write, fs::perm_options::remove);
    }
    const auto result = ContainedTreeRemoval::remove(cache_.string(), data_.string());
    // Undone before the first check, so that TearDown can remove the tree whatever the checks
    // find.
    if (immutable) {
        std::system(("chattr -i '" + stuck.string() + "'").c_str());
    } else {
        fs::permissions(cache_ / "images", fs::perms::owner_write, fs::perm_options::add);
    }
    EXPECT_EQ(result.outcome, Outcome::Failed);
    // Without chattr the whole folder is locked and a.png may be the entry reported, so the check
    // asks for the folder's name and not for stuck.png.
    EXPECT_NE(result.message.find("images"), std::string::npos) << result.message;
    EXPECT_TRUE(fs::exists(stuck));
    EXPECT_FALSE(fs::exists(cache_ / "manifest_a.json")) << "the rest is deleted";
    expectOutsideIntact();
}

} // namespace
