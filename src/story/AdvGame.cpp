/*
 * Plays a story script on a layer: a program counter walks the script's bytes, and each frame
 * `update` acts on the game phase, either running instructions or waiting for text, a touch, a
 * choice, a picture or a menu layer. `prepare` comes first, since it loads the script and builds
 * the controllers, the story UI and the touch listener. A touch reaches the frame through a flag
 * that `update` reads and clears. During waits, pictures found further on in the script are
 * decoded ahead. The back log and the settings save the phase on a stack and return to it.
 */
#include "src/story/AdvGame.h"

#include "engine/core/Actions.h"
#include "engine/core/Director.h"
#include "engine/core/EventListenerTouchOneByOne.h"
#include "engine/core/Log.h"
#include "engine/core/Node.h"
#include "engine/io/FileUtils.h"
#include "engine/layout/LayoutLoader.h"
#include "engine/render/ColorLayer.h"
#include "engine/render/Label.h"
#include "engine/render/Sprite.h"
#include "engine/ui/Widget.h"
#include "src/data/GlobalData.h"
#include "src/data/LocalSettings.h"
#include "src/platform/CommonUtil.h"
#include "src/platform/PlatformUtil.h"
#include "src/story/AudioHelper.h"
#include "src/story/BackLogLayer.h"
#include "src/story/ConfigLayer.h"
#include "src/story/QuestionLayer.h"
#include "src/story/SelectConfirmDialogLayer.h"
#include "src/story/VibrateManager.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kFontFile = "FOT-SeuratProN-L.ttf";
constexpr int kMsgCellsPerLine = 38;
constexpr int kMsgLines = 4;
constexpr int kMsgX = 56;
constexpr int kMsgY = 313;
constexpr int kMsgZOrder = 50;
constexpr int kUiZOrder = 40;
constexpr int kChoiceZOrder = 41; // above the story UI, below the message window
constexpr int kChoiceFontSize = 34;
constexpr float kNameFontSize = 34.0f;
constexpr float kNameFontSizeOutlined = 30.0f;
constexpr int kNameOutlineWidth = 3;
constexpr float kNamePlateMargin = 38.0f;
constexpr float kNameLabelY = 353.0f;
constexpr const char* kNicknameMarker = "%%NM%%";

constexpr const char* kWindowName = "window_name";
constexpr const char* kWindowMessage = "window_message";
constexpr const char* kPrompt = "prompt";
constexpr const char* kButtonSkip = "bt_skip";
constexpr const char* kButtonStop = "bt_stop";
constexpr const char* kButtonSetting = "bt_setting";
constexpr const char* kButtonLog = "bt_log";
constexpr int kPromptActionTag = 0x5046; // "PF"
constexpr const char* kStoryLayout = "images/adv/AdvScene2.csb";
constexpr const char* kFooterPicture = "images/adv/adv_footer.png";
constexpr const char* kHeaderPicture = "images/adv/adv_header.png";
constexpr int kBackdropZOrder = 0;
constexpr int kLetterboxZOrder = 40;
constexpr int kFaintWindowLimit = 49; // at or below: outlined text

// Two's-complement arithmetic without undefined overflow.
} // namespace

AdvGame::AdvGame() : random_(std::random_device{}()) {}

AdvGame::~AdvGame() {
    // The listener's callback and the button handlers hold a bare `this`, so the listener and the
    // UI go before the members they use.
    removeTouchListener();
    if (uiRoot) uiRoot->removeFromParent();
    // The layers may outlive the interpreter in the scene; none may call back.
    if (backLog) backLog->removeFromParent();
    if (auto panel = configPanel.lock()) panel->removeFromParent();
}

void AdvGame::removeTouchListener() {
    // At program exit the director may be gone already; then there is no dispatcher to tell, and
    // only the reference is dropped.
    if (touchListener && engine::Director::isAlive())
        engine::Director::instance().getEventDispatcher().removeEventListener(touchListener);
    touchListener.reset();
}

// One touch at a time, swallowed when claimed; moves and ends are ignored.
void AdvGame::installTouchListener() {
    // A second `prepare` would otherwise leave the old listener registered beside the new one,
    // bound to the old UI root.
    removeTouchListener();
    if (!layer || !uiRoot) return;
    touchListener = engine::EventListenerTouchOneByOne::create();
    touchListener->setSwallowTouches(true);
    touchListener->onTouchBegan = [this](engine::Touch* touch, engine::Event*) {
        return onTouchBegan(touch->getLocation());
    };
    engine::Director::instance().getEventDispatcher().addEventListenerWithSceneGraphPriority(touchListener,
                                                                                             uiRoot.get());
}

// --- script files ---------------------------------------------------------

std::string AdvGame::scriptFileName(int kind) {
    // The numbers are read at the time of the call, so the global data must be set before a script
    // is loaded. Title 3, chapter 1 and ticket 12 give "c003/scripts/chapter_01_12.bin"; a kind
    // without a case of its own gets the adv script.
    const GlobalData& g = *GlobalData::getGlobalData();
    char name[96];
    switch (kind) {
    case KIND_SEARCH: std::snprintf(name, sizeof name, "scripts/search/srch%04d.bin", g.searchId); break;
    case KIND_SUMMARY: std::snprintf(name, sizeof name, "scripts/summary/sum%04d.bin", g.summaryId); break;
    case KIND_QUESTION: std::snprintf(name, sizeof name, "scripts/question/q%04d.bin", g.questionId); break;
    case KIND_RESEARCH:
        std::snprintf(name, sizeof name, "scripts/research/res%04d.bin", g.researchScriptId);
        break;
    case KIND_FLASH: std::snprintf(name, sizeof name, "scripts/flash/fl%04d.bin", g.flashId); break;
    case KIND_CHAPTER:
        std::snprintf(name, sizeof name, "c%03d/scripts/chapter_%02d_%02d.bin", g.titleId, g.chapterId,
                      g.ticketNo);
        break;
    default: std::snprintf(name, sizeof name, "scripts/adv/adv%04d.bin", g.advId); break;
    }
    return name;
}

