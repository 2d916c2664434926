/*
 * Checks the text, number, list file, zip and clock helpers of CommonUtil. Most tests run a table
 * of inputs and expected results, many of them cut off, malformed or out of range, since these
 * helpers answer bad input with a fallback value instead of an error. The file tests work in a
 * temporary directory made anew for each test. The clock tests share static state in CommonUtil,
 * so one of them resets it before it starts.
 */
#include "src/platform/CommonUtil.h"

#include "engine/io/FileUtils.h"
#include "tests/unit/engine_io/ZipFixture.h"

#include <climits>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/TestName.h"
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using StringList = CommonUtil::StringList;

namespace {

// ---- UTF-8 stepping -------------------------------------------------------

TEST(CommonUtilUtf8, StrlenCountsCharactersByLeadByte) {
    // The lead byte decides how far to step: "a\xC3\xA9z" takes steps of 1, 2 and 1 and counts 3.
    // A stray continuation byte counts as one character, and a step that would pass the end stops
    // there.
    struct Case {
        std::string text;
        int length;
    } cases[] = {
        {"", 0},
        {"abc", 3},
        {"\xE3\x81\x82", 1}, // one Japanese character
        {"\xF0\x9F\x98\x80"
         "a\xF0\x9F\x98\x80",
         3},             // emoji, ASCII, emoji
        {"\x80", 1},     // stray continuation byte
        {"\xE3\x81", 1}, // cut off at the end, counted once
        {"a\xC3\xA9z", 3},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CommonUtil::utf8Strlen(c.text), c.length) << c.text;
}

TEST(CommonUtilUtf8, SubStrTakesCharacterRange) {
    // Start and count are in characters, not bytes. A range that runs over the end is shortened,
    // and one that starts beyond it is empty. A negative start uses up part of the count: -1 with
    // 2 covers positions -1 and 0, which leaves just "a".
    struct Case {
        std::string text;
        int start, count;
        std::string expected;
    } cases[] = {
        {"abcde", 1, 2, "bc"},
        {"ab", 5, 1, ""},
        {"\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86", 1, 5, "\xE3\x81\x84\xE3\x81\x86"},
        {"abc", 0, 0, ""},
        {"abc", -1, 2, "a"},
        {"\xF0\x9F\x98\x80"
         "b",
         0, 1, "\xF0\x9F\x98\x80"},
        {"a\xE3\x81", 1, 1, "\xE3\x81"}, // a cut-off character comes out as it is
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CommonUtil::utf8SubStr(c.text, c.start, c.count), c.expected) << c.text << " " << c.start;
    }
}

TEST(CommonUtilText, IsBlankOnly) {
    // U+3000, the full-width space. Together with the ASCII space it is what counts as blank here;
    // a tab does not, and empty text does.
    const std::string ideographic = "\xE3\x80\x80";
    EXPECT_TRUE(CommonUtil::isBlankOnly(""));
    EXPECT_TRUE(CommonUtil::isBlankOnly(" "));
    EXPECT_TRUE(CommonUtil::isBlankOnly(ideographic));
    EXPECT_TRUE(CommonUtil::isBlankOnly(" " + ideographic + "  " + ideographic));
    EXPECT_FALSE(CommonUtil::isBlankOnly(" a "));
    EXPECT_FALSE(CommonUtil::isBlankOnly("\t"));
    EXPECT_FALSE(CommonUtil::isBlankOnly(ideographic + "\xE3\x81\x82"));
    EXPECT_FALSE(CommonUtil::isBlankOnly("\xE3\x80")); // a cut-off ideographic space
}

