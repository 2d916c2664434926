// The interpreter driving the stage controllers: each opcode reaches its
// controller, and the graphics wait and the cut-in phase hold the script
// exactly as long as the controllers are busy.
#include "StageTestSupport.h"
#include "engine/render/ColorLayer.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Sprite.h"
#include "src/story/AdvGame.h"
#include "tools/scenario/ScenarioAssembler.h"

#include <fstream>

namespace {

// Fixture that puts flat-coloured pictures and two list files into the cache, then prepares a
// chapter game on the test scene. The sizes matter to the position checks: a background 750 wide
// stands with its centre at x 375.
class StageWiringTest : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        writePicture("c001/images/bg/room.png", 750, 1334, kRed);
        writePicture("c001/images/bg/park.png", 750, 1334, kBlue);
        writePicture("c001/images/chara/ren01.png", 750, 600, kGreen);
        writePicture("c001/images/chara/rensm.png", 750, 600, kWhite);
        writePicture("images/common/bg_trans01.png", 4, 4, engine::Color4B::TRANSPARENT);
        writePicture("images/cutin/0001.png", 750, 240, kBlue);
        writePicture("images/anim/050.png", 100, 100, kWhite);
        std::filesystem::create_directories(cache() + "c001/text");
        // The text starts with a newline, so entry 0 is empty and the scripts count from 1: DRB 1
        // is room, DRB 2 is park.
        std::ofstream(cache() + "c001/text/bglist.txt") << "\nroom\npark\n";
        std::ofstream(cache() + "c001/text/chlist.txt") << "\nren01\n";
        game_.setImgListFile(cache() + "c001/text/bglist.txt", cache() + "c001/text/chlist.txt");
        game_.prepare(scene_.get(), AdvGame::KIND_CHAPTER);
    }

    // Loads a script into the game as it stands, so prepare must have run before. endFrame_ is not
    // reset here: a test that plays a second script must zero it first. A failed ASSERT leaves
    // only this helper, not the test that called it.
    void play(const std::string& source) {
        auto result = scenario::assemble(source, {});
        ASSERT_TRUE(result.ok()) << (result.errors.empty() ? "" : result.errors[0].toString());
        game_.loadScriptBuffer(result.bytes);
        game_.setInstructionTrace([this](int, int code, const std::vector<AdvGame::TraceOperand>&) {
            // 69 is END. framesToEnd moves frame_ on, so this notes the update in which END ran.
            if (code == 69) endFrame_ = frame_;
        });
    }

    // Frames until the script's END ran (the frame of the first update is 1).
    long framesToEnd(long limit = 1000) {
        // In each pass the host steps before the game updates. Frames count from 1, so that an
        // endFrame_ of 0 can mean that END has not run yet.
        for (frame_ = 1; frame_ <= limit; ++frame_) {
            host_->step(1);
            game_.update(kFrame);
            if (endFrame_ > 0) return endFrame_;
        }
        return -1;
    }

    AdvGame game_;
    long frame_ = 0;
    long endFrame_ = 0;
};