void AdvGame::takeScript(std::vector<uint8_t> bytes) {
    script = std::move(bytes);
    // `pc` and the size are ints, so a larger file is cut off at INT_MAX for all reads.
    scriptSize = static_cast<int>(std::min<size_t>(script.size(), INT_MAX));
    // A first byte other than 0 is a mask for the bytes from index 4 on: with mask 0x5A a stored
    // 0x5B becomes 0x01. The first four bytes stay as they are, so the mask is still there
    // afterwards, and passing the unmasked bytes in again would mask them again.
    if (!script.empty() && script[0] != 0) {
        const uint8_t mask = script[0];
        for (size_t i = 4; i < script.size(); ++i)
            script[i] ^= mask;
    }
    pc = instructionStart = kCodeStart;
    readFault_ = false;
}

uint8_t* AdvGame::loadScriptData() {
    const std::string path = PlatformUtil::getCachePath() + scriptFileName(scriptKind);
    auto bytes = engine::FileUtils::instance().readBytes(path);
    // An unreadable script ends at once; say why rather than end in silence.
    if (!bytes) engine::logError("cannot read the script " + path + " (missing or unreadable)");
    // The old script is replaced even when the read fails. The size is then 0, so the first
    // operand read faults and nothing of the previous script can run on. The returned pointer
    // holds only until the next script is taken.
    takeScript(bytes ? std::move(*bytes) : std::vector<uint8_t>{});
    return script.empty() ? nullptr : script.data();
}

void AdvGame::loadScriptBuffer(std::vector<uint8_t> bytes) {
    // Bytes from memory go through the same unmasking as a file; `scriptKind` stays as it was.
    takeScript(std::move(bytes));
    readAheadOfStart();
}

void AdvGame::readAheadOfScript(int kind, const std::string& backgroundList,
                                const std::string& characterList) {
    auto bytes = engine::FileUtils::instance().readBytes(PlatformUtil::getCachePath() + scriptFileName(kind));
    if (!bytes) return; // the scene's own load says why
    // No stage: only the lists the names come from.
    AdvGame reader;
    // The lists come before the scan, because the numbers found in a script are turned into file
    // names with their help.
    reader.setImgListFile(backgroundList, characterList);
    reader.takeScript(std::move(*bytes));
    reader.readAheadOfStart();
}

// The script's first pictures are decoded while the stage is built and the
// scene comes in, before the first frame runs it (nothing waits before them).
void AdvGame::readAheadOfStart() {
    listAhead();
    // Takes a single step now; `readAhead` and the choice phases take the others, frame by frame.
    prefetch.step();
}

// --- set-up ---------------------------------------------------------------

void AdvGame::resetState() {
    callStack.reset();
    valueStack.reset();
    phaseStack.reset();
    touched = touchedLast = 0;
    // A search script starts on hold, where `update` runs no instructions and touches pass
    // through, until `setPhaseScript` lets it go. All three phase fields get the same value, so
    // the first frame does not record a change that never happened.
    gamePhase = gamePhasePrev = gamePhaseCurrent = scriptKind == KIND_SEARCH ? PHASE_HOLD : PHASE_RUN;
    waitCount = 0;
    waitMode = 0;
    textLogPending = false;
    textLogCounter = 0;
    for (auto& entry : textLog)
        entry.fill({});
    bgId = 0;
    speakerName.clear();
    bpText.clear();
    std::fill(std::begin(chrId), std::end(chrId), 0);
    std::fill(std::begin(expId), std::end(expId), 0);
    select1.clear();
    select3.clear();
}

void AdvGame::prepare(engine::Node* hostLayer, int kind) {
    LocalSettings settings;
    // Clamped before `msgCtrl` is prepared with it, so a damaged setting cannot give a speed
    // outside 0 to 255.
    textSpeed = std::clamp(settings.textSpeed(), 0, 255);
    layer = hostLayer;
    scriptKind = kind;
    // `scriptKind` is set just above because it names the file to read; `resetState` needs it too
    // for the first phase.
    loadScriptData();
    pc = instructionStart = kCodeStart;
    msgCtrl.prepare(uFlag, kMsgCellsPerLine, kMsgLines, kMsgX, kMsgY, kMsgZOrder, layer, kFontFile, 34.0f,
                    1.0f, textSpeed);
    prepareStage();
    resetState();
    addBackdropAndLetterbox();
    // Must be known before `applyUiSettings`, which shows the skip or the stop button by it. Flash
    // scripts start without auto play whatever the setting says.
    autoPlay = settings.autoPlay() && kind != KIND_FLASH;
    // The steps from here build on each other: the UI must exist before its nodes can be set,
    // wired and moved by name, and the touch listener is bound to its root.
    buildStoryUi();
    applyUiSettings();
    wireMenuButtons();
    moveMenuButtons();
    createNameLabel();
    createBackLog();
    installTouchListener();
    // After the stage is built, so that the decode does not slow the frame
    // that builds it.
    readAheadOfStart();
}

float AdvGame::letterboxBand(engine::Size visible) {
    // The content area has the proportions 320 : 430. A visible size of 640 x 1136 leaves 1136 -
    // 860 = 276, so each band is 138 high. On a screen that is wider in proportion the result is
    // negative: 640 x 800 gives -30.
    return (visible.height - visible.width * 430.0f / 320.0f) / 2.0f;
}

