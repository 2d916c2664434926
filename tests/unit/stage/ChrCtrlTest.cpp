#include "src/story/ChrCtrl.h"

#include "StageTestSupport.h"
#include "engine/render/RenderTexture.h"

namespace {

// A picture as wide as the screen, transparent but for a column 50 points
// wide in its middle, from `top` rows below its top edge to its bottom.
engine::Image column(int height, engine::Color4B color, int top = 0, int bottom = -1) {
    engine::Image image(750, height);
    if (bottom < 0) bottom = height;
    for (int y = top; y < bottom; ++y)
        for (int x = 350; x < 400; ++x)
            image.setPixel(x, y, color);
    return image;
}

class ChrCtrlTest : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        list_ = {"", "ren01", "tall01"};
        writeImage("c001/images/chara/ren01.png", column(600, kRed));
        writeImage("c001/images/chara/rensm.png", column(600, kBlue, 0, 100));
        writeImage("c001/images/chara/tall01.png", column(900, kGreen));
        writeImage("images/common/bg_trans01.png", engine::Image(8, 8));
        for (auto& slot : slots_) {
            slot.prepare(0, 0, 35, scene_.get(), 750);
            slot.setChList(&list_);
        }
    }

    ChrCtrl& slot(int i) { return slots_[static_cast<size_t>(i)]; }

    std::vector<std::string> list_;
    std::array<ChrCtrl, 3> slots_;
};

// The base line: (750 * 430 / 320) / 2 = 503.9 below the centre, at y = 163.1.
constexpr float kBaseLine = 667.0f - 750.0f * 430.0f / 320.0f / 2.0f;

