// The instruction handlers of AdvGame and the dispatcher that runs them. Each
// handler reads its own operands first and does nothing when one of them runs
// past the end of the script (the dispatcher then ends the script).
#include "src/story/AdvGame.h"

#include "engine/core/Node.h"
#include "src/platform/CommonUtil.h"
#include "src/story/AudioHelper.h"
#include "src/story/OpcodeMap.h"
#include "src/story/VibrateManager.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <climits>
#include <cstdlib>

namespace {

// These strings are the keys that setNodeVisible and uiNode are called with, so they have to match
// the names of the nodes in the loaded screen.
constexpr const char* kWindowName = "window_name";
constexpr const char* kWindowMessage = "window_message";
constexpr const char* kButtonSkip = "bt_skip";
constexpr const char* kButtonStop = "bt_stop";
constexpr const char* kButtonSetting = "bt_setting";
// Below this window opacity the message text and the choice captions are drawn with an outline: 49
// turns it on, 50 does not.
constexpr int kFaintWindowOpacity = 50;
// The choice instructions carry this many caption strings whatever their count operand says, so it
// is part of the script format as well as a display limit.
constexpr int kChoiceCaptionCount = 4;

// Slots come straight from the script as signed bytes and index chrCtrl, animCtrl, chrId and
// expId, so a handler checks them here before the first array access. A bad slot makes the
// instruction a no-op; its operands are already consumed, so the script carries on with the next
// one.
bool validSlot(int slot) {
    return slot >= 0 && slot < AdvGame::kSlotCount;
}

// Adds through unsigned because overflow of signed ints is undefined. The sum wraps around:
// 2147483647 + 1 gives -2147483648.
int wrapAdd(int a, int b) {
    return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

// Keeps the low 32 bits of a result computed in 64 bits, so script arithmetic wraps like 32-bit
// integers. 65536 * 65536 is 4294967296, which becomes 0.
int wrap(int64_t v) {
    return static_cast<int>(static_cast<uint32_t>(static_cast<uint64_t>(v)));
}

} // namespace

// --- flags and control flow --------------------------------------------------

inline int AdvGame::flagValue(int bank, int index) const {
    // Bank 0 reads uFlag and any other bank value reads sFlag. An index outside the array reads as
    // 0, so a script can test it without touching memory outside the bank.
    if (bank == 0) return index >= 0 && index < kUFlagCount ? uFlag[index] : 0;
    return index >= 0 && index < kSFlagCount ? sFlag[index] : 0;
}

// A write to a bank other than 0 or 1, or to an index out of range, is dropped. Callers pop the
// value in any case, so the value stack stays balanced even when nothing is stored.
inline void AdvGame::storeFlag(int bank, int index, int value) {
    if (bank == 0 && index >= 0 && index < kUFlagCount) uFlag[index] = value;
    if (bank == 1 && index >= 0 && index < kSFlagCount) sFlag[index] = value;
}

// Same bounds as storeFlag. The sum wraps on overflow, so a counter pushed past the largest int
// turns negative.
inline void AdvGame::addToFlag(int bank, int index, int value) {
    if (bank == 0 && index >= 0 && index < kUFlagCount) uFlag[index] = wrapAdd(uFlag[index], value);
    if (bank == 1 && index >= 0 && index < kSFlagCount) sFlag[index] = wrapAdd(sFlag[index], value);
}

// The value is popped only after both operands were read, so a truncated instruction leaves the
// stack as it was. runInstructions repeats this handler inline for instructions that lie fully
// inside the script; a change here has to be made there too.
void AdvGame::OP_SET() {
    const int bank = getByteParam();
    const int index = getShortParam();
    if (!operandsOk()) return;
    storeFlag(bank, index, valueStack.pop());
}

void AdvGame::OP_ADD() {
    const int bank = getByteParam();
    const int index = getShortParam();
    if (!operandsOk()) return;
    addToFlag(bank, index, valueStack.pop());
}

// Jumps when the popped condition is zero and falls through to the next instruction otherwise, so
// the target is where the false branch begins. The inline case 64 in runInstructions does the
// same.
void AdvGame::OP_IF() {
    const int target = getIntParam();
    if (!operandsOk()) return;
    if (valueStack.pop() == 0) pc = target;
}

void AdvGame::OP_GOTO() {
    const int target = getIntParam();
    if (!operandsOk()) return;
    pc = target;
}

// Reading the operand has moved pc past the whole instruction, so the pushed address is that of
// the instruction after the call. Pushing has to come before pc is overwritten with the target.
void AdvGame::OP_CALL() {
    const int target = getIntParam();
    if (!operandsOk()) return;
    callStack.push(pc);
    pc = target;
}

// Resumes at the address pushed last by a call. The address is not checked here: the loop tests it
// against the script size before it fetches the next opcode.
void AdvGame::OP_RET() {
    pc = callStack.pop();
}

// The tick byte is read unsigned, so it spans 0 to 255 and the count 0 to 510; 30 ticks give a
// count of 60. A zero count with mode 0 is turned into mode 3. Leaving PHASE_RUN makes the
// instruction loop stop after this handler.
void AdvGame::OP_WAIT() {
    const int ticks = readUnsignedByte();
    const int mode = getByteParam();
    if (!operandsOk()) return;
    waitCount = ticks * 2;
    waitMode = (waitCount == 0 && mode == 0) ? 3 : mode;
    gamePhase = PHASE_WAIT;
}

// Also reached through opcode 255. The loop sees the changed phase before it fetches another
// instruction.
void AdvGame::OP_END() {
    gamePhase = PHASE_END;
}

// The layout depends on the first byte. With 1, another byte and four ints follow and are read
// only to move pc past them; with any other value the instruction ends there. Reading too few or
// too many would make the loop take operand bytes for opcodes.
void AdvGame::OP_EVENT() {
    if (getByteParam() == 1) {
        getByteParam();
        for (int i = 0; i < 4; ++i)
            getIntParam();
    }
}

void AdvGame::OP_ENDING() {
    gamePhase = PHASE_ENDING;
}

// The operand is read and dropped. What remains is a wait with a count of 1 in mode 0, so the
// script gives up control here instead of running on.
void AdvGame::OP_CLUE() {
    getShortParam();
    if (!operandsOk()) return;
    waitCount = 1;
    waitMode = 0;
    gamePhase = PHASE_WAIT;
}

void AdvGame::OP_SAVE() {
    pushGamePhase(PHASE_SAVE);
}

// The string has no effect in this handler, but it must be read so that pc lands on the next
// opcode.
void AdvGame::OP_BROWSE() {
    getStringParam();
}

void AdvGame::OP_SAVETAG() {
    getShortParam();
}

// --- value stack ----------------------------------------------------------------

void AdvGame::OP_PUSH() {
    // One handler serves eight opcodes and gets no argument, so it looks up its own opcode at
    // instructionStart. runInstructions must have set that before the call; pc has already moved
    // on.
    switch (script[static_cast<size_t>(instructionStart)]) {
    case 128: {
        const int v = getIntParam();
        if (operandsOk()) valueStack.push(v);
        break;
    }
    case 129: {
        const int i = getShortParam();
        if (operandsOk()) valueStack.push(flagValue(0, i));
        break;
    }
    case 130: {
        const int i = getShortParam();
        if (operandsOk()) valueStack.push(flagValue(1, i));
        break;
    }
    // Pushes a random number from 0 to n inclusive, hence the modulus n + 1: for n = 5 the result
    // is 0 to 5. The arithmetic is 64-bit because n + 1 would overflow for the largest int, as
    // would the absolute value of the smallest. n = -1 would divide by zero and gives 0. For other
    // negative n the result is still not negative: n = -4 gives 0 to 2.
    case 131: {
        const int n = getIntParam();
        if (!operandsOk()) break;
        const int64_t r = static_cast<int32_t>(random_());
        const int64_t modulus = static_cast<int64_t>(n) + 1;
        valueStack.push(modulus == 0 ? 0 : static_cast<int>(std::llabs(r) % modulus));
        break;
    }
    case 132: {
        const int field = getByteParam();
        if (operandsOk()) valueStack.push(getCalendar(field));
        break;
    }
    case 134: valueStack.push(1); break;
    default: valueStack.push(0); break; // 133 and 136
    }
}

// Negation goes through unsigned so that the smallest int, which has no positive counterpart,
// yields itself instead of undefined behaviour; the absolute value in the last case does the same.
// The default stands for 148, the only other opcode the callers pass.
inline int AdvGame::unaryExpr(int op, int x) {
    switch (op) {
    case 144: return static_cast<int>(0u - static_cast<uint32_t>(x));
    case 145: return x == 0;
    case 146: return ~x;
    case 147: return x != 0;
    default: return x < 0 ? static_cast<int>(0u - static_cast<uint32_t>(x)) : x; // 148
    }
}

// Both operands are widened to 64 bits, which keeps the smallest int divided by -1 defined; it
// wraps back to the smallest int. Dividing by zero yields 0 for quotient and remainder. Division
// truncates toward zero, so -7 / 2 is -3 and -7 % 2 is -1. Comparisons and logic yield 0 or 1.
inline int AdvGame::binaryExpr(int op, int l, int r) {
    const int64_t L = l;
    const int64_t R = r;
    switch (op) {
    case 160: return wrap(L + R);
    case 161: return wrap(L - R);
    case 162: return wrap(L * R);
    case 163: return R == 0 ? 0 : wrap(L / R);
    case 164: return R == 0 ? 0 : wrap(L % R);
    // Only the low 8 bits of the shift count matter. Counts of 32 and more are undefined in C++
    // and give 0 here: r = -1 becomes 255 and clears the value, while r = 256 becomes 0 and leaves
    // it unchanged.
    case 165: {
        const int amount = r & 255;
        return amount >= 32 ? 0 : static_cast<int>(static_cast<uint32_t>(l) << amount);
    }
    // The count is capped at 31 and the sign bit is shifted in, so a large count leaves 0 for
    // positive values and -1 for negative ones: -8 shifted by 40 is -1.
    case 166: return l >> std::min(r & 255, 31);
    case 167: return l == r;
    case 168: return l != r;
    case 169: return l > r;
    case 170: return l >= r;
    case 171: return l < r;
    case 172: return l <= r;
    case 173: return l & r;
    case 174: return l | r;
    case 175: return l ^ r;
    // Both sides were evaluated and pushed before the operator ran, so there is no short circuit
    // as in C++.
    case 176: return l != 0 && r != 0;
    case 177: return l != 0 || r != 0;
    case 178: return std::min(l, r);
    case 179: return std::max(l, r);
    default: return 0;
    }
}

// The right operand was pushed last and so comes off first. Pushing 10, then 3, then running
// opcode 161 computes 10 - 3 = 7; swapping the two pops would give -7.
void AdvGame::calcBinaryExpr(int op) {
    const int r = valueStack.pop();
    const int l = valueStack.pop();
    valueStack.push(binaryExpr(op, l, r));
}

void AdvGame::OP_UNARY() {
    valueStack.push(unaryExpr(script[static_cast<size_t>(instructionStart)], valueStack.pop()));
}

void AdvGame::OP_BINARY() {
    calcBinaryExpr(script[static_cast<size_t>(instructionStart)]);
}

// --- text ---------------------------------------------------------------------

void AdvGame::registerText(bool pending) {
    const std::string text = getStringParam();
    if (!operandsOk()) return;
    storeTextLine(text);
    // OP_PF2 reads this flag to decide whether the log moves on to a new entry when the page is
    // cleared.
    textLogPending = pending;
    msgCtrl.regist(text);
    msgCtrl.setOutline(windowOpacity() < kFaintWindowOpacity);
    setNodeVisible(kWindowMessage, true);
    // 255 is the top of the speed scale, where OP_PF also computes its shortest delay. The call
    // follows regist because it acts on the text just registered.
    if (textSpeed == 255) msgCtrl.cancel();
}

// Differs from OP_TEXT2 only in the pending flag: a page whose last text came from here advances
// the text log at the next OP_PF2, one ending in OP_TEXT2 does not.
void AdvGame::OP_TEXT() {
    registerText(true);
}

void AdvGame::OP_TEXT2() {
    registerText(false);
}

void AdvGame::OP_PF() {
    gamePhase = PHASE_PAGE_FEED;
    if (autoPlay) {
        // In auto play a countdown replaces the prompt, longer for slow text: speed 0 gives 60,
        // 128 gives 34 and 255 gives 10. The multiplication must come before the integer division,
        // or the quotient would be 0 for every speed above 0.
        autoCount = (255 - textSpeed) * 50 / 255 + 10;
    } else {
        startPrompt();
    }
}

void AdvGame::OP_PF2() {
    // The line count has to be read before msgCtrl is cleared. A page without text leaves the
    // counter alone, so two page feeds in a row do not create an empty log entry.
    if (msgCtrl.getLineCount() >= 1 && textLogPending) ++textLogCounter;
    msgCtrl.clear();
    clearTextLog();
}

// The operand is signed: -1 shows the message window and sets mode 1, -2 hides it and sets mode 0.
// Any other value is stored as the mode and leaves the visibility untouched.
void AdvGame::OP_MSGWIN() {
    const int m = getByteParam();
    if (!operandsOk()) return;
    if (m == -1) {
        msgWinMode = 1;
        setNodeVisible(kWindowMessage, true);
    } else if (m == -2) {
        setNodeVisible(kWindowMessage, false);
        msgWinMode = 0;
    } else {
        msgWinMode = m;
    }
}

void AdvGame::OP_NP() {
    const std::string name = getStringParam();
    if (!operandsOk()) return;
    if (!name.empty()) {
        // The script's name is in Shift-JIS. The name plate gets a UTF-8 copy, while the log entry
        // below keeps the original encoding, which is why the brackets are converted to Shift-JIS
        // instead.
        speakerName = CommonUtil::sjisToUtf8(name);
        setNodeVisible(kWindowName, true);
        // Function-local statics, so these three conversions run once, at the first named line,
        // and not for each name.
        static const std::string space = CommonUtil::utf8ToSjis("　");
        static const std::string open = CommonUtil::utf8ToSjis("【");
        static const std::string close = CommonUtil::utf8ToSjis("】");
        // The counter keeps growing and the modulo maps it onto a ring of kTextLogSize entries, so
        // the oldest entry is overwritten once the ring is full. The name takes an entry of its
        // own, and advanceTextLog then moves on for the text that follows.
        auto& entry = textLog[static_cast<size_t>(textLogCounter % kTextLogSize)];
        entry[0] = space;
        // Built in place: an entry keeps its buffer from the lines before.
        entry[1].assign(open).append(name).append(close);
        advanceTextLog();
    } else {
        speakerName.clear();
        setNodeVisible(kWindowName, false);
    }
    // Runs after both branches because each of them changed speakerName; the empty name has to
    // reach the plate as well.
    updateNamePlate();
}

void AdvGame::OP_BP() {
    const std::string text = getStringParam();
    if (!operandsOk()) return;
    bpText = text.empty() ? std::string() : CommonUtil::sjisToUtf8(text);
}

// --- stage: backgrounds, characters, effects -------------------------------------

void AdvGame::OP_DRB() {
    const int number = getShortParam();
    const int type = getByteParam();
    const int x = getShortParam();
    const int y = getShortParam();
    if (!operandsOk()) return;
    bgCtrl.setImage(number, type, x, y);
    // bgId mirrors what is on stage, as chrId and expId do for the character slots. The erase
    // handlers reset these to 0, so drawing and erasing must keep them in step with the
    // controllers.
    bgId = number;
}

void AdvGame::OP_ERB() {
    const int type = getByteParam();
    if (!operandsOk()) return;
    bgCtrl.clearImage(type);
    bgId = 0;
}

void AdvGame::OP_MVB() {
    const int x = getShortParam();
    const int y = getShortParam();
    const int frames = getShortParam();
    if (!operandsOk()) return;
    bgCtrl.moveImage(x, y, frames);
}

void AdvGame::OP_DRC() {
    const int character = getShortParam();
    const int slot = getByteParam();
    const int type = getByteParam();
    if (!operandsOk() || !validSlot(slot)) return;
    chrCtrl[slot].setImage(character, slot, type);
    chrId[slot] = character;
}

void AdvGame::OP_ERC() {
    const int slot = getByteParam();
    const int type = getByteParam();
    if (!operandsOk()) return;
    // Any negative slot means all slots. A slot of kSlotCount or more matches neither branch and
    // does nothing.
    if (slot < 0) {
        // All at once; with type 0 their textures go too.
        for (ChrCtrl& c : chrCtrl)
            c.clearImage(type, type == 0);
        std::fill(std::begin(chrId), std::end(chrId), 0);
        std::fill(std::begin(expId), std::end(expId), 0);
    } else if (validSlot(slot)) {
        // Erasing a single slot passes false for the texture argument whatever the type, unlike
        // the loop above.
        chrCtrl[slot].clearImage(type, false);
        chrId[slot] = 0;
        expId[slot] = 0;
    }
}

void AdvGame::OP_EXP() {
    const int expression = getShortParam();
    const int slot = getByteParam();
    if (!operandsOk() || !validSlot(slot)) return;
    chrCtrl[slot].setExpression(expression);
    expId[slot] = expression;
}

void AdvGame::OP_ANIM() {
    const int mode = getByteParam();
    const int number = getShortParam();
    const int slot = getByteParam();
    if (!operandsOk() || !validSlot(slot)) return;
    // Modes 0 and 2 both start the animation and differ only in the flag passed to start. Every
    // other mode ends it, and the number is then read but not used.
    if (mode == 0 || mode == 2) {
        animCtrl[slot].start(number, mode == 2);
    } else {
        animCtrl[slot].end();
    }
}

// The phase changes only while the stage is busy. Otherwise the loop goes on with the next
// instruction in the same call, so an idle stage costs no frame.
void AdvGame::OP_GWAIT() {
    if (stageBusy()) gamePhase = PHASE_GRAPHICS_WAIT;
}

// BI, BO, WI, WO: depth index, a byte passed on unused, frames.
void AdvGame::OP_BI() {
    const int depth = getByteParam();
    const int unused = getByteParam();
    const int frames = getShortParam();
    if (operandsOk()) fadeCtrl.bi(depth, unused, frames);
}

void AdvGame::OP_BO() {
    const int depth = getByteParam();
    const int unused = getByteParam();
    const int frames = getShortParam();
    if (operandsOk()) fadeCtrl.bo(depth, unused, frames);
}

void AdvGame::OP_WI() {
    const int depth = getByteParam();
    const int unused = getByteParam();
    const int frames = getShortParam();
    if (operandsOk()) fadeCtrl.wi(depth, unused, frames);
}

void AdvGame::OP_WO() {
    const int depth = getByteParam();
    const int unused = getByteParam();
    const int frames = getShortParam();
    if (operandsOk()) fadeCtrl.wo(depth, unused, frames);
}

void AdvGame::OP_FLASH() {
    // Read unsigned, unlike the byte operands after it, so lengths from 128 to 255 do not come out
    // negative.
    const int frames = readUnsignedByte();
    const int count = getByteParam();
    const int red = getByteParam();
    const int green = getByteParam();
    const int blue = getByteParam();
    getByteParam(); // ignored
    if (operandsOk()) fadeCtrl.flash(1, frames, count, red, green, blue);
}

void AdvGame::OP_SPOT() {
    const int mode = getByteParam();
    const int x = getShortParam();
    const int y = getShortParam();
    const int size = getByteParam();
    const int frames = getShortParam();
    if (!operandsOk()) return;
    // Each mode uses only some of the operands: position and size for 1, position and frames for
    // 2, none for 0. All five are present in the script in each case, which is why they are read
    // before the switch.
    switch (mode) {
    case 0: spotCtrl.out(); break;
    case 1: spotCtrl.in(size, x, y); break;
    case 2: spotCtrl.move(x, y, frames); break;
    default: break; // operands read, nothing done
    }
}

void AdvGame::OP_CUTIN() {
    const int number = getShortParam();
    if (!operandsOk()) return;
    // Zero or a negative number starts nothing and keeps PHASE_RUN. Entering PHASE_CUTIN here
    // would leave the script waiting on a cut-in that was not started.
    if (number <= 0) return;
    cutIn.start(number);
    gamePhase = PHASE_CUTIN;
}

// Both bytes are consumed to keep pc in step; the instruction has no other effect.
void AdvGame::OP_SHAKE() {
    getByteParam();
    getByteParam();
}

// --- sound and vibration -------------------------------------------------------

int AdvGame::soundColumn(const std::vector<std::vector<std::string>>& list, int row, int column) const {
    if (row < 0 || static_cast<size_t>(row) >= list.size()) return 0;
    const auto& fields = list[static_cast<size_t>(row)];
    if (static_cast<size_t>(column) >= fields.size()) return 0;
    const long v = std::strtol(fields[static_cast<size_t>(column)].c_str(), nullptr, 10);
    return static_cast<int>(std::clamp<long>(v, INT_MIN, INT_MAX));
}

void AdvGame::OP_BGMON() {
    const int row = getShortParam();
    getByteParam(); // ignored
    if (!operandsOk()) return;
    // The row is recorded even when the list has no such row; the range check below guards only
    // the playback.
    bgmId = row;
    if (row >= 0 && static_cast<size_t>(row) < bgmList.size())
        AudioHelper::getInstance()->playBGM(soundColumn(bgmList, row, 0), soundColumn(bgmList, row, 1));
}

void AdvGame::OP_BGMOFF() {
    const int frames = getByteParam();
    if (!operandsOk()) return;
    bgmId = 0;
    // Zero stops the music at once; any other value is handed on as the length of a fade.
    if (frames == 0) {
        AudioHelper::getInstance()->stopBGM();
    } else {
        AudioHelper::getInstance()->fadeOutBGM(static_cast<float>(frames));
    }
}

void AdvGame::OP_SEON() {
    const int row = getShortParam();
    const int keep = getByteParam();
    if (!operandsOk()) return;
    // Only a sound flagged to be kept is remembered in seId; any other sound resets it to 0.
    // seHandle is separate and names the last sound started, which is the one OP_SEOFF stops.
    seId = keep != 0 ? row : 0;
    if (row >= 0 && static_cast<size_t>(row) < seList.size())
        seHandle =
            AudioHelper::getInstance()->playSE(soundColumn(seList, row, 0), soundColumn(seList, row, 1));
}

void AdvGame::OP_SEOFF() {
    seId = 0;
    if (seHandle != 0) AudioHelper::getInstance()->stopSE(seHandle);
}

void AdvGame::OP_VIB() {
    getByteParam(); // ignored
    const int kind = getByteParam();
    if (!operandsOk()) return;
    VibrateManager& v = *VibrateManager::getInstance();
    // Kinds outside 2 to 6, including 0, 1 and negative values, fall back to the short vibration.
    switch (kind) {
    case 2: v.startVibrateMiddle(); break;
    case 3: v.startVibrateLong(); break;
    case 4: v.startVibrateVeryLong(); break;
    case 5: v.startVibrateShortOnContinue(); break;
    case 6: v.startVibrateLongOnContinue(); break;
    default: v.startVibrateShort(); break;
    }
}

// --- menu ------------------------------------------------------------------------

void AdvGame::OP_MENU() {
    // A bit set: 2 shows the setting button and 1 shows the skip and stop pair, of which only one
    // is visible at a time. With flags 3 in auto play, setting and skip are shown and stop is
    // hidden; outside auto play stop takes the place of skip.
    const int flags = getByteParam();
    if (!operandsOk()) return;
    setNodeVisible(kButtonSetting, (flags & 2) != 0);
    if ((flags & 1) != 0) {
        if (autoPlay) {
            if (auto* skip = uiNode(kButtonSkip)) {
                // Resets whatever scale the button was left with before it is shown again.
                skip->setScale(1.0f);
                skip->setVisible(true);
            }
            setNodeVisible(kButtonStop, false);
        } else {
            if (auto* skip = uiNode(kButtonSkip)) {
                // Ends any action still running on the button, so that none goes on changing it
                // once it is hidden.
                skip->stopAllActions();
                skip->setVisible(false);
            }
            setNodeVisible(kButtonStop, true);
        }
    } else {
        setNodeVisible(kButtonSkip, false);
        setNodeVisible(kButtonStop, false);
    }
}

// --- choices -----------------------------------------------------------------------

void AdvGame::openChoice(bool question, bool showWindow, int type) {
    const int n = getByteParam();
    std::string captions[kChoiceCaptionCount];
    // All four strings are read whatever n says, because the script stores four each time. With n
    // = 2 the last two are read and discarded.
    for (auto& caption : captions)
        caption = getStringParam();
    if (!operandsOk()) return;
    if (question) {
        select3.clear();
        msgCtrl.clear();
        // The limit keeps an n above 4 inside the captions array, and a negative n sets no caption
        // at all.
        for (int i = 0; i < std::min(n, kChoiceCaptionCount); ++i)
            select3.setCaption(i, captions[i]);
    } else {
        select1.clear();
        msgCtrl.clear();
        select1.setOutline(windowOpacity() < kFaintWindowOpacity);
        for (int i = 0; i < std::min(n, kChoiceCaptionCount); ++i)
            select1.setCaption(i, captions[i]);
        // Type 0 means that no type is requested, so setType is skipped and select1 keeps the one
        // it has after clear.
        if (type != 0) select1.setType(type);
    }
    // A choice without captions has nothing to show in the message window, so its visibility is
    // left as it is.
    if (showWindow && n > 0) setNodeVisible(kWindowMessage, true);
}

void AdvGame::addSelectItem(bool mapsel) {
    // The address of the instruction after this item. When the condition is zero the remaining
    // operands are never read, so this is the only way to find where the instruction ends.
    const int next = getIntParam();
    if (!operandsOk()) return;
    if (valueStack.pop() != 0) {
        const int target = getIntParam();
        // Only the map variant has this byte, and it sits between target and kind. Reading it for
        // the other variants would shift every later operand by one.
        const int clue = mapsel ? getByteParam() : 0;
        const int kind = getByteParam();
        const std::string label = getStringParam();
        if (!operandsOk()) return;
        select1.setItem(target, kind, label, clue);
    }
    // Runs for taken and skipped items alike. An item cut off by the end of the script returns
    // before this, and runHandler then ends the script.
    pc = next;
}

void AdvGame::OP_SELECT() {
    openChoice(false, true, 0);
}

void AdvGame::OP_SELECT_SET() {
    addSelectItem(false);
}

// Last step of a choice: an opening instruction clears select1, one SET instruction per item fills
// it, and this one shows it. The ordinary, confirmed and map choices share select1, so only one of
// them can be built at a time.
void AdvGame::OP_SELECT_EXEC() {
    gamePhase = PHASE_SELECT;
    select1.start();
}

void AdvGame::OP_SELECT2() {
    openChoice(false, true, Select1::TYPE_CONFIRMED);
}

void AdvGame::OP_SELECT2_SET() {
    addSelectItem(false);
}

void AdvGame::OP_SELECT2_EXEC() {
    OP_SELECT_EXEC();
}

// Opens without showing the message window. Apart from that and the extra byte per item, the map
// choice differs from the ordinary one only in the phase its EXEC enters.
void AdvGame::OP_MAPSEL() {
    openChoice(false, false, 0);
}

void AdvGame::OP_MAPSEL_SET() {
    addSelectItem(true);
}

void AdvGame::OP_MAPSEL_EXEC() {
    gamePhase = PHASE_MAPSEL;
    select1.start();
}

void AdvGame::OP_SELECT3() {
    openChoice(true, true, 0);
}

void AdvGame::OP_SELECT3_SET() {
    const int next = getIntParam();
    if (!operandsOk()) return;
    if (valueStack.pop() != 0) {
        const int target = getIntParam();
        getByteParam(); // ignored
        const int k = getByteParam();
        std::vector<std::string> lines;
        // The script holds at least four strings per item. With k = 2 four are read and two kept;
        // with k = 6 all six are read and kept; a negative k still reads four and keeps none.
        const int count = std::max(k, 4);
        for (int i = 0; i < count; ++i) {
            std::string line = getStringParam();
            if (i < k) lines.push_back(std::move(line));
        }
        if (!operandsOk()) return;
        select3.setItem(target, lines); // a card shows the first four
    }
    // As in addSelectItem, this is what steps over the unread operands when the condition was
    // zero.
    pc = next;
}

void AdvGame::OP_SELECT3_EXEC() {
    gamePhase = PHASE_SELECT3;
    select3.start();
}

// --- the dispatcher --------------------------------------------------------------

// Every opcode with a handler. The dispatcher's switch and hasHandler are
// both made from this one list, so they cannot disagree.
#define ADV_GAME_HANDLERS(X)                                                                                 \
    X(1, OP_SET)                                                                                             \
    X(2, OP_ADD)                                                                                             \
    X(16, OP_TEXT)                                                                                           \
    X(17, OP_TEXT2)                                                                                          \
    X(18, OP_PF)                                                                                             \
    X(19, OP_PF2)                                                                                            \
    X(21, OP_MSGWIN)                                                                                         \
    X(22, OP_NP)                                                                                             \
    X(23, OP_BP)                                                                                             \
    X(32, OP_DRB)                                                                                            \
    X(33, OP_ERB)                                                                                            \
    X(34, OP_DRC)                                                                                            \
    X(35, OP_ERC)                                                                                            \
    X(36, OP_ANIM)                                                                                           \
    X(37, OP_GWAIT)                                                                                          \
    X(38, OP_EXP)                                                                                            \
    X(39, OP_BI)                                                                                             \
    X(40, OP_BO)                                                                                             \
    X(41, OP_WI)                                                                                             \
    X(42, OP_WO)                                                                                             \
    X(43, OP_MVB)                                                                                            \
    X(44, OP_SPOT)                                                                                           \
    X(48, OP_BGMON)                                                                                          \
    X(49, OP_BGMOFF)                                                                                         \
    X(50, OP_SEON)                                                                                           \
    X(51, OP_SEOFF)                                                                                          \
    X(64, OP_IF)                                                                                             \
    X(65, OP_GOTO)                                                                                           \
    X(66, OP_CALL)                                                                                           \
    X(67, OP_RET)                                                                                            \
    X(68, OP_WAIT)                                                                                           \
    X(69, OP_END)                                                                                            \
    X(80, OP_SHAKE)                                                                                          \
    X(81, OP_FLASH)                                                                                          \
    X(82, OP_VIB)                                                                                            \
    X(85, OP_EVENT)                                                                                          \
    X(89, OP_ENDING)                                                                                         \
    X(90, OP_CUTIN)                                                                                          \
    X(91, OP_CLUE)                                                                                           \
    X(96, OP_SAVE)                                                                                           \
    X(97, OP_BROWSE)                                                                                         \
    X(99, OP_SAVETAG)                                                                                        \
    X(109, OP_MENU)                                                                                          \
    X(112, OP_SELECT)                                                                                        \
    X(113, OP_SELECT_SET)                                                                                    \
    X(114, OP_SELECT_EXEC)                                                                                   \
    X(115, OP_SELECT2)                                                                                       \
    X(116, OP_SELECT2_SET)                                                                                   \
    X(117, OP_SELECT2_EXEC)                                                                                  \
    X(118, OP_MAPSEL)                                                                                        \
    X(119, OP_MAPSEL_SET)                                                                                    \
    X(120, OP_MAPSEL_EXEC)                                                                                   \
    X(125, OP_SELECT3)                                                                                       \
    X(126, OP_SELECT3_SET)                                                                                   \
    X(127, OP_SELECT3_EXEC)                                                                                  \
    X(128, OP_PUSH)                                                                                          \
    X(129, OP_PUSH)                                                                                          \
    X(130, OP_PUSH)                                                                                          \
    X(131, OP_PUSH)                                                                                          \
    X(132, OP_PUSH)                                                                                          \
    X(133, OP_PUSH)                                                                                          \
    X(134, OP_PUSH)                                                                                          \
    X(136, OP_PUSH)                                                                                          \
    X(144, OP_UNARY)                                                                                         \
    X(145, OP_UNARY)                                                                                         \
    X(146, OP_UNARY)                                                                                         \
    X(147, OP_UNARY)                                                                                         \
    X(148, OP_UNARY)                                                                                         \
    X(160, OP_BINARY)                                                                                        \
    X(161, OP_BINARY)                                                                                        \
    X(162, OP_BINARY)                                                                                        \
    X(163, OP_BINARY)                                                                                        \
    X(164, OP_BINARY)                                                                                        \
    X(165, OP_BINARY)                                                                                        \
    X(166, OP_BINARY)                                                                                        \
    X(167, OP_BINARY)                                                                                        \
    X(168, OP_BINARY)                                                                                        \
    X(169, OP_BINARY)                                                                                        \
    X(170, OP_BINARY)                                                                                        \
    X(171, OP_BINARY)                                                                                        \
    X(172, OP_BINARY)                                                                                        \
    X(173, OP_BINARY)                                                                                        \
    X(174, OP_BINARY)                                                                                        \
    X(175, OP_BINARY)                                                                                        \
    X(176, OP_BINARY)                                                                                        \
    X(177, OP_BINARY)                                                                                        \
    X(178, OP_BINARY)                                                                                        \
    X(179, OP_BINARY)                                                                                        \
    X(255, OP_END)

namespace {

// Filled at compile time: the list expands into one assignment per opcode. Listing an opcode twice
// would go unnoticed here but fails to compile in callHandler, where it becomes a duplicate case
// label.
constexpr std::array<bool, 256> kHasHandler = [] {
    std::array<bool, 256> t{};
#define ADV_GAME_MARK(code, handler) t[code] = true;
    ADV_GAME_HANDLERS(ADV_GAME_MARK)
#undef ADV_GAME_MARK
    return t;
}();

// The bytes of each instruction when all its operands have a fixed size
// (opcode included); 1 for an opcode whose handler sizes its operands
// itself (strings, value-dependent layouts) and for one without handler.
const std::array<uint8_t, 256>& instructionBytes() {
    // Built on the first call and then shared, so runInstructions pays for walking the opcode map
    // only once.
    static const std::array<uint8_t, 256> table = [] {
        std::array<uint8_t, 256> t{};
        t.fill(1);
        for (const OpcodeInfo& info : OpcodeMap::all()) {
            if (info.layout != OperandLayout::Fixed) continue;
            int bytes = 1;
            for (char letter : info.operands) {
                // A string has no fixed length, so one anywhere in the operands throws away the
                // sum so far and puts the opcode back at 1.
                if (letter == 'S') {
                    bytes = 1;
                    break;
                }
                // The letter s counts two bytes, i and t four, any other letter one. An
                // instruction with one single-byte operand and one s, such as opcode 1 with its
                // bank and index, comes to 1 + 1 + 2 = 4.
                bytes += letter == 's' ? 2 : (letter == 'i' || letter == 't') ? 4 : 1;
            }
            t[info.code] = static_cast<uint8_t>(bytes);
        }
        return t;
    }();
    return table;
}

} // namespace

// Takes an int, so the range check has to come before the table lookup; negative values and those
// above 255 have no handler.
bool AdvGame::hasHandler(int opcode) {
    return opcode >= 0 && opcode < 256 && kHasHandler[static_cast<size_t>(opcode)];
}

// Returns false for an opcode without a handler. pc then stays just behind the opcode byte, so the
// loop treats it as a one-byte instruction and goes on.
bool AdvGame::callHandler(uint8_t code) {
    switch (code) {
#define ADV_GAME_CALL(opcode, handler)                                                                       \
    case opcode: handler(); return true;
        // Several codes share a handler (the pushes, the operators).
        // NOLINTNEXTLINE(bugprone-branch-clone)
        ADV_GAME_HANDLERS(ADV_GAME_CALL)
#undef ADV_GAME_CALL
    default: return false;
    }
}

// The inline cases of runInstructions read operands without the parameter readers, so they must
// report each one here, in script order. In the untraced version the call compiles to nothing.
template <bool Traced> void AdvGame::noteOperand(int value) {
    if constexpr (Traced) traceOperands_.push_back({false, value, {}});
}

// The choice is made once per call, which keeps the test for a trace out of the untraced loop.
void AdvGame::script_exec() {
    if (instructionTrace_)
        runInstructions<true>();
    else
        runInstructions<false>();
}

template <bool Traced> void AdvGame::runInstructions() {
    // The clock is read after every handler (some draw whole pictures) and
    // after every kInstructionsPerClockRead instructions run in the loop
    // itself or skipped for having no handler, which cost a few nanoseconds
    // each. The common short run up to the next wait costs one read.
    constexpr int kInstructionsPerClockRead = 64;
    // A steady clock, so changing the system time can neither cut a run short nor prolong it.
    const auto deadline = std::chrono::steady_clock::now() + timeBudget_;
    const std::array<uint8_t, 256>& bytes = instructionBytes();
    int budget = instructionBudget_;
    int sinceClockRead = 0;
    // An instruction cut off before ends the script at once.
    if (readFault_ && gamePhase == PHASE_RUN && budget > 0) {
        instructionStart = pc;
        gamePhase = PHASE_END;
        pc = scriptSize;
    }
    // The program counter stays in a local between handlers; `pc` holds it
    // whenever a handler, the trace or the caller can see it.
    int next = pc;
    // Handlers see and change only the member pc, so the local copy is written out before the call
    // and read back after it; that is how their jumps take effect. The read fault is tested last
    // and overrides any phase or address the handler set.
    const auto runHandler = [&](uint8_t code) {
        pc = next;
        const bool handled = callHandler(code);
        next = pc;
        if (readFault_) {
            // A truncated instruction: its effect is skipped and the script ends.
            gamePhase = PHASE_END;
            next = scriptSize;
        }
        return handled;
    };
    // Four things end the loop: a handler leaving PHASE_RUN, a used-up budget, the deadline, and
    // running outside the script. After the budget or the deadline the phase is still PHASE_RUN,
    // so the next call continues at the stored pc.
    while (gamePhase == PHASE_RUN && budget-- > 0) {
        // Tested before an instruction is fetched, so stopping here loses nothing: next still
        // points at the instruction that has not run.
        if (sinceClockRead >= kInstructionsPerClockRead) {
            sinceClockRead = 0;
            if (std::chrono::steady_clock::now() >= deadline) break;
        }
        ++sinceClockRead;
        // OP_PUSH, OP_UNARY and OP_BINARY read their opcode through this, and the trace reports
        // it, so it must be set before anything runs.
        instructionStart = next;
        // A negative pc turns into a huge offset and fails the same checks.
        const size_t at = static_cast<uint32_t>(next);
        const size_t size = static_cast<size_t>(scriptSize);
        if (at >= size) {
            // Running off the end of the buffer (or a jump outside it) ends the script.
            gamePhase = PHASE_END;
            next = scriptSize;
            break;
        }
        const uint8_t* const p = script.data() + at;
        const uint8_t code = p[0];
        const size_t end = at + bytes[code];
        if constexpr (Traced) traceOperands_.clear();
        // Just behind the opcode. Cases without operands leave it there; those with operands move
        // it to the end of the instruction before they act.
        next = static_cast<int>(at) + 1;
        if (end <= size) {
            // The whole instruction is inside the script: the frequent ones
            // read their operands straight from it.
            const int after = static_cast<int>(end);
            // These cases duplicate the handlers of the same opcodes and must give the same
            // results, since a script cannot tell which path ran. What is not listed goes through
            // runHandler.
            switch (code) {
            case 1:
            case 2: {
                // Sign-extended, so a byte of 255 becomes -1 and matches neither bank.
                const int bank = static_cast<int8_t>(p[1]); // NOLINT(bugprone-signed-char-misuse)
                const int index = shortAt(p + 2);
                noteOperand<Traced>(bank);
                noteOperand<Traced>(index);
                next = after;
                if (code == 1)
                    storeFlag(bank, index, valueStack.pop());
                else
                    addToFlag(bank, index, valueStack.pop());
                break;
            }
            case 64:
            case 65:
            case 66: {
                const int target = intAt(p + 1);
                noteOperand<Traced>(target);
                next = after;
                // next already points behind the call here, so it is the return address. It has to
                // be pushed before the following line replaces it with the target.
                if (code == 66) callStack.push(next);
                // The value stack is popped only for 64. For 65 and 66 the first test already
                // holds and the jump is unconditional, so they leave the stack alone.
                if (code != 64 || valueStack.pop() == 0) next = target;
                break;
            }
            case 67: next = callStack.pop(); break;
            case 128: {
                const int value = intAt(p + 1);
                noteOperand<Traced>(value);
                next = after;
                valueStack.push(value);
                break;
            }
            case 129:
            case 130: {
                const int index = shortAt(p + 1);
                noteOperand<Traced>(index);
                next = after;
                // The subtraction turns the opcode into a bank: 129 reads bank 0 and 130 bank 1.
                valueStack.push(flagValue(code - 129, index));
                break;
            }
            case 133:
            case 136: valueStack.push(0); break;
            case 134: valueStack.push(1); break;
            case 144:
            case 145:
            case 146:
            case 147:
            case 148: valueStack.push(unaryExpr(code, valueStack.pop())); break;
            case 160:
            case 161:
            case 162:
            case 163:
            case 164:
            case 165:
            case 166:
            case 167:
            case 168:
            case 169:
            case 170:
            case 171:
            case 172:
            case 173:
            case 174:
            case 175:
            case 176:
            case 177:
            case 178:
            case 179: {
                // Two separate statements, because C++ does not fix the order in which arguments
                // are evaluated; popping inside the call could swap left and right.
                const int r = valueStack.pop();
                const int l = valueStack.pop();
                valueStack.push(binaryExpr(code, l, r));
                break;
            }
            default:
                // A real handler may be slow, so the counter jumps to its limit and the clock is
                // read before the next instruction. An opcode without a handler counts as one
                // cheap step.
                if (runHandler(code)) sinceClockRead = kInstructionsPerClockRead;
                break;
            }
        } else {
            // Cut off by the end of the script: the handler's own readers
            // find out which operand is missing.
            runHandler(code);
        }
        if constexpr (Traced) {
            pc = next;
            // Called after the instruction ran, so the trace sees its effects. The function is
            // tested again because it may have been cleared since this version of the loop was
            // chosen, and next is reloaded in case the trace moved pc.
            if (instructionTrace_) instructionTrace_(instructionStart, code, traceOperands_);
            next = pc;
        }
    }
    // Every way out of the loop passes here. Without it the next call would start from an outdated
    // address and run instructions twice.
    pc = next;
}

#undef ADV_GAME_HANDLERS
