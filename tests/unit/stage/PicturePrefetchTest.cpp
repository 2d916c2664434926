// Reading ahead of a page wait: which pictures the following instructions
// show, and that showing them after the wait decodes nothing.
#include "src/story/PicturePrefetch.h"
#include "StageTestSupport.h"
#include "src/story/AdvGame.h"
#include "src/story/QuestionLayer.h"
#include "src/story/Select1.h"
#include "tools/scenario/ScenarioAssembler.h"

#include <algorithm>
#include <chrono>
#include <fstream>
#include <thread>

namespace {

using Wanted = PicturePrefetch::Wanted;
using Kind = Wanted::Kind;

// Turns script source into the bytes the game runs. A source that does not assemble fails the
// calling test with the first error, but the test goes on with whatever bytes came out.
std::vector<uint8_t> assembled(const std::string& source) {
    auto result = scenario::assemble(source, {});
    EXPECT_TRUE(result.ok()) << (result.errors.empty() ? "" : result.errors[0].toString());
    return result.bytes;
}

TEST(PicturePrefetchScan, ListsThePicturesOfEveryWayUpToTheNextPage) {
    struct Case {
        const char* script; // runs from its first instruction
        // Kind, number, character: the last is the character's id for a body or an expression and
        // 0 for the other kinds. The order counts too, since the comparison is of whole lists.
        std::vector<Wanted> wanted;
    };
    // Three character slots with nobody on stage; 0 stands for an empty slot.
    const std::vector<int> empty{0, 0, 0};
    // Two kinds of loop differ here. The one closed by a plain GOTO is followed round and round
    // and its repeats are not merged, so the list holds the same background 128 times before the
    // reading is cut off. The one closed by IF is read once, and the way past it is still read.
    const Case cases[] = {
        {" DRB 3, 0, 0, 0\n DRC 2, 1, 0\n EXP 4, 1\n END\n",
         {{Kind::Background, 3, 0}, {Kind::Character, 2, 2}, {Kind::Expression, 4, 2}}},
        // Text, sound and waits do not end the run; the next page does.
        {" TEXT \"a\"\n SEON 1, 0\n WAIT 10, 0\n GWAIT\n DRB 1, 0, 0, 0\n PF\n DRB 2, 0, 0, 0\n END\n",
         {{Kind::Background, 1, 0}}},
        // A plain jump is followed.
        {" DRB 1, 0, 0, 0\n GOTO there\n DRB 2, 0, 0, 0\nthere:\n END\n", {{Kind::Background, 1, 0}}},
        {" GOTO there\n DRB 2, 0, 0, 0\nthere:\n DRB 1, 0, 0, 0\n PF\n DRB 3, 0, 0, 0\n END\n",
         {{Kind::Background, 1, 0}}},
        {"back:\n DRB 1, 0, 0, 0\n GOTO back\n", std::vector<Wanted>(128, {Kind::Background, 1, 0})},
        // A call runs the routine and returns after the call; a return
        // from outside what was read ends the way.
        {" CALL there\n DRB 2, 0, 0, 0\n END\nthere:\n DRB 1, 0, 0, 0\n RET\n",
         {{Kind::Background, 1, 0}, {Kind::Background, 2, 0}}},
        {" DRB 1, 0, 0, 0\n RET\n DRB 2, 0, 0, 0\n END\n", {{Kind::Background, 1, 0}}},
        // A jump on a condition: both ways, the one fewer instructions away
        // from its picture first.
        {" PUSH1\n IF there\n DRB 2, 0, 0, 0\nthere:\n END\n", {{Kind::Background, 2, 0}}},
        {" PUSH1\n IF near\n TEXT \"a\"\n TEXT \"b\"\n DRB 2, 0, 0, 0\n END\nnear:\n DRB 1, 0, 0, 0\n END\n",
         {{Kind::Background, 1, 0}, {Kind::Background, 2, 0}}},
        {" PUSH1\n IF far\n DRB 2, 0, 0, 0\n END\nfar:\n TEXT \"a\"\n TEXT \"b\"\n DRB 1, 0, 0, 0\n END\n",
         {{Kind::Background, 2, 0}, {Kind::Background, 1, 0}}},
        // Each way ends at its own page.
        {" PUSH1\n IF b\n DRB 1, 0, 0, 0\n PF\n DRB 3, 0, 0, 0\n END\nb:\n WAIT 1, 0\n DRB 2, 0, 0, 0\n PF\n"
         " DRB 4, 0, 0, 0\n END\n",
         {{Kind::Background, 1, 0}, {Kind::Background, 2, 0}}},
        // A loop through a condition is read once.
        {"back:\n DRB 1, 0, 0, 0\n PUSH1\n IF back\n DRB 2, 0, 0, 0\n END\n",
         {{Kind::Background, 1, 0}, {Kind::Background, 2, 0}}},
        {" DRB 3, 0, 0, 0\nback:\n DRB 1, 0, 0, 0\n PUSH1\n IF back\n END\n",
         {{Kind::Background, 3, 0}, {Kind::Background, 1, 0}}},
        // A way keeps the slots it filled.
        {" DRC 4, 0, 0\n PUSH1\n IF b\n EXP 2, 0\n END\nb:\n ERC 0, 0\n EXP 3, 0\n END\n",
         {{Kind::Character, 4, 4}, {Kind::Expression, 2, 4}}},
        // A choice: its buttons, then what every item leads to (whether
        // its condition holds is known only when it runs).
        {" SELECT 2, \"a\", \"b\", \"\", \"\"\n PUSH1\n SELECT_SET one, 0, \"x\"\n PUSH0\n"
         " SELECT_SET two, 0, \"y\"\n SELECT_EXEC\n DRB 9, 0, 0, 0\none:\n DRB 1, 0, 0, 0\n END\n"
         "two:\n DRB 2, 0, 0, 0\n END\n",
         {{Kind::Choice, 0, 0}, {Kind::Background, 1, 0}, {Kind::Background, 2, 0}}},
        {" SELECT2 1, \"a\", \"\", \"\", \"\"\n PUSH1\n SELECT2_SET one, 0, \"x\"\n SELECT2_EXEC\n"
         "one:\n DRB 1, 0, 0, 0\n END\n",
         {{Kind::ConfirmedChoice, 0, 0}, {Kind::Background, 1, 0}}},
        {" MAPSEL 1, \"a\", \"\", \"\", \"\"\n PUSH1\n MAPSEL_SET one, 3, 0, \"x\"\n PUSH1\n"
         " MAPSEL_SET one, 0, 0, \"y\"\n MAPSEL_EXEC\none:\n DRB 1, 0, 0, 0\n END\n",
         {{Kind::Choice, 0, 0}, {Kind::Clue, 3, 0}, {Kind::Background, 1, 0}}},
        {" SELECT3 1, \"a\", \"\", \"\", \"\"\n PUSH1\n SELECT3_SET one, 0, 1, \"x\"\n SELECT3_EXEC\n"
         "one:\n DRB 1, 0, 0, 0\n END\n",
         {{Kind::Question, 0, 0}, {Kind::Background, 1, 0}}},
        {" CUTIN 2\n CUTIN 0\n DRB 1, 0, 0, 0\n END\n", {{Kind::CutIn, 2, 0}, {Kind::Background, 1, 0}}},
        {" ANIM 0, 1, 0\n ANIM 1, 0, 0\n ANIM 2, 60, 1\n END\n",
         {{Kind::Animation, 1, 0}, {Kind::Animation, 60, 0}}},
        // A story map event's note, short or long, is stepped over.
        {" EVENT 0\n DRB 1, 0, 0, 0\n EVENT 1, 2, 3, 4, 5, 6\n DRB 2, 0, 0, 0\n END\n",
         {{Kind::Background, 1, 0}, {Kind::Background, 2, 0}}},
        // An expression needs a character in its slot; an erased slot has none.
        {" EXP 3, 0\n DRC 5, 0, 0\n EXP 3, 0\n ERC 0, 0\n EXP 4, 0\n ERC -1, 0\n EXP 4, 1\n END\n",
         {{Kind::Character, 5, 5}, {Kind::Expression, 3, 5}}},
        {" DRC 1, 7, 0\n EXP 2, 9\n END\n", {}},
    };
    // The case with the ERC lines shows how slots are followed: the first EXP 3 finds slot 0 empty
    // and adds nothing, DRC 5 fills it so the second gives expression 3 of character 5, and after
    // ERC 0 the EXP 4 adds nothing again. In the last case slots 7 and 9 are outside the three, so
    // neither the character nor the expression is listed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const auto code = assembled(c.script);
        // The reading starts at kCodeStart, the offset of the first instruction, and not at the
        // first byte of the buffer.
        EXPECT_EQ(PicturePrefetch::scan(code, AdvGame::kCodeStart, empty), c.wanted);
    }
}