// A black ground under everything and the letterbox pictures over the bands
// above and below the content area.
void AdvGame::addBackdropAndLetterbox() {
    // Pictures from an earlier `prepare` are taken off first, so they do not pile up on the layer.
    for (auto* old : {&letterboxFooter, &letterboxHeader}) {
        if (*old) (*old)->removeFromParent();
        old->reset();
    }
    if (!layer) return;
    const engine::Director& director = engine::Director::instance();
    const engine::Size visible = director.getVisibleSize();
    const engine::Vec2 origin = director.getVisibleOrigin();
    auto backdrop = engine::ColorLayer::create({0, 0, 0, 255}, visible.width, visible.height);
    backdrop->setPosition(origin);
    layer->addChild(backdrop, kBackdropZOrder);

    const float band = letterboxBand(visible);
    letterboxFooter = engine::Sprite::create(kFooterPicture);
    letterboxHeader = engine::Sprite::create(kHeaderPicture);
    if (letterboxFooter) {
        const engine::Size size = letterboxFooter->getContentSize();
        // Puts the picture's top edge on the band's upper edge. With a band of 138 and a picture
        // 200 high the centre lies at 38, and the lowest 62 fall below the visible area.
        letterboxFooter->setPosition(origin.x + size.width / 2, origin.y + band - size.height / 2);
        layer->addChild(letterboxFooter, kLetterboxZOrder);
    }
    if (letterboxHeader) {
        const engine::Size size = letterboxHeader->getContentSize();
        // The mirror case: the picture's bottom edge meets the lower edge of the top band, and any
        // excess height runs off the top.
        letterboxHeader->setPosition(origin.x + size.width / 2,
                                     origin.y + visible.height - band + size.height / 2);
        layer->addChild(letterboxHeader, kLetterboxZOrder);
    }
}

// The four buttons act when a touch on them ends.
void AdvGame::wireMenuButtons() {
    const auto wire = [this](const char* name, std::function<void()> action) {
        auto* widget = dynamic_cast<engine::ui::Widget*>(uiNode(name));
        if (!widget) return;
        widget->addTouchEventListener(
            [action = std::move(action)](engine::ui::Widget*, engine::ui::Widget::TouchEventType type) {
                if (type == engine::ui::Widget::TouchEventType::Ended) action();
            });
    };
    // This button is the one on show while auto play is on, so touching it turns auto play off and
    // brings up the stop button. The choice also goes to the settings, from which the next
    // `prepare` takes it.
    wire(kButtonSkip, [this] {
        autoPlay = false;
        LocalSettings().setAutoPlay(false);
        if (auto* skip = uiNode(kButtonSkip)) {
            skip->stopAllActions();
            skip->setVisible(false);
        }
        setNodeVisible(kButtonStop, true);
    });
    // The reverse of the button above: it shows while auto play is off, and a touch turns it on.
    wire(kButtonStop, [this] {
        autoPlay = true;
        LocalSettings().setAutoPlay(true);
        if (auto* skip = uiNode(kButtonSkip)) {
            skip->setScale(1.0f);
            skip->setVisible(true);
        }
        setNodeVisible(kButtonStop, false);
    });
    wire(kButtonLog, [this] { openBackLog(); });
    wire(kButtonSetting, [this] { openConfig(); });
}

// The buttons of the top row come half the visible origin down, towards
// the content area on a tall screen.
void AdvGame::moveMenuButtons() {
    const float down = engine::Director::instance().getVisibleOrigin().y / 2;
    for (const char* name : {kButtonSkip, kButtonStop, kButtonSetting}) {
        // The shift is relative to the current place, so it must run once for each freshly built
        // UI; a second call would move the buttons again. With a visible origin of y = 80 they
        // come 40 down.
        if (auto* button = uiNode(name)) button->setPositionY(button->getPositionY() - down);
    }
}

void AdvGame::createBackLog() {
    if (backLog) backLog->removeFromParent();
    backLog.reset();
    if (!layer) return;
    const engine::Vec2 origin = engine::Director::instance().getVisibleOrigin();
    backLog = BackLogLayer::create();
    backLog->setPosition(origin.x, origin.y + BackLogLayer::kStageOffsetY);
    layer->addChild(backLog, BackLogLayer::kStageDepth);
}

bool AdvGame::menuLayersAllowed() const {
    // The menu layers open only while the script waits at a resting point. The phases of the back
    // log and the settings are not listed, so neither layer can open over the other or twice over
    // itself.
    switch (gamePhase) {
    case PHASE_PAGE_FEED:
    case PHASE_WAIT:
    case PHASE_SELECT:
    case PHASE_SELECT3:
    case PHASE_MAPSEL:
    case PHASE_HOLD: return true;
    default: return false;
    }
}

void AdvGame::openBackLog() {
    if (!menuLayersAllowed() || !backLog) return;
    // The waiting phase is saved here and comes back in `update`, once the back log is no longer
    // active.
    pushGamePhase(PHASE_BACKLOG);
    backLog->show(this);
}

void AdvGame::openConfig() {
    if (!menuLayersAllowed() || !layer) return;
    pushGamePhase(PHASE_CONFIG);
    auto panel = ConfigLayer::create();
    panel->setPosition(engine::Director::instance().getVisibleOrigin());
    layer->addChild(panel, ConfigLayer::kStageDepth);
    // Kept as a weak reference, so a closed panel is not held alive; the destructor uses it to
    // remove a panel that is still open, whose callback holds `this`.
    configPanel = panel;
    panel->disp([this](int code, int value) { onConfigResult(code, value); }, ConfigLayer::VARIANT_STORY);
}