TEST(CommonUtilText, IsEmoji) {
    // Accepted are the four-byte characters from U+1F000 to U+1FFFF and a number of single
    // three-byte symbols. The last entry shows that the whole text is searched, not just its first
    // character.
    const char* emoji[] = {
        "\xF0\x9F\x80\x80", // U+1F000
        "\xF0\x9F\xBF\xBF", // U+1FFFF
        "\xF0\x9F\x98\x80", // U+1F600
        "\xE2\x98\xBA",     "\xE2\x9C\xA8", "\xE2\x9C\x8A", "\xE2\x9C\x8C", "\xE2\x9C\x8B",
        "\xE2\x98\x9D",     "\xE2\x9D\xA4", "\xE2\x9D\x95", "\xE2\x9D\x94",
        "name\xE2\x9D\xA4", // after other text
    };
    for (const char* e : emoji)
        EXPECT_TRUE(CommonUtil::isEmoji(e)) << e;
    // U+2605 lies in the same Unicode block as the accepted U+263A, so the three-byte symbols are
    // matched one by one and not by block. U+2000B shows that four bytes alone are not enough.
    const char* plain[] = {
        "",
        "abc",
        "\xE2\x98\x85",     // U+2605 black star
        "\xE3\x81\x82",     // hiragana
        "\xF0\xA0\x80\x8B", // U+2000B, a four-byte ideograph
        "\xC2\xA9",         // two-byte symbol
        "\xE2\x98",         // cut off
    };
    for (const char* p : plain)
        EXPECT_FALSE(CommonUtil::isEmoji(p)) << p;
}

TEST(CommonUtilText, IsAscii) {
    EXPECT_TRUE(CommonUtil::isAscii(""));
    EXPECT_TRUE(CommonUtil::isAscii("ABC-123 ~"));
    // 0x80 is the lowest value outside ASCII.
    EXPECT_FALSE(CommonUtil::isAscii("abc\x80"));
    EXPECT_FALSE(CommonUtil::isAscii("\xE3\x81\x82"));
}

// ---- Shift_JIS ------------------------------------------------------------

TEST(CommonUtilSjis, ConvertsBothWays) {
    // Each pair must convert in both directions. The wave dash and the minus sign show the JIS
    // mapping; the Windows code page 932 maps the same two byte pairs to U+FF5E and U+FF0D.
    struct Case {
        std::string sjis, utf8;
    } cases[] = {
        {"abc", "abc"},
        {"\x82\xA0", "\xE3\x81\x82"},                     // あ
        {"\x8A\xBF\x8E\x9A", "\xE6\xBC\xA2\xE5\xAD\x97"}, // 漢字
        {"\x81\x40", "\xE3\x80\x80"},                     // ideographic space
        {"\x81\x60", "\xE3\x80\x9C"},                     // wave dash U+301C
        {"\x81\x7C", "\xE2\x88\x92"},                     // minus sign U+2212
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CommonUtil::sjisToUtf8(c.sjis), c.utf8);
        // The form that takes a pointer and a length must agree with the string form.
        EXPECT_EQ(CommonUtil::sjisToUtf8C(c.sjis.data(), c.sjis.size()), c.utf8);
        EXPECT_EQ(CommonUtil::utf8ToSjis(c.utf8), c.sjis);
    }
}

TEST(CommonUtilSjis, SingleByteTableIsJisRoman) {
    // "SJIS" reads 0x5C as the yen sign and 0x7E as the overline; both
    // ASCII forms still convert back to those bytes.
    EXPECT_EQ(CommonUtil::sjisToUtf8("\x5C"), "\xC2\xA5");
    EXPECT_EQ(CommonUtil::sjisToUtf8("\x7E"), "\xE2\x80\xBE");
    EXPECT_EQ(CommonUtil::utf8ToSjis("\\~"), "\x5C\x7E");
    // Two characters share this byte, so a backslash sent through both conversions comes back as a
    // yen sign.
    EXPECT_EQ(CommonUtil::utf8ToSjis("\xC2\xA5"), "\x5C");
}

TEST(CommonUtilSjis, HalfWidthKanaThatTripleInSizeConvertWhole) {
    // 200 bytes grow to 600, so an output buffer of only twice the input size would lose the end
    // of the text.
    std::string kana(200, '\xB1'); // ｱ, one byte that becomes three
    std::string utf8 = CommonUtil::sjisToUtf8(kana);
    EXPECT_EQ(utf8.size(), 600u);
    EXPECT_EQ(utf8.substr(0, 3), "\xEF\xBD\xB1");
    EXPECT_EQ(CommonUtil::utf8ToSjis(utf8), kana);
}

