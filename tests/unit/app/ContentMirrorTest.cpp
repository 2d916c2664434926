/*
 * Checks that a folder of content is copied once and afterwards only where it differs. The fixture
 * builds a small source tree of three files in a temporary folder; tests change the source or the
 * copy, run the update again and compare the counters and the files.
 */
#include "app/ContentMirror.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class ContentMirrorTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running side by side apart. Clearing the folder
        // first removes what an interrupted run with the same id may have left, which would upset
        // the counts.
        dir_ = fs::temp_directory_path() / ("velmont-mirror-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        write("source/text/chlist.txt", "ren01\n");
        write("source/c001/images/chara/ren01.png", "body");
        write("source/c001/images/bg/bg01.jpg", "background");
    }
    void TearDown() override { fs::remove_all(dir_); }

    void write(const std::string& relative, const std::string& text) {
        const fs::path path = dir_ / relative;
        fs::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }
    std::string read(const std::string& relative) const {
        std::ifstream in(dir_ / relative, std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    // Reports the error text itself and returns the outcome, so that callers can stop with
    // ASSERT_TRUE before they look at the copy.
    bool update(ContentMirror& mirror) {
        std::string error;
        const bool ok = mirror.update((dir_ / "source").string(), (dir_ / "copy").string(), error);
        EXPECT_TRUE(ok) << error;
        return ok;
    }

    fs::path dir_;
};

TEST_F(ContentMirrorTest, FirstStartCopiesEverythingAndALaterOneNothing) {
    ContentMirror mirror;
    ASSERT_TRUE(update(mirror));
    EXPECT_EQ(mirror.copied, 3u);
    EXPECT_EQ(read("copy/c001/images/chara/ren01.png"), "body");
    EXPECT_EQ(read("copy/text/chlist.txt"), "ren01\n");
    // The time is noted before the second update, so an equal time afterwards shows that the file
    // was left alone and not rewritten with the same bytes.
    const auto copiedAt = fs::last_write_time(dir_ / "copy/c001/images/bg/bg01.jpg");
    ASSERT_TRUE(update(mirror));
    // The counters describe the latest update and do not add up: 3 copied falls back to 0.
    EXPECT_EQ(mirror.copied, 0u);
    EXPECT_EQ(mirror.unchanged, 3u);
    EXPECT_EQ(fs::last_write_time(dir_ / "copy/c001/images/bg/bg01.jpg"), copiedAt);
}

TEST_F(ContentMirrorTest, ChangedOrNewFilesAreCopiedAgain) {
    ContentMirror mirror;
    ASSERT_TRUE(update(mirror));
    // Same size, other time: a content update that rewrote the file.
    write("source/c001/images/chara/ren01.png", "BODY");
    // "BODY" is as long as "body", so size cannot reveal the change. The time is set explicitly
    // because two quick writes could otherwise get the same one.
    fs::last_write_time(dir_ / "source/c001/images/chara/ren01.png",
                        fs::last_write_time(dir_ / "source/text/chlist.txt") + std::chrono::seconds(5));
    write("source/text/bglist.txt", "bg01\n");
    // A copy someone changed by hand is made current again.
    write("copy/c001/images/bg/bg01.jpg", "edited by hand");
    ASSERT_TRUE(update(mirror));
    // The three are the rewritten picture, the new list and the copy edited by hand; chlist.txt is
    // current and is not counted.
    EXPECT_EQ(mirror.copied, 3u);
    EXPECT_EQ(read("copy/c001/images/chara/ren01.png"), "BODY");
    EXPECT_EQ(read("copy/text/bglist.txt"), "bg01\n");
    EXPECT_EQ(read("copy/c001/images/bg/bg01.jpg"), "background");
}

TEST_F(ContentMirrorTest, MissingSourceOrUnwritableCopyIsAnError) {
    ContentMirror mirror;
    std::string error;
    EXPECT_FALSE(mirror.update((dir_ / "nothing").string(), (dir_ / "copy").string(), error));
    EXPECT_NE(error.find("nothing"), std::string::npos) << error;
    // A plain file takes the place of the target folder, so no folder can be made there.
    write("blocker", "a file where the copy's folder should be");
    error.clear();
    EXPECT_FALSE(mirror.update((dir_ / "source").string(), (dir_ / "blocker").string(), error));
    EXPECT_FALSE(error.empty());
}

TEST_F(ContentMirrorTest, LinksInTheSourceAreNotFollowed) {
    write("outside/secret.txt", "not content");
    fs::create_directory_symlink(dir_ / "outside", dir_ / "source/linked");
    ContentMirror mirror;
    ASSERT_TRUE(update(mirror));
    EXPECT_FALSE(fs::exists(dir_ / "copy/linked"));
    // The count covers just the three regular files from SetUp, so the linked file was not copied
    // under some other path either.
    EXPECT_EQ(mirror.copied, 3u);
}

} // namespace
