#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_ttf.h>

#include <string>

#include "engine/render/FontResolver.h"
#include "engine/render/GlyphCache.h"
#include "engine/render/ImageFromSurface.h"
#include "tests/support/SamePixels.h"

using namespace engine;

namespace {

void expectSamePixels(const TexturePtr& got, const Image& want, const std::string& what) {
    ASSERT_EQ(got != nullptr, !want.empty()) << what;
    if (!got) return;
    testsupport::expectSamePixels(got->image(), want, what);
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

struct FontMetrics {
    int lineSkip = 0;
    int ascent = 0;
};

FontMetrics metricsOfFontOpenedAlone(const std::string& path, int size) {
    TTF_Font* alone = TTF_OpenFont(path.c_str(), size);
    if (!alone) return {};
    const FontMetrics metrics{TTF_FontLineSkip(alone), TTF_FontAscent(alone)};
    TTF_CloseFont(alone);
    return metrics;
}

// Line heights and ascents are read once per font and size; a font file
// that does not open is not remembered with them, so it follows the
// fallback of the time.
TEST(GlyphCache, MetricsOfAFontThatDoesNotOpenFollowTheFallback) {
    auto& resolver = FontResolver::instance();
    auto& glyphs = GlyphCache::instance();
    const std::string japanese = resolver.fallbackFont();
    resolver.setFallbackPattern("DejaVu Sans");
    const std::string latin = resolver.fallbackFont();
    if (japanese.empty() || latin.empty() || latin == japanese) {
        resolver.setFallbackPattern("IPAGothic:lang=ja");
        GTEST_SKIP() << "needs two different fonts";
    }
    const std::string missing = "/no/such/folder/font.ttf";
    struct Case {
        const std::string* fallback;
        int size;
    };
    const Case cases[] = {{&latin, 30}, {&latin, 18}, {&japanese, 30}, {&latin, 30}, {&japanese, 18}};
    for (const auto& c : cases) {
        resolver.setFallbackPattern(c.fallback == &latin ? "DejaVu Sans" : "IPAGothic:lang=ja");
        ASSERT_EQ(resolver.fallbackFont(), *c.fallback);
        const std::string what = *c.fallback + " " + std::to_string(c.size);
        const FontMetrics want = metricsOfFontOpenedAlone(*c.fallback, c.size);
        ASSERT_GT(want.lineSkip, 0) << what;
        for (int ask = 0; ask < 2; ++ask) { // read, then kept
            EXPECT_EQ(glyphs.lineHeight(missing, c.size), want.lineSkip) << what;
            EXPECT_EQ(glyphs.ascent(missing, c.size), want.ascent) << what;
            EXPECT_EQ(glyphs.lineHeight(*c.fallback, c.size), want.lineSkip) << what;
        }
    }
    // The two fonts differ where it shows, or the cases above prove nothing.
    EXPECT_NE(metricsOfFontOpenedAlone(latin, 30).lineSkip, metricsOfFontOpenedAlone(japanese, 30).lineSkip);
    resolver.setFallbackPattern("IPAGothic:lang=ja");
}

} // namespace
