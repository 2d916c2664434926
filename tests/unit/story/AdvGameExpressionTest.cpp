/*
 * Runs short scripts that compute one value and checks the result, including division by zero,
 * oversized shifts, overflow and an empty stack. The parameterised test adds an instruction that
 * moves the value into U flag 10, so the result is read from the flag after END. Binary cases are
 * built from two numbers and an operator, and the result table picks them by position. Separate
 * tests cover random numbers, the clock and a full value stack, where a single expected number
 * would not do.
 */
#include "StoryTestSupport.h"

#include <climits>

namespace {

// Holds a bare pointer, so the text must live as long as the registered tests: a literal or an
// element of kCases.
struct ExprCase {
    const char* expression; // instructions that leave one value on the stack
    int expected;
};

class AdvGameExpression : public StoryTest, public testing::WithParamInterface<ExprCase> {};

TEST_P(AdvGameExpression, LeavesTheResult) {
    load(std::string(GetParam().expression) + "\nSET 0, 10\nEND\n");
    step();
    ASSERT_EQ(game.gamePhase, AdvGame::PHASE_END);
    EXPECT_EQ(game.uFlag[10], GetParam().expected) << GetParam().expression;
    // SET pops the result, so anything still on the stack means that the expression pushed too
    // much or popped too little.
    EXPECT_EQ(game.valueStack.size(), 0);
}

// The left operand is pushed first and lies deeper: bin(5, 3, "MINUS") is 5 - 3 = 2.
std::string bin(int l, int r, const char* op) {
    return "PUSH " + std::to_string(l) + "\nPUSH " + std::to_string(r) + "\n" + op;
}

// The strings must outlive the parameter table.
const std::string kCases[] = {
    bin(5, 3, "MINUS"),  bin(5, 3, "GT"),    bin(5, 3, "MIN"),   bin(5, 3, "PLUS"),  bin(5, 3, "MUL"),
    bin(-7, 2, "DIV"),   bin(-7, 2, "MOD"),  bin(7, -2, "MOD"),  bin(7, 0, "DIV"),   bin(7, 0, "MOD"),
    bin(1, 4, "SHL"),    bin(1, 32, "SHL"),  bin(1, 287, "SHL"), bin(-16, 2, "SHR"), bin(-16, 40, "SHR"),
    bin(16, 260, "SHR"), bin(3, 3, "EQ"),    bin(3, 3, "NE"),    bin(2, 3, "GE"),    bin(2, 3, "LT"),
    bin(3, 3, "LE"),     bin(12, 10, "AND"), bin(12, 10, "OR"),  bin(12, 10, "XOR"), bin(2, 0, "LAND"),
    bin(2, 5, "LAND"),   bin(0, 0, "LOR"),   bin(0, -1, "LOR"),  bin(5, 3, "MAX"),
};

// Each index is a place in kCases, so a new case belongs at the end of that list; one put in the
// middle would pair all later expressions with the wrong results. SHR keeps the sign: -16 shifted
// by 2 is -4, and by 40, taken as 31, it is -1.
INSTANTIATE_TEST_SUITE_P(
    Binary, AdvGameExpression,
    testing::Values(ExprCase{kCases[0].c_str(), 2}, ExprCase{kCases[1].c_str(), 1},
                    ExprCase{kCases[2].c_str(), 3}, ExprCase{kCases[3].c_str(), 8},
                    ExprCase{kCases[4].c_str(), 15}, ExprCase{kCases[5].c_str(), -3}, // truncating
                    ExprCase{kCases[6].c_str(), -1},                                  // sign of L
                    ExprCase{kCases[7].c_str(), 1}, ExprCase{kCases[8].c_str(), 0},   // division by zero: 0
                    ExprCase{kCases[9].c_str(), 0}, ExprCase{kCases[10].c_str(), 16},
                    ExprCase{kCases[11].c_str(), 0},       // shift of 32 or more
                    ExprCase{kCases[12].c_str(), INT_MIN}, // 287 AND 255 = 31: 1 << 31
                    ExprCase{kCases[13].c_str(), -4}, ExprCase{kCases[14].c_str(), -1}, // 32+ acts as 31
                    ExprCase{kCases[15].c_str(), 1},                                    // 260 AND 255 = 4
                    ExprCase{kCases[16].c_str(), 1}, ExprCase{kCases[17].c_str(), 0},
                    ExprCase{kCases[18].c_str(), 0}, ExprCase{kCases[19].c_str(), 1},
                    ExprCase{kCases[20].c_str(), 1}, ExprCase{kCases[21].c_str(), 8},
                    ExprCase{kCases[22].c_str(), 14}, ExprCase{kCases[23].c_str(), 6},
                    ExprCase{kCases[24].c_str(), 0}, ExprCase{kCases[25].c_str(), 1},
                    ExprCase{kCases[26].c_str(), 0}, ExprCase{kCases[27].c_str(), 1},
                    ExprCase{kCases[28].c_str(), 5}));

// RAND n draws modulo n + 1, so RAND 0 can only give 0 and RAND -1 has the modulus 0. In the last
// case the 4 is popped as the right operand and the empty stack supplies 0 on the left: 0 - 4 =
// -4.
INSTANTIATE_TEST_SUITE_P(PushAndUnary, AdvGameExpression,
                         testing::Values(ExprCase{"PUSH0", 0}, ExprCase{"PUSH1", 1}, ExprCase{"PUSHNIL", 0},
                                         ExprCase{"PUSH -5\nNEG", 5}, ExprCase{"PUSH 0\nNOT", 1},
                                         ExprCase{"PUSH 9\nNOT", 0}, ExprCase{"PUSH 0\nBNOT", -1},
                                         ExprCase{"PUSH -3\nBOOL", 1}, ExprCase{"PUSH 0\nBOOL", 0},
                                         ExprCase{"PUSH -8\nABS", 8}, ExprCase{"RAND 0", 0},
                                         ExprCase{"RAND -1", 0}, // modulus 0 gives 0
                                         ExprCase{"CALENDAR 9", -1}, ExprCase{"CALENDAR -1", -1},
                                         // Overflow wraps instead of being undefined.
                                         ExprCase{"PUSH 2147483647\nPUSH 1\nPLUS", INT_MIN},
                                         ExprCase{"PUSH -2147483648\nNEG", INT_MIN},
                                         ExprCase{"PUSH -2147483648\nPUSH -1\nDIV", INT_MIN},
                                         ExprCase{"PUSH -2147483648\nPUSH -1\nMOD", 0},
                                         // An empty stack pops 0.
                                         ExprCase{"NOT", 1}, ExprCase{"PUSH 4\nMINUS", -4}));

TEST_F(StoryTest, RandomStaysWithinZeroToN) {
    // Each draw goes to flag 1, and flag 2 becomes 1 if it is below 0 or above 6. IF jumps on 0,
    // so a good draw goes on to ok and a bad one runs into END with flag 2 still set. At ok flag 3
    // counts the draws, and the loop is left at 500. All 500 rounds of 18 instructions must fit
    // into the single step below.
    load("loop: RAND 6\nSET 0, 1\nPUSHU 1\nPUSH 0\nLT\nPUSHU 1\nPUSH 6\nGT\nLOR\nSET 0, 2\nPUSHU 2\nIF "
         "ok\nEND\n"
         "ok: PUSH 1\nADD 0, 3\nPUSHU 3\nPUSH 500\nGE\nIF loop\nEND\n");
    step();
    ASSERT_EQ(game.gamePhase, AdvGame::PHASE_END);
    EXPECT_EQ(game.uFlag[2], 0) << "a value outside 0..6 was drawn: " << game.uFlag[1];
    EXPECT_EQ(game.uFlag[3], 500);
}

TEST_F(StoryTest, CalendarGivesTheClockFields) {
    load("CALENDAR 0\nSET 0, 0\nCALENDAR 1\nSET 0, 1\nCALENDAR 3\nSET 0, 3\nEND");
    step();
    // The clock moves on, so only ranges can be checked: a year, a month counted from 1 and a
    // weekday counted from 0.
    EXPECT_GE(game.uFlag[0], 2000);
    EXPECT_GE(game.uFlag[1], 1);
    EXPECT_LE(game.uFlag[1], 12);
    EXPECT_GE(game.uFlag[3], 0);
    EXPECT_LE(game.uFlag[3], 6);
}

TEST_F(StoryTest, ValueStackOverflowIgnoresThePush) {
    std::string source;
    // The stack holds 32 values. The pushes of 0 to 31 fill it, those of 32 to 39 are dropped, and
    // SET then pops 31.
    for (int i = 0; i < 40; ++i)
        source += "PUSH " + std::to_string(i) + "\n";
    load(source + "SET 0, 0\nEND");
    step();
    EXPECT_EQ(game.uFlag[0], 31); // the 32nd push is the last one kept
    EXPECT_EQ(game.gamePhase, AdvGame::PHASE_END);
}

} // namespace
