/*
 * Runs short assembled scripts through the story interpreter and compares what they leave behind:
 * sounds, vibrations, the record of background and characters, the menu buttons and the choices. A
 * test loads a script, fills lists or flags directly in game, then steps. One update runs
 * instructions until something makes the script wait, so WAIT in a script marks a point where the
 * test can look in between. The audio recorder and the vibration log stand in for the devices and
 * keep the calls in order.
 */
#include "StoryTestSupport.h"

#include "engine/audio/RecordingAudioEngine.h"
#include "src/platform/desktop/VibrationLog.h"
#include "src/story/AudioHelper.h"
#include "src/story/VibrateManager.h"

namespace {

// Adds to StoryTest a recording audio engine and a known state of the sound and vibration
// singletons, which would otherwise carry over from one test to the next.
class StoryStageTest : public StoryTest {
protected:
    void SetUp() override {
        // The base set-up runs first, so the recorder installed below is the engine in place when
        // the test starts.
        StoryTest::SetUp();
        auto recording = std::make_unique<engine::RecordingAudioEngine>();
        audio_ = recording.get();
        engine::AudioEngine::setInstance(std::move(recording));
        *AudioHelper::getInstance() = AudioHelper();
        VibrateManager::getInstance()->setVibrateSwitch(true);
        // The vibration test compares the whole log, so entries of earlier tests must be gone.
        platform::VibrationLog::clear();
    }