// The script: a change, a graphics wait, END. A change that keeps its
// controller busy for n frames (from the frame of its instruction) ends in
// frame n; in frame n + 1 the wait finds the stage idle, and END runs in
// frame n + 2.
TEST_F(StageWiringTest, TheGraphicsWaitLastsAsLongAsTheBusiestController) {
    struct Case {
        const char* script;
        long end;
    };
    // In the last row the first ANIM is busy in frames 1 to 15 and the wait finds the stage idle
    // in 16. The second ANIM starts in 17, is busy up to 31, the wait sees that in 32 and END runs
    // in 33.
    const Case cases[] = {
        {"DRB 1, 0, 0, 0", 1 + 2},
        {"DRB 1, 3, 0, 0", 60 + 2},
        {"DRB 1, 8, 0, 0", 24 + 2},
        {"DRC 1, 0, 3", 10 + 2},
        {"DRC 1, 2, 8\n DRC 1, 1, 1", 24 + 2},
        {"BO 0, 0, 30", 30 + 2},
        {"WI 2, 0, 12", 12 + 2},
        {"FLASH 10, 3, 255, 0, 0, 0", 60 + 2},
        {"SPOT 1, 100, 100, 0, 0\n SPOT 2, 300, 300, 0, 30", 30 + 2},
        {"ANIM 0, 50, 0", 15 + 2},
        // Two waits: the second change starts in frame 3 (or 17) and lasts 20 (or 15).
        {"DRB 1, 0, 0, 0\n GWAIT\n ERB 1", 3 + 20 - 1 + 2},
        {"ANIM 0, 50, 2\n GWAIT\n ANIM 1, 0, 2", 17 + 15 - 1 + 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        // A value left from the case before would make framesToEnd return after its first frame.
        endFrame_ = 0;
        game_.prepare(scene_.get(), AdvGame::KIND_CHAPTER);
        play(std::string(" ") + c.script + "\n GWAIT\n END\n");
        EXPECT_EQ(framesToEnd(), c.end);
    }
}

TEST_F(StageWiringTest, APanDoesNotHoldTheGraphicsWait) {
    play(" DRB 1, 0, 0, 0\n GWAIT\n MVB 100, 0, 60\n GWAIT\n END\n");
    // DRB takes frame 1 and the first wait sees the idle stage in frame 2. MVB, the second wait
    // and END then all run in frame 3, because a wait that finds nothing busy costs no frame.
    EXPECT_EQ(framesToEnd(), 3);
    // The pan goes on after END: 60 host steps without a game update carry it to its goal, 375 -
    // 100 = 275.
    host_->step(60);
    EXPECT_FLOAT_EQ(game_.bgCtrl.currentPicture()->getPositionX(), 275);
}

TEST_F(StageWiringTest, TheCutInHoldsTheScriptNinetyFourFrames) {
    play(" CUTIN 1\n END\n");
    EXPECT_EQ(framesToEnd(), 94 + 2);
    EXPECT_EQ(game_.cutIn.picture(), nullptr);
}

TEST_F(StageWiringTest, CutInZeroAndAMissingCutInDoNotWait) {
    play(" CUTIN 0\n END\n");
    // Number 0 never enters the cut-in phase, so END runs in the same update as CUTIN.
    EXPECT_EQ(framesToEnd(), 1);
    endFrame_ = 0;
    game_.prepare(scene_.get(), AdvGame::KIND_CHAPTER);
    play(" CUTIN 9\n END\n");
    EXPECT_EQ(framesToEnd(), 3) << "phase 18 for one frame: nothing to wait for";
}

TEST_F(StageWiringTest, OpcodesReachTheirControllersAndTheStageRecord) {
    play(" DRB 2, 0, 10, 20\n DRC 1, 2, 0\n EXP 2, 2\n ANIM 2, 50, 1\n SPOT 1, 375, 667, 0, 0\n"
         " WO 1, 0, 5\n GWAIT\n END\n");
    // GWAIT holds END until the five-frame fade is over, so the checks below see the finished
    // stage.
    framesToEnd();
    EXPECT_EQ(game_.bgId, 2);
    EXPECT_EQ(game_.bgCtrl.currentNumber, 2);
    // The offset is subtracted from the centre: 375 - 10 = 365.
    EXPECT_FLOAT_EQ(game_.bgCtrl.currentPicture()->getPositionX(), 365);
    EXPECT_EQ(game_.chrId[2], 1);
    EXPECT_EQ(game_.expId[2], 2);
    EXPECT_EQ(game_.chrCtrl[2].characterNumber, 1);
    EXPECT_EQ(game_.chrCtrl[2].expressionNumber, 2);
    EXPECT_EQ(game_.chrCtrl[2].slot, 2);
    EXPECT_NE(game_.animCtrl[1].animationNode(), nullptr);
    EXPECT_TRUE(game_.spotCtrl.dimLayer()->isVisible());
    EXPECT_EQ(game_.fadeCtrl.colorLayer()->getLocalZOrder(), 39);
    EXPECT_TRUE(closeTo(pixel(375, 667), kWhite)) << "faded out to white over everything but the window";
}

TEST_F(StageWiringTest, ErasingAllCharactersFreesTheirTexturesOnlyWithTypeZero) {
    auto& textures = engine::TextureCache::instance();
    // No room for pictures nobody shows: a released one goes at once.
    textures.setByteLimit(0);
    // The texture cache is shared by the whole process, so the destructor puts the default limit
    // back however the test is left.
    struct Restore {
        ~Restore() { engine::TextureCache::instance().setByteLimit(engine::TextureCache::kDefaultByteLimit); }
    } restore;
    const std::string body = cache() + "c001/images/chara/ren01.png";
    // The same picture stands in all three slots, is swept with type 1, drawn again, erased from
    // slot 1 alone and at last swept with type 0. Slot -1 means every slot. The checks see the
    // state after the last sweep.
    play(" DRC 1, 0, 0\n DRC 1, 1, 0\n DRC 1, 2, 0\n ERC -1, 1\n GWAIT\n DRC 1, 1, 0\n ERC 1, 0\n"
         " DRC 1, 2, 0\n ERC -1, 0\n END\n");
    framesToEnd();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(game_.chrId[i], 0);
        EXPECT_EQ(game_.chrCtrl[i].composedPicture(), nullptr) << i;
    }
    EXPECT_EQ(textures.getTextureForKey(body), nullptr);
    EXPECT_EQ(game_.chrCtrl[2].characterNumber, 0);
}

TEST_F(StageWiringTest, SlotsOutsideTheStageAreIgnored) {
    play(" DRC 1, 3, 0\n EXP 2, -2\n ANIM 0, 50, 7\n ERC 5, 0\n GWAIT\n END\n");
    // END in frame 1 shows that no controller became busy: the slots 3, -2, 7 and 5 are all
    // outside 0 to 2.
    EXPECT_EQ(framesToEnd(), 1);
}

TEST_F(StageWiringTest, ASpotlightModeOutsideZeroToTwoReadsItsOperandsAndDoesNothing) {
    play(" SPOT 3, 375, 667, 9, 30\n GWAIT\n END\n");
    // GWAIT and END are still found behind the operands, so the instruction read its full length.
    EXPECT_EQ(framesToEnd(), 1);
    EXPECT_FALSE(game_.spotCtrl.dimLayer()->isVisible());
    EXPECT_EQ(game_.spotCtrl.state, SpotCtrl::STATE_IDLE);
}

TEST_F(StageWiringTest, RestartingTheScriptHidesTheFade) {
    // A finished fade keeps its layer on screen, which is why the restart has to hide it.
    play(" BO 0, 0, 1\n GWAIT\n END\n");
    framesToEnd();
    EXPECT_TRUE(game_.fadeCtrl.colorLayer()->isVisible());
    game_.restartScript();
    EXPECT_FALSE(game_.fadeCtrl.colorLayer()->isVisible());
}

} // namespace
