/*
 * Small scenario texts are assembled and the bytes compared with literal vectors. Byte-level tests
 * mostly go through codeOf, which cuts off the 8-byte header; label operands still count from the
 * start of the file, so the first instruction has offset 8. The faulty sources sit in one table of
 * parameters with the position and part of the message expected.
 */
#include "tools/scenario/ScenarioAssembler.h"

#include <gtest/gtest.h>

using scenario::assemble;

namespace {

// Uses EXPECT because gtest's ASSERT macros cannot return from a function with a result. A failed
// assembly leaves no bytes, so the size is checked before stepping past the header.
std::vector<uint8_t> codeOf(const std::string& source) {
    auto r = assemble(source);
    EXPECT_TRUE(r.ok()) << (r.errors.empty() ? "" : r.errors[0].toString());
    if (r.bytes.size() < 8) return {};
    return {r.bytes.begin() + 8, r.bytes.end()};
}

using Bytes = std::vector<uint8_t>;

TEST(ScenarioAssembler, EncodesOperandsLittleEndianAfterTheHeader) {
    auto r = assemble("SET 0, 300\nPUSH -2\nWAIT 200, 1\n");
    ASSERT_TRUE(r.ok());
    // 300 is 0x012C and is stored as 2C 01; -2 becomes FE FF FF FF. SET takes a byte and a 16-bit
    // value, PUSH 32 bits, WAIT two bytes.
    const Bytes expected = {0,    0,    0,   0,    0,    0,    0,    0,  1,   0,
                            0x2C, 0x01, 128, 0xFE, 0xFF, 0xFF, 0xFF, 68, 200, 1};
    EXPECT_EQ(r.bytes, expected);
}

TEST(ScenarioAssembler, ResolvesLabelsToAbsoluteOffsets) {
    // GOTO at 8 (5 bytes), END at 13, label "done" at 14.
    const auto code = codeOf("  GOTO done\n  END\ndone: END255\n");
    EXPECT_EQ(code, (Bytes{65, 14, 0, 0, 0, 69, 255}));
}

TEST(ScenarioAssembler, StringsBecomeShiftJisWithLengthByte) {
    const auto code = codeOf("TEXT \"あA%%NM%%\"");
    // Length 9 counts converted bytes: two for the kana, one for A, six for the nickname mark,
    // which stays unexpanded.
    EXPECT_EQ(code, (Bytes{16, 9, 0x82, 0xA0, 'A', '%', '%', 'N', 'M', '%', '%'}));
}

TEST(ScenarioAssembler, StringEscapesGiveRawBytes) {
    const auto code = codeOf(R"(TEXT "\"\\\x82\n")");
    EXPECT_EQ(code, (Bytes{16, 4, '"', '\\', 0x82, '\n'}));
}

TEST(ScenarioAssembler, ChoiceItemsGetTheirNextOffset) {
    // SELECT_SET at 8: opcode, next (4), target (4), byte, string "a" (2) = 12 bytes.
    const auto code = codeOf("SELECT_SET there, 0, \"a\"\nthere: END");
    EXPECT_EQ(code, (Bytes{113, 20, 0, 0, 0, 20, 0, 0, 0, 0, 1, 'a', 69}));
}

TEST(ScenarioAssembler, MissingCaptionsAndItemLinesArePaddedWithEmptyStrings) {
    // One caption is given and three zero length bytes follow, so four strings are stored.
    EXPECT_EQ(codeOf("SELECT 1, \"q\""), (Bytes{112, 1, 1, 'q', 0, 0, 0}));
    // k = 2 still stores four lines; k = 6 stores six.
    auto two = codeOf("SELECT3_SET 0, 0, 2, \"a\", \"b\"");
    EXPECT_EQ(two.size(), 1u + 4 + 4 + 1 + 1 + 2 + 2 + 1 + 1);
    auto six = codeOf("SELECT3_SET 0, 0, 6, \"a\"");
    EXPECT_EQ(six.size(), 1u + 4 + 4 + 1 + 1 + 2 + 5);
}

TEST(ScenarioAssembler, EventTakesItsExtraOperandsOnlyForKindOne) {
    EXPECT_EQ(codeOf("EVENT 0"), (Bytes{85, 0}));
    // 19 bytes in all, against two for kind 0.
    EXPECT_EQ(codeOf("EVENT 1, 2, 3, 4, 5, 6").size(), 1u + 1 + 1 + 16);
}

TEST(ScenarioAssembler, MaskXorsEveryByteFromOffsetFour) {
    auto r = assemble(".mask 0x5A\n.header 1, 2, 3\nPUSH0\n");
    ASSERT_TRUE(r.ok());
    // Byte 0 holds the mask itself and the three header values stay plain; the zeros at offsets 4
    // to 7 turn into 0x5A.
    EXPECT_EQ(r.bytes, (Bytes{0x5A, 1, 2, 3, 0x5A, 0x5A, 0x5A, 0x5A, 133 ^ 0x5A}));
    scenario::AsmOptions options;
    // The option wins over the directive in the source, and byte 0 becomes 0 as well.
    options.mask = 0;
    EXPECT_EQ(assemble(".mask 0x5A\nPUSH0\n", options).bytes, (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 133}));
}