TEST(PicturePrefetchScan, TheSlotsOnStageNameTheExpressionsCharacters) {
    const auto code = assembled(" EXP 3, 2\n EXP 3, 0\n END\n");
    // Slot 2 holds character 7, so EXP 3, 2 is listed as expression 3 of character 7, while EXP 3,
    // 0 meets an empty slot and adds nothing.
    const std::vector<int> slots{0, 0, 7};
    EXPECT_EQ(PicturePrefetch::scan(code, AdvGame::kCodeStart, slots),
              (std::vector<Wanted>{Wanted{Kind::Expression, 3, 7}}));
}

TEST(PicturePrefetchScan, TheInstructionLimitCountsTheInstructionsOfEveryWay) {
    // The near way reads PUSH1, IF, DRB 1, END; the far one three TEXT
    // before its DRB 2: eight instructions read one of each way in turn.
    const auto code = assembled(" PUSH1\n IF far\n DRB 1, 0, 0, 0\n END\nfar:\n TEXT \"a\"\n TEXT \"b\"\n"
                                " TEXT \"c\"\n DRB 2, 0, 0, 0\n END\n");
    const std::vector<int> empty{0, 0, 0};
    // PUSH1 and IF take two of the limit, DRB 1 and END two more and the three TEXT bring it to
    // seven, so DRB 2 would be the eighth and is not reached.
    EXPECT_EQ(PicturePrefetch::scan(code, AdvGame::kCodeStart, empty, 7),
              (std::vector<Wanted>{Wanted{Kind::Background, 1, 0}}));
    EXPECT_EQ(PicturePrefetch::scan(code, AdvGame::kCodeStart, empty, 8),
              (std::vector<Wanted>{Wanted{Kind::Background, 1, 0}, Wanted{Kind::Background, 2, 0}}));
}

TEST(PicturePrefetchScan, AJumpOutsideTheCodeEndsTheRun) {
    auto code = assembled(" DRB 1, 0, 0, 0\n GOTO there\nthere:\n DRB 2, 0, 0, 0\n END\n");
    const std::vector<int> empty{0, 0, 0};
    // The first DRB takes 8 bytes and the GOTO one byte for its code, so the four bytes of the
    // jump's target begin here.
    const size_t target = AdvGame::kCodeStart + 8 + 1;
    // The first value is near the top of 32 bits and would be -256 if it were read as signed; the
    // second is only 10 past the end of the code.
    for (const uint32_t outside : {0xffffff00u, static_cast<uint32_t>(code.size()) + 10}) {
        // The target is stored low byte first: 0xffffff00 becomes 00 ff ff ff.
        for (size_t i = 0; i < 4; ++i)
            code[target + i] = static_cast<uint8_t>(outside >> (8 * i));
        EXPECT_EQ(PicturePrefetch::scan(code, AdvGame::kCodeStart, empty),
                  (std::vector<Wanted>{Wanted{Kind::Background, 1, 0}}));
    }
}

