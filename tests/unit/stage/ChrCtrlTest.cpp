/*
 * Checks how three character slots lay a face over a body, place the result on a common base line,
 * fade and remove it, and share decoded textures. setImage chooses character, position and
 * transition, setExpression changes the face, and ticks carry the transition to its end.
 * ChrCtrlTest uses plain columns whose colours tell body from face at a single pixel.
 * ChrCtrlComposition replaces those files with soft-edged figures and compares the slot's picture,
 * pixel for pixel, with one that scratch draws afresh. That comparison matters because slots reuse
 * pictures, where remains of an earlier character or face could show.
 */
#include "src/story/ChrCtrl.h"

#include "StageTestSupport.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Sprite.h"

#include <filesystem>
#include <functional>
#include <sstream>
#include <vector>

namespace {

// A picture as wide as the screen, transparent but for a column 50 points
// wide in its middle, from `top` rows below its top edge to its bottom.
engine::Image column(int height, engine::Color4B color, int top = 0, int bottom = -1) {
    engine::Image image(750, height);
    // The default of -1 means down to the last row. With top 0 and bottom 100, rows 0 to 99 are
    // coloured, which makes a face that covers just the head of a 600-row body.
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
        // The transparent overlay that serves as the face for expression 1, where the body picture
        // already has its own.
        writeImage("images/common/bg_trans01.png", engine::Image(8, 8));
        // The slots are prepared alike. Where a character stands follows from the position passed
        // to setImage, not from the slot that holds it.
        for (auto& slot : slots_) {
            slot.prepare(0, 0, 35, scene_.get(), 750);
            // The slot keeps the pointer, so tests may change list_ afterwards and the slot reads
            // the new names.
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
    // The expression replaces the last two characters: "abc01" with expression 2 gives "abc" +
    // "sm". Expression 1 keeps the name, and so do 11, 0 and -3, which lie outside the range. A
    // name shorter than two characters is replaced whole, so "x" with 3 gives "wo", and a
    // character outside the list counts as an empty name. The last name has 42 characters and is
    // cut to 31, which leaves nothing but n's.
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
    // As with backgrounds, type 0 and the types outside 1 to 8 take one frame; the counts for 2 to
    // 7 are the slot's own.
    const Case cases[] = {{0, 1},  {1, 20}, {2, 20}, {3, 10}, {4, 24}, {5, 24},
                          {6, 24}, {7, 24}, {8, 24}, {9, 1},  {-2, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE("type " + std::to_string(c.type));
        slot(1).setImage(1, 1, c.type);
        EXPECT_EQ(slot(1).state, ChrCtrl::STATE_APPEAR);
        // setImage starts a character with expression 1, whatever face the slot had before.
        EXPECT_EQ(slot(1).expressionNumber, 1);
        EXPECT_EQ(ticksUntilIdle(slot(1)), c.frames);
        EXPECT_NE(slot(1).composedPicture(), nullptr);
        slot(1).clearImage(c.type, false);
        // A one-frame type removes the picture inside clearImage, so no tick is counted; the
        // others hold it until their last frame.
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
    // Position 1 is the centre, 375, and its neighbours stand 200 points to either side.
    EXPECT_EQ(slot(0).getDispPos(), 175);
    EXPECT_EQ(slot(1).getDispPos(), 375);
    EXPECT_EQ(slot(2).getDispPos(), 575);
    for (float x : {175.0f, 375.0f, 575.0f}) {
        EXPECT_TRUE(closeTo(pixel(x, 300), kRed)) << x;
        // The column reaches 25 points each way from x, so 40 to the left is already outside it.
        EXPECT_TRUE(closeTo(pixel(x - 40, 300), kBlack)) << x;
    }
    EXPECT_TRUE(closeTo(pixel(275, 300), kBlack));
}

TEST_F(ChrCtrlTest, PicturesOfDifferentHeightsStandOnOneBaseLine) {
    slot(0).setImage(1, 0, 0);
    slot(2).setImage(2, 2, 0);
    for (float x : {175.0f, 575.0f}) {
        // Samples 2 points above and below the base line find the feet of both figures there; the
        // samples 598 and 602, or 898 and 902, above it find the tops.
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
    // 550 above the feet of a 600-row picture is row 50, inside the blue rows 0 to 99 of the face.
    // The check at 100 above is row 500, where the face is transparent and the body shows.
    const float face = kBaseLine + 550; // within the top 100 rows of the picture
    EXPECT_TRUE(closeTo(pixel(375, face), kRed));
    ticks(slot(1), 5);
    // The face changes after 5 of 20 frames, and the 15 left show that composing does not restart
    // the transition.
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
    // The texture's version tells whether anything was drawn. The pixels could not, since drawing
    // the same face again would give the same colours.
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
    // The new picture starts with face 1, so the slot must not skip this call because face 2 was
    // the last one before it left. Otherwise the head would stay red.
    slot(1).setExpression(2);
    EXPECT_TRUE(closeTo(pixel(375, face), kBlue));
}

TEST_F(ChrCtrlTest, AnExpressionOnAnEmptySlotDrawsNothing) {
    // Nothing is composed without a body, but the number is still recorded.
    slot(1).setExpression(2);
    EXPECT_EQ(slot(1).composedPicture(), nullptr);
    EXPECT_EQ(slot(1).expressionNumber, 2);
}

TEST_F(ChrCtrlTest, TypeEightFadesTheCharacterInAndOut) {
    slot(1).setImage(1, 1, 8);
    EXPECT_TRUE(closeTo(pixel(375, 300), kBlack));
    // 13 ticks give 12 of the 24 fade steps, half opacity over black; the 11 ticks that follow
    // finish it.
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
    // The picture stays fully opaque for 9 of the 10 frames and goes with the last.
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
    // Puts the shared cache's limit back when the test ends, so that later tests do not run with
    // no room.
    struct Restore {
        ~Restore() { engine::TextureCache::instance().setByteLimit(engine::TextureCache::kDefaultByteLimit); }
    } restore;
    const std::string body = cache() + "c001/images/chara/ren01.png";
    const std::string face = cache() + "c001/images/chara/rensm.png";
    slot(1).setImage(1, 1, 0);
    slot(1).setExpression(2);
    // Without the flag the slot holds on to its textures, so even a limit of 0 does not drop them.
    slot(1).clearImage(0, false);
    EXPECT_NE(textures.getTextureForKey(body), nullptr);
    slot(1).setImage(1, 1, 0);
    slot(1).setExpression(2);
    // With the flag, body and face are both let go and the two numbers return to 0.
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
    // By now the body, the sm face and the overlay for expression 1 have been decoded, so the
    // calls up to the next check can be served from the cache.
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
    // One more and not two: the tall body is new, but its expression 1 uses the overlay decoded
    // earlier.
    EXPECT_EQ(textures.decodeCount(), decoded + 1);
}

TEST_F(ChrCtrlTest, TheLatestSlotIsDrawnOnTop) {
    list_.push_back("blue01");
    writeImage("c001/images/chara/blue01.png", column(600, kBlue));
    // Both slots put their character at position 1, so the two columns cover the same pixels and
    // the colour tells which is in front.
    slot(2).setImage(1, 1, 0);
    slot(0).setImage(3, 1, 0);
    EXPECT_TRUE(closeTo(pixel(375, 300), kBlue));
    // Showing a character again brings its slot to the front, and the other one drops back to 35,
    // the order given to prepare.
    slot(2).setImage(1, 1, 0);
    EXPECT_TRUE(closeTo(pixel(375, 300), kRed));
    EXPECT_EQ(slot(0).composedPicture()->getLocalZOrder(), 35);
}

} // namespace

// --- The composed picture equals one composed from scratch.

// A figure 750 wide (the screen's width, drawn at its own size), or `width`
// wide and scaled to the screen: a body of `color` with a soft edge, and
// faces that are transparent but for a square at (x, y) of side `side`.
engine::Image figure(int width, int height, engine::Color4B color) {
    // The body fills the middle half of the width, for 750 columns those from 187 to 561. Its
    // outer columns and top row have alpha 100, so blending an edge twice, or over remains of an
    // old picture, changes the pixels.
    engine::Image image(width, height);
    for (int y = 0; y < height; ++y)
        for (int x = width / 4; x < width * 3 / 4; ++x) {
            const bool edge = x == width / 4 || x == width * 3 / 4 - 1 || y == 0;
            image.setPixel(x, y, {color.r, color.g, color.b, static_cast<uint8_t>(edge ? 100 : 255)});
        }
    return image;
}

// The left column of the square has alpha 128, so the body shows through it and a face laid over
// an old face would give other values.
engine::Image face(int width, int height, int x0, int y0, int side, engine::Color4B color) {
    engine::Image image(width, height);
    for (int y = y0; y < y0 + side; ++y)
        for (int x = x0; x < x0 + side; ++x)
            image.setPixel(x, y, {color.r, color.g, color.b, static_cast<uint8_t>(x == x0 ? 128 : 255)});
    return image;
}

// The first pixel where two pictures differ, or "" when they are equal.
std::string firstDifference(const engine::Image& a, const engine::Image& b) {
    // The sizes are compared first because the loop below reads both pictures within the bounds of
    // a.
    if (a.width() != b.width() || a.height() != b.height())
        return "size " + std::to_string(a.width()) + "x" + std::to_string(a.height()) + " against " +
               std::to_string(b.width()) + "x" + std::to_string(b.height());
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y)) {
                std::ostringstream out;
                out << "at " << x << ", " << y << ": " << a.pixel(x, y) << " against " << b.pixel(x, y);
                return out.str();
            }
    return "";
}

// Uses the base fixture's slots but its own pictures, so a change to a file here does not touch
// the column tests.
class ChrCtrlComposition : public ChrCtrlTest {
protected:
    void SetUp() override {
        // The base SetUp has to run first: it makes the folder and the slots and writes its own
        // ren01, rensm and tall01, which are overwritten below before a slot loads them.
        ChrCtrlTest::SetUp();
        // 1 ren: 750 x 600 with faces sm (2), wo (3), sp (4: at the body's
        // left edge, outside the screen in slot 0), sm2 (9: taller than the
        // body); no picture for no_red (5). 2 tall: 750 x 900. 3 blue: the
        // size of ren. 4 half: 375 x 300, drawn scaled by 2.
        list_ = {"", "ren01", "tall01", "blue01", "half01", "green01", "navy01"};
        writeImage("c001/images/chara/ren01.png", figure(750, 600, kRed));
        writeImage("c001/images/chara/rensm.png", face(750, 600, 300, 40, 120, kWhite));
        writeImage("c001/images/chara/renwo.png", face(750, 600, 420, 200, 80, kGreen));
        writeImage("c001/images/chara/rensp.png", face(750, 600, 150, 100, 110, kBlue));
        writeImage("c001/images/chara/rensm2.png", face(750, 700, 300, 0, 60, kBlue));
        writeImage("c001/images/chara/tall01.png", figure(750, 900, kGreen));
        writeImage("c001/images/chara/tallsm.png", face(750, 900, 330, 30, 90, kWhite));
        writeImage("c001/images/chara/blue01.png", figure(750, 600, kBlue));
        writeImage("c001/images/chara/half01.png", figure(375, 300, kWhite));
        writeImage("c001/images/chara/halfsm.png", face(375, 300, 150, 20, 41, kRed));
        // 5 green, 6 navy: columns 50 wide, on the screen in every slot.
        writeImage("c001/images/chara/green01.png", column(600, kGreen));
        writeImage("c001/images/chara/navy01.png", column(600, {0, 0, 128, 255}));
    }

    // The slot's body and face drawn afresh into a picture of the size and
    // place of the slot's composed one.
    engine::Image scratch(int i) {
        // Repeats the composition without any reuse, taking from the slot just its size, place and
        // numbers. What the slot carried over from earlier steps therefore shows up as a
        // difference.
        ChrCtrl& c = slot(i);
        const engine::RenderTexture* composed = c.composedPicture();
        if (!composed) return {};
        const engine::Size size = composed->getContentSize();
        // The composed picture is positioned by its centre, so half its size is subtracted to get
        // its lower left corner on the stage. Subtracting that corner below turns stage positions
        // into positions inside the picture.
        const engine::Vec2 origin{composed->getPosition().x - size.width / 2,
                                  composed->getPosition().y - size.height / 2};
        auto picture =
            engine::RenderTexture::create(static_cast<int>(size.width), static_cast<int>(size.height));
        picture->beginWithClear(0, 0, 0, 0);
        const std::string faceFile = c.expressionNumber == 1
                                         ? cache() + "images/common/bg_trans01.png"
                                         : c.contentPath(c.characterNumber, c.expressionNumber);
        // The body comes first so that the face is drawn over it.
        for (const std::string& file : {c.contentPath(c.characterNumber, 1), faceFile}) {
            // Expression 5 of ren has no file; the body alone is then the expected result.
            if (!std::filesystem::exists(file)) continue;
            auto sprite = engine::Sprite::create(file);
            const engine::Size pictureSize = sprite->getContentSize();
            // The picture is scaled to the screen's width: half01, 375 wide, gets 750 / 375 = 2.
            // Its 300 rows become 600, so its centre lies 300 above the base line.
            const float scale = 750.0f / pictureSize.width;
            sprite->setScale(scale);
            sprite->setPosition(static_cast<float>(c.getDispPos()) - origin.x,
                                kBaseLine + pictureSize.height * scale / 2 - origin.y);
            picture->render(*sprite);
        }
        picture->end();
        return picture->getTexture()->image();
    }

    void expectAsFromScratch(int i) {
        // Without this check a null picture would crash the comparison; the ASSERT leaves the
        // helper, and the test goes on with its next case.
        ASSERT_NE(slot(i).composedPicture(), nullptr);
        EXPECT_EQ(firstDifference(slot(i).composedPicture()->getTexture()->image(), scratch(i)), "");
    }
};

TEST_F(ChrCtrlComposition, EveryChangeGivesThePictureComposedFromScratch) {
    using Steps = std::function<void()>;
    struct Case {
        const char* name;
        Steps steps;
        int slot;
    };
    // Returns the steps to be run later. They capture by value because character, at and
    // expression are gone once this call has returned. The value at serves as both slot and
    // position.
    const auto show = [this](int character, int at, int expression = 1) -> Steps {
        return [=, this] {
            slot(at).setImage(character, at, 0);
            slot(at).setExpression(expression);
        };
    };
    const auto faces = [this](int at, const std::vector<int>& list) -> Steps {
        return [=, this] {
            for (int expression : list)
                slot(at).setExpression(expression);
        };
    };
    const auto erase = [this](int at) -> Steps { return [=, this] { slot(at).clearImage(0, false); }; };
    const auto then = [](const std::vector<Steps>& list) -> Steps {
        return [=] {
            for (const Steps& steps : list)
                steps();
        };
    };
    // Drops the textures that nothing holds, so the next face must come out right even if its
    // files have to be decoded anew.
    const Steps decodeAgain = [] { engine::TextureCache::instance().removeUnusedTextures(); };
    // The cases mainly concern what a former picture may leave behind: a face at another place, a
    // taller face or body, a face without a file, a character that left. The number at the end is
    // the slot to compare, which is 2 where the second character appears in another slot than the
    // first.
    const Case cases[] = {
        {"shown", show(1, 1), 1},
        {"a face", show(1, 1, 2), 1},
        {"a face, then another elsewhere", then({show(1, 1, 2), faces(1, {3})}), 1},
        {"faces back and forth", then({show(1, 1, 2), faces(1, {3, 2, 1, 3})}), 1},
        {"a face taller than the body", then({show(1, 1, 2), faces(1, {9})}), 1},
        {"back from the taller face", then({show(1, 1, 9), faces(1, {2, 3})}), 1},
        {"a face partly off the screen", then({show(1, 0, 2), faces(0, {4, 3, 4})}), 0},
        {"a face without a picture", then({show(1, 1, 2), faces(1, {5})}), 1},
        {"a face after one without a picture", then({show(1, 1, 5), faces(1, {3})}), 1},
        {"erased and shown again", then({show(1, 1, 2), erase(1), show(3, 1)}), 1},
        {"erased and shown again with a face", then({show(1, 1, 2), erase(1), show(1, 1, 3)}), 1},
        {"erased and shown in another slot", then({show(1, 0, 4), erase(0), show(3, 2, 3)}), 2},
        {"a new body over a shown one", then({show(1, 1, 2), show(3, 1)}), 1},
        {"a new body of another size", then({show(1, 1, 2), show(2, 1, 2)}), 1},
        {"a smaller body over a taller one", then({show(2, 1, 2), show(1, 1, 3)}), 1},
        {"a body drawn scaled", then({show(4, 1, 2), faces(1, {1, 2})}), 1},
        {"its pictures decoded again", then({show(1, 1, 2), decodeAgain, faces(1, {3})}), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing without the free flag empties the stage but keeps the numbers and textures, so
        // later cases also run on slots with a past.
        for (auto& s : slots_)
            s.clearImage(0, false);
        c.steps();
        expectAsFromScratch(c.slot);
    }
}

TEST_F(ChrCtrlComposition, ThePictureHasTheSizeOfTheFigureNotOfItsFiles) {
    // A column 50 wide and 600 high in a picture 750 wide, a texel and a
    // pixel of margin on each side; the transparent overlay adds nothing.
    slot(1).setImage(5, 1, 0);
    // The 50 columns plus a texel and a pixel on each side make 54, and 56 leaves room for
    // rounding. A picture sized by its file would be 750 wide.
    const engine::Size size = slot(1).composedPicture()->getContentSize();
    EXPECT_GE(size.width, 50);
    EXPECT_LE(size.width, 56);
    EXPECT_GE(size.height, 600);
    EXPECT_LE(size.height, 606);
    // The column covers 350 to 399: 351 and 398 are just inside it, 348 and 402 just outside.
    EXPECT_TRUE(closeTo(pixel(351, 300), kGreen));
    EXPECT_TRUE(closeTo(pixel(398, 300), kGreen));
    EXPECT_TRUE(closeTo(pixel(348, 300), kBlack));
    EXPECT_TRUE(closeTo(pixel(402, 300), kBlack));
}

TEST_F(ChrCtrlComposition, APictureKeptFromALeavingCharacterIsReused) {
    slot(0).setImage(5, 0, 0);
    const engine::RenderTexture* left = slot(0).composedPicture();
    slot(0).clearImage(0, false);
    // Both columns need a picture of the same size, so slot 2 takes over the one slot 0 gave up.
    // It has to arrive cleared of green, fully opaque and at the new position, which the checks
    // below confirm one by one.
    slot(2).setImage(6, 2, 0);
    EXPECT_EQ(slot(2).composedPicture(), left);
    expectAsFromScratch(2);
    EXPECT_EQ(slot(2).composedPicture()->getOpacity(), 255);
    EXPECT_TRUE(closeTo(pixel(575, 300), {0, 0, 128, 255}));
    EXPECT_TRUE(closeTo(pixel(175, 300), kBlack)) << "nothing is left where the first one stood";
    // A picture of another size is a new one.
    slot(2).clearImage(0, false);
    // The 750-wide figure needs a larger picture than the column did, so the kept one does not
    // fit.
    slot(1).setImage(1, 1, 0);
    EXPECT_NE(slot(1).composedPicture(), left);
    expectAsFromScratch(1);
}

TEST_F(ChrCtrlComposition, AFadingCharacterGetsItsNewFaceAndGoesOnFading) {
    slot(1).setImage(1, 1, 8);
    ticks(slot(1), 12);
    const uint8_t opacity = slot(1).composedPicture()->getOpacity();
    EXPECT_GT(opacity, 0);
    EXPECT_LT(opacity, 255);
    // Composing redraws the picture's content, and the node must keep the opacity that the fade
    // has reached. A reset would show as a sudden jump to full strength.
    slot(1).setExpression(2);
    expectAsFromScratch(1);
    EXPECT_EQ(slot(1).composedPicture()->getOpacity(), opacity);
    // 12 + 12 = 24 frames, so the new face has not prolonged the fade.
    EXPECT_EQ(ticksUntilIdle(slot(1)), 12);
    EXPECT_EQ(slot(1).composedPicture()->getOpacity(), 255);
    slot(1).clearImage(8, false);
    ticks(slot(1), 12);
    // A leaving character can still change its face; the fade-out goes on, and the picture is
    // removed after the same 24 frames.
    slot(1).setExpression(3);
    expectAsFromScratch(1);
    EXPECT_LT(slot(1).composedPicture()->getOpacity(), 255);
    EXPECT_EQ(ticksUntilIdle(slot(1)), 12);
    EXPECT_EQ(slot(1).composedPicture(), nullptr);
}
