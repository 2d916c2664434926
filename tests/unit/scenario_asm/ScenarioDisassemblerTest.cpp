/*
 * Files are turned into text and assembled again, and the result has to equal the input byte for
 * byte. Exact text is compared in a few small tests; the others rely on the round trip, because
 * label names are not kept. Hand-made broken files and random ones cover bytes that form no
 * instruction.
 */
#include "tools/scenario/ScenarioDisassembler.h"
#include "tools/scenario/ScenarioAssembler.h"

#include <gtest/gtest.h>

#include <random>

namespace {

using Bytes = std::vector<uint8_t>;

// If either step fails, the returned bytes differ from a valid file, so the caller's comparison
// fails too.
Bytes reassemble(const Bytes& file) {
    auto text = scenario::disassemble(file);
    EXPECT_TRUE(text.ok()) << text.error;
    auto again = scenario::assemble(text.text);
    EXPECT_TRUE(again.ok()) << (again.errors.empty() ? "" : again.errors[0].toString()) << "\n" << text.text;
    return again.bytes;
}

// Has a mask, a non-zero header, jumps forwards and backwards, negative operands and a five-line
// choice, so that a loss in one of them changes the bytes.
const char* kSample = R"(.mask 0x21
.header 7, 0, 0, 1
start:
    NP "ユウ"
    TEXT "こんにちは、%%NM%%さん。%C3赤%C0"
    PF
    PUSHU 3
    PUSH 2
    GE
    IF later
    SELECT 2, "どうする？", ""
    PUSH1
    SELECT_SET later, 0, "行く"
    PUSHS 9
    SELECT_SET start, 1, "戻る"
    SELECT_EXEC
    MAPSEL_SET later, 3, 0, "地図"
    SELECT3_SET later, 0, 5, "a", "b", "c", "d", "e"
    EVENT 1, 2, 3, 4, 5, -6
    WAIT 255, 2
    FLASH 200, 1, -1, 0, 0, 0
later:
    CALL sub
    END
sub:
    RET
    END255
)";

TEST(ScenarioDisassembler, RoundTripGivesTheSameBytes) {
    auto r = scenario::assemble(kSample);
    ASSERT_TRUE(r.ok()) << r.errors[0].toString();
    EXPECT_EQ(reassemble(r.bytes), r.bytes);
}

TEST(ScenarioDisassembler, PrintsLabelsMnemonicsAndUtf8Strings) {
    auto r = scenario::assemble("a: TEXT \"あ\\\"\"\nGOTO a\nWAIT 200, -1\n");
    ASSERT_TRUE(r.ok());
    // Labels are named after their offset, hence L8. WAIT's first byte prints unsigned (200), its
    // second signed (0xFF as -1).
    EXPECT_EQ(scenario::disassemble(r.bytes).text,
              "L8:\n    TEXT \"あ\\\"\"\n    GOTO L8\n    WAIT 200, -1\n");
}

TEST(ScenarioDisassembler, BytesThatAreNoInstructionBecomeRawBytes) {
    // Opcode 3 has no handler; a choice item with a wrong "next"; a cut-off PUSH.
    const Bytes file = {0, 0, 0, 0, 0, 0, 0, 0, 3, 113, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 128, 1};
    auto text = scenario::disassemble(file).text;
    EXPECT_NE(text.find(".byte 0x03"), std::string::npos) << text;
    EXPECT_EQ(reassemble(file), file);
}

TEST(ScenarioDisassembler, UndecodableShiftJisIsEscaped) {
    const Bytes file = {0, 0, 0, 0, 0, 0, 0, 0, 16, 3, 0x82, 0xA0, 0xFF};
    auto text = scenario::disassemble(file).text;
    EXPECT_EQ(text, "    TEXT \"あ\\xFF\"\n");
    EXPECT_EQ(reassemble(file), file);
}

TEST(ScenarioDisassembler, RefusesFilesShorterThanTheHeader) {
    EXPECT_FALSE(scenario::disassemble(Bytes{1, 2, 3}).ok());
}

TEST(ScenarioDisassembler, AnyBytesSurviveARoundTrip) {
    // A fixed seed makes a failing round repeatable.
    std::mt19937 rng(1234);
    for (int round = 0; round < 300; ++round) {
        // Sizes run from 8, a header without code, to 207.
        Bytes file(8 + rng() % 200);
        for (auto& b : file)
            b = static_cast<uint8_t>(rng());
        // Bias towards real opcodes so that instructions get decoded too.
        for (size_t i = 8; i < file.size(); i += 1 + rng() % 6) {
            const auto all = OpcodeMap::all();
            file[i] = all[rng() % all.size()].code;
        }
        ASSERT_EQ(reassemble(file), file) << "round " << round;
    }
}

} // namespace