void AdvGame::changeScene(int phase) const {
    // A changer that has been set decides alone how the scene changes; without one, the phase is
    // written straight to the global data.
    if (sceneChanger) {
        sceneChanger(phase);
    } else {
        GlobalData::getGlobalData()->setPhase(phase);
    }
}

void AdvGame::onConfigResult(int code, int value) {
    switch (code) {
    case ConfigLayer::RESULT_MYPAGE:
        // The settings phase is taken off the stack before the scene change, so the interpreter is
        // left in the story phase it had.
        popGamePhase();
        AudioHelper::getInstance()->stopBGM();
        changeScene(GlobalData::PHASE_MY_PAGE);
        break;
    case ConfigLayer::RESULT_STORYMAP:
        popGamePhase();
        AudioHelper::getInstance()->stopBGM();
        changeScene(GlobalData::getGlobalData()->eventId != 0 ? GlobalData::PHASE_EVENT_STORY_MAP
                                                              : GlobalData::PHASE_STORY_MAP);
        break;
    case ConfigLayer::RESULT_LOG:
        // Pop first, then push: closing the back log must lead to the story and not to the
        // settings. Opened during `PHASE_WAIT`, the stack again holds just `PHASE_WAIT` for this
        // layer. Without a back log, `update` pops the phase on its next pass.
        popGamePhase();
        pushGamePhase(PHASE_BACKLOG);
        if (backLog) backLog->show(this);
        break;
    // This result and the ones for effects, window and speed apply at once while the panel stays
    // open, so they pop nothing.
    case ConfigLayer::RESULT_BGM: AudioHelper::getInstance()->setSoundSwitchBGM(value != 0); break;
    case ConfigLayer::RESULT_SE: AudioHelper::getInstance()->setSoundSwitchSE(value != 0); break;
    case ConfigLayer::RESULT_TEXT_WINDOW: {
        const auto opacity = static_cast<uint8_t>(value & 0xFF);
        for (const char* name : {kWindowMessage, kWindowName}) {
            if (auto* node = uiNode(name)) node->setOpacity(opacity);
        }
        // The same value drives both the opacity and the style: 49 still gives outlined text, 50
        // plain text. Message, name and choice captions switch together so that they match.
        const bool outline = value <= kFaintWindowLimit;
        msgCtrl.setOutline(outline);
        msgCtrl.refresh();
        if (nameLabel) {
            if (outline) {
                nameLabel->setTTFConfig(
                    engine::TTFConfig(kFontFile, kNameFontSizeOutlined, kNameOutlineWidth));
                nameLabel->enableOutline({0, 0, 0, 255}, kNameOutlineWidth);
            } else {
                nameLabel->setTTFConfig(engine::TTFConfig(kFontFile, kNameFontSize));
                nameLabel->disableEffect();
            }
        }
        select1.setOutline(outline);
        select1.refresh();
        break;
    }
    case ConfigLayer::RESULT_TEXT_SPEED:
        textSpeed = value;
        msgCtrl.setSpeed(value);
        break;
    case ConfigLayer::RESULT_NOTIFICATION: break;
    // A code without a case above counts as closing. A new setting in the panel therefore needs
    // its own case, or it would pop the phase while the panel is still up.
    default: popGamePhase(); break; // the panel was closed
    }
}

// The stage controllers at their fixed places and depths.
void AdvGame::prepareStage() {
    cutIn.prepare(0, 784, 45, layer);
    bgCtrl.prepare(0, 0, 30, layer);
    bgCtrl.setBgList(&bgList);
    for (ChrCtrl& slot : chrCtrl) {
        slot.prepare(0, 0, 35, layer, 750);
        slot.setChList(&chList);
    }
    for (int i = 0; i < kSlotCount; ++i)
        animCtrl[i].prepare(layer, i);
    fadeCtrl.prepare(layer, 9999, 39, 32);
    spotCtrl.prepare(layer, 36);
    // Choice captions start at the message window's top left.
    const int captionY = kMsgY - static_cast<int>(engine::Director::instance().getVisibleOrigin().y);
    select1.prepare(uFlag, kMsgX, captionY, kChoiceZOrder, layer, kFontFile, kChoiceFontSize);
    select3.prepare(uFlag, kMsgX, captionY, kChoiceZOrder, layer, kFontFile, kChoiceFontSize);
}

void AdvGame::createNameLabel() {
    if (nameLabel) nameLabel->removeFromParent();
    nameLabel.reset();
    if (!layer) return;
    // Starts empty; `updateNamePlate` sets the text, the style and the place.
    nameLabel = engine::Label::createWithTTF(engine::TTFConfig(kFontFile, kNameFontSize), "");
    nameLabel->setTextColor({255, 255, 255, 255});
    layer->addChild(nameLabel, kMsgZOrder);
}

// The story UI: the layout whose nodes the interpreter drives by name. When
// the layout cannot be read (tools and tests without content) the root holds
// bare nodes of those names, so the window, prompt and menu logic still runs.
void AdvGame::buildStoryUi() {
    if (uiRoot) uiRoot->removeFromParent();
    // The old references go together with the old root, or `uiNode` would go on returning nodes of
    // a UI that is no longer shown.
    uiRoot.reset();
    promptNode.reset();
    namedUiNodes.clear();
    if (engine::FileUtils::instance().isFileExist(kStoryLayout)) {
        engine::LoadedLayout loaded = engine::LayoutLoader::load(kStoryLayout);
        if (loaded) {
            uiRoot = loaded.root;
        } else {
            engine::logError(std::string("story UI: ") + loaded.error.toString());
        }
    }
    const bool bare = !uiRoot;
    if (bare) uiRoot = engine::Node::create();
    for (const char* name :
         {kWindowName, kWindowMessage, kPrompt, kButtonSkip, kButtonStop, kButtonSetting, kButtonLog}) {
        // A layout may leave "bt_log" out; the other nodes stand in for missing ones.
        if (uiRoot->findChildByNameRecursive(name) || (!bare && name == kButtonLog)) continue;
        auto node = engine::Node::create();
        node->setName(name);
        uiRoot->addChild(node);
    }
    // Looked up once: the page-feed phase checks the prompt every frame.
    promptNode = uiRoot->findChildByNameRecursive(kPrompt);
    namedUiNodes.clear();
    for (const char* name :
         {kWindowName, kWindowMessage, kPrompt, kButtonSkip, kButtonStop, kButtonSetting, kButtonLog})
        namedUiNodes.emplace_back(name, uiRoot->findChildByNameRecursive(name));
    if (layer) layer->addChild(uiRoot, kUiZOrder);
}

