/*
 * Checks SHA-256 digests of strings, of data fed in pieces and of files, against known values and
 * against each other.
 */
#include "engine/net/Sha256.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

using engine::Sha256;

TEST(Sha256, MatchesTheStandardTestVectors) {
    EXPECT_EQ(Sha256::hexOf(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    EXPECT_EQ(Sha256::hexOf("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    Sha256 pieces;
    pieces.update("ab");
    pieces.update("c");
    EXPECT_EQ(pieces.finishHex(), Sha256::hexOf("abc"));
    pieces.update("abc"); // starts over after finishing
    EXPECT_EQ(pieces.finishHex(), Sha256::hexOf("abc"));
}

TEST(Sha256, HashesFilesAndReportsUnreadableOnes) {
    auto path = std::filesystem::temp_directory_path() / ("velmont-sha-" + std::to_string(::getpid()));
    // Large enough that a reader working in blocks probably needs several of them.
    std::string big(200000, 'x');
    std::ofstream(path, std::ios::binary) << big;
    EXPECT_EQ(Sha256::hexOfFile(path.string()), Sha256::hexOf(big));
    std::filesystem::remove(path);
    // A missing file gives no digest at all, so it can't be taken for an empty file.
    EXPECT_FALSE(Sha256::hexOfFile(path.string()));
}
