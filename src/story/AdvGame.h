#pragma once

#include "engine/core/Geometry.h"
#include "src/story/AnimCtrl.h"
#include "src/story/BgCtrl.h"
#include "src/story/ChrCtrl.h"
#include "src/story/CutIn.h"
#include "src/story/FadeCtrl.h"
#include "src/story/IntStack.h"
#include "src/story/MsgCtrl.h"
#include "src/story/PicturePrefetch.h"
#include "src/story/Select1.h"
#include "src/story/Select3.h"
#include "src/story/SpotCtrl.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace engine {
class EventListenerTouchOneByOne;
class Label;
class Node;
} // namespace engine

class BackLogLayer;
class ConfigLayer;

// The interpreter of compiled scenario scripts. The story play scene calls
// prepare once per script and update once per frame; update runs byte code
// until an instruction waits (page feed, timed wait, choice, graphics wait,
// end) and then lets the stage animate.
class AdvGame {
public:
    enum ScriptKind {
        KIND_ADV = 0,
        KIND_SEARCH = 1,
        KIND_SUMMARY = 2,
        KIND_QUESTION = 3,
        KIND_RESEARCH = 4,
        KIND_FLASH = 5,
        KIND_CHAPTER = 6,
    };

    enum GamePhase {
        PHASE_RUN = 0,
        PHASE_CONFIG = 1,
        PHASE_PAGE_FEED = 2,
        PHASE_BACKLOG = 3,
        PHASE_GRAPHICS_WAIT = 4,
        PHASE_WAIT = 5,
        PHASE_SELECT = 6,
        PHASE_SELECT3 = 7,
        PHASE_END = 9,
        PHASE_SAVE = 12,
        PHASE_ENDING = 14,
        PHASE_MAPSEL = 17,
        PHASE_CUTIN = 18,
        PHASE_HOLD = 21,
    };

    static constexpr int kCodeStart = 8;
    static constexpr int kUFlagCount = 256;
    static constexpr int kSFlagCount = 100;
    static constexpr int kSlotCount = 3;
    static constexpr int kTextLogSize = 28;
    static constexpr int kTextLogColumns = 4;
    // Instructions one update may run before it yields to the next frame, so
    // that a script looping without a wait cannot freeze the app.
    static constexpr int kDefaultInstructionBudget = 1000000;
    // Time one update may spend running instructions: some instructions draw
    // whole pictures, so a count alone does not bound a runaway script.
    static constexpr std::chrono::microseconds kDefaultTimeBudget{250000};

    // One operand as the instruction read it (strings in Shift_JIS, after the
    // nickname substitution), for the trace.
    struct TraceOperand {
        bool isString = false;
        int number = 0;
        std::string text;
    };
    using InstructionTrace =
        std::function<void(int pc, int opcode, const std::vector<TraceOperand>& operands)>;

    AdvGame();
    ~AdvGame();
    AdvGame(const AdvGame&) = delete;
    AdvGame& operator=(const AdvGame&) = delete;

    // The relative file name of the script of `kind`, from the ids in the
    // global state.
    static std::string scriptFileName(int kind);

    void prepare(engine::Node* layer, int kind);
    // Reads and unmasks the script of the current kind from the cache; null
    // when the file cannot be read (the script then ends at once).
    uint8_t* loadScriptData();
    // Takes a compiled script from memory instead of the cache (tools, tests).
    void loadScriptBuffer(std::vector<uint8_t> bytes);
    // For a story scene as it is created, before its stage is built: starts
    // decoding the first picture the script of `kind` shows (with these
    // picture lists), so that the frames before the script runs decode it.
    // Nothing when the script cannot be read.
    static void readAheadOfScript(int kind, const std::string& backgroundList,
                                  const std::string& characterList);
    void restartScript();
    void changeScript(int kind);
    void setPhaseScript();
    void clearUFlag();
    void clearSFlag();

    // The list files of the stage: background and character names (one per
    // line), BGM and sound-effect rows (comma separated).
    void setImgListFile(const std::string& backgroundList, const std::string& characterList);
    void setSndListFile(const std::string& bgmList, const std::string& seList);

    int getByteParam();
    int getShortParam();
    int getIntParam();
    std::string getStringParam();
    void calcBinaryExpr(int op);
    int getCalendar(int field);

    void script_exec();
    void wait_exec();
    void update(float dt);
    void clearTextLog();
    void pushGamePhase(int phase);
    void popGamePhase();