void AdvGame::applyUiSettings() {
    LocalSettings settings;
    const auto opacity = static_cast<uint8_t>(settings.textWindow() & 0xFF);
    for (const char* name : {kWindowName, kWindowMessage}) {
        if (auto* node = uiNode(name)) {
            node->setOpacity(opacity);
            // Both windows start hidden, whatever their opacity.
            node->setVisible(false);
        }
    }
    if (auto* skip = uiNode(kButtonSkip)) {
        skip->setScale(1.0f);
        skip->setVisible(autoPlay);
    }
    // Keeps the two buttons opposite, so one of them is on show at a time.
    setNodeVisible(kButtonStop, !autoPlay);
    setNodeVisible(kPrompt, false);
}

engine::Node* AdvGame::uiNode(const char* name) const {
    if (!uiRoot) return nullptr;
    // Callers name the nodes by the same constants the list was made from:
    // found by address first, which every touch and frame asks for.
    for (const auto& [known, node] : namedUiNodes)
        if (known == name) return node.get();
    // A name with the same text at another address is still found here; a name outside the list is
    // searched for in the whole tree. The result may be null, so callers check it.
    for (const auto& [known, node] : namedUiNodes)
        if (std::strcmp(known, name) == 0) return node.get();
    return uiRoot->findChildByNameRecursive(name).get();
}

void AdvGame::setNodeVisible(const char* name, bool visible) {
    if (auto* node = uiNode(name)) node->setVisible(visible);
}

int AdvGame::windowOpacity() const {
    auto* node = uiNode(kWindowMessage);
    // Without a message window the answer is fully opaque.
    return node ? node->getOpacity() : 255;
}

void AdvGame::restartScript() {
    // Lighter than `resetState`: the flags, the stacks and the text log stay, so a script that
    // follows another can build on them. Only the position, the phase, the speaker, the windows
    // and the fade start afresh.
    pc = instructionStart = kCodeStart;
    readFault_ = false;
    gamePhase = scriptKind == KIND_SEARCH ? PHASE_HOLD : PHASE_RUN;
    speakerName.clear();
    msgWinMode = 0;
    setNodeVisible(kWindowName, false);
    setNodeVisible(kWindowMessage, false);
    fadeCtrl.clear();
}

void AdvGame::changeScript(int kind) {
    // Set before the load, which takes the file name from it, and before `restartScript`, which
    // chooses between hold and run by it.
    scriptKind = kind;
    loadScriptData();
    restartScript();
}

void AdvGame::setPhaseScript() {
    // Releases a script that is on hold; the next `update` runs it from the current `pc`.
    gamePhase = PHASE_RUN;
}

void AdvGame::clearUFlag() {
    std::fill(std::begin(uFlag), std::end(uFlag), 0);
}

void AdvGame::clearSFlag() {
    std::fill(std::begin(sFlag), std::end(sFlag), 0);
}

void AdvGame::setImgListFile(const std::string& backgroundList, const std::string& characterList) {
    bgList = CommonUtil::loadTxt(backgroundList);
    chList = CommonUtil::loadTxt(characterList);
    bgCtrl.setBgList(&bgList);
    for (ChrCtrl& slot : chrCtrl)
        slot.setChList(&chList);
}

void AdvGame::setSndListFile(const std::string& bgmListPath, const std::string& seListPath) {
    bgmList = CommonUtil::loadCsv(bgmListPath);
    seList = CommonUtil::loadCsv(seListPath);
}

// --- operands -------------------------------------------------------------

bool AdvGame::readable(int count) const {
    // The sum is made in 64 bits so that a large `pc` cannot overflow. With a size of 10 and `pc`
    // at 8, two bytes are readable and four are not. Once a read has faulted, every later one
    // fails too, until a script is loaded or restarted.
    return !readFault_ && pc >= 0 && static_cast<int64_t>(pc) + count <= scriptSize;
}

int AdvGame::getByteParam() {
    if (!readable(1)) {
        readFault_ = true;
        return 0;
    }
    // Signed: a stored 0xFF comes back as -1, where `readUnsignedByte` gives 255.
    const int v =
        static_cast<int8_t>(script[static_cast<size_t>(pc++)]); // NOLINT(bugprone-signed-char-misuse)
    traceNumber(v);
    return v;
}

int AdvGame::readUnsignedByte() {
    if (!readable(1)) {
        readFault_ = true;
        return 0;
    }
    const int v = script[static_cast<size_t>(pc++)];
    traceNumber(v);
    return v;
}

int AdvGame::getShortParam() {
    // All or nothing: with a single byte left, `pc` stays where it is and 0 is returned. The 0
    // looks like a real operand, so only `readFault_` tells the two apart.
    if (!readable(2)) {
        readFault_ = true;
        return 0;
    }
    const int v = shortAt(&script[static_cast<size_t>(pc)]);
    pc += 2;
    traceNumber(v);
    return v;
}