TEST(PicturePrefetchScan, CutOffOrUnknownCodeEndsTheRun) {
    auto code = assembled(" DRB 1, 0, 0, 0\n DRB 2, 0, 0, 0\n END\n");
    const std::vector<int> empty{0, 0, 0};
    // The second DRB loses its last operand byte.
    const size_t secondEnd = AdvGame::kCodeStart + 2 * 8;
    // Each DRB is 8 bytes long, so the cut leaves 7 bytes of the second one. It must not be listed
    // from a half-read operand, while the first stays in the list.
    std::vector<uint8_t> cut(code.begin(), code.begin() + static_cast<std::ptrdiff_t>(secondEnd - 1));
    EXPECT_EQ(PicturePrefetch::scan(cut, AdvGame::kCodeStart, empty),
              (std::vector<Wanted>{Wanted{Kind::Background, 1, 0}}));
    // This overwrites the code byte of the second DRB. The length of an unknown instruction is not
    // known either, so nothing behind it can be read.
    code[AdvGame::kCodeStart + 8] = 250; // no handler
    EXPECT_EQ(PicturePrefetch::scan(code, AdvGame::kCodeStart, empty),
              (std::vector<Wanted>{Wanted{Kind::Background, 1, 0}}));
    // A start behind the end gives an empty list, and so does a buffer without any bytes.
    EXPECT_TRUE(PicturePrefetch::scan(code, code.size() + 5, empty).empty());
    EXPECT_TRUE(PicturePrefetch::scan({}, 0, empty).empty());
}

// Runs a whole AdvGame on small pictures written for the test and watches the shared texture
// cache. A test loads a script, lets frames pass while it waits, checks which pictures have
// arrived, then lets the script go on and checks that decodeCount() has not moved. Each picture
// has its own colour, so a pixel tells which one is on screen.
class PicturePrefetchTest : public StageTest {
protected:
    void SetUp() override {
        StageTest::SetUp();
        // The cache is one instance shared by the tests, and a picture left in it would need no
        // decode and spoil the counts.
        engine::TextureCache::instance().removeAllTextures();
        writePicture("c001/images/bg/room.png", 750, 1334, kRed);
        writePicture("c001/images/bg/park.png", 750, 1334, kBlue);
        writePicture("c001/images/chara/ren01.png", 750, 600, kGreen);
        // The face that expression 2 lays over the body ren01.
        writePicture("c001/images/chara/rensm.png", 750, 600, kWhite);
        writePicture("images/common/bg_trans01.png", 4, 4, engine::Color4B::TRANSPARENT);
        std::filesystem::create_directories(cache() + "c001/text");
        // The empty first line makes the numbers start at 1: DRB 1 is the room and DRB 2 the park.
        // The temporary stream is closed at the end of the statement, so the file is complete when
        // setImgListFile() is called.
        std::ofstream(cache() + "c001/text/bglist.txt") << "\nroom\npark\n";
        std::ofstream(cache() + "c001/text/chlist.txt") << "\nren01\n";
        game_.setImgListFile(cache() + "c001/text/bglist.txt", cache() + "c001/text/chlist.txt");
        game_.prepare(scene_.get(), AdvGame::KIND_CHAPTER);
    }

    void frame() {
        // The engine steps before the game does, the same order as in a loop that draws the scene
        // and then runs the script.
        host_->step(1);
        game_.update(kFrame);
    }

    // Frames until the script is in `phase` (or 600 frames); the decodes
    // started meanwhile.
    uint64_t decodesUntilPhase(int phase) {
        auto& textures = engine::TextureCache::instance();
        // Taken at the call, so decodes started earlier do not count, even if they are still
        // running.
        const uint64_t before = textures.decodeCount();
        for (int i = 0; i < 600 && game_.gamePhase != phase; ++i)
            frame();
        // The loop also stops after 600 frames; this turns a script that got stuck into a failure
        // instead of a count that looks good.
        EXPECT_EQ(game_.gamePhase, phase);
        return textures.decodeCount() - before;
    }

    bool allCached(std::initializer_list<std::string> paths) const {
        // The cache is asked by full path, so callers put cache() in front of the names.
        for (const auto& path : paths)
            if (!engine::TextureCache::instance().getTextureForKey(path)) return false;
        return true;
    }