TEST_F(ChrCtrlTest, FileNamesSwapTheLastTwoCharactersForTheExpression) {
    struct Case {
        int character;
        int expression;
        std::string name;
    };
    list_ = {"", "abc01", "x", std::string(40, 'n') + "01"};
    const Case cases[] = {
        {1, 1, "c001/images/chara/abc01.png"},
        {1, 2, "c001/images/chara/abcsm.png"},
        {1, 5, "c001/images/chara/abcno_red.png"},
        {1, 10, "c001/images/chara/abcsm2_red.png"},
        {1, 11, "c001/images/chara/abc01.png"},
        {1, 0, "c001/images/chara/abc01.png"},
        {1, -3, "c001/images/chara/abc01.png"},
        {2, 3, "c001/images/chara/wo.png"},
        {0, 1, "c001/images/chara/.png"},
        {-1, 2, "c001/images/chara/sm.png"},
        {9, 1, "c001/images/chara/.png"},
        {3, 1, "c001/images/chara/" + std::string(31, 'n') + ".png"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(slot(0).getChFileName(c.character, c.expression), c.name)
            << c.character << ", " << c.expression;
}

TEST_F(ChrCtrlTest, EachTypeKeepsTheSlotBusyForItsFrames) {
    struct Case {
        int type;
        int frames;
    };
    const Case cases[] = {{0, 1},  {1, 20}, {2, 20}, {3, 10}, {4, 24}, {5, 24},
                          {6, 24}, {7, 24}, {8, 24}, {9, 1},  {-2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        slot(1).setImage(1, 1, c.type);
        EXPECT_EQ(slot(1).state, ChrCtrl::STATE_APPEAR);
        EXPECT_EQ(slot(1).expressionNumber, 1);
        EXPECT_EQ(ticksUntilIdle(slot(1)), c.frames);
        EXPECT_NE(slot(1).composedPicture(), nullptr);
        slot(1).clearImage(c.type, false);
        if (c.frames == 1) {
            EXPECT_EQ(slot(1).state, ChrCtrl::STATE_IDLE);
        } else {
            EXPECT_EQ(slot(1).state, ChrCtrl::STATE_DISAPPEAR);
            EXPECT_EQ(ticksUntilIdle(slot(1)), c.frames);
        }
        EXPECT_EQ(slot(1).composedPicture(), nullptr);
    }
}

TEST_F(ChrCtrlTest, SlotsStandTwoHundredPointsApart) {
    for (int i = 0; i < 3; ++i) {
        slot(i).setImage(1, i, 0);
        ticks(slot(i), 1);
    }
    EXPECT_EQ(slot(0).getDispPos(), 175);
    EXPECT_EQ(slot(1).getDispPos(), 375);
    EXPECT_EQ(slot(2).getDispPos(), 575);
    for (float x : {175.0f, 375.0f, 575.0f}) {
        EXPECT_TRUE(closeTo(pixel(x, 300), kRed)) << x;
        EXPECT_TRUE(closeTo(pixel(x - 40, 300), kBlack)) << x;
    }
    EXPECT_TRUE(closeTo(pixel(275, 300), kBlack));
}

TEST_F(ChrCtrlTest, PicturesOfDifferentHeightsStandOnOneBaseLine) {
    slot(0).setImage(1, 0, 0);
    slot(2).setImage(2, 2, 0);
    for (float x : {175.0f, 575.0f}) {
        EXPECT_FALSE(closeTo(pixel(x, kBaseLine + 2), kBlack)) << x;
        EXPECT_TRUE(closeTo(pixel(x, kBaseLine - 2), kBlack)) << x;
    }
    EXPECT_FALSE(closeTo(pixel(175, kBaseLine + 598), kBlack)) << "600 high";
    EXPECT_TRUE(closeTo(pixel(175, kBaseLine + 602), kBlack));
    EXPECT_FALSE(closeTo(pixel(575, kBaseLine + 898), kBlack)) << "900 high";
    EXPECT_TRUE(closeTo(pixel(575, kBaseLine + 902), kBlack));
}

TEST_F(ChrCtrlTest, ExpressionsAreLaidOverTheBodyAndRecomposedAtOnce) {
    slot(1).setImage(1, 1, 1);
    const float face = kBaseLine + 550; // within the top 100 rows of the picture
    EXPECT_TRUE(closeTo(pixel(375, face), kRed));
    ticks(slot(1), 5);
    slot(1).setExpression(2);
    EXPECT_TRUE(closeTo(pixel(375, face), kBlue));
    EXPECT_TRUE(closeTo(pixel(375, kBaseLine + 100), kRed)) << "the body shows under the face";
    EXPECT_EQ(slot(1).state, ChrCtrl::STATE_APPEAR) << "the appearing change goes on";
    EXPECT_EQ(ticksUntilIdle(slot(1)), 15);
    slot(1).setExpression(1);
    EXPECT_TRUE(closeTo(pixel(375, face), kRed));
    EXPECT_EQ(slot(1).state, ChrCtrl::STATE_IDLE);
}

TEST_F(ChrCtrlTest, TheFaceAlreadyShownIsNotComposedAgain) {
    slot(1).setImage(1, 1, 0);
    slot(1).setExpression(2);
    engine::RenderTexture* composed = slot(1).composedPicture();
    ASSERT_NE(composed, nullptr);
    const uint64_t version = composed->getTexture()->version();
    const float face = kBaseLine + 550;
    slot(1).setExpression(2);
    EXPECT_EQ(slot(1).composedPicture(), composed);
    EXPECT_EQ(composed->getTexture()->version(), version) << "the same face again draws nothing";
    EXPECT_TRUE(closeTo(pixel(375, face), kBlue));
    slot(1).setExpression(1);
    EXPECT_TRUE(closeTo(pixel(375, face), kRed)) << "another face is composed";
    // Shown again after leaving, the same face is composed into the new picture.
    slot(1).setExpression(2);
    slot(1).clearImage(0, false);
    slot(1).setImage(1, 1, 0);
    slot(1).setExpression(2);
    EXPECT_TRUE(closeTo(pixel(375, face), kBlue));
}

TEST_F(ChrCtrlTest, AnExpressionOnAnEmptySlotDrawsNothing) {
    slot(1).setExpression(2);
    EXPECT_EQ(slot(1).composedPicture(), nullptr);
    EXPECT_EQ(slot(1).expressionNumber, 2);
}

TEST_F(ChrCtrlTest, TypeEightFadesTheCharacterInAndOut) {
    slot(1).setImage(1, 1, 8);
    EXPECT_TRUE(closeTo(pixel(375, 300), kBlack));
    ticks(slot(1), 13);
    EXPECT_NEAR(pixel(375, 300).r, 128, 20);
    EXPECT_EQ(ticksUntilIdle(slot(1)), 11);
    EXPECT_TRUE(closeTo(pixel(375, 300), kRed));
    slot(1).clearImage(8, false);
    ticks(slot(1), 13);
    EXPECT_NEAR(pixel(375, 300).r, 128, 20);
    EXPECT_EQ(ticksUntilIdle(slot(1)), 11);
    EXPECT_EQ(slot(1).composedPicture(), nullptr);
}

TEST_F(ChrCtrlTest, ClearingWithTypeThreeRemovesThePictureAfterTenFrames) {
    slot(1).setImage(1, 1, 0);
    slot(1).clearImage(3, false);
    ticks(slot(1), 9);
    EXPECT_TRUE(closeTo(pixel(375, 300), kRed));
    EXPECT_EQ(ticksUntilIdle(slot(1)), 1);
    EXPECT_TRUE(closeTo(pixel(375, 300), kBlack));
    EXPECT_EQ(slot(1).characterNumber, 1) << "the numbers stay without the free-textures flag";
}

TEST_F(ChrCtrlTest, TexturesAreFreedOnlyWithTheFlag) {
    auto& textures = engine::TextureCache::instance();
    // No room for pictures nobody shows: a released one goes at once.
    textures.setByteLimit(0);
    struct Restore {
        ~Restore() { engine::TextureCache::instance().setByteLimit(engine::TextureCache::kDefaultByteLimit); }
    } restore;
    const std::string body = cache() + "c001/images/chara/ren01.png";
    const std::string face = cache() + "c001/images/chara/rensm.png";
    slot(1).setImage(1, 1, 0);
    slot(1).setExpression(2);
    slot(1).clearImage(0, false);
    EXPECT_NE(textures.getTextureForKey(body), nullptr);
    slot(1).setImage(1, 1, 0);
    slot(1).setExpression(2);
    slot(1).clearImage(0, true);
    EXPECT_EQ(textures.getTextureForKey(body), nullptr);
    EXPECT_EQ(textures.getTextureForKey(face), nullptr);
    EXPECT_EQ(slot(1).characterNumber, 0);
    EXPECT_EQ(slot(1).expressionNumber, 0);
}

TEST_F(ChrCtrlTest, ShowingAPictureAlreadyOnStageDecodesNothing) {
    auto& textures = engine::TextureCache::instance();
    slot(1).setImage(1, 1, 0);
    slot(1).setExpression(2);
    const uint64_t decoded = textures.decodeCount();
    // The same character in another slot, the faces swapped back and forth,
    // the character shown again after leaving: all from the decoded pictures.
    slot(0).setImage(1, 0, 0);
    slot(0).setExpression(2);
    slot(1).setExpression(1);
    slot(1).setExpression(2);
    slot(1).clearImage(0, false);
    slot(1).setImage(1, 2, 1);
    EXPECT_EQ(textures.decodeCount(), decoded);
    EXPECT_TRUE(closeTo(pixel(175, 300), kRed));
    // A character not shown yet is decoded once.
    slot(2).setImage(2, 2, 0);
    EXPECT_EQ(textures.decodeCount(), decoded + 1);
}

TEST_F(ChrCtrlTest, TheLatestSlotIsDrawnOnTop) {
    list_.push_back("blue01");
    writeImage("c001/images/chara/blue01.png", column(600, kBlue));
    slot(2).setImage(1, 1, 0);
    slot(0).setImage(3, 1, 0);
    EXPECT_TRUE(closeTo(pixel(375, 300), kBlue));
    slot(2).setImage(1, 1, 0);
    EXPECT_TRUE(closeTo(pixel(375, 300), kRed));
    EXPECT_EQ(slot(0).composedPicture()->getLocalZOrder(), 35);
}

} // namespace
