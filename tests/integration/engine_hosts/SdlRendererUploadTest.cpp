// Runs under a virtual X display (see CMakeLists.txt), with the GL renderer.

#include <gtest/gtest.h>

#include <optional>

#include "engine/backends/sdl/SdlHost.h"
#include "engine/core/Scene.h"
#include "engine/render/RenderTexture.h"
#include "engine/render/Sprite.h"
#include "engine/render/TextureCache.h"
#include "tests/support/PictureFolder.h"
#include "tests/support/SamePixels.h"

using namespace engine;

namespace {

// Opaque, half see-through and clear parts, every pixel its own colour.
Image figure() {
    Image image(120, 90);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const uint8_t alpha = x < 40 ? 255 : x < 80 ? static_cast<uint8_t>(60 + y) : 0;
            image.setPixel(x, y, {static_cast<uint8_t>(2 * x), static_cast<uint8_t>(2 * y), 90, alpha});
        }
    return image;
}

class SdlHostUploads : public ::testing::Test {
protected:
    void SetUp() override {
        folder.emplace("velmont-uploads");
        ASSERT_TRUE(figure().writePng((folder->path() / "figure.png").string()));
    }
    void TearDown() override { folder.reset(); }
    std::optional<testsupport::PictureFolder> folder;
};

// Once on the GPU a file picture's pixels leave memory: frames drawn from
// the GPU copy alone are those of a picture uploaded from memory, and
// drawing it in memory (a render texture) reads the file again.
TEST_F(SdlHostUploads, FilePictureDrawsTheSameFromItsGpuCopyAndIsReadAgainWhenNeeded) {
    SdlHost::Options options;
    options.windowWidth = 750;
    options.windowHeight = 1334;
    SdlHost host(options);
    ASSERT_TRUE(host.open());
    if (host.rendererName().find("+software") != std::string::npos)
        GTEST_SKIP() << "the driver draws in memory: " << host.rendererName();
    const TexturePtr file = TextureCache::instance().addImage("figure.png");
    ASSERT_TRUE(file);
    auto scene = Scene::create();
    // Scaled and at its own size: both samplings read the GPU copy.
    auto scaled = Sprite::createWithTexture(file);
    scaled->setPosition(200, 400);
    scaled->setScale(1.7f);
    auto plain = Sprite::createWithTexture(file);
    plain->setPosition(500, 900);
    scene->addChild(scaled);
    scene->addChild(plain);
    host.director().runWithScene(scene);
    ASSERT_TRUE(host.runFrame());
    EXPECT_FALSE(file->hasPixelsInMemory());
    EXPECT_EQ(file->getPixelsWide(), 120);
    EXPECT_EQ(file->getPixelsHigh(), 90);

    const uint64_t rereads = TextureCache::rereadCount();
    const Image fromGpuCopy = host.capture();
    ASSERT_FALSE(fromGpuCopy.empty());
    EXPECT_EQ(TextureCache::rereadCount(), rereads) << "drawn again without its pixels in memory";
    const TexturePtr inMemory = Texture::create(figure());
    scaled->setTexture(inMemory);
    plain->setTexture(inMemory);
    const Image fromMemory = host.capture();
    EXPECT_TRUE(inMemory->hasPixelsInMemory()) << "no source to read it again from";
    testsupport::expectSamePixels(fromGpuCopy, fromMemory, "drawn from the GPU copy");

    auto composed = RenderTexture::create(120, 90);
    ASSERT_TRUE(composed);
    auto source = Sprite::createWithTexture(file);
    source->setPosition(60, 45);
    composed->beginWithClear(0, 0, 0, 0);
    composed->render(*source);
    composed->end();
    EXPECT_EQ(TextureCache::rereadCount(), rereads + 1);
    EXPECT_TRUE(file->hasPixelsInMemory());
    testsupport::expectSamePixels(file->image(), figure(), "read again");
}

} // namespace