    // Frames of the scene before the script runs (no update of the game),
    // each taking in what was decoded, until `picture` is cached or 20 s.
    void framesBeforeTheScript(const std::string& picture) {
        auto& textures = engine::TextureCache::instance();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!textures.getTextureForKey(picture) && std::chrono::steady_clock::now() < deadline) {
            host_->step(1);
            // The game is not updated here, so the loop itself has to take finished decodes into
            // the cache; without this call `picture` would not turn up before the deadline.
            textures.adoptDecoded();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    // Frames with the reader taking its time, until `done` or 20 s.
    template <class Done> void waitUntil(Done done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Running out of time is not reported here; the caller has to check the condition
        // afterwards. The limit is in real time and not in frames because a decode runs beside the
        // frames and its length does not depend on them.
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            frame();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }

    AdvGame game_;
};

TEST_F(PicturePrefetchTest, PicturesAfterAPageAreDecodedDuringItsWait) {
    auto& textures = engine::TextureCache::instance();
    // Only the first background lies before the PF. The other three pictures can be in the cache
    // during the page wait only if they were read ahead.
    game_.loadScriptBuffer(assembled(" DRB 1, 0, 0, 0\n TEXT \"a\"\n PF\n DRB 2, 0, 0, 0\n DRC 1, 1, 0\n"
                                     " EXP 2, 1\n GWAIT\n END\n"));
    // Five frames are enough for the script to show the room and the text and to stop at the page.
    for (int i = 0; i < 5; ++i)
        frame();
    ASSERT_EQ(game_.gamePhase, AdvGame::PHASE_PAGE_FEED);
    // The reader takes a while: the decodes end meanwhile.
    const std::string wanted[] = {cache() + "c001/images/bg/park.png",
                                  cache() + "c001/images/chara/ren01.png",
                                  cache() + "c001/images/chara/rensm.png"};
    auto allCached = [&] {
        for (const auto& path : wanted)
            if (!textures.getTextureForKey(path)) return false;
        return true;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!allCached() && std::chrono::steady_clock::now() < deadline) {
        frame();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(allCached());
    EXPECT_EQ(game_.gamePhase, AdvGame::PHASE_PAGE_FEED) << "the page still waits";

    // Counted after the three pictures have arrived and before the page is turned, so a later rise
    // can only come from the showing.
    const uint64_t decoded = textures.decodeCount();
    // Stands for the reader's tap that ends the page wait.
    game_.touched = 1;
    for (int i = 0; i < 30 && game_.gamePhase != AdvGame::PHASE_END; ++i)
        frame();
    EXPECT_EQ(game_.bgId, 2);
    EXPECT_EQ(game_.chrId[1], 1);
    EXPECT_EQ(textures.decodeCount(), decoded) << "the pictures shown after the page were decoded already";
    // Height 300 is inside the character's 600 pixels, where the white face covers the green body;
    // height 1000 is above them, where only the background is seen.
    EXPECT_TRUE(closeTo(pixel(375, 300), kWhite)) << "the face over the body";
    EXPECT_TRUE(closeTo(pixel(375, 1000), kBlue)) << "the second background";
}

TEST_F(PicturePrefetchTest, OnePictureIsDecodedAtATime) {
    auto& textures = engine::TextureCache::instance();
    // Taken before the script is loaded, because loading already starts the decode of the first
    // background, which belongs to the five counted at the end.
    const uint64_t before = textures.decodeCount();
    game_.loadScriptBuffer(assembled(" DRB 1, 0, 0, 0\n TEXT \"a\"\n PF\n DRB 2, 0, 0, 0\n DRC 1, 1, 0\n"
                                     " EXP 2, 1\n GWAIT\n END\n"));
    const std::string wanted[] = {cache() + "c001/images/bg/park.png",
                                  cache() + "c001/images/chara/ren01.png",
                                  cache() + "c001/images/chara/rensm.png"};
    // Counts only the three pictures behind the page; the room and the clear overlay of the base
    // expression are left out.
    auto cachedCount = [&] {
        int n = 0;
        for (const auto& path : wanted)
            n += textures.getTextureForKey(path) ? 1 : 0;
        return n;
    };
    size_t mostAtOnce = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (cachedCount() < 3 && std::chrono::steady_clock::now() < deadline) {
        frame();
        // Looked at after every frame, since two decodes running together would show only while
        // they last.
        mostAtOnce = std::max(mostAtOnce, textures.decodingCount());
    }
    ASSERT_EQ(cachedCount(), 3);
    EXPECT_EQ(game_.gamePhase, AdvGame::PHASE_PAGE_FEED);
    // Exactly 1 and not just at most 1: a 0 would mean that no decode was ever seen running and
    // the test had proved nothing.
    EXPECT_EQ(mostAtOnce, 1u) << "the next decode starts once the last one ended";
    // The first background, then the three and the base expression's
    // overlay, each once.
    EXPECT_EQ(textures.decodeCount() - before, 5u);
}

TEST_F(PicturePrefetchTest, ANewExpressionDecodesTheBodyAheadToo) {
    auto& textures = engine::TextureCache::instance();
    const std::string body = cache() + "c001/images/chara/ren01.png";
    const std::string face = cache() + "c001/images/chara/rensm.png";
    game_.loadScriptBuffer(assembled(" DRC 1, 1, 0\n TEXT \"a\"\n PF\n EXP 2, 1\n GWAIT\n END\n"));
    // One frame shows the character and brings the script to its page, so the body has been used
    // and can be taken out of the cache below.
    frame();
    // The body went out of the cache after it was composed (other pictures
    // took its place).
    textures.removeTextureForKey(body);
    ASSERT_FALSE(textures.getTextureForKey(body));
    // The new face is put together with the body again, so both have to be there. If only the face
    // were read ahead, the body would be decoded at the showing and raise the count checked below.
    waitUntil([&] { return textures.getTextureForKey(body) && textures.getTextureForKey(face); });
    ASSERT_TRUE(textures.getTextureForKey(body) && textures.getTextureForKey(face));
    EXPECT_EQ(game_.gamePhase, AdvGame::PHASE_PAGE_FEED);

    const uint64_t decoded = textures.decodeCount();
    game_.touched = 1;
    for (int i = 0; i < 30 && game_.gamePhase != AdvGame::PHASE_END; ++i)
        frame();
    EXPECT_EQ(textures.decodeCount(), decoded) << "the face and the body were decoded during the wait";
    EXPECT_TRUE(closeTo(pixel(375, 300), kWhite)) << "the face over the body";
}

TEST_F(PicturePrefetchTest, TimedAndStageWaitsReadAheadToo) {
    struct Case {
        const char* wait;
        int phase;
    };
    // Neither wait needs a touch: the first ends after its 200 frames, the second when the 400
    // frames of the fade are over. Both are long so that the face can arrive before the script
    // goes on.
    const Case cases[] = {{" WAIT 200, 0\n", AdvGame::PHASE_WAIT},
                          {" BO 1, 0, 400\n GWAIT\n", AdvGame::PHASE_GRAPHICS_WAIT}};
    auto& textures = engine::TextureCache::instance();
    const std::string face = cache() + "c001/images/chara/rensm.png";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wait);
        // The second case needs the face to be missing again, and the game prepared anew, or the
        // first case's pictures and stage would answer for it.
        textures.removeAllTextures();
        game_.prepare(scene_.get(), AdvGame::KIND_CHAPTER);
        game_.loadScriptBuffer(assembled(std::string(" DRC 1, 1, 0\n") + c.wait +
                                         " GOTO on\n DRB 2, 0, 0, 0\non:\n"
                                         " EXP 2, 1\n END\n"));
        frame();
        ASSERT_EQ(game_.gamePhase, c.phase);
        waitUntil([&] { return textures.getTextureForKey(face) != nullptr; });
        ASSERT_TRUE(textures.getTextureForKey(face));
        EXPECT_EQ(game_.gamePhase, c.phase) << "the script still waits";
        // The DRB 2 stands behind a GOTO that skips it, so a picture of the park in the cache
        // would mean the reading ran straight on instead of following the jump.
        EXPECT_FALSE(textures.getTextureForKey(cache() + "c001/images/bg/park.png")) << "jumped over";
        const uint64_t decoded = textures.decodeCount();
        // 900 frames leave room for the longer of the two waits, the 400 frames of the fade.
        for (int i = 0; i < 900 && game_.gamePhase != AdvGame::PHASE_END; ++i)
            frame();
        EXPECT_EQ(game_.gamePhase, AdvGame::PHASE_END);
        EXPECT_EQ(textures.decodeCount(), decoded) << "the face was decoded during the wait";
        EXPECT_EQ(game_.chrCtrl[1].expressionNumber, 2);
    }
}