TEST(CommonUtilSjis, BadInputKeepsTheConvertedPrefix) {
    EXPECT_EQ(CommonUtil::sjisToUtf8("\x82\xA0\x82"), "\xE3\x81\x82");           // cut-off lead byte
    // Conversion ends at the first bad byte: the a and the first kana are kept, and the valid kana
    // after 0xFF is not picked up again.
    EXPECT_EQ(CommonUtil::sjisToUtf8("a\x82\xA0\xFF\x82\xA0"), "a\xE3\x81\x82"); // invalid byte
    // The literal is split so that b is not read as another digit of the hex escape.
    EXPECT_EQ(CommonUtil::utf8ToSjis("a\xFF"
                                     "b"),
              "a");                                      // invalid UTF-8
    EXPECT_EQ(CommonUtil::utf8ToSjis("x\xE3\x81"), "x"); // cut-off UTF-8
    EXPECT_EQ(CommonUtil::utf8ToSjis("ok\xEF\xBD\x9E"
                                     "ng"),
              "ok"); // U+FF5E has no SJIS form
    const char withNul[] = {'a', '\0', 'b'};
    EXPECT_EQ(CommonUtil::sjisToUtf8C(withNul, 3), "a"); // the text ends at a NUL
    EXPECT_EQ(CommonUtil::sjisToUtf8C(nullptr, 0), "");
}

// Unlike the conversion, which returns the part before a problem, this is all or nothing: one
// character without a Shift_JIS form makes the whole text fail.
TEST(CommonUtilSjis, IsConvertibleUtf8ToSjis) {
    EXPECT_TRUE(CommonUtil::isConvertibleUtf8ToSjis(""));
    EXPECT_TRUE(CommonUtil::isConvertibleUtf8ToSjis("abc"));
    EXPECT_TRUE(CommonUtil::isConvertibleUtf8ToSjis("\xE3\x81\x82\xE3\x80\x9C")); // あ〜
    EXPECT_FALSE(CommonUtil::isConvertibleUtf8ToSjis("\xEF\xBD\x9E"));            // fullwidth tilde
    // Code page 932 has this character as a vendor extension, but the plain table used here does
    // not.
    EXPECT_FALSE(CommonUtil::isConvertibleUtf8ToSjis("\xE2\x91\xA0"));            // circled digit one
    EXPECT_FALSE(CommonUtil::isConvertibleUtf8ToSjis("\xF0\x9F\x98\x80"));        // emoji
    EXPECT_FALSE(CommonUtil::isConvertibleUtf8ToSjis("a\xFF"));
}

// ---- numbers --------------------------------------------------------------

TEST(CommonUtilNumbers, GetIntReadsNumbersAndNumericStrings) {
    // A JSON number and a string holding the same number must read alike. Values beyond the int
    // range stop at the nearest limit, so 3000000000 gives INT_MAX, and fractions are cut, so 12.9
    // gives 12. Booleans, null, objects and arrays give 0.
    struct Case {
        const char* json;
        int expected;
    } cases[] = {
        {"12", 12},
        {"\"12\"", 12},
        {"-7", -7},
        {"\"-7\"", -7},
        {"\"  +5x\"", 5}, // atoi: blanks, sign, digits up to the first other character
        {"\"abc\"", 0},   // text gives 0
        {"\"\"", 0},
        {"\"99999999999\"", INT_MAX}, // saturates rather than overflowing
        {"\"-99999999999\"", INT_MIN},
        {"3000000000", INT_MAX},
        {"18446744073709551615", INT_MAX},
        {"12.9", 12},
        {"-1e300", INT_MIN},
        {"true", 0},
        {"null", 0},
        {"{}", 0}, // an object where a number belongs
        {"[1]", 0},
    };
    for (const auto& c : cases) {
        rapidjson::Document doc;
        doc.Parse(c.json);
        // A failed parse leaves a null document, which reads as 0 and would let the cases that
        // expect 0 pass for the wrong reason.
        ASSERT_FALSE(doc.HasParseError()) << c.json;
        EXPECT_EQ(CommonUtil::getInt(doc), c.expected) << c.json;
    }
}

