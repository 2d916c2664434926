// The instruction handlers of AdvGame. Each reads its own operands first and
// does nothing when one of them runs past the end of the script (the
// dispatcher then ends the script).
#include "src/story/AdvGame.h"

#include "engine/core/Node.h"
#include "src/platform/CommonUtil.h"
#include "src/story/AudioHelper.h"
#include "src/story/VibrateManager.h"

#include <algorithm>
#include <climits>
#include <cstdlib>

namespace {

constexpr const char* kWindowName = "window_name";
constexpr const char* kWindowMessage = "window_message";
constexpr const char* kButtonSkip = "bt_skip";
constexpr const char* kButtonStop = "bt_stop";
constexpr const char* kButtonSetting = "bt_setting";
constexpr int kFaintWindowOpacity = 50;
constexpr int kChoiceCaptionCount = 4;

bool validSlot(int slot) {
    return slot >= 0 && slot < AdvGame::kSlotCount;
}

int wrapAdd(int a, int b) {
    return static_cast<int>(static_cast<uint32_t>(a) + static_cast<uint32_t>(b));
}

} // namespace

// --- flags and control flow --------------------------------------------------

void AdvGame::OP_SET() {
    const int bank = getByteParam();
    const int index = getShortParam();
    if (!operandsOk()) return;
    const int v = valueStack.pop();
    if (bank == 0 && index >= 0 && index < kUFlagCount) uFlag[index] = v;
    if (bank == 1 && index >= 0 && index < kSFlagCount) sFlag[index] = v;
}

void AdvGame::OP_ADD() {
    const int bank = getByteParam();
    const int index = getShortParam();
    if (!operandsOk()) return;
    const int v = valueStack.pop();
    if (bank == 0 && index >= 0 && index < kUFlagCount) uFlag[index] = wrapAdd(uFlag[index], v);
    if (bank == 1 && index >= 0 && index < kSFlagCount) sFlag[index] = wrapAdd(sFlag[index], v);
}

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

void AdvGame::OP_CALL() {
    const int target = getIntParam();
    if (!operandsOk()) return;
    callStack.push(pc);
    pc = target;
}

void AdvGame::OP_RET() {
    pc = callStack.pop();
}

void AdvGame::OP_WAIT() {
    const int ticks = readUnsignedByte();
    const int mode = getByteParam();
    if (!operandsOk()) return;
    waitCount = ticks * 2;
    waitMode = (waitCount == 0 && mode == 0) ? 3 : mode;
    gamePhase = PHASE_WAIT;
}

void AdvGame::OP_END() {
    gamePhase = PHASE_END;
}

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

void AdvGame::OP_BROWSE() {
    getStringParam();
}

void AdvGame::OP_SAVETAG() {
    getShortParam();
}

// --- value stack ----------------------------------------------------------------

