/*
 * Checks the conversion between UTF-8 and UTF-16 in both directions, including malformed input.
 * Nothing is rejected: bad parts become U+FFFD, so text that was damaged does not come back as the
 * same bytes.
 */
#include "src/platform/android/Utf16.h"

#include <gtest/gtest.h>

namespace {

using platform::Utf16;
using Units = std::vector<std::uint16_t>;

struct Case {
    const char* name;
    std::string utf8;
    Units utf16;
    std::string back; // what the UTF-16 converts back to
};

TEST(Utf16, ConvertsEveryPlaneAndReplacesWhatIsNotUtf8) {
    // U+1F600 less 0x10000 is 0xF600; its upper ten bits 0x3D give 0xD83D and its lower ten 0x200
    // give 0xDE00. A cut-off but valid start such as E3 81 yields one replacement, whereas in C0
    // 80 or ED A0 80 no valid start exists, so each byte yields its own.
    const Case cases[] = {
        {"ascii", "OK", {0x4f, 0x4b}, "OK"},
        {"nul kept", std::string("a\0b", 3), {0x61, 0x00, 0x62}, std::string("a\0b", 3)},
        {"kana", "キャンセル", {0x30ad, 0x30e3, 0x30f3, 0x30bb, 0x30eb}, "キャンセル"},
        {"emoji as a surrogate pair", "😀", {0xd83d, 0xde00}, "😀"},
        {"highest code point", "\xf4\x8f\xbf\xbf", {0xdbff, 0xdfff}, "\xf4\x8f\xbf\xbf"},
        {"bad lead byte",
         "a\xff"
         "b",
         {0x61, 0xfffd, 0x62},
         "a\xef\xbf\xbd"
         "b"},
        {"stray continuation", "\x80", {0xfffd}, "\xef\xbf\xbd"},
        {"cut-off sequence is one replacement", "x\xe3\x81", {0x78, 0xfffd}, "x\xef\xbf\xbd"},
        {"interrupted sequence", "\xe3\x81z", {0xfffd, 0x7a}, "\xef\xbf\xbdz"},
        {"overlong nul", "\xc0\x80", {0xfffd, 0xfffd}, "\xef\xbf\xbd\xef\xbf\xbd"},
        {"encoded surrogate",
         "\xed\xa0\x80",
         {0xfffd, 0xfffd, 0xfffd},
         "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
        {"above U+10FFFF",
         "\xf4\x90\x80\x80",
         {0xfffd, 0xfffd, 0xfffd, 0xfffd},
         "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf16::fromUtf8(c.utf8), c.utf16) << c.name;
        EXPECT_EQ(Utf16::toUtf8(c.utf16), c.back) << c.name;
    }
}

TEST(Utf16, LoneSurrogatesFromJavaBecomeReplacements) {
    // The literal is split because A is a hex digit and would be read as part of the escape before
    // it.
    EXPECT_EQ(Utf16::toUtf8({0xd800, 0x41}), "\xef\xbf\xbd"
                                             "A");
    EXPECT_EQ(Utf16::toUtf8({0x41, 0xdc00}), "A\xef\xbf\xbd");
    // Both halves are present but in the wrong order, so they do not form a pair.
    EXPECT_EQ(Utf16::toUtf8({0xdc00, 0xd800}), "\xef\xbf\xbd\xef\xbf\xbd");
    EXPECT_EQ(Utf16::toUtf8({}), "");
}

} // namespace
