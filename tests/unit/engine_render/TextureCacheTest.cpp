/*
 * Drives the shared texture cache with picture files written to a folder made for each test. Files
 * are asked for by short name, while lookups and releases use the full path as key. The cache is
 * one object for the whole program, so the tests compare its decode count with a value taken
 * earlier, and limits they change are set back afterwards. The cases follow a picture from
 * decoding, on the calling thread or in the background, through being shown and released, to
 * eviction, replacement on disk and the dropping and rereading of its pixels. The last tests
 * decode bytes directly, without the cache.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <thread>

#include "engine/core/Log.h"
#include "engine/io/FileUtils.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureCache.h"
#include "tests/support/PictureFolder.h"
#include "tests/support/SamePixels.h"

using namespace engine;
namespace fs = std::filesystem;

namespace {

// Gives each test a folder holding one good picture, a.png, and one file that has a picture's name
// but not its content.
class TextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.emplace("velmont-texcache");
        dir = folder->path();
        Image image(4, 2, {10, 20, 30, 255});
        ASSERT_TRUE(image.writePng((dir / "a.png").string()));
        // The stream is a temporary and closes at the end of the statement, so the text is on disk
        // before a test reads it.
        std::ofstream(dir / "broken.png") << "not a picture";
    }
    void TearDown() override { folder.reset(); }
    // Optional so that the folder can be made in SetUp and taken down in TearDown, not with the
    // fixture object.
    std::optional<testsupport::PictureFolder> folder;
    fs::path dir;
};

TEST_F(TextureCacheTest, LoadsOnceAndKeysByFullPath) {
    auto first = TextureCache::instance().addImage("a.png");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->getPixelsWide(), 4);
    EXPECT_EQ(first->image().pixel(1, 1), Color4B(10, 20, 30, 255));
    auto second = TextureCache::instance().addImage("a.png");
    EXPECT_EQ(first, second);
    std::string key = (dir / "a.png").string();
    EXPECT_EQ(first->getPath(), key);
    EXPECT_EQ(TextureCache::instance().getTextureForKey(key), first);

    TextureCache::instance().removeTextureForKey(key);
    EXPECT_FALSE(TextureCache::instance().getTextureForKey(key));
    // The test still holds the old texture through first, so a new one cannot be given the same
    // address, and a different pointer proves that a new object was made.
    EXPECT_NE(TextureCache::instance().addImage("a.png"), first); // read again
}

TEST_F(TextureCacheTest, MissingOrBrokenFilesGiveNull) {
    EXPECT_FALSE(TextureCache::instance().addImage("missing.png"));
    EXPECT_FALSE(TextureCache::instance().addImage("broken.png"));
    EXPECT_FALSE(Sprite::create("missing.png"));
    // A failed load must leave no entry behind, not even an empty one that a later lookup could
    // find.
    EXPECT_EQ(TextureCache::instance().size(), 0u);
}

TEST_F(TextureCacheTest, SpriteFromFileTakesThePictureSize) {
    auto sprite = Sprite::create("a.png");
    ASSERT_TRUE(sprite);
    // The sprite is given no size of its own; it takes width and height from the 4 x 2 picture.
    EXPECT_EQ(sprite->getContentSize(), Size(4, 2));
    EXPECT_EQ(sprite->getAnchorPoint(), Vec2(0.5f, 0.5f));
}

TEST_F(TextureCacheTest, UnusedTexturesCanBeDropped) {
    auto kept = TextureCache::instance().addImage("a.png");
    // Unused means that nobody outside the cache holds the texture. While kept points to it the
    // call leaves it alone; after the reset below, the same call removes it.
    TextureCache::instance().removeUnusedTextures();
    EXPECT_EQ(TextureCache::instance().size(), 1u);
    kept.reset();
    TextureCache::instance().removeUnusedTextures();
    EXPECT_EQ(TextureCache::instance().size(), 0u);
}

// 64 x 64 pictures: 16 KiB each once decoded.
class PictureCacheTest : public TextureCacheTest {
protected:
    // Four bytes for each pixel. The tests state their limits as multiples of this, so a limit
    // reads as a number of pictures.
    static constexpr size_t kPictureBytes = 64 * 64 * 4;
    // The base SetUp runs first because write() needs dir. The pictures p0 to p4 get red values 0,
    // 40, 80, 120 and 160, so a pixel tells which file it came from.
    void SetUp() override {
        TextureCacheTest::SetUp();
        for (int i = 0; i < 5; ++i)
            write("p" + std::to_string(i) + ".png", Color4B(static_cast<uint8_t>(i * 40), 0, 0, 255));
    }
    // The cache outlives the test, so a small limit left in place would evict pictures in
    // whichever test runs next.
    void TearDown() override {
        TextureCache::instance().setByteLimit(TextureCache::kDefaultByteLimit);
        TextureCache::instance().setBudget(TextureCache::kDefaultBudget);
        TextureCacheTest::TearDown();
    }
    // Writes a square picture of one colour, replacing a file of the same name. A failed
    // ASSERT_TRUE ends this helper but not the test that called it.
    void write(const std::string& name, Color4B color, int side = 64) {
        ASSERT_TRUE(Image(side, side, color).writePng((dir / name).string()));
    }
    std::string key(const std::string& name) const { return (dir / name).string(); }
};

TEST_F(PictureCacheTest, ByteLimitHoldsForPicturesNobodyShows) {
    auto& cache = TextureCache::instance();
    // Room for three of the five pictures. After the loop p2, p3 and p4 are left, since nobody
    // holds what preload brings in and each addition pushes out the oldest.
    cache.setByteLimit(3 * kPictureBytes);
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(cache.preload("p" + std::to_string(i) + ".png"));
        EXPECT_LE(cache.unusedBytes(), cache.byteLimit()) << i;
    }
    // The least recently used went first.
    EXPECT_FALSE(cache.getTextureForKey(key("p0.png")));
    EXPECT_FALSE(cache.getTextureForKey(key("p1.png")));
    EXPECT_TRUE(cache.getTextureForKey(key("p4.png")));
    // A picture used again moves to the back of the queue.
    const uint64_t decodes = cache.decodeCount();
    // Preloading p2 again makes the order p3, p4, p2, so loading p0 next pushes out p3 and not p2.
    ASSERT_TRUE(cache.preload("p2.png"));
    EXPECT_EQ(cache.decodeCount(), decodes) << "cached: nothing decoded";
    ASSERT_TRUE(cache.preload("p0.png"));
    EXPECT_TRUE(cache.getTextureForKey(key("p2.png")));
    EXPECT_FALSE(cache.getTextureForKey(key("p3.png")));
    // With room for one picture p0 has to survive as the last one used. p2 was looked up after p0
    // was loaded, so getTextureForKey() must not count as a use.
    cache.setByteLimit(kPictureBytes);
    EXPECT_LE(cache.unusedBytes(), kPictureBytes);
    EXPECT_TRUE(cache.getTextureForKey(key("p0.png")));
}

TEST_F(PictureCacheTest, PictureInUseIsNeverFreedUnderANode) {
    auto& cache = TextureCache::instance();
    // With a limit of 0 no unused picture may stay, so whatever remains cached is there because a
    // sprite holds it.
    cache.setByteLimit(0);
    auto shown = Sprite::create("p0.png");
    ASSERT_TRUE(shown);
    // A plain pointer identifies the texture without holding it. A shared one would keep the
    // picture in use after both sprites are gone, and the last check could not succeed.
    const Texture* picture = shown->getTexture().get();
    for (int i = 1; i < 5; ++i)
        ASSERT_TRUE(cache.preload("p" + std::to_string(i) + ".png"));
    cache.releaseTexture(key("p0.png"));
    EXPECT_EQ(shown->getTexture().get(), picture);
    EXPECT_EQ(cache.getTextureForKey(key("p0.png")).get(), picture) << "still cached while shown";
    EXPECT_EQ(cache.unusedBytes(), 0u);
    // A second node showing it decodes nothing.
    const uint64_t decodes = cache.decodeCount();
    auto again = Sprite::create("p0.png");
    EXPECT_EQ(again->getTexture().get(), picture);
    EXPECT_EQ(cache.decodeCount(), decodes);
    shown.reset();
    again.reset();
    // The same call as before, with a different outcome: earlier a sprite still held the picture,
    // now the cache alone does, and the limit of 0 leaves it no room.
    cache.releaseTexture(key("p0.png"));
    EXPECT_FALSE(cache.getTextureForKey(key("p0.png"))) << "released and over the limit";
}

TEST_F(PictureCacheTest, ShownPicturesLeaveTheRestOfTheBudgetToUnusedOnes) {
    auto& cache = TextureCache::instance();
    cache.setByteLimit(4 * kPictureBytes);
    // The byte limit covers unused pictures, the budget covers shown and unused together. Two
    // shown pictures leave 4 - 2 = 2 for unused ones, so the budget is the tighter of the two
    // here, and p2 goes when p4 arrives.
    cache.setBudget(4 * kPictureBytes);
    auto first = Sprite::create("p0.png");
    auto second = Sprite::create("p1.png");
    ASSERT_TRUE(first && second);
    EXPECT_EQ(cache.shownBytes(), 2 * kPictureBytes);
    for (int i = 2; i < 5; ++i) {
        ASSERT_TRUE(cache.preload("p" + std::to_string(i) + ".png"));
        EXPECT_LE(cache.unusedBytes() + cache.shownBytes(), cache.budget()) << i;
    }
    EXPECT_EQ(cache.unusedBytes(), 2 * kPictureBytes);
    EXPECT_FALSE(cache.getTextureForKey(key("p2.png"))) << "the least recently used went first";

    // More shown than the budget: the shown ones stay, nothing else is kept.
    auto third = Sprite::create("p2.png");
    auto fourth = Sprite::create("p3.png");
    auto fifth = Sprite::create("p4.png");
    ASSERT_TRUE(third && fourth && fifth);
    cache.releaseTexture(key("p4.png")); // still held by its sprite
    // Shown pictures may exceed the budget, here five against four. What is left for unused ones
    // is then nothing, not a negative amount.
    EXPECT_EQ(cache.shownBytes(), 5 * kPictureBytes);
    EXPECT_EQ(cache.unusedBytes(), 0u);
    for (const auto* sprite : {first.get(), second.get(), third.get(), fourth.get(), fifth.get()})
        EXPECT_EQ(cache.getTextureForKey(sprite->getTexture()->getPath()), sprite->getTexture());

    // Off screen again, they are kept within what the budget leaves.
    fourth.reset();
    // Four pictures are still shown and fill the budget, so p3 goes at once. When p4 is released
    // below, three are shown and 4 - 3 = 1 place is free, so p4 stays.
    cache.releaseTexture(key("p3.png"));
    EXPECT_FALSE(cache.getTextureForKey(key("p3.png"))) << "four still shown: no room";
    fifth.reset();
    cache.releaseTexture(key("p4.png"));
    EXPECT_EQ(cache.shownBytes(), 3 * kPictureBytes);
    EXPECT_EQ(cache.unusedBytes(), kPictureBytes);
    EXPECT_TRUE(cache.getTextureForKey(key("p4.png"))) << "room for one";
    first.reset();
    second.reset();
    third.reset();
    // Only p0 is released by key, yet p1 and p2 have lost their sprites too. The shown bytes must
    // still come to 0, so they depend on who holds a texture and not on the release calls.
    cache.releaseTexture(key("p0.png"));
    EXPECT_LE(cache.unusedBytes(), cache.byteLimit());
    EXPECT_EQ(cache.shownBytes(), 0u);
}

TEST_F(PictureCacheTest, ReleasedPictureStaysWithinTheLimit) {
    auto& cache = TextureCache::instance();
    auto shown = Sprite::create("p1.png");
    shown.reset();
    // No limit was lowered, so a release is not a removal: the picture stays cached, and showing
    // it again costs no decode.
    cache.releaseTexture(key("p1.png"));
    const uint64_t decodes = cache.decodeCount();
    EXPECT_TRUE(Sprite::create("p1.png"));
    EXPECT_EQ(cache.decodeCount(), decodes) << "shown again from the cache";
}

TEST_F(PictureCacheTest, ChangedFileOnDiskIsDecodedAgain) {
    auto& cache = TextureCache::instance();
    auto before = cache.addImage("p0.png");
    ASSERT_TRUE(before);
    const uint64_t decodes = cache.decodeCount();
    EXPECT_EQ(cache.addImage("p0.png"), before);
    EXPECT_EQ(cache.decodeCount(), decodes);
    // A content update: other pixels, another size and a later time.
    write("p0.png", Color4B(0, 200, 0, 255), 32);
    // The time is moved on by hand because a file system with coarse time stamps could give two
    // quick writes the same one, and the change might go unnoticed.
    fs::last_write_time(key("p0.png"), fs::last_write_time(key("p0.png")) + std::chrono::seconds(2));
    auto after = cache.addImage("p0.png");
    ASSERT_TRUE(after);
    // before is still held, so the two pointers can be compared, and the old texture has to keep
    // its black pixels while the cache hands out the new one.
    EXPECT_NE(after, before);
    EXPECT_EQ(cache.decodeCount(), decodes + 1);
    EXPECT_EQ(after->getPixelsWide(), 32);
    EXPECT_EQ(after->image().pixel(3, 3), Color4B(0, 200, 0, 255));
    EXPECT_EQ(before->image().pixel(3, 3), Color4B(0, 0, 0, 255)) << "a node showing the old one keeps it";
    EXPECT_EQ(cache.addImage("p0.png"), after);
}

// Waits (frame by frame, as the game does) until the background decodes
// have joined the cache.
void adoptAll(TextureCache& cache) {
    // The deadline ends the wait if a decode never finishes. The loop does not fail by itself; the
    // caller's checks afterwards do. A steady clock is not disturbed when the system time is set.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (cache.decodingCount() > 0 && std::chrono::steady_clock::now() < deadline) {
        cache.adoptDecoded();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

TEST_F(PictureCacheTest, BackgroundDecodeJoinsTheCacheOnce) {
    auto& cache = TextureCache::instance();
    const uint64_t decodes = cache.decodeCount();
    // True means that the picture is cached, being decoded or now started; false means there is no
    // such file. The second request for p1 must join the first, so p1 and p2 add two decodes in
    // total.
    ASSERT_TRUE(cache.preloadInBackground("p1.png"));
    ASSERT_TRUE(cache.preloadInBackground("p1.png")) << "asked twice, decoded once";
    ASSERT_TRUE(cache.preloadInBackground("p2.png"));
    EXPECT_FALSE(cache.preloadInBackground("missing.png"));
    adoptAll(cache);
    EXPECT_EQ(cache.decodingCount(), 0u);
    EXPECT_EQ(cache.decodeCount(), decodes + 2);
    auto shown = cache.addImage("p1.png");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->image().pixel(2, 2), Color4B(40, 0, 0, 255));
    EXPECT_EQ(cache.decodeCount(), decodes + 2) << "shown from the background decode";
    EXPECT_TRUE(cache.preloadInBackground("p1.png")) << "cached: nothing to start";
    EXPECT_EQ(cache.decodingCount(), 0u);
}

TEST_F(PictureCacheTest, PictureAskedForWhileDecodingWaitsForThatDecode) {
    auto& cache = TextureCache::instance();
    const uint64_t decodes = cache.decodeCount();
    ASSERT_TRUE(cache.preloadInBackground("p3.png"));
    // Nothing is adopted by hand here. Whether the worker has finished or not, addImage() has to
    // take over its result: one decode in the count and none left pending.
    auto shown = cache.addImage("p3.png");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->image().pixel(0, 0), Color4B(120, 0, 0, 255));
    EXPECT_EQ(cache.decodeCount(), decodes + 1);
    EXPECT_EQ(cache.decodingCount(), 0u);
}

TEST_F(PictureCacheTest, FileChangedDuringABackgroundDecodeIsDecodedAgain) {
    auto& cache = TextureCache::instance();
    ASSERT_TRUE(cache.preloadInBackground("p0.png"));
    // The worker may have read the old file, the new one or something in between by now. The
    // result must be right in each case, so the test checks the picture and not the number of
    // decodes, which depends on timing.
    write("p0.png", Color4B(0, 0, 200, 255), 16);
    fs::last_write_time(key("p0.png"), fs::last_write_time(key("p0.png")) + std::chrono::seconds(2));
    auto shown = cache.addImage("p0.png");
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->getPixelsWide(), 16) << "the file as it is now";
    EXPECT_EQ(shown->image().pixel(1, 1), Color4B(0, 0, 200, 255));
}

TEST_F(PictureCacheTest, BrokenFileInTheBackgroundIsReportedWhenShown) {
    auto& cache = TextureCache::instance();
    // The file exists, so the request is accepted; that it is no picture comes out later, while
    // decoding. The failure must leave no entry in the cache, and asking for the picture then
    // gives null.
    ASSERT_TRUE(cache.preloadInBackground("broken.png"));
    adoptAll(cache);
    EXPECT_FALSE(cache.getTextureForKey((dir / "broken.png").string()));
    EXPECT_FALSE(cache.addImage("broken.png"));
}

// The worker finds a picture's spans as it decodes, and so does a decode on
// the main thread: either texture arrives with them, equal to what a
// texture finds at its first drawing.
TEST_F(PictureCacheTest, DecodedPicturesArriveWithTheirSpans) {
    // A shape that exercises the spans: empty rows above and below, a slanted left edge, and a
    // half-transparent column at x = 12 that splits the opaque run. In row 2 the left run is
    // longer, 8 pixels against 7; in rows 4 and 5 both have 7; from row 6 on the right one is
    // longer.
    Image figure(24, 16);
    for (int y = 2; y < 14; ++y)
        for (int x = 3 + y / 2; x < 20; ++x)
            figure.setPixel(x, y, {200, 100, 50, static_cast<uint8_t>(x == 12 ? 128 : 255)});
    ASSERT_TRUE(figure.writePng(key("figure.png")));
    ASSERT_TRUE(figure.writePng(key("figure2.png")));
    const auto drawnFirst = Texture::create(figure);
    auto& cache = TextureCache::instance();
    ASSERT_TRUE(cache.preloadInBackground("figure.png"));
    adoptAll(cache);
    const auto fromWorker = cache.addImage("figure.png");
    const auto fromMainThread = cache.addImage("figure2.png");
    for (const auto& texture : {fromWorker, fromMainThread}) {
        ASSERT_TRUE(texture);
        // This has to come before rowSpans(), which finds missing spans itself and would hide that
        // the texture arrived without them.
        EXPECT_TRUE(texture->hasCurrentSpans());
        EXPECT_EQ(texture->rowSpans(), drawnFirst->rowSpans());
        EXPECT_EQ(texture->isOpaque(), drawnFirst->isOpaque());
        EXPECT_EQ(texture->isFullyTransparent(), drawnFirst->isFullyTransparent());
        EXPECT_EQ(texture->image().pixel(12, 8), Color4B(200, 100, 50, 128));
    }
}

// A renderer with a copy of its own lets a file picture's pixels go; they
// come back from the file, the same, when something draws in memory.
TEST_F(PictureCacheTest, DroppedPixelsAreReadAgainTheSame) {
    // Red grows with x and green with y, so a shifted or swapped row shows up in the comparison.
    // The largest values, 190 and 156, still fit a byte.
    Image figure(24, 16);
    for (int y = 2; y < 14; ++y)
        for (int x = 3 + y / 2; x < 20; ++x)
            figure.setPixel(x, y,
                            {static_cast<uint8_t>(10 * x), static_cast<uint8_t>(12 * y), 50,
                             static_cast<uint8_t>(x == 12 ? 128 : 255)});
    ASSERT_TRUE(figure.writePng(key("figure.png")));
    ASSERT_TRUE(figure.writePng(key("figure2.png")));
    auto& cache = TextureCache::instance();
    // figure2.png arrives through the background decode and figure.png through addImage() in the
    // loop, so pixels from both ways are dropped and read again.
    ASSERT_TRUE(cache.preloadInBackground("figure2.png"));
    adoptAll(cache);
    for (const char* name : {"figure.png", "figure2.png"}) {
        SCOPED_TRACE(name);
        const auto texture = cache.addImage(name);
        ASSERT_TRUE(texture);
        // The spans are copied, not referenced, so they are a record from before the drop.
        const std::vector<Texture::Span> spans = texture->rowSpans();
        const size_t shown = cache.shownBytes();
        const uint64_t rereads = TextureCache::rereadCount();
        ASSERT_TRUE(texture->dropPixels());
        EXPECT_FALSE(texture->hasPixelsInMemory());
        EXPECT_FALSE(texture->dropPixels()) << "gone already";
        // Size, spans and the cache's count need no pixels.
        EXPECT_EQ(texture->getPixelsWide(), 24);
        EXPECT_EQ(texture->getPixelsHigh(), 16);
        EXPECT_FALSE(texture->empty());
        EXPECT_EQ(texture->rowSpans(), spans);
        EXPECT_FALSE(texture->isOpaque());
        EXPECT_EQ(cache.shownBytes(), shown);
        // An unchanged count shows that none of the questions above went back to the file. The
        // image() call that follows is the one that does, once.
        EXPECT_EQ(TextureCache::rereadCount(), rereads);
        testsupport::expectSamePixels(texture->image(), figure, "read again");
        EXPECT_TRUE(texture->hasPixelsInMemory());
        EXPECT_EQ(TextureCache::rereadCount(), rereads + 1);
        EXPECT_EQ(cache.addImage(name), texture) << "still the cached picture";
    }
}

// Pixels that may differ from any file stay: a picture made in memory, and
// a file picture someone changed.
TEST_F(PictureCacheTest, PixelsWithoutASourceAreNeverDropped) {
    // This picture has no file behind it, so dropping its pixels would lose them for good.
    const auto made = Texture::create(Image(8, 8, {1, 2, 3, 255}));
    EXPECT_FALSE(made->dropPixels());
    auto& cache = TextureCache::instance();
    const auto changed = cache.addImage("p1.png");
    ASSERT_TRUE(changed);
    changed->mutableImage().setPixel(0, 0, {9, 9, 9, 255});
    changed->markModified();
    EXPECT_FALSE(changed->dropPixels());
    EXPECT_EQ(changed->image().pixel(0, 0), Color4B(9, 9, 9, 255));
    const auto reached = cache.addImage("p2.png");
    ASSERT_TRUE(reached);
    // Asking for the writable image is enough to keep the pixels, without markModified(): the
    // cache cannot see whether the caller writes through the reference.
    reached->mutableImage(); // may have been written through
    EXPECT_FALSE(reached->dropPixels());
    EXPECT_TRUE(reached->hasPixelsInMemory());
}

// A content update while the old picture is still shown: the old one is not
// read from the new file (other pixels, maybe another size); it stays its
// size, see-through in memory, the error logged, and keeps what it has from
// now on.
TEST_F(PictureCacheTest, DroppedPictureWhoseFileChangedIsNotReadFromTheNewFile) {
    auto& cache = TextureCache::instance();
    const auto before = cache.addImage("p3.png");
    ASSERT_TRUE(before);
    ASSERT_TRUE(before->dropPixels());
    // The first round replaces p3.png with a picture of the same size, where width and height
    // cannot give the change away; the second replaces p4.png with a smaller one. In both rounds
    // the pixels are dropped before the file is written.
    for (const int side : {64, 32}) {
        SCOPED_TRACE(side);
        const auto texture = side == 64 ? before : cache.addImage("p4.png");
        if (side == 32) {
            ASSERT_TRUE(texture->dropPixels());
            write("p4.png", Color4B(0, 0, 200, 255), 32);
        } else {
            write("p3.png", Color4B(0, 200, 0, 255), 64);
        }
        const std::string file = texture->getPath();
        fs::last_write_time(file, fs::last_write_time(file) + std::chrono::seconds(2));
        std::vector<std::string> errors;
        setLogHook([&](LogLevel level, std::string_view message) {
            if (level == LogLevel::Error) errors.emplace_back(message);
        });
        // image() is the call that tries to read the pixels back, so the hook is in place just
        // around it. It is removed straight afterwards because it refers to the local errors, and
        // so that later messages are not counted.
        const Image& image = texture->image();
        setLogHook(nullptr);
        // The width stays 64 in both rounds, even when the file now holds 32 pixels a side:
        // whoever shows the old texture has laid it out by its old size.
        EXPECT_EQ(image.width(), 64);
        EXPECT_EQ(image.pixel(5, 5), Color4B::TRANSPARENT);
        EXPECT_TRUE(texture->isFullyTransparent()) << "spans of what it holds now";
        // ASSERT and not EXPECT, because errors[0] is read next.
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(file), std::string::npos) << errors[0];
        EXPECT_FALSE(texture->dropPixels()) << "no source any more";
        // Asking by name again gives the new content as a separate texture, while the old one is
        // still held and keeps its transparent pixels.
        const auto updated = cache.addImage(fs::path(file).filename().string());
        ASSERT_TRUE(updated);
        EXPECT_NE(updated, texture);
        EXPECT_EQ(updated->getPixelsWide(), side);
    }
}

TEST_F(PictureCacheTest, BackgroundDecodesKeepTheByteLimit) {
    auto& cache = TextureCache::instance();
    cache.setByteLimit(2 * kPictureBytes);
    for (int i = 0; i < 5; ++i)
        ASSERT_TRUE(cache.preloadInBackground("p" + std::to_string(i) + ".png"));
    // Five pictures are adopted against room for two, so the limit has to be applied when a decode
    // joins the cache, not just when a picture is loaded directly.
    adoptAll(cache);
    EXPECT_LE(cache.unusedBytes(), cache.byteLimit());
}

} // namespace

namespace {

TEST(ImageDecode, RefusesOtherFormatsAndOversizedPictures) {
    std::string error;
    EXPECT_FALSE(Image::decode({'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0}, &error));
    // The message is compared word for word, so changing the text in the decoder means changing it
    // here.
    EXPECT_EQ(error, "not a PNG or JPEG picture");
    // A PNG header claiming 100000 x 10 pixels.
    std::vector<uint8_t> huge = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0,    0, 0,
                                 13,   'I', 'H', 'D', 'R',  0,    1,    0x86, 0xA0, 0, 0,
                                 0,    10,  8,   6,   0,    0,    0,    0,    0,    0, 0};
    // The data stops after the header, so this message can only appear if the size is checked
    // before any picture data is looked for.
    EXPECT_FALSE(Image::decode(huge, &error));
    EXPECT_EQ(error, "picture too large");
    EXPECT_FALSE(Image::decode({}, &error));
    // A JPEG whose frame header, after an APP0 segment and fill bytes,
    // claims 60000 x 60000 pixels: refused before the decoder allocates.
    std::vector<uint8_t> hugeJpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0,    4,    'J', 'F', 0xFF, 0xFF, 0xC0, 0,
                                     11,   8,    0xEA, 0x60, 0xEA, 0x60, 1,   1,   0x11, 0,    0xFF, 0xD9};
    EXPECT_FALSE(Image::decode(hugeJpeg, &error));
    EXPECT_EQ(error, "picture too large");
    // Render textures refuse bad sizes as well: a side that is too long or zero gives null, not an
    // object without pixels.
    EXPECT_FALSE(RenderTexture::create(100000, 10));
    EXPECT_FALSE(RenderTexture::create(0, 10));
}

TEST(ImageDecode, JpegDecodesToItsDeclaredSize) {
    const char* source = std::getenv("VELMONT_SOURCE_DIR");
    // ASSERT, because building a std::string from a null pointer is undefined. Run outside ctest,
    // the variable has to be set by hand.
    ASSERT_NE(source, nullptr) << "VELMONT_SOURCE_DIR is set by ctest";
    std::ifstream in(std::string(source) + "/tests/unit/engine_render/red-4x2.jpg", std::ios::binary);
    // The extra parentheses keep this from being read as a function declaration. The stream-buffer
    // iterators copy raw bytes, whereas formatted reading would skip whitespace. A file that did
    // not open gives an empty vector, caught on the next line.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(bytes.empty());
    std::string error;
    auto decoded = Image::decode(bytes, &error);
    ASSERT_TRUE(decoded) << error;
    EXPECT_EQ(decoded->width(), 4);
    EXPECT_EQ(decoded->height(), 2);
    Color4B pixel = decoded->pixel(1, 1); // saved as (200, 40, 40), lossy
    EXPECT_NEAR(pixel.r, 200, 12);
    EXPECT_NEAR(pixel.g, 40, 12);
    // JPEG stores no alpha, so the decoder has to fill in 255, exactly and without tolerance.
    EXPECT_EQ(pixel.a, 255);
}

TEST(ImageDecode, PngRoundTripKeepsEveryPixel) {
    Image image(3, 2);
    // A colour with alpha 4 shows that the picture is stored unpremultiplied: scaled by 4 / 255,
    // the values 1, 2 and 3 would all round to 0 and could not come back. Pixels that were not
    // set, such as (1, 1), must return fully transparent.
    image.setPixel(0, 0, {1, 2, 3, 4});
    image.setPixel(2, 1, {250, 251, 252, 253});
    auto decoded = Image::decode(image.encodePng());
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->pixel(0, 0), Color4B(1, 2, 3, 4));
    EXPECT_EQ(decoded->pixel(2, 1), Color4B(250, 251, 252, 253));
    EXPECT_EQ(decoded->pixel(1, 1), Color4B::TRANSPARENT);
}

} // namespace
