/*
 * Checks how the background controller names, finds, shows, pans, clears and frees its pictures.
 * The fixture writes three of the four listed pictures and leaves out green, which the test of a
 * missing file needs. A test requests a change with setImage or clearImage, advances it with
 * ticks, and then reads the state, the nodes in the scene and rendered pixels. Tests of a
 * transition call show first, so that there is an old picture to cover, fade or keep.
 */
#include "src/story/BgCtrl.h"

#include "StageTestSupport.h"
#include "engine/core/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/render/Sprite.h"

#include <string>
#include <string_view>
#include <vector>

namespace {

// The position in list_ is the background number: 1 red, 2 blue, 3 wide, 4 green. Entry 0 is empty
// because number 0 stands for no picture.
class BgCtrlTest : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        list_ = {"", "red", "blue", "wide", "green"};
        writePicture("c001/images/bg/red.png", 750, 1334, kRed);
        writePicture("c001/images/bg/blue.png", 750, 1334, kBlue);
        writePicture("c001/images/bg/wide.png", 900, 1600, kGreen);
        bg_.prepare(0, 0, 30, scene_.get());
        bg_.setBgList(&list_);
    }

    // Shows background `number` at once and ends its change.
    void show(int number) {
        bg_.setImage(number, 0, 0, 0);
        // A failed ASSERT leaves this helper alone; the calling test goes on.
        ASSERT_EQ(ticksUntilIdle(bg_), 1);
    }

    // Counts the children at order 30, the one given to prepare, and at 31, where the new picture
    // lies during a change. A bare stage gives 0, a settled background 1 and a type 1 change in
    // progress 2.
    int backgroundNodes() const {
        int count = 0;
        for (const auto& child : scene_->getChildren())
            count += child->getLocalZOrder() == 30 || child->getLocalZOrder() == 31;
        return count;
    }

    std::vector<std::string> list_;
    BgCtrl bg_;
};

TEST_F(BgCtrlTest, FileNamesFollowTheTitleAndTheList) {
    EXPECT_EQ(bg_.getBgFileName(1, "jpg"), "c001/images/bg/red.jpg");
    GlobalData::getGlobalData()->titleId = 12;
    EXPECT_EQ(bg_.getBgFileName(2, "png"), "c012/images/bg/blue.png");
    // A number past the end of the list, like a null list, yields an empty name instead of reading
    // out of range.
    EXPECT_EQ(bg_.getBgFileName(99, "png"), "c012/images/bg/.png");
    bg_.setBgList(nullptr);
    EXPECT_EQ(bg_.getBgFileName(1, "png"), "c012/images/bg/.png");
}