    // Borrowed: the audio engine slot owns the recorder, and the pointer is good until another
    // engine is set.
    engine::RecordingAudioEngine* audio_ = nullptr;
};

TEST_F(StoryStageTest, SoundOpcodesPlayTheRowsOfTheLists) {
    // Nothing in this script waits, so a single step runs all of it.
    load("BGMON 1, 0\nSEON 0, 1\nSEON 1, 0\nSEOFF\nBGMOFF 0\nEND");
    // A row holds the sound's number and a folder number: 512 with 3 becomes
    // c003/sound/bgm/bgm_512.mp3, and folder 0 is the shared sound directory. A third column is
    // ignored.
    game.bgmList = {{"501", "0"}, {"512", "3", "extra"}};
    game.seList = {{"7", "0"}, {"12", "2"}};
    step();
    const std::string root = engine::FileUtils::instance().writablePath() + "assets/";
    const auto calls = audio_->calls();
    std::vector<std::string> played;
    for (const auto& c : calls) {
        // Stops and other calls are recorded too and have to be left out of the comparison.
        if (c.call == engine::RecordingAudioEngine::Call::PlayMusic ||
            c.call == engine::RecordingAudioEngine::Call::PlayEffect)
            played.push_back(c.path);
    }
    EXPECT_EQ(played,
              (std::vector<std::string>{root + "c003/sound/bgm/bgm_512.mp3", root + "sound/se/se_007.mp3",
                                        root + "c002/sound/se/se_012.mp3"}));
    EXPECT_EQ(game.seId, 0);
    // BGMON 1 had set this to 1; BGMOFF puts it back to 0.
    EXPECT_EQ(game.bgmId, 0);
    EXPECT_FALSE(audio_->currentMusic().has_value());
    // SEOFF stopped the last effect even though it was not kept.
    EXPECT_EQ(audio_->activeEffects().size(), 1u);
}

TEST_F(StoryStageTest, SeonRemembersOnlyKeptEffects) {
    // The WAIT splits the script, so the kept effect can be seen before the second SEON replaces
    // the record.
    load("SEON 1, 1\nWAIT 1, 0\nSEON 1, 0\nEND");
    game.seList = {{"7", "0"}, {"8", "0"}};
    step();
    EXPECT_EQ(game.seId, 1);
    stepUntilPhase(AdvGame::PHASE_END);
    EXPECT_EQ(game.seId, 0);
    // The handle is set for an effect that is not kept as well, which is what lets a later SEOFF
    // stop it.
    EXPECT_NE(game.seHandle, 0u);
}

TEST_F(StoryStageTest, SoundRowsOutsideTheListsPlayNothing) {
    load("BGMON 5, 0\nSEON -1, 0\nSEON 9, 0\nEND");
    game.bgmList = {{"501", "0"}};
    // Neither SEON reaches this row: -1 and 9 both lie outside a list of one.
    game.seList = {{"x", "y"}};
    step();
    const auto calls = audio_->calls(); // a copy: begin and end must come from one list
    EXPECT_TRUE(std::none_of(calls.begin(), calls.end(), [](const auto& c) {
        return c.call == engine::RecordingAudioEngine::Call::PlayMusic ||
               c.call == engine::RecordingAudioEngine::Call::PlayEffect;
    }));
    // The requested row is remembered even though the list has no such row and nothing was played.
    EXPECT_EQ(game.bgmId, 5);
}

TEST_F(StoryStageTest, BgmOffWithFramesFadesOut) {
    load("BGMON 0, 0\nBGMOFF 30\nEND");
    game.bgmList = {{"501", "0"}};
    step();
    EXPECT_TRUE(AudioHelper::getInstance()->fading);
    // The operand is taken as a number of frames. With 0, as in the first test, the music stops
    // without a fade.
    EXPECT_EQ(AudioHelper::getInstance()->fadeLength, 30.0f);
}

TEST_F(StoryStageTest, VibrationKindsPickTheStrength) {
    load("VIB 0, 1\nVIB 0, 2\nVIB 0, 3\nVIB 0, 4\nVIB 0, 5\nVIB 0, 6\nVIB 0, 99\nEND");
    step();
    // Kinds 1 to 6 have a strength of their own; the unknown kind 99 falls back to the short one.
    EXPECT_EQ(platform::VibrationLog::calls(),
              (std::vector<std::string>{"vibrateShort", "vibrateMiddle", "vibrateLong", "vibrateVeryLong",
                                        "vibrateShortOnContinue", "vibrateLongOnContinue", "vibrateShort"}));
}

TEST_F(StoryStageTest, StageRecordFollowsTheOpcodes) {
    // The second operand of DRC, EXP and ERC is the place on the stage, the index into chrId and
    // expId. Places 7 and -4 do not exist, and the checks below show the valid places unharmed by
    // them.
    load("DRB 12, 1, 0, 0\nDRC 4, 0, 0\nDRC 5, 2, 0\nEXP 3, 2\nDRC 9, 7, 0\nEXP 1, -4\nWAIT 1, 0\n"
         "ERC 2, 1\nERB 0\nWAIT 1, 0\nDRC 4, 1, 0\nERC -1, 0\nEND");
    step();
    EXPECT_EQ(game.bgId, 12);
    EXPECT_EQ(game.chrId[0], 4);
    EXPECT_EQ(game.chrId[2], 5);
    EXPECT_EQ(game.expId[2], 3);
    // The update that ends the WAIT does not run on into the script; the following step does.
    stepUntilPhase(AdvGame::PHASE_RUN);
    step();
    EXPECT_EQ(game.chrId[2], 0);
    // Erasing a character clears its expression along with it.
    EXPECT_EQ(game.expId[2], 0);
    EXPECT_EQ(game.chrId[0], 4);
    EXPECT_EQ(game.bgId, 0);
    stepUntilPhase(AdvGame::PHASE_END);
    // Place -1 means the whole stage: character 4 stood at places 0 and 1, and both are empty now.
    EXPECT_EQ(game.chrId[0], 0);
    EXPECT_EQ(game.chrId[1], 0);
}

TEST_F(StoryStageTest, PresentationOpcodesReadTheirOperandsExactly) {
    struct Seen {
        int pc;
        int code;
        std::vector<AdvGame::TraceOperand> ops;
    };
    std::vector<Seen> seen;
    // The trace reports the position, code and decoded operands of an instruction, so reading can
    // be tested without looking at the pictures.
    game.setInstructionTrace([&](int pc, int code, const auto& ops) { seen.push_back({pc, code, ops}); });
    load(
        "SPOT 3, 1, 2, 4, 5\nFLASH 200, 1, 2, 3, 4, 5\nSHAKE 1, 2\nANIM 2, 300, 1\nMVB 1, 2, 3\nBI 1, 0, 30\n"
        "EVENT 1, 2, 3, 4, 5, 6\nEVENT 0\nCUTIN 0\nBROWSE \"x\"\nSAVETAG 5\nEND");
    step();
    ASSERT_EQ(game.gamePhase, AdvGame::PHASE_END);
    ASSERT_EQ(seen.size(), 12u);
    EXPECT_EQ(seen[0].ops.size(), 5u); // SPOT mode 3 reads all five (eight bytes)
    // The first instruction is at offset 8, and SPOT takes nine bytes, its code and eight bytes of
    // operands, so FLASH is at 17. An operand read with the wrong width would shift this position.
    EXPECT_EQ(seen[1].pc, 8 + 9);
    // As a signed byte 200 would come out as -56.
    EXPECT_EQ(seen[1].ops[0].number, 200); // frames taken unsigned
    EXPECT_EQ(seen[3].ops[1].number, 300);
    EXPECT_EQ(seen[6].ops.size(), 6u);
    // A first operand of 0 ends EVENT at once; any further read would eat into the next
    // instruction.
    EXPECT_EQ(seen[7].ops.size(), 1u);
    EXPECT_EQ(seen[9].ops[0].text, "x");
}

TEST_F(StoryStageTest, CutInWaitsOnlyForAPositiveNumber) {
    // CUTIN 0 is passed within the first step, which is why that step already stops at CUTIN 3.
    load("CUTIN 0\nCUTIN 3\nEND");
    step();
    EXPECT_EQ(game.gamePhase, AdvGame::PHASE_CUTIN);
    step();
    EXPECT_EQ(game.gamePhase, AdvGame::PHASE_RUN);
}

TEST_F(StoryStageTest, GraphicsWaitLastsWhileTheWindowTypes) {
    load("TEXT \"abcd\"\nGWAIT\nPUSH 1\nSET 0, 0\nEND");
    step();
    EXPECT_EQ(game.gamePhase, AdvGame::PHASE_GRAPHICS_WAIT);
    // The count starts after the step above, which was update 1, so 8 more make update 9.
    const int frames = stepUntilPhase(AdvGame::PHASE_RUN);
    EXPECT_EQ(frames, 8);                 // the last of four characters shows in update 8, update 9 notices
    load("GWAIT\nPUSH 1\nSET 0, 0\nEND"); // nothing busy: no wait
    step();
    EXPECT_EQ(game.uFlag[0], 1);
}

TEST_F(StoryStageTest, MenuShowsTheButtonsForTheFlags) {
    // The operand is a set of bits: 1 shows the auto-play button, 2 the settings button, 3 both
    // and 0 neither.
    load("MENU 0\nWAIT 1, 0\nMENU 3\nWAIT 1, 0\nMENU 1\nEND");
    auto visible = [&](const char* name) { return game.uiRoot->getChildByName(name)->isVisible(); };
    step();
    EXPECT_FALSE(visible("bt_skip"));
    EXPECT_FALSE(visible("bt_stop"));
    EXPECT_FALSE(visible("bt_setting"));
    step(3); // the two-frame wait, then MENU 3
    EXPECT_TRUE(visible("bt_setting"));
    EXPECT_TRUE(visible("bt_stop")); // auto-play is off
    EXPECT_FALSE(visible("bt_skip"));
    // Set directly, without touching a button; the next MENU picks bt_skip over bt_stop because of
    // it.
    game.autoPlay = true;
    step(3);
    EXPECT_EQ(game.gamePhase, AdvGame::PHASE_END);
    EXPECT_FALSE(visible("bt_setting"));
    EXPECT_TRUE(visible("bt_skip"));
    EXPECT_FALSE(visible("bt_stop"));
}

TEST_F(StoryStageTest, FlashScriptsStartWithAutoPlayOff) {
    engine::SettingsStore::instance().setBool("auto_play", true);
    load("END", AdvGame::KIND_FLASH);
    EXPECT_FALSE(game.autoPlay);
    EXPECT_TRUE(game.uiRoot->getChildByName("bt_stop")->isVisible());
    // The same stored setting turns auto-play on for a chapter, so the flash script before it did
    // not overwrite the setting.
    load("END", AdvGame::KIND_CHAPTER);
    EXPECT_TRUE(game.autoPlay);
    EXPECT_TRUE(game.uiRoot->getChildByName("bt_skip")->isVisible());
}

// --- choices ---------------------------------------------------------------------

const char* kChoice = R"(
    SELECT 1, "どうする？", "unused caption"
    PUSH1
    SELECT_SET go, 0, "行く"
    PUSH0
    SELECT_SET never, 0, "隠れた"
    PUSHU 9
    SELECT_SET stay, 1, "残る"
    SELECT_EXEC
go:
    PUSH 1
    SET 0, 1
    END
never:
    END
stay:
    PUSH 2
    SET 0, 1
    END
)";