    // The story touch listener's rule: a touch that begins anywhere except on
    // the four menu buttons is claimed (not while the phase is 21).
    bool onTouchBegan(const engine::Vec2& location);
    // Decides an item of the choice on screen (phases 6, 7, 17) without touch
    // or confirmation, once the choice takes touches (tests and tools; a
    // reader touches the buttons).
    bool choose(int index);

    // True for the opcodes the dispatcher has a handler for.
    static bool hasHandler(int opcode);

    // The height of each letterbox band on a visible area of `visible`: what
    // is left above and below a 320:430 content area.
    static float letterboxBand(engine::Size visible);
    // True in the phases in which "bt_log" and "bt_setting" open their layers.
    bool menuLayersAllowed() const;
    // What "bt_log" and "bt_setting" do (nothing outside those phases).
    void openBackLog();
    void openConfig();
    // The settings panel's reports: value codes 4..8, then the close code.
    void onConfigResult(int code, int value);
    // Leaving the story for another scene (my page, a story map); unset, the
    // global phase takes the scene's number.
    std::function<void(int phase)> sceneChanger;

    void setInstructionTrace(InstructionTrace trace) { instructionTrace_ = std::move(trace); }
    void setInstructionBudget(int budget) { instructionBudget_ = budget; }
    void setTimeBudget(std::chrono::microseconds budget) { timeBudget_ = budget; }
    void setRandomSeed(uint32_t seed) { random_.seed(seed); }
    // The generator behind the random operator, for a fuzz run that compares
    // the interpreter's state between frames.
    const std::mt19937& randomEngine() const { return random_; }
    bool isTyping() const { return msgCtrl.isTyping(); }
    // The text-log entry `counter` (taken modulo the ring size).
    const std::array<std::string, kTextLogColumns>& textLogEntry(int counter) const;

    // --- handlers, one per opcode (they read their own operands)
    void OP_SET();
    void OP_ADD();
    void OP_TEXT();
    void OP_TEXT2();
    void OP_PF();
    void OP_PF2();
    void OP_MSGWIN();
    void OP_NP();
    void OP_BP();
    void OP_DRB();
    void OP_ERB();
    void OP_DRC();
    void OP_ERC();
    void OP_ANIM();
    void OP_GWAIT();
    void OP_EXP();
    void OP_BI();
    void OP_BO();
    void OP_WI();
    void OP_WO();
    void OP_MVB();
    void OP_SPOT();
    void OP_BGMON();
    void OP_BGMOFF();
    void OP_SEON();
    void OP_SEOFF();
    void OP_IF();
    void OP_GOTO();
    void OP_CALL();
    void OP_RET();
    void OP_WAIT();
    void OP_END();
    void OP_SHAKE();
    void OP_FLASH();
    void OP_VIB();
    void OP_EVENT();
    void OP_ENDING();
    void OP_CUTIN();
    void OP_CLUE();
    void OP_SAVE();
    void OP_BROWSE();
    void OP_SAVETAG();
    void OP_MENU();
    void OP_SELECT();
    void OP_SELECT_SET();
    void OP_SELECT_EXEC();
    void OP_SELECT2();
    void OP_SELECT2_SET();
    void OP_SELECT2_EXEC();
    void OP_MAPSEL();
    void OP_MAPSEL_SET();
    void OP_MAPSEL_EXEC();
    void OP_SELECT3();
    void OP_SELECT3_SET();
    void OP_SELECT3_EXEC();
    void OP_PUSH();
    void OP_UNARY();
    void OP_BINARY();