int AdvGame::getIntParam() {
    if (!readable(4)) {
        readFault_ = true;
        return 0;
    }
    const int v = intAt(&script[static_cast<size_t>(pc)]);
    pc += 4;
    traceNumber(v);
    return v;
}

std::string AdvGame::getStringParam() {
    if (!readable(1)) {
        readFault_ = true;
        return {};
    }
    // The length byte is signed, so a string holds at most 127 bytes, and a byte of 0x80 or more
    // reads as length 0.
    const int length = std::max(0, static_cast<int>(static_cast<int8_t>(script[static_cast<size_t>(pc)])));
    ++pc;
    if (!readable(length)) {
        readFault_ = true;
        return {};
    }
    std::string text(reinterpret_cast<const char*>(&script[static_cast<size_t>(pc)]),
                     static_cast<size_t>(length));
    pc += length;
    // `pc` has already moved by the stored length, so a nickname longer or shorter than the marker
    // does not disturb the next operand. The trace gets the text with the nickname in it.
    text = substituteNickname(std::move(text));
    traceString(text);
    return text;
}

std::string AdvGame::substituteNickname(std::string text) const {
    const std::string marker = kNicknameMarker;
    // A plain byte search is enough for Shift-JIS text: the second byte of a character is never a
    // percent sign, so a match cannot begin inside one.
    size_t at = text.find(marker);
    if (at == std::string::npos) return text;
    GlobalData& g = *GlobalData::getGlobalData();
    // Converted to the script's encoding, and only when the text holds a marker at all.
    const std::string nickname = CommonUtil::utf8ToSjis(g.userInfo.nicknames[g.titleId]);
    while (at != std::string::npos) {
        text.replace(at, marker.size(), nickname);
        // Goes on after the inserted nickname; a nickname that contained the marker itself would
        // otherwise be replaced without end.
        at = text.find(marker, at + nickname.size());
    }
    return text;
}

void AdvGame::traceNumber(int value) {
    // Operands are collected only while a trace is set, so normal play does not fill the list.
    if (instructionTrace_) traceOperands_.push_back({false, value, {}});
}

void AdvGame::traceString(const std::string& sjis) {
    if (instructionTrace_) traceOperands_.push_back({true, 0, sjis});
}

// --- the calendar -------------------------------------------------------------

int AdvGame::getCalendar(int field) {
    // Tenths of a second, cut to the low 32 bits, so the value wraps and can be negative:
    // 1700000000000 ms gives 17000000000 tenths, which comes out as -179869184.
    if (field == 7) return static_cast<int>(static_cast<uint32_t>(CommonUtil::currentTimeMills() / 100));
    if (field < 0 || field > 6) return -1;
    // The other fields come from the network time. Years count from 1900 and months from 0 in a
    // `tm`, hence the additions; weekdays stay at 0 for Sunday. An unknown field or a missing time
    // gives -1.
    const struct tm* now = CommonUtil::getCurrentNetworkTime();
    if (!now) return -1;
    switch (field) {
    case 0: return now->tm_year + 1900;
    case 1: return now->tm_mon + 1;
    case 2: return now->tm_mday;
    case 3: return now->tm_wday;
    case 4: return now->tm_hour;
    case 5: return now->tm_min;
    default: return now->tm_sec;
    }
}

// --- the frame ----------------------------------------------------------------

void AdvGame::wait_exec() {
    // Auto play counts as a touch on every frame. A real touch counts only when the frame before
    // had none, so touches in two frames running act once.
    const bool go = autoPlay || (touched != 0 && touchedLast == 0);
    switch (waitMode) {
    case 0:
        // Mode 0 goes by the count alone: 3 becomes 2, 1 and 0, and the phase changes on the third
        // frame. Touches do not shorten it.
        if (waitCount > 0) --waitCount;
        if (waitCount <= 0) gamePhase = PHASE_RUN;
        break;
    case 1:
        // Mode 1 ends at the count or at a touch, whichever comes first.
        if (waitCount > 0) --waitCount;
        if (waitCount <= 0 || go) gamePhase = PHASE_RUN;
        break;
    case 2:
        // Mode 2 needs both: a touch before the count has run out is lost, and the player has to
        // touch again.
        if (waitCount > 0) --waitCount;
        if (waitCount <= 0 && go) gamePhase = PHASE_RUN;
        break;
    case 3:
        // Mode 3 waits for the text, which a touch can end early, and then turns into mode 2 with
        // no count left. That mode is first checked on the next frame, so the touch that ended the
        // text does not also end the wait.
        if (msgCtrl.isTyping() && go) msgCtrl.cancel();
        if (!msgCtrl.isTyping()) {
            waitCount = 0;
            waitMode = 2;
        }
        break;
    default: break; // waits for ever
    }
}

void AdvGame::finishPageFeed() {
    // The counter steps before the slot is cleared: a pending page stays in the log and the next
    // slot is emptied for new lines. Without a pending page the same slot is emptied and used
    // again.
    if (textLogPending) ++textLogCounter;
    msgCtrl.clear();
    clearTextLog();
    gamePhase = PHASE_RUN;
    stopPrompt();
}

bool AdvGame::stageBusy() const {
    // State 0 is rest for each of these controllers; one that is still at work holds up the whole
    // wait.
    if (msgCtrl.isTyping() || bgCtrl.state != 0 || fadeCtrl.state != 0 || spotCtrl.state != 0) return true;
    for (int i = 0; i < kSlotCount; ++i)
        if (chrCtrl[i].state != 0 || animCtrl[i].state != 0) return true;
    return false;
}