void AdvGame::OP_PUSH() {
    switch (script[static_cast<size_t>(instructionStart)]) {
    case 128: {
        const int v = getIntParam();
        if (operandsOk()) valueStack.push(v);
        break;
    }
    case 129: {
        const int i = getShortParam();
        if (operandsOk()) valueStack.push(i >= 0 && i < kUFlagCount ? uFlag[i] : 0);
        break;
    }
    case 130: {
        const int i = getShortParam();
        if (operandsOk()) valueStack.push(i >= 0 && i < kSFlagCount ? sFlag[i] : 0);
        break;
    }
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

void AdvGame::OP_UNARY() {
    const int x = valueStack.pop();
    int result = 0;
    switch (script[static_cast<size_t>(instructionStart)]) {
    case 144: result = static_cast<int>(0u - static_cast<uint32_t>(x)); break;
    case 145: result = x == 0; break;
    case 146: result = ~x; break;
    case 147: result = x != 0; break;
    default: result = x < 0 ? static_cast<int>(0u - static_cast<uint32_t>(x)) : x; break; // 148
    }
    valueStack.push(result);
}

void AdvGame::OP_BINARY() {
    calcBinaryExpr(script[static_cast<size_t>(instructionStart)]);
}

// --- text ---------------------------------------------------------------------

void AdvGame::registerText(bool pending) {
    const std::string text = getStringParam();
    if (!operandsOk()) return;
    storeTextLine(text);
    textLogPending = pending;
    msgCtrl.regist(text);
    msgCtrl.setOutline(windowOpacity() < kFaintWindowOpacity);
    setNodeVisible(kWindowMessage, true);
    if (textSpeed == 255) msgCtrl.cancel();
}

void AdvGame::OP_TEXT() {
    registerText(true);
}

void AdvGame::OP_TEXT2() {
    registerText(false);
}

void AdvGame::OP_PF() {
    gamePhase = PHASE_PAGE_FEED;
    if (autoPlay) {
        autoCount = (255 - textSpeed) * 50 / 255 + 10;
    } else {
        startPrompt();
    }
}

void AdvGame::OP_PF2() {
    if (msgCtrl.getLineCount() >= 1 && textLogPending) ++textLogCounter;
    msgCtrl.clear();
    clearTextLog();
}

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
        speakerName = CommonUtil::sjisToUtf8(name);
        setNodeVisible(kWindowName, true);
        auto& entry = textLog[static_cast<size_t>(textLogCounter % kTextLogSize)];
        entry[0] = CommonUtil::utf8ToSjis("　");
        entry[1] = CommonUtil::utf8ToSjis("【") + name + CommonUtil::utf8ToSjis("】");
        advanceTextLog();
    } else {
        speakerName.clear();
        setNodeVisible(kWindowName, false);
    }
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
    if (slot < 0) {
        // All at once; with type 0 their textures go too.
        for (ChrCtrl& c : chrCtrl)
            c.clearImage(type, type == 0);
        std::fill(std::begin(chrId), std::end(chrId), 0);
        std::fill(std::begin(expId), std::end(expId), 0);
    } else if (validSlot(slot)) {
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
    if (mode == 0 || mode == 2) {
        animCtrl[slot].start(number, mode == 2);
    } else {
        animCtrl[slot].end();
    }
}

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
    if (number <= 0) return;
    cutIn.start(number);
    gamePhase = PHASE_CUTIN;
}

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
    bgmId = row;
    if (row >= 0 && static_cast<size_t>(row) < bgmList.size())
        AudioHelper::getInstance()->playBGM(soundColumn(bgmList, row, 0), soundColumn(bgmList, row, 1));
}

void AdvGame::OP_BGMOFF() {
    const int frames = getByteParam();
    if (!operandsOk()) return;
    bgmId = 0;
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
    const int flags = getByteParam();
    if (!operandsOk()) return;
    setNodeVisible(kButtonSetting, (flags & 2) != 0);
    if ((flags & 1) != 0) {
        if (autoPlay) {
            if (auto* skip = uiNode(kButtonSkip)) {
                skip->setScale(1.0f);
                skip->setVisible(true);
            }
            setNodeVisible(kButtonStop, false);
        } else {
            if (auto* skip = uiNode(kButtonSkip)) {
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
    for (auto& caption : captions)
        caption = getStringParam();
    if (!operandsOk()) return;
    if (question) {
        select3.clear();
        msgCtrl.clear();
        for (int i = 0; i < std::min(n, kChoiceCaptionCount); ++i)
            select3.setCaption(i, captions[i]);
    } else {
        select1.clear();
        msgCtrl.clear();
        select1.setOutline(windowOpacity() < kFaintWindowOpacity);
        for (int i = 0; i < std::min(n, kChoiceCaptionCount); ++i)
            select1.setCaption(i, captions[i]);
        if (type != 0) select1.setType(type);
    }
    if (showWindow && n > 0) setNodeVisible(kWindowMessage, true);
}

void AdvGame::addSelectItem(bool mapsel) {
    const int next = getIntParam();
    if (!operandsOk()) return;
    if (valueStack.pop() != 0) {
        const int target = getIntParam();
        const int clue = mapsel ? getByteParam() : 0;
        const int kind = getByteParam();
        const std::string label = getStringParam();
        if (!operandsOk()) return;
        select1.setItem(target, kind, label, clue);
    }
    pc = next;
}

void AdvGame::OP_SELECT() {
    openChoice(false, true, 0);
}

void AdvGame::OP_SELECT_SET() {
    addSelectItem(false);
}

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
        const int count = std::max(k, 4);
        for (int i = 0; i < count; ++i) {
            std::string line = getStringParam();
            if (i < k) lines.push_back(std::move(line));
        }
        if (!operandsOk()) return;
        select3.setItem(target, lines); // a card shows the first four
    }
    pc = next;
}

void AdvGame::OP_SELECT3_EXEC() {
    gamePhase = PHASE_SELECT3;
    select3.start();
}