TEST_F(StoryStageTest, ChoiceJumpsToThePickedItem) {
    load(kChoice);
    // PUSHU 9 pushes this flag as the condition of the third item, which is thereby offered.
    game.uFlag[9] = 1;
    step();
    ASSERT_EQ(game.gamePhase, AdvGame::PHASE_SELECT);
    ASSERT_EQ(game.select1.itemCount, 2); // the item whose condition was 0 is left out
    EXPECT_EQ(game.select1.captions[0], "どうする？");
    EXPECT_EQ(game.select1.captions[1], ""); // n = 1: the second caption is dropped
    EXPECT_TRUE(game.uiRoot->getChildByName("window_message")->isVisible());
    EXPECT_FALSE(game.choose(1)); // the buttons are still coming in
    step(41);
    // Two items were kept, with indices 0 and 1, so 2 is out of range and is refused.
    EXPECT_FALSE(game.choose(2));
    EXPECT_TRUE(game.choose(1));
    EXPECT_EQ(stepUntilPhase(AdvGame::PHASE_RUN), 61); // the leave animation, then the jump
    EXPECT_EQ(game.select1.itemCount, 0);
    step();
    // 2 is the value set at "stay"; "go" would have left 1. Index 1 therefore counts the offered
    // items, without the hidden one.
    EXPECT_EQ(game.uFlag[1], 2);
}