TEST(CommonUtilNumbers, GetInt64ReadsBeyondThirtyTwoBits) {
    // 4294967296 is 2^32, the first value that would become 0 if it were cut to 32 bits. Beyond
    // the 64-bit range the result again stops at the limit.
    struct Case {
        const char* json;
        int64_t expected;
    } cases[] = {
        {"\"4294967296\"", 4294967296LL},
        {"\"1234567890123\"", 1234567890123LL},
        {"1234567890123", 1234567890123LL},
        {"\"-5\"", -5},
        {"\"x\"", 0},
        {"18446744073709551615", INT64_MAX},
        {"\"99999999999999999999\"", INT64_MAX},
    };
    for (const auto& c : cases) {
        rapidjson::Document doc;
        doc.Parse(c.json);
        EXPECT_EQ(CommonUtil::getInt64(doc), c.expected) << c.json;
    }
}

TEST(CommonUtilNumbers, Itoa) {
    // A base outside 2 to 16 is moved to the nearer end: 5 in base 1 is written in binary as 101,
    // and 255 in base 20 as ff. INT_MIN needs care because its positive value does not fit in an
    // int.
    struct Case {
        int value, base;
        const char* expected;
    } cases[] = {
        {0, 10, "0"},
        {123, 10, "123"},
        {255, 16, "ff"},
        {5, 1, "101"},   // base 1 is 2
        {255, 20, "ff"}, // base 20 is 16
        {7, 8, "7"},
        {-42, 10, "-42"},
        {INT_MIN, 10, "-2147483648"},
        {INT_MAX, 2, "1111111111111111111111111111111"},
    };
    for (const auto& c : cases) {
        // The longest result here is INT_MAX in base 2, 31 digits and the terminator, so 40 bytes
        // are enough for every case.
        char buffer[40];
        EXPECT_STREQ(CommonUtil::itoa(c.value, buffer, c.base), c.expected) << c.value << " base " << c.base;
    }
}

// ---- splitting and list files ---------------------------------------------

TEST(CommonUtilSplit, SplitString) {
    // Empty fields are kept, so a text with n separators gives n + 1 fields. A maxLength of 0 sets
    // no limit; otherwise each field is cut into pieces of at most that many characters, as
    // "abcd,,ef" with 2 becomes ab, cd, an empty field and ef. The kana case has nine bytes but
    // only three characters and is cut after the second character, which shows that bytes are not
    // counted.
    struct Case {
        std::string text, separator;
        int maxLength;
        StringList expected;
    } cases[] = {
        {"a,,b", ",", 0, {"a", "", "b"}},
        {"", ",", 0, {""}},
        {"abcdefg", ",", 3, {"abc", "def", "g"}},
        {"ab,", ",", 0, {"ab", ""}},
        {",", ",", 0, {"", ""}},
        {"a::b::", "::", 0, {"a", "b", ""}},
        {"abcd,,ef", ",", 2, {"ab", "cd", "", "ef"}},
        {"\xE3\x81\x82\xE3\x81\x84\xE3\x81\x86", ",", 2, {"\xE3\x81\x82\xE3\x81\x84", "\xE3\x81\x86"}},
        {"abc", "", 0, {"abc"}}, // an empty separator does not split
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CommonUtil::splitString(c.text, c.separator, c.maxLength), c.expected) << c.text;
    }
}

// Gives each test a directory of its own, with an out folder inside it for extracted files.
class CommonUtilFiles : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep tests that run at the same time apart.
        dir_ = fs::temp_directory_path() /
               ("velmont_common_" + std::to_string(::getpid()) + "_" + testsupport::currentTestName());
        // Process ids are reused, so files of an earlier run that did not finish may still be
        // here.
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "out");
    }
    void TearDown() override { fs::remove_all(dir_); }

    std::string path(const std::string& name) const { return (dir_ / name).string(); }
    // The temporary stream closes at the end of the statement, so the text is in the file before
    // the caller goes on. Binary mode keeps \r\n as written.
    void write(const std::string& name, const std::string& text) const {
        std::ofstream(path(name), std::ios::binary) << text;
    }
    static std::string read(const std::string& p) {
        auto bytes = zipfixture::readFile(p);
        return std::string(bytes.begin(), bytes.end());
    }

    fs::path dir_;
};

