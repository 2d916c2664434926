/*
 * Follows the interpreter through whole scripts: flags, jumps and calls, the limits on one update,
 * loading and unmasking, damaged scripts, and the phases that hold it. The tests assemble a
 * script, load it, advance the game by updates and then read flags, program counter or phase.
 * Instructions run on within one update until a phase change, the end of the script or a budget
 * stops them, so the number of steps before a check is part of what is tested. When a wait is
 * over, one update only returns to the run phase, and the next instruction runs in the update
 * after it.
 */
#include "StoryTestSupport.h"

#include "src/story/OpcodeMap.h"

#include <chrono>

namespace {

TEST_F(StoryTest, FlagBanksSetAddAndPush) {
    load(R"(
    PUSH 7
    SET 0, 255      ; U flag 255
    PUSH 3
    ADD 0, 255
    PUSH 42
    SET 1, 99       ; S flag 99
    PUSH -2
    ADD 1, 99
    PUSH 5
    SET 2, 0        ; other banks drop the value
    PUSH 9
    SET 0, 256      ; out of range: dropped
    PUSH 9
    SET 1, 100
    PUSH 9
    SET 0, -1
    PUSHU 255
    PUSHS 99
    PLUS
    SET 0, 0
    PUSHU 300       ; out of range reads 0
    SET 0, 1
    END
)");
    // Planted so that the 0 expected in flag 1 can only come from the out-of-range read at the end
    // of the script.
    game.uFlag[1] = 77;
    step();
    EXPECT_EQ(game.uFlag[255], 10);
    EXPECT_EQ(game.sFlag[99], 40);
    // 7 + 3 = 10 from U flag 255 and 42 - 2 = 40 from S flag 99 make 50.
    EXPECT_EQ(game.uFlag[0], 50);
    EXPECT_EQ(game.uFlag[1], 0);
    // A SET to a bank or index that does not exist still pops its value, or four would be left
    // here.
    EXPECT_EQ(game.valueStack.size(), 0);
}

TEST_F(StoryTest, ClearFlagsZeroesEachBank) {
    load("END");
    game.uFlag[3] = 1;
    game.sFlag[4] = 2;
    // Each call clears its own bank only; the S flag has to survive the first one.
    game.clearUFlag();
    EXPECT_EQ(game.uFlag[3], 0);
    EXPECT_EQ(game.sFlag[4], 2);
    game.clearSFlag();
    EXPECT_EQ(game.sFlag[4], 0);
}

TEST_F(StoryTest, IfJumpsOnlyWhenTheValueIsZero) {
    // The sense is the reverse of a usual if: IF skips the code behind it when the value is 0. The
    // first block is jumped over, the second one runs.
    load(R"(
    PUSH 0
    IF skipped
    PUSH 1
    SET 0, 1        ; not reached
skipped:
    PUSH 3
    IF skipped2     ; not taken: a non-zero value falls through
    PUSH 1
    SET 0, 2
skipped2:
    END
)");
    step();
    EXPECT_EQ(game.uFlag[1], 0);
    EXPECT_EQ(game.uFlag[2], 1);
}

TEST_F(StoryTest, CallReturnsBehindItsOperand) {
    load(R"(
    CALL sub
    CALL sub
    END
sub:
    PUSH 1
    ADD 0, 5
    RET
)");
    step();
    EXPECT_EQ(game.gamePhase, AdvGame::PHASE_END);
    // Both calls must come back to the instruction behind their own address. A return into the
    // operand or to the same call would not give exactly 2.
    EXPECT_EQ(game.uFlag[5], 2);
    EXPECT_EQ(game.callStack.size(), 0);
}

TEST_F(StoryTest, GotoLoopRunsWithinOneFrame) {
    // LT gives 1 while the count is below 1000, and NOT turns that into the 0 on which IF jumps
    // back. The 1000 rounds of 7 instructions all run in the one step.
    load(R"(
loop:
    PUSH 1
    ADD 0, 0
    PUSHU 0
    PUSH 1000
    LT
    NOT
    IF loop
    END
)");
    step();
    EXPECT_EQ(game.uFlag[0], 1000);
    EXPECT_EQ(game.gamePhase, AdvGame::PHASE_END);
}

TEST_F(StoryTest, ScriptWithoutWaitYieldsAfterItsBudget) {
    load("loop: GOTO loop");
    // The budget ends the update and not the script: after three updates the endless loop is still
    // in the run phase and would go on in the next.
    game.setInstructionBudget(1000);
    step(3);
    EXPECT_EQ(game.gamePhase, AdvGame::PHASE_RUN);
}

TEST_F(StoryTest, ScriptWithoutWaitYieldsWhenItsFrameTimeIsSpent) {
    // The clock is read after every handler (one may draw whole pictures)
    // and every few other instructions.
    const struct {
        const char* script;
        int least;
        int most;
    } cases[] = {
        {"loop: GOTO loop", 1, 99},
        // Opcodes without a handler cost as little as a jump.
        {"loop: .byte 3, 200\nGOTO loop", 2, 99},
        {"loop: SEOFF\nGOTO loop", 1, 1},
    };
    for (const auto& c : cases) {
        load(c.script);
        // A budget of zero is spent at the first look at the clock, so the number of traced
        // instructions shows how soon the clock is read: after one SEOFF, but only after several
        // jumps.
        game.setTimeBudget(std::chrono::microseconds(0));
        int instructions = 0;
        game.setInstructionTrace([&](int, int, const auto&) { ++instructions; });
        step();
        EXPECT_EQ(game.gamePhase, AdvGame::PHASE_RUN) << c.script;
        EXPECT_GE(instructions, c.least) << c.script;
        EXPECT_LE(instructions, c.most) << c.script;
    }
}

TEST_F(StoryTest, UnknownOpcodesAreSkippedWithoutOperands) {
    std::vector<int> codes;
    game.setInstructionTrace([&](int, int code, const auto&) { codes.push_back(code); });
    load(".byte 3, 0, 200\nPUSH 1\nSET 0, 0\nEND");
    step();
    EXPECT_EQ(game.uFlag[0], 1);
    // The three unknown codes are traced like others and take one byte each. Had one of them read
    // operands, PUSH (128) or SET (1) would be missing from the list.
    EXPECT_EQ(codes, (std::vector<int>{3, 0, 200, 128, 1, 69}));
}

TEST_F(StoryTest, EveryOpcodeOfTheMapHasAHandlerAndNoOther) {
    // Comparing all 256 codes checks both directions: no entry of the map lacks a handler, and no
    // handler lacks an entry.
    for (int code = 0; code < 256; ++code) {
        EXPECT_EQ(AdvGame::hasHandler(code), OpcodeMap::find(static_cast<uint8_t>(code)) != nullptr) << code;
    }
}

// Sixty-four zero bytes, room for the operands of any fixed layout.
const std::string kZeros = ".byte 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\n"
                           ".byte 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\n"
                           ".byte 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\n"
                           ".byte 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0\n";

TEST_F(StoryTest, HandlersReadTheOperandsOfTheMap) {
    // Each opcode alone, followed by zero bytes: a fixed-layout handler
    // leaves the program counter behind exactly the operands the map lists,
    // an opcode without handler right behind itself.
    for (const auto& info : OpcodeMap::all()) {
        if (info.layout != OperandLayout::Fixed) continue;
        AdvGame g;
        g.prepare(nullptr, AdvGame::KIND_CHAPTER);
        g.loadScriptBuffer(assembleOrFail(".byte " + std::to_string(info.code) + "\n" + kZeros));
        // One instruction per update, so that the zero bytes behind the opcode are read as
        // operands and not run as instructions.
        g.setInstructionBudget(1);
        int pcAfter = -1;
        // The trace is called after the handler, so g.pc already stands behind the operands that
        // were read.
        g.setInstructionTrace([&](int, int, const auto&) { pcAfter = g.pc; });
        g.update(1.0f / 60.0f);
        // Starts at 1 for the opcode itself. An opcode with an 's' and an 'i' would end at 8 + 1 +
        // 2 + 4 = 15, the 8 being the header.
        size_t size = 1;
        for (char letter : info.operands)
            size += letter == 's' ? 2 : (letter == 'i' || letter == 't') ? 4 : 1;
        if (info.code == 64 || info.code == 65 || info.code == 66 || info.code == 67)
            continue; // jumps move pc
        EXPECT_EQ(pcAfter, static_cast<int>(8 + size)) << info.name;
    }
    load(std::string(".byte 3\n") + kZeros);
    game.setInstructionBudget(1);
    step();
    // Header 8 plus the opcode alone.
    EXPECT_EQ(game.pc, 9);
}

TEST_F(StoryTest, MaskedScriptIsUnmaskedFromOffsetFour) {
    auto plain = assembleOrFail(".header 1, 2, 3, 4, 5, 6, 7\nPUSH 9\nSET 0, 4\nEND");
    // Byte 0 of the buffer carries the mask, and the bytes from 4 on are XORed with it. The header
    // byte 4 is therefore stored as 0x5E, and a second XOR with 0x5A gives 4 again.
    auto masked = assembleOrFail(".header 1, 2, 3, 4, 5, 6, 7\nPUSH 9\nSET 0, 4\nEND", 0x5A);
    ASSERT_EQ(masked.size(), plain.size());
    EXPECT_EQ(masked[0], 0x5A);
    for (size_t i = 4; i < plain.size(); ++i)
        ASSERT_EQ(masked[i], plain[i] ^ 0x5A) << i;

    game.prepare(nullptr, AdvGame::KIND_CHAPTER);
    game.loadScriptBuffer(masked);
    // Bytes 0..3 are left as they are; everything from 4 is the plain script.
    EXPECT_EQ(game.script[0], 0x5A);
    EXPECT_EQ(game.script[1], 1);
    EXPECT_EQ(game.script[3], 3);
    EXPECT_EQ(std::vector<uint8_t>(game.script.begin() + 4, game.script.end()),
              std::vector<uint8_t>(plain.begin() + 4, plain.end()));
    step();
    EXPECT_EQ(game.uFlag[4], 9);
}

struct TruncatedCase {
    const char* source;
    size_t cut; // bytes removed from the end
};

class AdvGameTruncated : public StoryTest, public testing::WithParamInterface<TruncatedCase> {};

TEST_P(AdvGameTruncated, EndsTheScriptWithoutEffect) {
    auto bytes = assembleOrFail(std::string("PUSH 1\nSET 0, 7\n") + GetParam().source);
    // Shortens only the instruction under test; the two before it stay whole, so flag 7 shows that
    // they ran.
    bytes.resize(bytes.size() - GetParam().cut);
    game.prepare(nullptr, AdvGame::KIND_CHAPTER);
    game.loadScriptBuffer(bytes);
    step();
    EXPECT_EQ(game.gamePhase, AdvGame::PHASE_END);
    EXPECT_EQ(game.uFlag[7], 1);
    EXPECT_EQ(game.pc, game.scriptSize);
    step(3); // and stays there
    EXPECT_EQ(game.gamePhase, AdvGame::PHASE_END);
}

// GOTO 8 aims at the first instruction and would loop for ever if it were whole, so only the
// missing byte can end it. The cases with a cut of 0 lose nothing: they run off the end or jump
// out of the script.
INSTANTIATE_TEST_SUITE_P(Cases, AdvGameTruncated,
                         testing::Values(TruncatedCase{"PUSH 5", 2}, TruncatedCase{"GOTO 8", 1},
                                         TruncatedCase{"TEXT \"abcdef\"", 3}, TruncatedCase{"WAIT 1, 1", 1},
                                         TruncatedCase{"SELECT 1, \"a\", \"b\"", 2},
                                         TruncatedCase{"PUSH1\nSELECT_SET 8, 0, \"x\"", 1},
                                         TruncatedCase{"PUSH 1", 0}, // runs off the end: no END
                                         TruncatedCase{"GOTO 100000", 0}, TruncatedCase{"GOTO -5", 0}));

TEST_F(StoryTest, UnreadableScriptEndsAtOnce) {
    game.prepare(nullptr, AdvGame::KIND_CHAPTER); // nothing in the cache
    // A missing file leaves an empty script, and the first update finds its end at once.
    EXPECT_EQ(game.scriptSize, 0);
    step();
    EXPECT_EQ(game.gamePhase, AdvGame::PHASE_END);
}

TEST_F(StoryTest, ScriptFileNamesFollowTheKind) {
    auto& g = *GlobalData::getGlobalData();
    // Every id is different, so a name built from the wrong one shows. Title numbers are padded to
    // three digits, chapter and ticket to two, the others to four.
    g.titleId = 3;
    g.chapterId = 12;
    g.ticketNo = 2;
    g.searchId = 5;
    g.summaryId = 6;
    g.questionId = 7;
    g.researchScriptId = 8;
    g.flashId = 9;
    g.advId = 10;
    EXPECT_EQ(AdvGame::scriptFileName(6), "c003/scripts/chapter_12_02.bin");
    EXPECT_EQ(AdvGame::scriptFileName(1), "scripts/search/srch0005.bin");
    EXPECT_EQ(AdvGame::scriptFileName(2), "scripts/summary/sum0006.bin");
    EXPECT_EQ(AdvGame::scriptFileName(3), "scripts/question/q0007.bin");
    EXPECT_EQ(AdvGame::scriptFileName(4), "scripts/research/res0008.bin");
    EXPECT_EQ(AdvGame::scriptFileName(5), "scripts/flash/fl0009.bin");
    EXPECT_EQ(AdvGame::scriptFileName(0), "scripts/adv/adv0010.bin");
    // An unknown kind falls back to the same name as kind 0.
    EXPECT_EQ(AdvGame::scriptFileName(42), "scripts/adv/adv0010.bin");
}

TEST_F(StoryTest, PrepareReadsTheScriptFromTheCache) {
    auto& g = *GlobalData::getGlobalData();
    g.titleId = 2;
    g.chapterId = 1;
    g.ticketNo = 3;
    const auto dir = dir_ / "assets" / "c002" / "scripts";
    std::filesystem::create_directories(dir);
    // Stored masked, so that reading from the cache is tested together with the unmasking. The
    // path must match the ids set above: title 2, chapter 1, ticket 3.
    const auto bytes = assembleOrFail("PUSH 4\nSET 0, 1\nEND", 0x33);
    ASSERT_TRUE(engine::FileUtils::instance().writeAtomically((dir / "chapter_01_03.bin").string(),
                                                              std::string(bytes.begin(), bytes.end())));
    game.prepare(nullptr, AdvGame::KIND_CHAPTER);
    EXPECT_EQ(game.scriptSize, static_cast<int>(bytes.size()));
    step();
    EXPECT_EQ(game.uFlag[1], 4);
}

TEST_F(StoryTest, SearchScriptsAreHeldUntilReleased) {
    // A search script is loaded but waits in the hold phase. Updates do not start it;
    // setPhaseScript does.
    load("PUSH 1\nSET 0, 0\nEND", AdvGame::KIND_SEARCH);
    EXPECT_EQ(game.gamePhase, AdvGame::PHASE_HOLD);
    step(5);
    EXPECT_EQ(game.uFlag[0], 0);
    EXPECT_FALSE(game.onTouchBegan({100, 100})); // no touch is claimed while held
    game.setPhaseScript();
    step();
    EXPECT_EQ(game.uFlag[0], 1);
}

TEST_F(StoryTest, SaveAndEndingStopTheScript) {
    load("SAVE\nPUSH 1\nSET 0, 0\nEND");
    // Two updates more than SAVE needs: the flag stays 0 because nothing in the save phase goes on
    // with the script by itself.
    step(3);
    EXPECT_EQ(game.gamePhase, AdvGame::PHASE_SAVE);
    EXPECT_EQ(game.uFlag[0], 0);
    load("ENDING\nEND");
    step(3);
    EXPECT_EQ(game.gamePhase, AdvGame::PHASE_ENDING);
}

TEST_F(StoryTest, PhaseStackPushesAndPops) {
    load("END");
    // Keeps the current phase on a stack and enters the new one, so that the pop below returns to
    // the run phase.
    game.pushGamePhase(AdvGame::PHASE_CONFIG);
    EXPECT_EQ(game.gamePhase, AdvGame::PHASE_CONFIG);
    step(10); // the settings panel is open: nothing runs
    EXPECT_EQ(game.gamePhase, AdvGame::PHASE_CONFIG);
    game.popGamePhase();
    EXPECT_EQ(game.gamePhase, AdvGame::PHASE_RUN);
    game.popGamePhase(); // empty: 0
    EXPECT_EQ(game.gamePhase, AdvGame::PHASE_RUN);
}

TEST_F(StoryTest, PhaseChangesAreRecorded) {
    load("WAIT 1, 0\nEND");
    step();
    EXPECT_EQ(game.gamePhaseCurrent, AdvGame::PHASE_WAIT);
    EXPECT_EQ(game.gamePhasePrev, AdvGame::PHASE_RUN);
    // WAIT 1 takes two updates, the second of which returns to the run phase, and END runs in the
    // third. That is why the previous phase is the run phase here and not the wait.
    step(3);
    EXPECT_EQ(game.gamePhaseCurrent, AdvGame::PHASE_END);
    EXPECT_EQ(game.gamePhasePrev, AdvGame::PHASE_RUN);
}

// --- waits ---------------------------------------------------------------------

// Updates spent in phase 5 from the WAIT on, with taps in the given updates
// (1 = the update that runs the WAIT).
int waitLength(StoryTest& t, AdvGame& game, const std::vector<int>& taps, int limit = 1000) {
    // The first update runs the WAIT and is not counted, so leaving the phase in update 61 gives
    // 60. A result of -1 means that the wait was still on after limit updates.
    for (int frame = 1; frame <= limit; ++frame) {
        // touched is set before the update, so the tap is seen in that same update.
        if (std::find(taps.begin(), taps.end(), frame) != taps.end()) game.touched = 1;
        game.update(1.0f / 60.0f);
        if (frame > 1 && game.gamePhase != AdvGame::PHASE_WAIT) return frame - 1;
    }
    (void)t;
    return -1;
}

TEST_F(StoryTest, TimedWaitLastsTwoFramesPerTickAndIgnoresTouches) {
    load("WAIT 30, 0\nEND");
    EXPECT_EQ(waitLength(*this, game, {5, 20, 40}), 60);
    load("WAIT 1, 0\nEND");
    EXPECT_EQ(waitLength(*this, game, {}), 2);
    load("WAIT 200, 0\nEND"); // ticks are unsigned
    // 200 ticks of two updates make 400; read as a signed byte the count would be negative.
    EXPECT_EQ(waitLength(*this, game, {}), 400);
}

TEST_F(StoryTest, TapCutsModeOneShort) {
    load("WAIT 30, 1\nEND");
    EXPECT_EQ(waitLength(*this, game, {}), 60);
    load("WAIT 30, 1\nEND");
    // The tap in update 11 ends the wait in that update, 11 - 1 = 10.
    EXPECT_EQ(waitLength(*this, game, {11}), 10); // the first new touch ends it
    load("WAIT 0, 1\nEND");
    // Even with no ticks the wait phase takes one update.
    EXPECT_EQ(waitLength(*this, game, {}), 1);
}

TEST_F(StoryTest, HeldFingerCountsOnce) {
    load("WAIT 30, 1\nEND");
    // A touch in update 1 (the WAIT) is already "last frame" for update 2;
    // a finger that stays down gives no new touch.
    std::vector<int> held;
    // touched is set again before each update, as a resting finger would do, and the wait still
    // lasts its full 60 updates.
    for (int f = 1; f <= 30; ++f)
        held.push_back(f);
    EXPECT_EQ(waitLength(*this, game, held), 60);
}

TEST_F(StoryTest, ModeTwoWaitsTheMinimumThenATap) {
    load("WAIT 5, 2\nEND");
    // The minimum of 5 ticks lasts until update 11. The tap in update 4 is not remembered, so the
    // wait is still on after 30 updates.
    EXPECT_EQ(waitLength(*this, game, {4}, 30), -1); // a tap too early is lost
    load("WAIT 5, 2\nEND");
    EXPECT_EQ(waitLength(*this, game, {4, 25}), 24);
    load("WAIT 5, 2\nEND");
    EXPECT_EQ(waitLength(*this, game, {11}), 10); // tap in the update the minimum runs out
}

TEST_F(StoryTest, UnknownWaitModeNeverEnds) {
    load("WAIT 1, 7\nEND");
    // With mode 7 neither the tick, over after two updates, nor any of the three taps ends the
    // wait.
    EXPECT_EQ(waitLength(*this, game, {3, 5, 9}, 200), -1);
}

TEST_F(StoryTest, WaitZeroWaitsForTheTextThenATap) {
    load("TEXT \"abcdef\"\nWAIT 0, 0\nEND");
    step();
    // WAIT 0, 0 is turned into mode 3 while text is being typed. Once the text is complete it
    // becomes mode 2, which needs a tap of its own, so the player taps twice: once for the text
    // and once to go on.
    EXPECT_EQ(game.waitMode, 3);
    EXPECT_TRUE(game.isTyping());
    tap(); // completes the text, does not pass the wait
    step();
    EXPECT_FALSE(game.isTyping());
    EXPECT_EQ(game.waitMode, 2);
    step(5);
    EXPECT_EQ(game.gamePhase, AdvGame::PHASE_WAIT);
    tap();
    step();
    // This update only leaves the wait; END runs in the next one.
    EXPECT_EQ(game.gamePhase, AdvGame::PHASE_RUN);
    step();
    EXPECT_EQ(game.gamePhase, AdvGame::PHASE_END);
}

TEST_F(StoryTest, WaitZeroInAutoPlayCompletesTheTextAndGoesOnNextFrame) {
    load("TEXT \"abcdef\"\nWAIT 0, 0\nEND");
    // Auto play takes the place of both taps: one update completes the text and the one after it
    // leaves the wait.
    game.autoPlay = true;
    step(); // TEXT, WAIT
    step(); // the text is completed at once
    EXPECT_FALSE(game.isTyping());
    EXPECT_EQ(game.gamePhase, AdvGame::PHASE_WAIT);
    step();
    EXPECT_EQ(game.gamePhase, AdvGame::PHASE_RUN);
}

TEST_F(StoryTest, ClueWaitsOneFrame) {
    load("CLUE 12\nEND");
    // CLUE enters the same wait phase as WAIT and leaves it in the next update without a tap.
    EXPECT_EQ(waitLength(*this, game, {}), 1);
}

} // namespace
