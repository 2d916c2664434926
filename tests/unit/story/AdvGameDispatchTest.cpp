// The dispatcher: instructions run in the loop itself and instructions cut
// off by the end of the script, with and without the instruction trace.
#include "StoryTestSupport.h"

#include "src/story/OpcodeMap.h"

#include <string>
#include <vector>

namespace {

// Size of one operand by its layout letter. A string, 'S', would also count as 1 here, so callers
// leave out layouts that hold one.
int letterBytes(char letter) {
    return letter == 's' ? 2 : (letter == 'i' || letter == 't') ? 4 : 1;
}

// Bytes of the operands a fixed layout lists.
int operandBytes(const OpcodeInfo& info) {
    // A layout of an 's' and an 'i', for example, gives 2 + 4 = 6.
    int size = 0;
    for (char letter : info.operands)
        size += letterBytes(letter);
    return size;
}

// The length of a string is in the script and not in the map, so such a layout has no fixed size
// to cut at.
bool hasString(const OpcodeInfo& info) {
    return info.operands.find('S') != std::string_view::npos;
}

// Keeps just the number of each operand, so that a trace can be compared with a plain list.
std::vector<int> numbers(const std::vector<AdvGame::TraceOperand>& operands) {
    std::vector<int> out;
    out.reserve(operands.size());
    for (const auto& operand : operands)
        out.push_back(operand.number);
    return out;
}

TEST_F(StoryTest, EveryCutOfAFixedInstructionEndsTheScriptWithoutEffect) {
    // Each fixed-size instruction with operands, cut after every byte short
    // of its last: the flags set before stay, the script ends, and the trace
    // shows the operands that were whole before the cut.
    const std::vector<uint8_t> prefix = assembleOrFail("PUSH 1\nSET 0, 7\n");
    // The prefix sets U flag 7 to 1 before each cut instruction. Its size is also the program
    // counter of that instruction, since the header bytes are part of the buffer.
    for (const auto& info : OpcodeMap::all()) {
        if (info.layout != OperandLayout::Fixed || hasString(info) || info.operands.empty()) continue;
        // kept stops one short of the full size, because an instruction with all its bytes is not
        // cut and would run.
        for (int kept = 0; kept < operandBytes(info); ++kept) {
            SCOPED_TRACE(std::string(info.name) + " with " + std::to_string(kept) + " operand bytes");
            std::vector<uint8_t> bytes = prefix;
            bytes.push_back(info.code);
            bytes.insert(bytes.end(), static_cast<size_t>(kept), 0);
            AdvGame g;
            g.prepare(nullptr, AdvGame::KIND_CHAPTER);
            g.loadScriptBuffer(bytes);
            // Starts at a count that matches no expected value here, so the test fails if the
            // trace is not called for the cut instruction.
            size_t operandsSeen = 100;
            g.setInstructionTrace([&](int pc, int, const auto& ops) {
                if (pc == static_cast<int>(prefix.size())) operandsSeen = ops.size();
            });
            g.update(1.0f / 60.0f);
            EXPECT_EQ(g.gamePhase, AdvGame::PHASE_END);
            EXPECT_EQ(g.pc, g.scriptSize);
            EXPECT_EQ(g.uFlag[7], 1);
            // Counts the operands that fit wholly into the kept bytes. With an 's' and an 'i' and
            // 5 bytes kept, the first ends at 2 and the second would end at 6, so the count is 1.
            size_t whole = 0;
            int read = 0;
            for (char letter : info.operands) {
                read += letterBytes(letter);
                if (read > kept) break;
                ++whole;
            }
            EXPECT_EQ(operandsSeen, whole);
        }
    }
}

TEST_F(StoryTest, AnInstructionEndingExactlyAtTheEndOfTheScriptRuns) {
    // The last byte of the script is the last operand byte: no cut.
    load("PUSH 5\nSET 0, 3\nPUSH 1\nIF skip\nPUSH 6\nSET 0, 4\nskip:\nPUSH 9\nPUSHU 3\nPLUS\nSET 0, 3");
    step();
    EXPECT_EQ(game.uFlag[3], 14);
    EXPECT_EQ(game.uFlag[4], 6);
    EXPECT_EQ(game.gamePhase, AdvGame::PHASE_END);
    EXPECT_EQ(game.pc, game.scriptSize);
}

struct TracedCase {
    const char* source; // one instruction, after which the script ends
    std::vector<int> args;
};

class AdvGameTracedOperands : public StoryTest, public testing::WithParamInterface<TracedCase> {};

TEST_P(AdvGameTracedOperands, ShowWhatTheInstructionRead) {
    std::vector<int> seen;
    bool first = true;
    game.setInstructionTrace([&](int, int, const auto& ops) {
        // Only the first instruction is of interest; the END that follows is traced too and must
        // not overwrite the list.
        if (first) seen = numbers(ops);
        first = false;
    });
    // The label behind the first END gives the jump cases a target.
    load(std::string(GetParam().source) + "\nEND\nl: END");
    step();
    EXPECT_EQ(seen, GetParam().args);
}

// Jump targets count from the start of the buffer: 8 header bytes, 5 for the jump with its
// four-byte operand and 1 for END make 14. The trace shows operands as read, so PUSHU 300 gives
// 300 although that flag does not exist.
INSTANTIATE_TEST_SUITE_P(Cases, AdvGameTracedOperands,
                         testing::Values(TracedCase{"PUSH -5", {-5}},
                                         TracedCase{"PUSH 2147483647", {2147483647}},
                                         TracedCase{"PUSHU 300", {300}}, TracedCase{"PUSHS -2", {-2}},
                                         TracedCase{"SET -1, 7", {-1, 7}},
                                         TracedCase{"ADD 1, -32768", {1, -32768}},
                                         TracedCase{"GOTO l", {8 + 5 + 1}}, TracedCase{"CALL l", {8 + 5 + 1}},
                                         TracedCase{"IF l", {8 + 5 + 1}}, TracedCase{"PUSH1", {}},
                                         TracedCase{"RET", {}}, TracedCase{"WAIT 200, 1", {200, 1}}));

TEST_F(StoryTest, TracedAndUntracedRunsEndInTheSameState) {
    // The trace is a separate instantiation of the loop: it must not change
    // what a script does.
    const char* scripts[] = {
        "PUSH 7\nSET 0, 1\nl: PUSHU 1\nPUSH 1\nMINUS\nSET 0, 1\nPUSHU 1\nPUSH 3\nMUL\nADD 1, 2\nPUSHU 1\nIF "
        "e\n"
        "GOTO l\ne: CALL f\nEND\nf: PUSHS 2\nNEG\nSET 0, 9\nRET",
        "PUSH 1\nPUSH 2\nPUSH 3\nMAX\nMIN\nNOT\nBNOT\nABS\nBOOL\nSET 0, 4\nTEXT \"a\"\nPF",
        "PUSH 5\nGOTO -3",
        "RAND 1000\nSET 0, 2\nRAND 1000\nSET 0, 3\n.byte 3, 200\nPUSH 4\nSET 1, 5\nEND255",
    };
    for (const char* source : scripts) {
        SCOPED_TRACE(source);
        AdvGame plain;
        AdvGame traced;
        int instructions = 0;
        traced.setInstructionTrace([&](int, int, const auto&) { ++instructions; });
        for (AdvGame* g : {&plain, &traced}) {
            g->prepare(nullptr, AdvGame::KIND_CHAPTER);
            g->loadScriptBuffer(assembleOrFail(source));
            // Both games need the same seed, or the RAND values stored in the flags would differ
            // for a reason that has nothing to do with the trace.
            g->setRandomSeed(9);
            for (int frame = 0; frame < 3; ++frame)
                g->update(1.0f / 60.0f);
        }
        // Without this check two untraced runs could be compared unnoticed.
        EXPECT_GT(instructions, 0);
        EXPECT_EQ(plain.pc, traced.pc);
        EXPECT_EQ(plain.gamePhase, traced.gamePhase);
        EXPECT_EQ(plain.valueStack.size(), traced.valueStack.size());
        EXPECT_EQ(plain.callStack.size(), traced.callStack.size());
        EXPECT_EQ(std::vector<int>(plain.uFlag, plain.uFlag + AdvGame::kUFlagCount),
                  std::vector<int>(traced.uFlag, traced.uFlag + AdvGame::kUFlagCount));
        EXPECT_EQ(std::vector<int>(plain.sFlag, plain.sFlag + AdvGame::kSFlagCount),
                  std::vector<int>(traced.sFlag, traced.sFlag + AdvGame::kSFlagCount));
    }
}

TEST_F(StoryTest, AJumpOutsideTheScriptEndsItWhereverItLands) {
    // The targets lie just before the script, far behind it and at both ends of the int range.
    // Flag 1 stays 1 because the 2 behind the jump is never stored.
    for (const char* target : {"-1", "-2147483648", "2147483647", "100000"}) {
        SCOPED_TRACE(target);
        load(std::string("PUSH 1\nSET 0, 1\nGOTO ") + target + "\nPUSH 2\nSET 0, 1\nEND");
        step();
        EXPECT_EQ(game.gamePhase, AdvGame::PHASE_END);
        EXPECT_EQ(game.pc, game.scriptSize);
        EXPECT_EQ(game.uFlag[1], 1);
    }
}

} // namespace