TEST_F(CommonUtilFiles, LoadTxtKeepsCarriageReturnsAndTheLastEmptyLine) {
    write("a.txt", "one\r\ntwo\n\nthree\n");
    // Lines are split at \n alone, so the \r stays and the final newline adds an empty fifth line.
    // A missing file reads like an empty one and gives a single empty line.
    EXPECT_THAT(CommonUtil::loadTxt(path("a.txt")), ElementsAre("one\r", "two", "", "three", ""));
    EXPECT_THAT(CommonUtil::loadTxt(path("missing.txt")), ElementsAre(""));
}

TEST_F(CommonUtilFiles, LoadTxtFindsRelativeNamesThroughSearchPaths) {
    write("list.txt", "x\ny");
    auto& files = engine::FileUtils::instance();
    // The search paths belong to the whole process and must be put back. The check in between is
    // an EXPECT, so a failure still reaches the restore.
    auto saved = files.searchPaths();
    files.setSearchPaths({dir_.string() + "/"});
    EXPECT_THAT(CommonUtil::loadTxt("list.txt"), ElementsAre("x", "y"));
    files.setSearchPaths(saved);
}

TEST_F(CommonUtilFiles, LoadCsvSplitsLinesAndFields) {
    write("a.csv", "1,bg01,2\n3,,\"q,x\"\n");
    auto rows = CommonUtil::loadCsv(path("a.csv"));
    // The final newline makes a third row with one empty field. This is an ASSERT because the rows
    // are indexed below.
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_THAT(rows[0], ElementsAre("1", "bg01", "2"));
    EXPECT_THAT(rows[1], ElementsAre("3", "", "\"q", "x\"")); // no quoting
    EXPECT_THAT(rows[2], ElementsAre(""));
    auto missing = CommonUtil::loadCsv(path("none.csv"));
    ASSERT_EQ(missing.size(), 1u);
    EXPECT_THAT(missing[0], ElementsAre(""));
}

// ---- zip extraction -------------------------------------------------------

TEST_F(CommonUtilFiles, UnzipFileWritesTheFirstFileEntry) {
    ASSERT_TRUE(
        zipfixture::writeZip(path("a.zip"), {{"dir/", ""}, {"dir/first.txt", "first"}, {"b", "second"}}));
    // The directory entry is passed over and the second file is left out. The result goes to the
    // path given here, not to the name stored in the archive.
    EXPECT_TRUE(CommonUtil::unzipFile(path("a.zip"), path("out/one.txt")));
    EXPECT_EQ(read(path("out/one.txt")), "first");
    write("junk.zip", "not a zip at all");
    EXPECT_FALSE(CommonUtil::unzipFile(path("junk.zip"), path("out/two.txt")));
    // A failed extraction must not leave an empty output file behind.
    EXPECT_FALSE(fs::exists(path("out/two.txt")));
}

TEST_F(CommonUtilFiles, UnzipFilesWritesEveryFileBelowTheDirectory) {
    ASSERT_TRUE(zipfixture::writeZip(path("a.zip"), {{"terms/", ""}, {"terms/a.html", "A"}, {"b.txt", "B"}}));
    // The result counts files written, so the directory entry is not included.
    EXPECT_EQ(CommonUtil::unzipFiles(path("a.zip"), path("out/")), 2);
    EXPECT_EQ(read(path("out/terms/a.html")), "A");
    EXPECT_EQ(read(path("out/b.txt")), "B");
}