TEST_F(PicturePrefetchTest, APictureDecodedAheadIsNotPushedOutByTheNext) {
    auto& textures = engine::TextureCache::instance();
    // Room for one background of 750 x 1334 (3.8 MiB), not two.
    textures.setByteLimit(6u << 20);
    // A background takes 750 x 1334 x 4 = 4,002,000 bytes. The limit of 6 MiB is 6,291,456, so one
    // fits and two (8,004,000) do not.
    game_.loadScriptBuffer(assembled(" TEXT \"a\"\n PF\n DRB 1, 0, 0, 0\n DRB 2, 0, 0, 0\n END\n"));
    const std::string room = cache() + "c001/images/bg/room.png";
    const std::string park = cache() + "c001/images/bg/park.png";
    const uint64_t before = textures.decodeCount();
    waitUntil([&] { return textures.getTextureForKey(room) != nullptr; });
    // The room has arrived; these extra frames give the park the chance to be started too early.
    for (int i = 0; i < 20; ++i)
        frame();
    EXPECT_TRUE(textures.getTextureForKey(room));
    EXPECT_FALSE(textures.getTextureForKey(park));
    EXPECT_EQ(textures.decodingCount(), 0u) << "the second waits for the first to be shown";
    EXPECT_EQ(textures.decodeCount() - before, 1u);
    game_.touched = 1;
    for (int i = 0; i < 30 && game_.gamePhase != AdvGame::PHASE_END; ++i)
        frame();
    // The room is shown from the cache and the park is decoded when its turn comes. Had the park
    // pushed the room out during the wait, the room would have been decoded again and the count
    // would be 3.
    EXPECT_EQ(textures.decodeCount() - before, 2u) << "each background decoded once";
    EXPECT_TRUE(closeTo(pixel(375, 1000), kBlue));
    // The limit belongs to the shared cache and would otherwise stay in force for the tests that
    // follow.
    textures.setByteLimit(engine::TextureCache::kDefaultByteLimit);
}

TEST_F(PicturePrefetchTest, CachedPicturesTheScriptShowsNextAreKeptBeforeOthers) {
    auto& textures = engine::TextureCache::instance();
    writePicture("c001/images/bg/street.png", 750, 1334, kGreen);
    // The list is written anew with a third name and read again below, which makes the street DRB
    // 3.
    std::ofstream(cache() + "c001/text/bglist.txt") << "\nroom\npark\nstreet\n";
    game_.setImgListFile(cache() + "c001/text/bglist.txt", cache() + "c001/text/chlist.txt");
    // Room for two backgrounds: the room (wanted again) and then the park
    // (not wanted) are cached, the street is decoded ahead.
    textures.setByteLimit(9u << 20);
    const std::string room = cache() + "c001/images/bg/room.png";
    const std::string park = cache() + "c001/images/bg/park.png";
    const std::string street = cache() + "c001/images/bg/street.png";
    // The room goes in first and is the older of the two, so if age alone decided, it would be
    // dropped. Three backgrounds take 12,006,000 bytes against a limit of 9,437,184, so the street
    // cannot come in unless one of them goes.
    ASSERT_TRUE(textures.preload(room));
    ASSERT_TRUE(textures.preload(park));
    game_.loadScriptBuffer(assembled(" TEXT \"a\"\n PF\n DRB 1, 0, 0, 0\n DRB 3, 0, 0, 0\n END\n"));
    waitUntil([&] { return textures.getTextureForKey(street) != nullptr; });
    EXPECT_TRUE(textures.getTextureForKey(room));
    EXPECT_FALSE(textures.getTextureForKey(park)) << "the one not wanted went first";
    const uint64_t decoded = textures.decodeCount();
    game_.touched = 1;
    for (int i = 0; i < 30 && game_.gamePhase != AdvGame::PHASE_END; ++i)
        frame();
    // The room and the street are both shown after the page without a decode, so the picture that
    // was kept and the one read ahead were the right ones.
    EXPECT_EQ(textures.decodeCount(), decoded);
    EXPECT_TRUE(closeTo(pixel(375, 1000), kGreen));
    textures.setByteLimit(engine::TextureCache::kDefaultByteLimit);
}

