#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <string>

#include "engine/render/FontResolver.h"
#include "engine/render/GlyphCache.h"
#include "engine/render/ImageFromSurface.h"

using namespace engine;

namespace {

void expectSamePixels(const TexturePtr& got, const Image& want, const std::string& what) {
    ASSERT_EQ(got != nullptr, !want.empty()) << what;
    if (!got) return;
    const Image& image = got->image();
    ASSERT_EQ(image.width(), want.width()) << what;
    ASSERT_EQ(image.height(), want.height()) << what;
    for (int y = 0; y < want.height(); ++y)
        for (int x = 0; x < want.width(); ++x)
            ASSERT_EQ(image.pixel(x, y), want.pixel(x, y)) << what << " at " << x << ", " << y;
}

// The cache keeps one font per file and sets its size and outline for each
// use: whatever it was set to before, a run comes out as from a font opened
// at that size and outline alone.
TEST(GlyphCache, OneFontPerFileDrawsAsAFontPerSizeAndOutline) {
    auto& glyphs = GlyphCache::instance();
    const std::string path = FontResolver::instance().fallbackFont();
    if (path.empty()) GTEST_SKIP() << "no font with Japanese glyphs on this machine";
    struct Case {
        int size;
        int outline;
        const char* text;
    };
    const Case cases[] = {{30, 0, "あa"},  {30, 3, "あa"}, {12, 0, "Hello"},
                          {34, 0, "漢字"}, {27, 2, "x y"}, {30, 0, "Wide"}};
    for (int round = 0; round < 2; ++round) {
        glyphs.clear(); // the runs are drawn again, the font stays open
        for (const auto& c : cases) {
            const std::string what = std::to_string(c.size) + "/" + std::to_string(c.outline) + " " + c.text;
            TTF_Font* alone = TTF_OpenFont(path.c_str(), c.size);
            ASSERT_TRUE(alone) << TTF_GetError();
            TTF_SetFontHinting(alone, TTF_HINTING_LIGHT);
            const Image fill = imageFromSurface(TTF_RenderUTF8_Blended(alone, c.text, {255, 255, 255, 255}));
            int width = 0, height = 0;
            ASSERT_EQ(TTF_SizeUTF8(alone, c.text, &width, &height), 0);
            const int lineSkip = TTF_FontLineSkip(alone);
            const int ascent = TTF_FontAscent(alone);
            Image border;
            if (c.outline > 0) {
                TTF_SetFontOutline(alone, c.outline);
                border = imageFromSurface(TTF_RenderUTF8_Blended(alone, c.text, {255, 255, 255, 255}));
            }
            TTF_CloseFont(alone);

            const GlyphCache::Run& run = glyphs.run(path, c.size, c.outline, c.text);
            expectSamePixels(run.fill, fill, what + " fill");
            expectSamePixels(run.outline, border, what + " outline");
            EXPECT_EQ(run.width, width) << what;
            EXPECT_EQ(glyphs.measure(path, c.size, c.text), width) << what;
            EXPECT_EQ(glyphs.lineHeight(path, c.size), lineSkip) << what;
            EXPECT_EQ(glyphs.ascent(path, c.size), ascent) << what;
        }
    }
}

} // namespace