TEST_F(StoryStageTest, FalseChoiceConditionSkipsTheItemUnread) {
    std::vector<size_t> operandCounts;
    game.setInstructionTrace([&](int, int code, const auto& ops) {
        // 113 is the code of SELECT_SET, which this script runs three times.
        if (code == 113) operandCounts.push_back(ops.size());
    });
    load(kChoice);
    // Flag 9 is left at 0 here, so the third item is skipped like the second.
    step();
    EXPECT_EQ(operandCounts, (std::vector<size_t>{4, 1, 1})); // next only when the condition is 0
    EXPECT_EQ(game.select1.itemCount, 1);
}

TEST_F(StoryStageTest, Select3ItemsTakeTheirLines) {
    load(R"(
    SELECT3 0
    PUSH1
    SELECT3_SET a, 0, 6, "1", "2", "3", "4", "5", "6"
    PUSH1
    SELECT3_SET b, 0, 2, "x", "y", "dropped", "dropped"
    SELECT3_EXEC
a:  END
b:  PUSH 5
    SET 0, 0
    END
)");
    step();
    ASSERT_EQ(game.gamePhase, AdvGame::PHASE_SELECT3);
    ASSERT_EQ(game.select3.itemCount, 2);
    EXPECT_EQ(game.select3.items[0].size(), 4u); // six read, four shown on the card
    EXPECT_EQ(game.select3.items[1], (std::vector<std::string>{"x", "y"}));
    EXPECT_FALSE(game.uiRoot->getChildByName("window_message")->isVisible()); // n = 0
    // Cards can be picked right away, without the 41 updates that the SELECT buttons need to come
    // in.
    game.choose(1);
    step(2);
    EXPECT_EQ(game.uFlag[0], 5);
}

TEST_F(StoryStageTest, MapChoiceKeepsTheCluePictureAndTheWindowHidden) {
    load("MAPSEL 1, \"where?\"\nPUSH1\nMAPSEL_SET t, 7, 2, \"park\"\nMAPSEL_EXEC\nt: END");
    step();
    ASSERT_EQ(game.gamePhase, AdvGame::PHASE_MAPSEL);
    // Map choices are kept in select1, like those of SELECT, with the picture number beside the
    // text.
    EXPECT_EQ(game.select1.itemClues[0], 7);
    EXPECT_EQ(game.select1.itemTexts[0], "park");
    EXPECT_FALSE(game.uiRoot->getChildByName("window_message")->isVisible());
    step(41);
    EXPECT_TRUE(game.choose(0));
    // 61 updates for the leave animation and the jump, and one more to run END.
    step(62);
    EXPECT_EQ(game.gamePhase, AdvGame::PHASE_END);
}

TEST_F(StoryStageTest, Select2AsksForConfirmation) {
    load("SELECT2 1, \"q\"\nPUSH1\nSELECT2_SET t, 0, \"a\"\nSELECT2_EXEC\nt: END");
    step();
    EXPECT_EQ(game.gamePhase, AdvGame::PHASE_SELECT);
    // SELECT2 shares its phase and its storage with SELECT; the type of 1 tells them apart.
    EXPECT_EQ(game.select1.type, 1);
}

} // namespace

namespace {

TEST_F(StoryStageTest, ListFilesFeedTheSoundOpcodes) {
    // Uses EXPECT because ASSERT cannot stand in a lambda that returns a value.
    const auto write = [&](const char* name, const std::string& text) {
        auto path = (dir_ / name).string();
        EXPECT_TRUE(engine::FileUtils::instance().writeAtomically(path, text));
        return path;
    };
    // CR LF line ends stay in the last column; its number still reads.
    const auto bgm = write("bgmlist.txt", "501,0\r\n502,4\r\n");
    const auto se = write("selist.txt", "3,0\r\nnot a number,x\r\n");
    const auto bg = write("bglist.txt", "room\r\nstreet\r\n");
    const auto ch = write("chlist.txt", "yuu\n");
    game.setImgListFile(bg, ch);
    game.setSndListFile(bgm, se);
    EXPECT_EQ(game.bgList[1], "street\r");
    EXPECT_EQ(game.chList.size(), 2u); // a final line feed gives a last empty line
    // The lists read from the files stay in place when a script is loaded afterwards.
    load("BGMON 1, 0\nSEON 1, 0\nEND");
    step();
    const std::string root = engine::FileUtils::instance().writablePath() + "assets/";
    // The folder column of this row is "4" followed by a carriage return and still reads as 4.
    EXPECT_EQ(audio_->currentMusic(), root + "c004/sound/bgm/bgm_502.mp3");
    // A row that is no number plays sound effect 0 of the shared sounds.
    ASSERT_EQ(audio_->activeEffects().size(), 1u);
    EXPECT_EQ(audio_->activeEffects().begin()->second.path, root + "sound/se/se_000.mp3");
}

} // namespace