TEST_F(PicturePrefetchTest, AMissingPictureIsLeftToTheShowing) {
    // Background 9 is not in the list of two, and slot 1 has no character for the expression. Both
    // have to be passed over without a decode and without disturbing the page wait.
    game_.loadScriptBuffer(assembled(" TEXT \"a\"\n PF\n DRB 9, 0, 0, 0\n EXP 3, 1\n END\n"));
    for (int i = 0; i < 20; ++i)
        frame();
    EXPECT_EQ(game_.gamePhase, AdvGame::PHASE_PAGE_FEED);
    EXPECT_EQ(engine::TextureCache::instance().decodingCount(), 0u);
}

TEST_F(PicturePrefetchTest, BothWaysOfAConditionAreDecodedDuringThePageBefore) {
    auto& textures = engine::TextureCache::instance();
    const std::string park = cache() + "c001/images/bg/park.png";
    const std::string body = cache() + "c001/images/chara/ren01.png";
    // The value on the stack decides which way the script takes, but the reading ahead cannot know
    // it, so both pictures are awaited whichever is pushed.
    for (const char* condition : {"PUSH0", "PUSH1"}) {
        SCOPED_TRACE(condition);
        textures.removeAllTextures();
        game_.prepare(scene_.get(), AdvGame::KIND_CHAPTER);
        game_.loadScriptBuffer(assembled(std::string(" DRB 1, 0, 0, 0\n TEXT \"a\"\n PF\n ") + condition +
                                         "\n IF other\n DRB 2, 0, 0, 0\n GWAIT\n END\nother:\n"
                                         " DRC 1, 1, 0\n GWAIT\n END\n"));
        waitUntil([&] { return allCached({park, body}); });
        ASSERT_TRUE(allCached({park, body}));
        ASSERT_EQ(game_.gamePhase, AdvGame::PHASE_PAGE_FEED);
        game_.touched = 1;
        EXPECT_EQ(decodesUntilPhase(AdvGame::PHASE_END), 0u) << "either way was decoded ahead";
        // IF jumps when the value is 0: PUSH0 leads to `other`, which shows only the character and
        // leaves background 1, while PUSH1 goes on to DRB 2.
        EXPECT_EQ(game_.bgId, condition == std::string("PUSH0") ? 1 : 2);
    }
}

TEST_F(PicturePrefetchTest, AChoicesButtonsCluesAndWhatItsItemsShowAreDecodedBeforeIt) {
    auto& textures = engine::TextureCache::instance();
    writePicture("images/adv/btn_select.png", 600, 110, kGreen);
    writePicture("images/adv/btn_select_on.png", 600, 110, kWhite);
    writePicture("images/clue/0002.png", 80, 80, kRed);
    std::filesystem::create_directories(cache() + "images/adv");
    // The choice's button pictures are named in this layout and not in the script, so the reading
    // ahead has to open it to find them. Both looks of a button, normal and pressed, are wanted.
    std::ofstream(cache() + Select1::kLayoutFile)
        << R"({"version": 1, "root": {"kind": "node", "size": [750, 1334], "children": [)"
           R"({"kind": "button", "name": "bt_select0", "normal": "images/adv/btn_select.png",)"
           R"( "pressed": "images/adv/btn_select_on.png", "position": [375, 1010]},)"
           R"({"kind": "button", "name": "bt_select1", "normal": "images/adv/btn_select.png",)"
           R"( "pressed": "images/adv/btn_select_on.png", "position": [375, 870]}]}})";
    // The first item has clue 2 and leads to the park; the second has clue 0, which means none,
    // and leads to the character.
    game_.loadScriptBuffer(
        assembled(" DRB 1, 0, 0, 0\n TEXT \"a\"\n PF\n MAPSEL 1, \"where?\", \"\", \"\", \"\"\n"
                  " PUSH1\n MAPSEL_SET one, 2, 0, \"x\"\n PUSH1\n MAPSEL_SET two, 0, 0, \"y\"\n"
                  " MAPSEL_EXEC\none:\n DRB 2, 0, 0, 0\n GWAIT\n END\n"
                  "two:\n DRC 1, 1, 0\n GWAIT\n END\n"));
    const std::string wanted[] = {cache() + "images/adv/btn_select.png",
                                  cache() + "images/adv/btn_select_on.png", cache() + "images/clue/0002.png",
                                  cache() + "c001/images/bg/park.png",
                                  cache() + "c001/images/chara/ren01.png"};
    auto cached = [&] {
        return std::all_of(std::begin(wanted), std::end(wanted), [&](const std::string& path) {
            return textures.getTextureForKey(path) != nullptr;
        });
    };
    waitUntil(cached);
    ASSERT_TRUE(cached());
    ASSERT_EQ(game_.gamePhase, AdvGame::PHASE_PAGE_FEED);

    game_.touched = 1;
    // The choice appears with its buttons and its clue, and none of them may start a decode.
    EXPECT_EQ(decodesUntilPhase(AdvGame::PHASE_MAPSEL), 0u) << "the choice's pictures were decoded ahead";
    ASSERT_TRUE(game_.select1.button(0));
    EXPECT_TRUE(game_.select1.clueSprites[0]) << "the clue of the first item";
    // decodesUntilPhase() counts only from its own call; this earlier value also covers the frames
    // that pass while the choice is being made.
    const uint64_t decoded = textures.decodeCount();
    // choose() may refuse at first, so it is tried again after each frame until it accepts the
    // second item.
    waitUntil([&] { return game_.choose(1); });
    EXPECT_EQ(decodesUntilPhase(AdvGame::PHASE_END), 0u) << "the chosen way's pictures were decoded ahead";
    EXPECT_EQ(textures.decodeCount(), decoded);
    EXPECT_EQ(game_.chrId[1], 1) << "the second item's way";
}