// Frames busy for each transition type, when a picture is set and when it is cleared.
TEST_F(BgCtrlTest, EachTypeKeepsTheControllerBusyForItsFrames) {
    struct Case {
        int type;
        int frames;
    };
    // Type 0 and the types outside 1 to 8 take a single frame.
    const Case cases[] = {{0, 1},  {1, 20}, {2, 30}, {3, 60}, {4, 32}, {5, 32},
                          {6, 32}, {7, 32}, {8, 24}, {9, 1},  {-1, 1}, {127, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        // The remainder of -1 is -1 in C++, so type -1 takes picture 2 like the odd types. Every
        // case ends with a cleared stage, so the next one starts without an old picture.
        bg_.setImage(c.type % 2 == 0 ? 1 : 2, c.type, 0, 0);
        EXPECT_EQ(bg_.state, BgCtrl::STATE_CHANGE);
        EXPECT_EQ(ticksUntilIdle(bg_), c.frames);
        ASSERT_NE(bg_.currentPicture(), nullptr);
        EXPECT_TRUE(bg_.currentPicture()->isVisible());
        EXPECT_EQ(backgroundNodes(), 1) << "the replaced picture and the strips are gone";

        bg_.clearImage(c.type);
        // One-frame types are uneven: setting a picture stays in STATE_CHANGE until a tick, while
        // clearing is over when the call returns.
        if (c.frames == 1) {
            EXPECT_EQ(bg_.state, BgCtrl::STATE_IDLE) << "type 0 clears at once";
            EXPECT_EQ(bg_.currentPicture(), nullptr);
        } else {
            EXPECT_EQ(bg_.state, BgCtrl::STATE_REMOVE);
            EXPECT_EQ(ticksUntilIdle(bg_), c.frames);
        }
        EXPECT_EQ(backgroundNodes(), 0);
        EXPECT_EQ(bg_.currentNumber, 0);
    }
}

TEST_F(BgCtrlTest, TypeOneShowsTheNewPictureAtOnceOverTheOld) {
    show(1);
    bg_.setImage(2, 1, 0, 0);
    ticks(bg_, 1);
    EXPECT_TRUE(closeTo(pixel(375, 667), kBlue));
    EXPECT_EQ(backgroundNodes(), 2) << "the old picture stays under the new one";
    EXPECT_EQ(bg_.previousSprite->getLocalZOrder(), 30);
    EXPECT_EQ(bg_.currentSprite->getLocalZOrder(), 31);
    // 1 + 18 = 19 ticks leave both pictures in place; the 20th removes the old one.
    ticks(bg_, 18);
    EXPECT_EQ(backgroundNodes(), 2);
    EXPECT_EQ(ticksUntilIdle(bg_), 1) << "20 frames in all";
    EXPECT_EQ(backgroundNodes(), 1);
}

TEST_F(BgCtrlTest, TypeTwoWipesFromTheLeftEdge) {
    show(1);
    bg_.setImage(2, 2, 0, 0);
    EXPECT_FALSE(bg_.currentSprite->isVisible()) << "the strip shows it while the wipe runs";
    ticks(bg_, 15); // half of 30 frames: 375 points revealed
    EXPECT_TRUE(closeTo(pixel(100, 667), kBlue));
    // 370 and 380 lie on either side of the wipe's edge at 375.
    EXPECT_TRUE(closeTo(pixel(370, 667), kBlue));
    EXPECT_TRUE(closeTo(pixel(380, 667), kRed));
    EXPECT_TRUE(closeTo(pixel(740, 667), kRed));
    ASSERT_EQ(ticksUntilIdle(bg_), 15);
    EXPECT_TRUE(closeTo(pixel(740, 667), kBlue));
    EXPECT_EQ(bg_.stripClips[0], nullptr);
}

TEST_F(BgCtrlTest, TypeThreeRevealsTenStripsAtOnce) {
    show(1);
    bg_.setImage(2, 3, 0, 0);
    for (int i = 0; i < BgCtrl::kStripCount; ++i)
        ASSERT_NE(bg_.stripClips[static_cast<size_t>(i)], nullptr) << i;
    ticks(bg_, 30); // half of 60 frames: each 75-point strip shows its left 37.5 points
    for (int strip = 0; strip < 10; ++strip) {
        const float left = 75.0f * static_cast<float>(strip);
        SCOPED_TRACE("strip " + std::to_string(strip));
        EXPECT_TRUE(closeTo(pixel(left + 5, 400), kBlue));
        // The samples at 33 and 42 are each 4.5 points from the strip's edge at 37.5, so slight
        // rounding at the edge does not change the result.
        EXPECT_TRUE(closeTo(pixel(left + 33, 900), kBlue));
        EXPECT_TRUE(closeTo(pixel(left + 42, 400), kRed));
        EXPECT_TRUE(closeTo(pixel(left + 70, 900), kRed));
    }
    ASSERT_EQ(ticksUntilIdle(bg_), 30);
    for (int strip = 0; strip < 10; ++strip)
        EXPECT_TRUE(closeTo(pixel(75.0f * static_cast<float>(strip) + 70, 400), kBlue));
    EXPECT_EQ(backgroundNodes(), 1);
}

TEST_F(BgCtrlTest, TypeEightCrossFadesOverPointFourSeconds) {
    show(1);
    bg_.setImage(2, 8, 0, 0);
    EXPECT_TRUE(closeTo(pixel(375, 667), kRed)) << "opacity 0 at the start";
    // Type 8 takes 24 frames, 0.4 seconds at 60 a second. The first tick does not advance the
    // fade, so 13 ticks give 12 / 24 = half opacity, and the 11 ticks below complete the 24.
    ticks(bg_, 13); // 12 steps of the fade-in: half way
    const engine::Color4B mid = pixel(375, 667);
    EXPECT_NEAR(mid.r, 128, 20);
    EXPECT_NEAR(mid.b, 128, 20);
    ASSERT_EQ(ticksUntilIdle(bg_), 11);
    EXPECT_TRUE(closeTo(pixel(375, 667), kBlue));
}

TEST_F(BgCtrlTest, ClearingWithTypeEightFadesOutAndStaysBusyTwentyFourFrames) {
    show(1);
    bg_.clearImage(8);
    ticks(bg_, 13);
    EXPECT_NEAR(pixel(375, 667).r, 128, 20);
    EXPECT_EQ(ticksUntilIdle(bg_), 11);
    EXPECT_TRUE(closeTo(pixel(375, 667), kBlack));
}

TEST_F(BgCtrlTest, ClearingKeepsThePictureUnchangedUntilTheEnd) {
    show(2);
    bg_.clearImage(3);
    // 59 of the 60 frames of type 3 pass without a visible change: clearing runs no wipe, it just
    // waits and then removes the picture.
    ticks(bg_, 59);
    EXPECT_TRUE(closeTo(pixel(375, 667), kBlue));
    EXPECT_EQ(ticksUntilIdle(bg_), 1);
    EXPECT_TRUE(closeTo(pixel(375, 667), kBlack));
}

TEST_F(BgCtrlTest, PicturesFillTheVisibleWidthAndMoveWithThePosition) {
    bg_.setImage(3, 0, 0, 0);
    ticks(bg_, 1);
    // The 900-point width is scaled to 750, a factor of 0.833, which brings the height of 1600 to
    // about 1333.
    EXPECT_FLOAT_EQ(bg_.currentSprite->getScale(), 750.0f / 900.0f);
    EXPECT_FLOAT_EQ(bg_.currentSprite->getPositionX(), 375);
    EXPECT_FLOAT_EQ(bg_.currentSprite->getPositionY(), 667);
    bg_.setImage(1, 0, 100, 50);
    ticks(bg_, 1);
    EXPECT_FLOAT_EQ(bg_.currentSprite->getPositionX(), 275) << "x moves the picture left";
    EXPECT_FLOAT_EQ(bg_.currentSprite->getPositionY(), 717) << "y moves it up";
    // Centred on 275, the 750-wide picture spans -100 to 650, so 740 is bare and 600 is covered.
    EXPECT_TRUE(closeTo(pixel(740, 667), kBlack));
    EXPECT_TRUE(closeTo(pixel(600, 667), kRed));
}

TEST_F(BgCtrlTest, MoveImagePansWithoutMakingTheControllerBusy) {
    bg_.moveImage(10, 10, 30);
    EXPECT_EQ(bg_.currentPicture(), nullptr) << "nothing to move";
    show(1);
    bg_.moveImage(-100, 0, 0);
    EXPECT_FLOAT_EQ(bg_.currentSprite->getPositionX(), 475) << "0 frames moves at once";
    // The target is measured from the centre and not from the last move: 375 - 100 = 275, although
    // the picture stands at 475 now. Likewise y becomes 667 - 20 = 647.
    bg_.moveImage(100, -20, 30);
    EXPECT_EQ(bg_.state, BgCtrl::STATE_IDLE);
    // No ticks are needed here: the scene runs the pan, and the controller stays idle meanwhile.
    host_->step(15);
    EXPECT_NEAR(bg_.currentSprite->getPositionX(), 375, 5) << "half way, eased";
    host_->step(15);
    EXPECT_FLOAT_EQ(bg_.currentSprite->getPositionX(), 275);
    EXPECT_FLOAT_EQ(bg_.currentSprite->getPositionY(), 647);
}

TEST_F(BgCtrlTest, TexturesOfReplacedPicturesAreFreed) {
    auto& textures = engine::TextureCache::instance();
    // No room for pictures nobody shows: a released one goes at once.
    textures.setByteLimit(0);
    // The cache is one shared instance, so the limit is put back by a destructor, on whichever way
    // the test is left; later tests would otherwise run with no room.
    struct Restore {
        ~Restore() { engine::TextureCache::instance().setByteLimit(engine::TextureCache::kDefaultByteLimit); }
    } restore;
    const std::string red = cache() + "c001/images/bg/red.png";
    const std::string blue = cache() + "c001/images/bg/blue.png";
    show(1);
    EXPECT_NE(textures.getTextureForKey(red), nullptr);
    // Showing number 1 over itself must not free the texture that the new sprite uses too.
    bg_.setImage(1, 1, 0, 0);
    ticksUntilIdle(bg_);
    EXPECT_NE(textures.getTextureForKey(red), nullptr) << "the same number is not freed";
    bg_.setImage(2, 1, 0, 0);
    ticks(bg_, 5);
    EXPECT_NE(textures.getTextureForKey(red), nullptr) << "held while the transition runs";
    ticksUntilIdle(bg_);
    EXPECT_EQ(textures.getTextureForKey(red), nullptr);
    // Type 0 clears within the call, so blue is released without a tick.
    bg_.clearImage(0);
    EXPECT_EQ(textures.getTextureForKey(blue), nullptr);
}

TEST_F(BgCtrlTest, JpegIsPreferredOverPng) {
    writePicture("c001/images/bg/red.jpg", 750, 1334, kGreen); // a PNG under the jpg name decodes too
    show(1);
    EXPECT_TRUE(closeTo(pixel(375, 667), kGreen));
}

TEST_F(BgCtrlTest, ANameOutsideTheListEndsTheChangeAndKeepsThePicture) {
    show(1);
    // Number 40 is past the list. The change is given up within the call and currentNumber goes
    // back to the picture still on stage.
    bg_.setImage(40, 1, 0, 0);
    EXPECT_EQ(bg_.state, BgCtrl::STATE_IDLE);
    EXPECT_EQ(bg_.currentNumber, 1);
    EXPECT_TRUE(closeTo(pixel(375, 667), kRed));
}

// A script that asks for a missing background every frame reports it once;
// each change still ends as the first did, and the picture is shown as soon
// as it is there.
TEST_F(BgCtrlTest, AMissingBackgroundIsReportedOnceUntilTheDataFolderMayHaveChanged) {
    std::vector<std::string> lines;
    // The hook keeps a reference to the local vector, so it has to be removed before the test
    // returns.
    engine::setLogHook([&lines](engine::LogLevel, std::string_view line) { lines.emplace_back(line); });
    const std::string error =
        "background 4 (c001/images/bg/green.png): not in the downloaded content and cannot be fetched";
    show(1);
    for (int i = 0; i < 3; ++i) {
        bg_.setImage(4, 1, 0, 0);
        EXPECT_EQ(bg_.state, BgCtrl::STATE_IDLE) << i;
        EXPECT_EQ(bg_.currentNumber, 1) << i;
        EXPECT_TRUE(closeTo(pixel(375, 667), kRed)) << i;
    }
    EXPECT_EQ(lines, std::vector<std::string>{error});
    // Forgetting the folder also forgets that number 4 was reported, so the next request logs the
    // same line a second time.
    engine::FileUtils::instance().forgetWritableFolder(); // as the cache clear does
    bg_.setImage(4, 1, 0, 0);
    EXPECT_EQ(lines, (std::vector<std::string>{error, error}));
    // Two failed requests must not keep the picture from being found once its file exists.
    writePicture("c001/images/bg/green.png", 750, 1334, kGreen);
    show(4);
    EXPECT_TRUE(closeTo(pixel(375, 667), kGreen));
    engine::setLogHook(nullptr);
}

// A number the list leaves empty, or does not reach, names no picture,
// even with a file called ".jpg" or ".png" in the folder.
TEST_F(BgCtrlTest, AnUnnamedNumberShowsNoPicture) {
    writePicture("c001/images/bg/.jpg", 750, 1334, kWhite);
    writePicture("c001/images/bg/.png", 750, 1334, kWhite);
    // 0 is the empty entry, 40 lies past the end and -1 before the start. All three would give the
    // file name ".jpg" or ".png", which the pictures above make real, so a check on the file alone
    // would accept them.
    for (int number : {0, 40, -1}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(bg_.existingPicture(number), "");
        show(1);
        bg_.setImage(number, 1, 0, 0);
        EXPECT_EQ(bg_.state, BgCtrl::STATE_IDLE);
        EXPECT_EQ(bg_.downloader, nullptr);
        EXPECT_EQ(bg_.currentNumber, 1);
        EXPECT_TRUE(closeTo(pixel(375, 667), kRed));
    }
    EXPECT_EQ(bg_.existingPicture(2), cache() + "c001/images/bg/blue.png");
    // With both files present the jpg wins, so the answer changes from the png found a moment ago.
    writePicture("c001/images/bg/blue.jpg", 750, 1334, kGreen);
    EXPECT_EQ(bg_.existingPicture(2), cache() + "c001/images/bg/blue.jpg");
}

TEST_F(BgCtrlTest, ANameLeavingTheBackgroundFolderIsRefused) {
    // The name becomes number 5. From c001/images/bg it climbs three folders to the cache root,
    // exactly where secret.png is written, so the refusal has to come from the name and not from a
    // file that is absent.
    list_.push_back("../../../secret");
    writePicture("secret.png", 10, 10, kWhite);
    show(1);
    bg_.setImage(5, 0, 0, 0);
    EXPECT_EQ(bg_.state, BgCtrl::STATE_IDLE);
    EXPECT_EQ(bg_.downloader, nullptr);
    EXPECT_EQ(bg_.currentPicture(), nullptr) << "type 0 removed the old picture when the change began";
}

} // namespace