void AdvGame::update(float dt) {
    // Taken before the phases run, as the flags are moved on at the end of the frame.
    const bool newTouch = touched != 0 && touchedLast == 0;
    switch (gamePhase) {
    case PHASE_RUN: script_exec(); break;
    case PHASE_PAGE_FEED:
        readAhead();
        if (autoPlay) {
            // The auto count starts to fall only once the text stands still. The `break` leaves
            // just the switch, so the controllers still tick and the text goes on.
            if (msgCtrl.isTyping()) break;
            if (autoCount > 0) --autoCount;
            if (autoCount == 0) finishPageFeed();
        } else {
            // The blink is started only while the prompt is hidden, so it is not added again on
            // every frame.
            if (promptNode && !promptNode->isVisible()) startPrompt();
            if (newTouch) {
                // The first touch ends the typing and the second turns the page.
                if (msgCtrl.isTyping()) {
                    msgCtrl.cancel();
                } else {
                    finishPageFeed();
                }
            }
        }
        break;
    case PHASE_BACKLOG:
        if (!backLog || !backLog->isActive()) popGamePhase();
        break;
    case PHASE_GRAPHICS_WAIT:
        readAhead();
        if (!stageBusy()) gamePhase = PHASE_RUN;
        break;
    case PHASE_WAIT:
        readAhead();
        wait_exec();
        break;
    case PHASE_SELECT:
    case PHASE_MAPSEL:
        // The pictures after every item were listed before the choice.
        prefetch.step();
        if (select1.state == Select1::STATE_IDLE) {
            // The chosen value is the place in the script where the story goes on. It is read
            // before `clear` empties the choice, and execution resumes there on the next frame.
            pc = select1.chosenValue();
            select1.clear();
            msgCtrl.clear();
            gamePhase = PHASE_RUN;
        }
        break;
    case PHASE_SELECT3:
        prefetch.step();
        if (select3.state == Select3::STATE_IDLE) {
            pc = select3.chosenValue();
            select3.clear();
            msgCtrl.clear();
            gamePhase = PHASE_RUN;
        }
        break;
    case PHASE_CUTIN:
        readAhead();
        if (cutIn.state == 0) gamePhase = PHASE_RUN;
        break;
    // The hold and settings phases come here: the first ends through `setPhaseScript`, the second
    // through `onConfigResult`.
    default: break;
    }
    // Compared once a frame, after the phase has acted, so a phase that was entered and left
    // between two checks is not recorded.
    if (gamePhase != gamePhaseCurrent) {
        gamePhasePrev = gamePhaseCurrent;
        gamePhaseCurrent = gamePhase;
    }
    // The stage stands still under the back log and the settings, so typing, fades and animations
    // go on from the same point afterwards.
    if (gamePhase != PHASE_CONFIG && gamePhase != PHASE_BACKLOG) tickStage(dt);
    // A touch lives for one frame; `touchedLast` lets the next frame tell a new touch from a
    // continued one.
    touchedLast = touched;
    touched = 0;
}

void AdvGame::readAhead() {
    // While the script waits `pc` does not move, so the scan runs once per stop and not on every
    // frame.
    if (prefetchedPc != pc) listAhead();
    // One picture at a time, once the text stands still.
    if (!msgCtrl.isTyping()) prefetch.step();
}

void AdvGame::listAhead() {
    prefetchedPc = pc;
    std::vector<std::string> paths;
    auto add = [&paths](std::string path) {
        // Drops repeats but keeps the order of the script, so the pictures needed first are
        // decoded first.
        if (std::find(paths.begin(), paths.end(), path) == paths.end()) paths.push_back(std::move(path));
    };
    auto addLayout = [&](const std::string& layoutFile) {
        for (const auto& path : prefetch.layoutPictures(layoutFile))
            add(path);
    };
    auto& files = engine::FileUtils::instance();
    const std::string overlay = files.fullPathForFilename(ChrCtrl::kBaseOverlay);
    for (const auto& wanted : PicturePrefetch::scan(std::span(script.data(), static_cast<size_t>(scriptSize)),
                                                    static_cast<size_t>(pc), chrId)) {
        using Kind = PicturePrefetch::Wanted::Kind;
        switch (wanted.kind) {
        case Kind::Background: add(bgCtrl.existingPicture(wanted.number)); break;
        // A new character shows the base expression's packaged overlay.
        case Kind::Character:
            add(chrCtrl[0].contentPath(wanted.number, 1));
            add(overlay);
            break;
        // A new expression is composed over the body again.
        case Kind::Expression:
            add(wanted.number == 1 ? overlay : chrCtrl[0].contentPath(wanted.character, wanted.number));
            add(chrCtrl[0].contentPath(wanted.character, 1));
            break;
        case Kind::CutIn: add(PlatformUtil::getCachePath() + CutIn::pictureName(wanted.number)); break;
        case Kind::Animation:
            // Numbers from `kFirstPicture` up are single pictures; a lower one is a layout, so the
            // pictures that layout uses are listed in its place.
            if (wanted.number >= AnimCtrl::kFirstPicture) {
                add(AnimCtrl::animationPath(wanted.number, "png"));
            } else {
                addLayout(AnimCtrl::animationPath(wanted.number, "csb"));
            }
            break;
        case Kind::Clue: add(files.fullPathForFilename(Select1::cluePicture(wanted.number))); break;
        // What the choice's layout shows; a confirmed choice asks in a dialog.
        case Kind::Choice: addLayout(Select1::kLayoutFile); break;
        case Kind::ConfirmedChoice:
            addLayout(Select1::kLayoutFile);
            addLayout(SelectConfirmDialogLayer::kLayoutFile);
            break;
        case Kind::Question: add(files.fullPathForFilename(QuestionLayer::kCardPicture)); break;
        }
    }
    prefetch.start(std::move(paths));
}