TEST_F(CommonUtilFiles, UnzipFilesRefusesEntriesThatLeaveTheDirectory) {
    const std::string absolute = path("abs.txt");
    // The first entries aim outside out/ by climbing, by climbing after a harmless first folder,
    // by an absolute path and by a backslash. The one after them is a symbolic link. The good file
    // comes last, so it is written only if refused entries do not stop the run.
    ASSERT_TRUE(zipfixture::writeZip(path("evil.zip"), {
                                                           {"../up.txt", "x"},
                                                           {"ok/../../up2.txt", "x"},
                                                           {absolute, "x"},
                                                           {"..\\win.txt", "x"},
                                                           {"link", "../../../etc/passwd", true},
                                                           {"good.txt", "fine"},
                                                       }));
    EXPECT_EQ(CommonUtil::unzipFiles(path("evil.zip"), path("out/")), 1);
    EXPECT_EQ(read(path("out/good.txt")), "fine");
    EXPECT_FALSE(fs::exists(path("up.txt")));
    EXPECT_FALSE(fs::exists(path("up2.txt")));
    // One level higher, in case the two climbing steps are counted from the wrong folder.
    EXPECT_FALSE(fs::exists(dir_.parent_path() / "up2.txt"));
    EXPECT_FALSE(fs::exists(absolute));
    EXPECT_FALSE(fs::exists(path("out/link")));
    // exists() follows links and is false for a dangling one, so the link itself is tested as
    // well.
    EXPECT_FALSE(fs::is_symlink(path("out/link")));
    // Only the archive, the one good file and the output folder are there.
    int files = 0;
    for (const auto& e : fs::recursive_directory_iterator(dir_))
        files += e.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 2);
}

TEST_F(CommonUtilFiles, UnzipFilesOfAnUnreadableArchiveWritesNothing) {
    EXPECT_EQ(CommonUtil::unzipFiles(path("none.zip"), path("out/")), 0);
    // The text begins with the signature of a zip entry, so a look at the first four bytes would
    // not be enough to refuse it.
    write("junk.zip", "PK\x03\x04 broken");
    EXPECT_EQ(CommonUtil::unzipFiles(path("junk.zip"), path("out/")), 0);
    EXPECT_TRUE(fs::is_empty(path("out")));
}

// ---- clock ----------------------------------------------------------------

TEST(CommonUtilClock, NetworkTimeFollowsTheServer) {
    CommonUtil::setCurrentNetworkTime("2024-03-04 05:06:07");
    // Copied out of the returned pointer, because mktime below may change the struct it is given.
    struct tm now = *CommonUtil::getCurrentNetworkTime();
    struct tm expected {};
    // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 stand for March 2024.
    expected.tm_year = 124;
    expected.tm_mon = 2;
    expected.tm_mday = 4;
    expected.tm_hour = 5;
    expected.tm_min = 6;
    expected.tm_sec = 7;
    // Lets mktime work out whether daylight saving time applies.
    expected.tm_isdst = -1;
    double passed = std::difftime(mktime(&now), mktime(&expected));
    EXPECT_GE(passed, 0);
    EXPECT_LE(passed, 2); // only the seconds that passed during the test
    // The server time is also kept, field by field, in the static lastTm.
    EXPECT_EQ(CommonUtil::lastTm.tm_year, 124);
    EXPECT_EQ(CommonUtil::lastTm.tm_mday, 4);
}

TEST(CommonUtilClock, BeforeAnyServerTimeTheLocalTimeIsUsed) {
    // Another test may already have set a server time in this process; zeroing both members brings
    // back the state in which none has arrived.
    CommonUtil::lastTimeVal = {};
    CommonUtil::lastTm = {};
    // Taken before the call, so the difference below cannot be negative.
    time_t local = std::time(nullptr);
    struct tm now = *CommonUtil::getCurrentNetworkTime();
    EXPECT_LE(std::difftime(mktime(&now), local), 2);
    EXPECT_GE(std::difftime(mktime(&now), local), 0);
}

TEST(CommonUtilClock, CurrentTimeMillsIsEpochMilliseconds) {
    int64_t before = static_cast<int64_t>(std::time(nullptr)) * 1000;
    int64_t mills = CommonUtil::currentTimeMills();
    EXPECT_GE(mills, before);
    // Whole seconds drop up to 999 ms, and the rest of the 2000 leaves time for the call itself.
    EXPECT_LT(mills, before + 2000);
}

} // namespace