TEST_F(PicturePrefetchTest, ACutInPictureIsDecodedDuringThePageBefore) {
    auto& textures = engine::TextureCache::instance();
    // The number in the script becomes a name of four digits: CUTIN 1 shows 0001.png.
    writePicture("images/cutin/0001.png", 750, 240, kRed);
    game_.loadScriptBuffer(assembled(" TEXT \"a\"\n PF\n CUTIN 1\n END\n"));
    const std::string picture = cache() + "images/cutin/0001.png";
    waitUntil([&] { return textures.getTextureForKey(picture) != nullptr; });
    ASSERT_TRUE(textures.getTextureForKey(picture));
    const uint64_t decoded = textures.decodeCount();
    game_.touched = 1;
    // Two frames take the script from the touch to the cut-in, and the picture has to come from
    // the cache in that time.
    frame();
    frame();
    EXPECT_EQ(game_.gamePhase, AdvGame::PHASE_CUTIN);
    EXPECT_EQ(textures.decodeCount(), decoded);
}

TEST_F(PicturePrefetchTest, TheNearerWayIsDecodedFirstAndTheFartherWaitsForRoom) {
    auto& textures = engine::TextureCache::instance();
    // Room for one background of 750 x 1334 (3.8 MiB), not two.
    textures.setByteLimit(6u << 20);
    // DRB 1 follows the IF directly, while two TEXT stand before DRB 2 on the other way. That
    // makes the room the nearer picture, and the limit leaves space for only one.
    game_.loadScriptBuffer(assembled(" TEXT \"a\"\n PF\n PUSH1\n IF far\n DRB 1, 0, 0, 0\n END\nfar:\n"
                                     " TEXT \"b\"\n TEXT \"c\"\n DRB 2, 0, 0, 0\n END\n"));
    const std::string room = cache() + "c001/images/bg/room.png";
    const std::string park = cache() + "c001/images/bg/park.png";
    const uint64_t before = textures.decodeCount();
    waitUntil([&] { return textures.getTextureForKey(room) != nullptr; });
    // With the room in place, these frames would show a decode of the park if it were started
    // although it does not fit.
    for (int i = 0; i < 20; ++i)
        frame();
    EXPECT_TRUE(textures.getTextureForKey(room)) << "the nearer way's picture stays";
    EXPECT_FALSE(textures.getTextureForKey(park));
    EXPECT_EQ(textures.decodingCount(), 0u);
    EXPECT_EQ(textures.decodeCount() - before, 1u);
    textures.setByteLimit(engine::TextureCache::kDefaultByteLimit);
}

TEST_F(PicturePrefetchTest, TheFirstBackgroundIsDecodedBeforeTheFirstFrame) {
    auto& textures = engine::TextureCache::instance();
    const std::string room = cache() + "c001/images/bg/room.png";
    // The background is the very first instruction, so no wait comes before it in which it could
    // be read ahead; loading the script has to start it.
    game_.loadScriptBuffer(assembled(" DRB 1, 0, 0, 0\n GWAIT\n END\n"));
    EXPECT_EQ(textures.decodingCount(), 1u) << "started as the script is loaded";
    // The scene comes in: frames pass before the script's first one.
    framesBeforeTheScript(room);
    ASSERT_TRUE(textures.getTextureForKey(room));
    const uint64_t decoded = textures.decodeCount();
    // The first update of the game: it runs DRB 1, and the picture must already be in the cache.
    frame();
    EXPECT_EQ(game_.bgId, 1);
    EXPECT_EQ(textures.decodeCount(), decoded) << "the first frame decodes nothing";
    for (int i = 0; i < 120 && game_.gamePhase != AdvGame::PHASE_END; ++i)
        frame();
    EXPECT_TRUE(closeTo(pixel(375, 1000), kRed));
}