// Every controller's per-frame tick, in the stage's fixed order.
void AdvGame::tickStage(float dt) {
    bgCtrl.update(dt);
    for (ChrCtrl& slot : chrCtrl)
        slot.update(dt);
    for (AnimCtrl& slot : animCtrl)
        slot.update(dt);
    msgCtrl.update(dt);
    select1.update(dt);
    select3.update(dt);
    cutIn.update(dt);
    fadeCtrl.update(dt);
    spotCtrl.update(dt);
}

void AdvGame::pushGamePhase(int phase) {
    // Pushes and pops must pair up: a pop too few leaves an old phase on the stack, and a later
    // close would return to the wrong one.
    phaseStack.push(gamePhase);
    gamePhase = phase;
}

void AdvGame::popGamePhase() {
    gamePhase = phaseStack.pop();
}

bool AdvGame::onTouchBegan(const engine::Vec2& location) {
    // On hold the touch is not claimed, so it passes on to whatever lies beneath the story.
    if (gamePhase == PHASE_HOLD) return false;
    for (const char* name : {kButtonSkip, kButtonStop, kButtonSetting, kButtonLog}) {
        auto* button = uiNode(name);
        // A touch on a visible button is left to that button and must not turn the page as well.
        // The bounding box is in the parent's coordinates, hence the conversion; hidden buttons do
        // not block.
        if (button && button->isVisibleInTree() && button->getParent() &&
            button->getBoundingBox().containsPoint(button->getParent()->convertToNodeSpace(location))) {
            return false;
        }
    }
    touched = 1;
    return true;
}

bool AdvGame::choose(int index) {
    // Passes the index to the choice that is up; outside a choice phase it is refused.
    if (gamePhase == PHASE_SELECT || gamePhase == PHASE_MAPSEL) return select1.choose(index);
    if (gamePhase == PHASE_SELECT3) return select3.choose(index);
    return false;
}

// --- text log ----------------------------------------------------------------

const std::array<std::string, AdvGame::kTextLogColumns>& AdvGame::textLogEntry(int counter) const {
    // The log is a ring, and the second addition keeps a negative counter in range: in a ring of
    // 20, -1 % 20 is -1, and (-1 + 20) % 20 gives slot 19.
    const int index = ((counter % kTextLogSize) + kTextLogSize) % kTextLogSize;
    return textLog[static_cast<size_t>(index)];
}

void AdvGame::clearTextLog() {
    textLog[static_cast<size_t>(textLogCounter % kTextLogSize)].fill({});
}

void AdvGame::storeTextLine(const std::string& sjis) {
    // The line count at the moment of the call picks the column, so this call must keep its place
    // relative to the one that adds the line. Lines beyond the last column are not logged.
    const int column = msgCtrl.getLineCount();
    if (column >= 0 && column < kTextLogColumns)
        textLog[static_cast<size_t>(textLogCounter % kTextLogSize)][static_cast<size_t>(column)] = sjis;
}

void AdvGame::advanceTextLog() {
    // The new slot is emptied because, once the ring has gone round, it still holds the oldest
    // page.
    ++textLogCounter;
    clearTextLog();
}

// --- prompt ------------------------------------------------------------------

void AdvGame::startPrompt() {
    engine::Node* prompt = promptNode.get();
    if (!prompt) return;
    // `stopPrompt` can catch the blink while the prompt is squeezed flat, so the scale is put back
    // first.
    prompt->setScale(1.0f);
    prompt->setVisible(true);
    auto blink =
        engine::Sequence::create(engine::EaseSineIn::create(engine::ScaleTo::create(0.2f, 0.0f, 1.0f)),
                                 engine::EaseSineOut::create(engine::ScaleTo::create(0.2f, 1.0f, 1.0f)));
    auto forever = engine::RepeatForever::create(blink);
    // The tag lets `stopPrompt` end this blink without touching other actions on the node.
    forever->setTag(kPromptActionTag);
    prompt->runAction(forever);
}

void AdvGame::stopPrompt() {
    engine::Node* prompt = promptNode.get();
    if (!prompt) return;
    prompt->stopActionByTag(kPromptActionTag);
    prompt->setVisible(false);
}

// --- speaker name plate ------------------------------------------------------

// The plate ("window_name") stretches to the name plus a margin; on a faint
// or hidden plate the name is drawn smaller with an outline.
void AdvGame::updateNamePlate() {
    if (!nameLabel) return;
    engine::Node* plate = uiNode(kWindowName);
    // The limit must agree with `kFaintWindowLimit`, by which the settings panel restyles the same
    // label: 49 is outlined, 50 is not.
    if (plate && plate->isVisible() && plate->getOpacity() > 49) {
        nameLabel->setTTFConfig(engine::TTFConfig(kFontFile, kNameFontSize));
        nameLabel->disableEffect();
    } else {
        nameLabel->setTTFConfig(engine::TTFConfig(kFontFile, kNameFontSizeOutlined, kNameOutlineWidth));
        nameLabel->enableOutline({0, 0, 0, 255}, kNameOutlineWidth);
    }
    // The font is set before the text is measured, since the width depends on it.
    nameLabel->setString(speakerName);
    const float labelWidth = nameLabel->getContentSize().width;
    const float wanted = labelWidth + kNamePlateMargin;
    float used = wanted;
    float plateX = 0;
    if (plate) {
        const float plateWidth = plate->getContentSize().width;
        if (plateWidth > 0 && plateWidth < wanted) {
            plate->setScaleX(wanted / plateWidth);
        } else {
            plate->setScaleX(1.0f);
            if (plateWidth > 0) used = plateWidth;
        }
        plateX = plate->getPositionX();
    }
    // Treats the plate's x as its left edge; a plate anchored elsewhere would put the name off
    // centre.
    nameLabel->setPosition(plateX + used / 2, kNameLabelY);
}