TEST(ScenarioAssembler, AcceptsAByteOrderMarkAndCrLfLines) {
    EXPECT_EQ(codeOf("\xEF\xBB\xBFPUSH1\r\nPUSH0\r\n"), (Bytes{134, 133}));
}

TEST(ScenarioAssembler, MnemonicsAreCaseInsensitiveAndCommentsIgnored) {
    EXPECT_EQ(codeOf("  push1 ; pushes one\n; a whole-line comment\nTEXT \"a;b\" ; after"),
              (Bytes{134, 16, 3, 'a', ';', 'b'}));
}

struct ErrorCase {
    const char* source;
    int line;
    int column;
    const char* messagePart;
};

class ScenarioAssemblerErrors : public testing::TestWithParam<ErrorCase> {};

TEST_P(ScenarioAssemblerErrors, NameLineAndColumn) {
    const auto& c = GetParam();
    auto r = assemble(c.source);
    ASSERT_FALSE(r.ok());
    EXPECT_TRUE(r.bytes.empty());
    EXPECT_EQ(r.errors[0].line, c.line) << r.errors[0].toString();
    EXPECT_EQ(r.errors[0].column, c.column) << r.errors[0].toString();
    // Just the first error is compared, so a row's fault has to be the first one its source
    // raises.
    EXPECT_NE(r.errors[0].message.find(c.messagePart), std::string::npos) << r.errors[0].message;
}

// Lines and columns count from 1, and columns count characters: the rejected U+FF5E is at 8,
// although three UTF-8 bytes precede it from column 7. A wrong operand count points at the
// instruction, a bad operand at itself, an unterminated string at its opening quote.
INSTANTIATE_TEST_SUITE_P(
    Cases, ScenarioAssemblerErrors,
    testing::Values(
        ErrorCase{"END\n  FROB 1", 2, 3, "unknown instruction"},
        ErrorCase{"WAIT 1", 1, 1, "takes 2 operands"}, ErrorCase{"WAIT 256, 0", 1, 6, "out of range"},
        ErrorCase{"SET 0, 70000", 1, 8, "out of range"}, ErrorCase{"GOTO nowhere", 1, 6, "undefined label"},
        ErrorCase{"a: END\na: END", 2, 1, "already defined"}, ErrorCase{"TEXT \"abc", 1, 6, "unterminated"},
        ErrorCase{"TEXT \"ab\\q\"", 1, 9, "unknown escape"}, ErrorCase{"TEXT \"あ～\"", 1, 8, "U+FF5E"},
        ErrorCase{"TEXT 5", 1, 6, "expected a string"}, ErrorCase{"PUSH \"x\"", 1, 6, "expected a number"},
        ErrorCase{"PUSH 12x", 1, 6, "malformed number"}, ErrorCase{"PUSH 1 2", 1, 8, "expected ','"},
        ErrorCase{".mask 300", 1, 7, "out of range"}, ErrorCase{".frob", 1, 1, "unknown directive"},
        ErrorCase{"EVENT 1, 2", 1, 1, "takes 6 operands"},
        ErrorCase{"SELECT3_SET 0, 0, 1, \"a\", \"b\", \"c\", \"d\", \"e\"", 1, 1, "takes 7 operands"}));

TEST(ScenarioAssembler, RejectsStringsLongerThanALengthByteHolds) {
    const std::string ok = "TEXT \"" + std::string(127, 'a') + "\"";
    // 127 bytes is the longest string accepted; the 128 below are refused.
    EXPECT_TRUE(assemble(ok).ok());
    // 64 kana are 128 bytes in Shift_JIS.
    std::string kana;
    for (int i = 0; i < 64; ++i)
        kana += "あ";
    auto r = assemble("TEXT \"" + kana + "\"");
    ASSERT_FALSE(r.ok());
    EXPECT_NE(r.errors[0].message.find("128 bytes"), std::string::npos);
}

TEST(ScenarioAssembler, ReportsEveryFaultNotJustTheFirst) {
    auto r = assemble("FROB\nWAIT\nGOTO x\n");
    // An unknown mnemonic, missing operands and an undefined label: one fault must not hide the
    // others.
    ASSERT_EQ(r.errors.size(), 3u);
    EXPECT_EQ(r.errors[2].line, 3);
}

} // namespace
