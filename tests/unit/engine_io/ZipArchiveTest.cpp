/*
 * Checks how an archive reader lists, reads and refuses zip data. The tests write an archive with
 * the fixture's zip writer, mostly load it back as bytes, and open those bytes in memory, so that
 * they can be cut or altered first. Opening and reading fail separately: an archive may open and
 * still refuse an entry, so both results are tested before use.
 */
#include "engine/io/ZipArchive.h"

#include "tests/unit/engine_io/ZipFixture.h"

#include <filesystem>
#include <string>

#include "tests/support/TestName.h"
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

class ZipArchiveTest : public ::testing::Test {
protected:
    // The process id and the test name keep tests that run in parallel out of each other's
    // folders. Removal comes first, so leftovers of an earlier run cannot mix in.
    void SetUp() override {
        dir_ = fs::temp_directory_path() /
               ("velmont_zip_" + std::to_string(::getpid()) + "_" + testsupport::currentTestName());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    // Goes through a real file because the fixture writes to a path. Each call overwrites the same
    // "a.zip", so keep the returned bytes, not the file, when a test needs two archives.
    std::vector<uint8_t> build(const std::vector<zipfixture::Entry>& entries) {
        std::string path = (dir_ / "a.zip").string();
        EXPECT_TRUE(zipfixture::writeZip(path, entries));
        return zipfixture::readFile(path);
    }

    fs::path dir_;
};

std::string text(const std::vector<uint8_t>& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

TEST_F(ZipArchiveTest, ListsEntriesInArchiveOrderWithKinds) {
    // The third field marks "link" as a symbolic link, whose data, "a.txt", is its target.
    auto archive = engine::ZipArchive::openMemory(build(
        {{"dir/", ""}, {"dir/a.txt", "hello"}, {"link", "a.txt", true}, {"b.bin", std::string(1000, 'x')}}));
    ASSERT_TRUE(archive);
    const auto& e = archive->entries();
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].name, "dir/");
    EXPECT_TRUE(e[0].isDirectory);
    EXPECT_EQ(e[1].name, "dir/a.txt");
    EXPECT_FALSE(e[1].isDirectory);
    EXPECT_FALSE(e[1].isSymlink);
    EXPECT_EQ(e[1].size, 5u);
    EXPECT_TRUE(e[2].isSymlink);
    EXPECT_EQ(e[3].size, 1000u);
    EXPECT_LT(e[3].compressedSize, 1000u);
}

TEST_F(ZipArchiveTest, ReadsEntriesByIndexAndName) {
    auto archive =
        engine::ZipArchive::openMemory(build({{"a.txt", "hello"}, {"b.txt", "world"}, {"empty", ""}}));
    ASSERT_TRUE(archive);
    EXPECT_EQ(text(*archive->read(1)), "world");
    EXPECT_EQ(text(*archive->read("a.txt")), "hello");
    EXPECT_EQ(archive->read("empty")->size(), 0u);
    // Three entries have the indexes 0 to 2, so 3 is the first one out of range.
    EXPECT_FALSE(archive->read(3));
    EXPECT_FALSE(archive->read("missing"));
}

TEST_F(ZipArchiveTest, RefusesEntriesLargerThanTheLimit) {
    auto archive = engine::ZipArchive::openMemory(build({{"big", std::string(5000, 'z')}}));
    ASSERT_TRUE(archive);
    // The limit is inclusive: 5000 bytes are refused at 4999 and read at 5000.
    EXPECT_FALSE(archive->read(0, 4999));
    EXPECT_EQ(archive->read(0, 5000)->size(), 5000u);
}

TEST_F(ZipArchiveTest, RejectsBytesThatAreNotAnArchive) {
    EXPECT_FALSE(engine::ZipArchive::openMemory({}));
    // The four-byte signature of a local file header alone is not enough to open an archive.
    EXPECT_FALSE(engine::ZipArchive::openMemory(std::vector<uint8_t>{'P', 'K', 3, 4, 0, 0}));
    std::string junk(300, 'j');
    EXPECT_FALSE(engine::ZipArchive::openMemory(std::vector<uint8_t>(junk.begin(), junk.end())));
}

TEST_F(ZipArchiveTest, TruncatedArchiveIsRejectedOrFailsToRead) {
    auto bytes = build({{"a.txt", std::string(4000, 'q') + "tail"}});
    auto whole = engine::ZipArchive::openMemory(bytes);
    ASSERT_TRUE(whole);
    // value_or turns a failed read into size 0, so it shows as a failed check and not as access to
    // an empty optional. The expected size is 4000 plus the 4 of "tail".
    ASSERT_EQ(whole->read(0).value_or(std::vector<uint8_t>{}).size(), 4004u);
    // Every cut either fails to open or fails to read; none crashes or
    // returns wrong data.
    for (size_t cut = 0; cut < bytes.size(); cut += 7) {
        auto archive =
            engine::ZipArchive::openMemory(std::vector<uint8_t>(bytes.begin(), bytes.begin() + cut));
        if (!archive || archive->entries().empty()) continue;
        auto data = archive->read(0);
        if (data) {
            EXPECT_EQ(text(*data), std::string(4000, 'q') + "tail");
        }
    }
}

TEST_F(ZipArchiveTest, CorruptedDataFailsTheChecksum) {
    auto bytes = build({{"a.txt", "some text that is stored"}});
    auto clean = engine::ZipArchive::openMemory(bytes);
    ASSERT_TRUE(clean);
    // The compressed data start after the 30-byte local header and the name.
    size_t dataStart = 30 + 5;
    bool sawFailure = false;
    for (size_t i = dataStart; i < dataStart + 8; ++i) {
        auto damaged = bytes;
        damaged[i] ^= 0x5a;
        auto archive = engine::ZipArchive::openMemory(damaged);
        // The damage lies in the entry's data, not in the directory at the end, so opening must
        // still work and the fault must show in read.
        ASSERT_TRUE(archive);
        auto data = archive->read(0);
        if (!data) {
            sawFailure = true;
        } else {
            EXPECT_EQ(text(*data), "some text that is stored");
        }
    }
    // Without this the test would pass even if damage were never noticed.
    EXPECT_TRUE(sawFailure);
}

TEST_F(ZipArchiveTest, OpensFromAFile) {
    std::string path = (dir_ / "f.zip").string();
    ASSERT_TRUE(zipfixture::writeZip(path, {{"x", "y"}}));
    auto archive = engine::ZipArchive::openFile(path);
    ASSERT_TRUE(archive);
    EXPECT_EQ(text(*archive->read("x")), "y");
    EXPECT_FALSE(engine::ZipArchive::openFile((dir_ / "none.zip").string()));
}

} // namespace