TEST_F(PicturePrefetchTest, AnimationsAndQuestionCardsAreDecodedDuringThePageBefore) {
    struct Case {
        const char* script;
        std::vector<std::string> pictures; // written and wanted, under the content folder
    };
    writePicture("images/anim/060.png", 200, 200, kGreen);
    writePicture("images/anim/star.png", 64, 64, kWhite);
    writePicture(QuestionLayer::kCardPicture, 300, 400, kBlue);
    // Animation 1 is a layout file without a picture of its own name. What has to be decoded is
    // the picture its sprite names, star.png, while animation 60 is found directly as 060.png.
    std::ofstream(cache() + "images/anim/001.csb")
        << R"({"version": 1, "root": {"kind": "node", "children": [)"
           R"({"kind": "sprite", "name": "star", "texture": "images/anim/star.png"}]}})";
    const Case cases[] = {
        {" TEXT \"a\"\n PF\n ANIM 0, 60, 0\n ANIM 2, 1, 1\n GWAIT\n END\n",
         {"images/anim/060.png", "images/anim/star.png"}},
        {" TEXT \"a\"\n PF\n SELECT3 1, \"q\", \"\", \"\", \"\"\n PUSH1\n SELECT3_SET one, 0, 1, \"x\"\n"
         " SELECT3_EXEC\none:\n END\n",
         {QuestionLayer::kCardPicture}},
    };
    auto& textures = engine::TextureCache::instance();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        textures.removeAllTextures();
        game_.prepare(scene_.get(), AdvGame::KIND_CHAPTER);
        game_.loadScriptBuffer(assembled(c.script));
        auto cached = [&] {
            return std::all_of(c.pictures.begin(), c.pictures.end(), [&](const std::string& picture) {
                return textures.getTextureForKey(cache() + picture) != nullptr;
            });
        };
        waitUntil(cached);
        // If the wait above ran out of time, the case stops here instead of failing at the count.
        ASSERT_TRUE(cached());
        ASSERT_EQ(game_.gamePhase, AdvGame::PHASE_PAGE_FEED);
        const uint64_t decoded = textures.decodeCount();
        game_.touched = 1;
        for (int i = 0; i < 120 && game_.gamePhase != AdvGame::PHASE_END; ++i) {
            frame();
            // Tried on every frame, so the question is answered as soon as it accepts a choice;
            // without an answer SELECT3 would not reach its END. The result does not matter, as
            // the animation case has no question.
            game_.choose(0);
        }
        EXPECT_EQ(game_.gamePhase, AdvGame::PHASE_END);
        EXPECT_EQ(textures.decodeCount(), decoded) << "what the page after showed was decoded ahead";
    }
}

TEST_F(PicturePrefetchTest, WhenTheCacheMustDropOneOfTheListTheFarthestGoesFirst) {
    auto& textures = engine::TextureCache::instance();
    writePicture("c001/images/bg/street.png", 750, 1334, kGreen);
    // Room for two backgrounds: both ways' pictures are cached already.
    textures.setByteLimit(9u << 20);
    const std::string room = cache() + "c001/images/bg/room.png";
    const std::string park = cache() + "c001/images/bg/park.png";
    // Loaded before the park and so the older of the two: age alone would drop it first, and only
    // its place in the script can save it.
    ASSERT_TRUE(textures.preload(room));
    ASSERT_TRUE(textures.preload(park));
    game_.loadScriptBuffer(assembled(" TEXT \"a\"\n PF\n PUSH1\n IF far\n DRB 1, 0, 0, 0\n END\nfar:\n"
                                     " TEXT \"b\"\n TEXT \"c\"\n DRB 2, 0, 0, 0\n END\n"));
    // The frames bring the script to its page, where the pictures behind it are listed; that list
    // has to exist before the cache is asked to make room.
    for (int i = 0; i < 20; ++i)
        frame();
    ASSERT_EQ(game_.gamePhase, AdvGame::PHASE_PAGE_FEED);
    // Another picture needs the room of one.
    ASSERT_TRUE(textures.preload(cache() + "c001/images/bg/street.png"));
    // Three backgrounds do not fit into 9 MiB, so the street takes the place of one. The park is
    // wanted as well, but it is farther along than the room.
    EXPECT_TRUE(textures.getTextureForKey(room)) << "the nearer way's picture is kept";
    EXPECT_FALSE(textures.getTextureForKey(park));
    textures.setByteLimit(engine::TextureCache::kDefaultByteLimit);
}

TEST_F(PicturePrefetchTest, AStorySceneBeingCreatedStartsTheFirstPictureOfItsScript) {
    auto& textures = engine::TextureCache::instance();
    textures.removeAllTextures();
    const std::string lists[] = {cache() + "c001/text/bglist.txt", cache() + "c001/text/chlist.txt"};
    // No script yet: nothing to read ahead.
    AdvGame::readAheadOfScript(AdvGame::KIND_CHAPTER, lists[0], lists[1]);
    EXPECT_EQ(textures.decodingCount(), 0u);

    // The file is named by the kind alone, so the call that reads ahead and the stage created
    // later come to the same script.
    const std::string script = cache() + AdvGame::scriptFileName(AdvGame::KIND_CHAPTER);
    std::filesystem::create_directories(std::filesystem::path(script).parent_path());
    const auto bytes = assembled(" DRB 2, 0, 0, 0\n GWAIT\n END\n");
    // Written in binary mode, as the bytes of the script must not be changed by line-end
    // conversion. The stream closes with the statement, before the file is read.
    std::ofstream(script, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    const uint64_t before = textures.decodeCount();
    AdvGame::readAheadOfScript(AdvGame::KIND_CHAPTER, lists[0], lists[1]);
    EXPECT_EQ(textures.decodingCount(), 1u) << "started before any stage exists";
    // The scene change's frames.
    const std::string park = cache() + "c001/images/bg/park.png";
    // The park is decoded while no stage exists to take it in, which is why these frames take it
    // in themselves.
    framesBeforeTheScript(park);
    ASSERT_TRUE(textures.getTextureForKey(park));

    // A stage of its own, and no loadScriptBuffer(): this game gets its script from the file
    // written above, as the background number 2 at the end confirms.
    AdvGame game;
    game.setImgListFile(lists[0], lists[1]);
    game.prepare(scene_.get(), AdvGame::KIND_CHAPTER);
    for (int i = 0; i < 120 && game.gamePhase != AdvGame::PHASE_END; ++i) {
        host_->step(1);
        game.update(kFrame);
    }
    EXPECT_EQ(game.bgId, 2);
    EXPECT_EQ(textures.decodeCount() - before, 1u) << "the stage and its first frame decoded it no more";
    EXPECT_TRUE(closeTo(pixel(375, 1000), kBlue));
}

} // namespace