    // --- state, in the order the stage reads it
    engine::Node* layer = nullptr;
    std::shared_ptr<engine::Node> uiRoot;
    std::shared_ptr<engine::Node> promptNode; // "prompt" of uiRoot
    // The nodes the interpreter drives by name, looked up once per layout:
    // handlers and the page feed ask for them over and over.
    std::vector<std::pair<const char*, std::shared_ptr<engine::Node>>> namedUiNodes;
    std::shared_ptr<engine::Label> nameLabel;
    std::shared_ptr<engine::EventListenerTouchOneByOne> touchListener;
    std::shared_ptr<BackLogLayer> backLog;
    std::weak_ptr<ConfigLayer> configPanel; // while the settings panel is open
    std::shared_ptr<engine::Node> letterboxFooter;
    std::shared_ptr<engine::Node> letterboxHeader;
    int touched = 0;
    int touchedLast = 0;
    int scriptKind = KIND_ADV;
    int gamePhase = PHASE_RUN;
    int gamePhasePrev = PHASE_RUN;
    int gamePhaseCurrent = PHASE_RUN;
    std::vector<uint8_t> script;
    int pc = kCodeStart;
    int instructionStart = kCodeStart;
    int waitCount = 0;
    int waitMode = 0;
    int scriptSize = 0;
    bool autoPlay = false;
    int autoCount = 0;
    int textSpeed = 128;
    int uFlag[kUFlagCount] = {};
    int sFlag[kSFlagCount] = {};
    int bgId = 0;
    int chrId[kSlotCount] = {};
    int expId[kSlotCount] = {};
    int bgmId = 0;
    int seId = 0;
    int msgWinMode = 0;
    std::string speakerName; // UTF-8
    std::string bpText;      // UTF-8
    unsigned int seHandle = 0;
    IntStack callStack{16};
    IntStack valueStack{32};
    IntStack phaseStack{10};
    PicturePrefetch prefetch;
    int prefetchedPc = -1; // the wait whose pictures were listed
    // The stage controllers (background, characters, effects); the
    // interpreter polls their states and ticks them every frame.
    BgCtrl bgCtrl;
    ChrCtrl chrCtrl[kSlotCount];
    MsgCtrl msgCtrl;
    Select1 select1; // SELECT, SELECT2, MAPSEL
    Select3 select3; // SELECT3
    CutIn cutIn;
    FadeCtrl fadeCtrl;
    SpotCtrl spotCtrl;
    AnimCtrl animCtrl[kSlotCount];
    std::vector<std::string> bgList;
    std::vector<std::string> chList;
    std::vector<std::vector<std::string>> bgmList;
    std::vector<std::vector<std::string>> seList;
    bool textLogPending = false;
    std::array<std::array<std::string, kTextLogColumns>, kTextLogSize> textLog{};
    int textLogCounter = 0;

private:
    // Signed little-endian operands at `p`.
    static int shortAt(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }
    static int intAt(const uint8_t* p) {
        return static_cast<int32_t>(static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                                    static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24);
    }
    static int unaryExpr(int op, int x);
    static int binaryExpr(int op, int l, int r);
    int flagValue(int bank, int index) const;
    void storeFlag(int bank, int index, int value);
    void addToFlag(int bank, int index, int value);

    // The dispatcher: one instantiation with the trace, one without any of its cost.
    template <bool Traced> void runInstructions();
    template <bool Traced> void noteOperand(int value);
    // Runs the handler of `code`; false for an opcode without one.
    bool callHandler(uint8_t code);

    // Unmasks the buffer in place and resets the reading position.
    void takeScript(std::vector<uint8_t> bytes);
    bool readable(int count) const;
    int readUnsignedByte(); // a byte operand shown unsigned in the trace
    void traceNumber(int value);
    void traceString(const std::string& sjis);
    std::string substituteNickname(std::string text) const;
    bool operandsOk() const { return !readFault_; }

    void resetState();
    void prepareStage();
    void tickStage(float dt);
    // While the script waits (a page, a transition, a timed wait, a cut-in):
    // decodes what the following instructions show.
    void readAhead();
    // Lists the pictures ahead of `pc` for the read-ahead.
    void listAhead();
    void readAheadOfStart();
    void buildStoryUi();
    void createNameLabel();
    void installTouchListener();
    void removeTouchListener();
    void applyUiSettings();
    void addBackdropAndLetterbox();
    void wireMenuButtons();
    void moveMenuButtons();
    void createBackLog();
    void changeScene(int phase) const;
    engine::Node* uiNode(const char* name) const;
    void setNodeVisible(const char* name, bool visible);
    int windowOpacity() const;

    void storeTextLine(const std::string& sjis);
    void advanceTextLog();
    void startPrompt();
    void stopPrompt();
    void finishPageFeed();
    void registerText(bool pending);
    void updateNamePlate();
    void openChoice(bool question, bool showWindow, int type);
    void addSelectItem(bool mapsel);
    bool stageBusy() const;
    int soundColumn(const std::vector<std::vector<std::string>>& list, int row, int column) const;

    InstructionTrace instructionTrace_;
    std::vector<TraceOperand> traceOperands_;
    bool readFault_ = false;
    int instructionBudget_ = kDefaultInstructionBudget;
    std::chrono::microseconds timeBudget_ = kDefaultTimeBudget;
    std::mt19937 random_;
};
